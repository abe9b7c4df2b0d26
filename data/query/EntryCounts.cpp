#include "data/query/EntryCounts.h"

#include "data/logdb/StopCheck.h"

#include <sqlite3.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <unordered_map>

namespace logdb {
namespace {

int columnNamed(const std::vector<ResultColumn>& columns, const QString& name) {
    for (std::size_t k = 0; k < columns.size(); ++k) {
        if (columns[k].name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(k);
    }
    return -1;
}

// A date cell as linear days; false for null and for anything that is not a number.
bool daysAt(const CellColumn& cells, std::size_t at, double& days) {
    const std::optional<double> number = cells.numberAt(at);
    if (number)
        days = *number;
    return number.has_value();
}

// The groups of one key column. Stored texts are found by (column, value number) in a table
// per column; only a value number not met before costs a look-up by its bytes. That holds for
// copied cells too, whose column may keep a repeated text more than once: each of its numbers
// still leads to the group of its bytes.
class Groups {
public:
    // `rows`: how many rows will be counted, the most groups there can be.
    explicit Groups(std::size_t rows) : rows_(rows) {}

    int groupOf(const CellColumn& cells, std::size_t at) {
        const int type = cells.typeAt(at);
        if (type == SQLITE_NULL)
            return nullGroup();
        if (type != SQLITE_TEXT && type != SQLITE_BLOB)
            return numberGroup(cells, at, type);
        if (&cells != lastColumn_) {
            lastColumn_ = &cells;
            lastNumbers_ = &byNumber_[&cells];
        }
        std::vector<int>& numbers = *lastNumbers_;
        const std::uint32_t number = cells.valueNumberAt(at);
        if (number < numbers.size() && numbers[number] >= 0)
            return numbers[number];
        if (number >= numbers.size()) {
            numbers.resize(std::max<std::size_t>(number + 1, cells.valueCount()), -1);
            // No more groups than the column's texts or the rows: room for them at once rather
            // than regrowing through hundreds of thousands of them.
            const std::size_t most = std::min(rows_, cells.valueCount());
            if (groups_.capacity() < most) {
                groups_.reserve(most);
                byText_.reserve(most);
            }
        }
        // A blob goes with the text of the same bytes: the column numbers them alike. The
        // bytes stay where they are while the rows are counted: no copy of them is kept.
        const std::string_view bytes = cells.value(number);
        const auto [it, added] = byText_.try_emplace(bytes, static_cast<int>(groups_.size()));
        if (added) {
            groups_.emplace_back();
            groups_.back().name = QString::fromUtf8(bytes.data(), static_cast<int>(bytes.size()));
        }
        numbers[number] = it->second;
        return it->second;
    }

    EntryGroup& at(int group) { return groups_[static_cast<std::size_t>(group)]; }
    std::vector<EntryGroup> take() { return std::move(groups_); }

    // Where each group's entry with the highest ID is; read once the counting is done.
    struct Latest {
        bool set = false;
        std::int64_t id = 0;
        std::size_t chunk = 0;
        std::size_t row = 0;
    };
    void noteEntry(int group, std::int64_t id, std::size_t chunk, std::size_t row) {
        if (latest_.size() <= static_cast<std::size_t>(group))
            latest_.resize(groups_.size());
        Latest& l = latest_[static_cast<std::size_t>(group)];
        if (!l.set || id > l.id)
            l = {true, id, chunk, row};
    }
    const std::vector<Latest>& latest() const { return latest_; }

private:
    int nullGroup() {
        if (null_ < 0) {
            null_ = static_cast<int>(groups_.size());
            groups_.emplace_back();
            groups_.back().isNull = true;
        }
        return null_;
    }

    // A key column of numbers is not the log's, and is rare: each cell is looked up.
    int numberGroup(const CellColumn& cells, std::size_t at, int type) {
        if (type == SQLITE_INTEGER) {
            const qint64 n = cells.cellAt(at);
            return groupFor("I" + std::to_string(n), [n] { return QString::number(n); });
        }
        const QString text = QString::number(cells.doubleAt(at), 'g', 15);
        return groupFor("F" + text.toStdString(), [&text] { return text; });
    }

    template <typename Name> int groupFor(std::string key, Name name) {
        const auto [it, added] =
            byKey_.try_emplace(std::move(key), static_cast<int>(groups_.size()));
        if (added) {
            groups_.emplace_back();
            groups_.back().name = name();
        }
        return it->second;
    }

    std::vector<EntryGroup> groups_;
    std::vector<Latest> latest_;
    std::unordered_map<std::string, int> byKey_; // numbers
    std::unordered_map<std::string_view, int> byText_;
    std::size_t rows_;
    std::unordered_map<const CellColumn*, std::vector<int>> byNumber_;
    const CellColumn* lastColumn_ = nullptr;
    std::vector<int>* lastNumbers_ = nullptr;
    int null_ = -1;
};

void addEntry(EntryGroup& group, bool stillOut, bool timed, double outDays) {
    ++group.entries;
    if (stillOut)
        ++group.stillOut;
    if (timed && (!group.hasLongestOut || outDays > group.longestOutDays)) {
        group.longestOutDays = outDays;
        group.hasLongestOut = true;
    }
}

// A key cell as a group names it: its text, or its number.
QString keyText(const CellColumn& cells, std::size_t at, bool& isNull) {
    const int type = cells.typeAt(at);
    isNull = type == SQLITE_NULL;
    if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
        const std::string_view bytes = cells.bytesAt(at);
        return QString::fromUtf8(bytes.data(), static_cast<int>(bytes.size()));
    }
    if (type == SQLITE_INTEGER)
        return QString::number(cells.cellAt(at));
    if (type == SQLITE_FLOAT)
        return QString::number(cells.doubleAt(at), 'g', 15);
    return QString();
}

// Fills in each group's latest entry from where the counting found it.
void readLatest(Groups& groups, std::vector<EntryGroup>& out, const ResultRows& rows, int other,
                int checkOut, int checkIn) {
    const auto& latest = groups.latest();
    for (std::size_t g = 0; g < out.size() && g < latest.size(); ++g) {
        if (!latest[g].set)
            continue;
        EntryGroup& group = out[g];
        const ResultChunk& chunk = *rows.chunks[latest[g].chunk];
        const std::size_t row = latest[g].row;
        std::size_t at = 0;
        group.hasLatest = true;
        if (other >= 0) {
            const CellColumn& cells = chunk.cells(static_cast<std::size_t>(other), row, at);
            group.latestOther = keyText(cells, at, group.latestOtherIsNull);
        }
        if (checkOut >= 0) {
            const CellColumn& cells = chunk.cells(static_cast<std::size_t>(checkOut), row, at);
            group.latestHasOut = daysAt(cells, at, group.latestOutDays);
        }
        if (checkIn >= 0) {
            const CellColumn& cells = chunk.cells(static_cast<std::size_t>(checkIn), row, at);
            group.latestIsBack = daysAt(cells, at, group.latestInDays);
        }
    }
}

} // namespace

QCollator groupNameCollator() {
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    return collator;
}

bool nameBefore(const QCollator& collator, const EntryGroup& a, const EntryGroup& b) {
    if (a.isNull != b.isNull)
        return a.isNull;
    const int c = collator.compare(a.name, b.name);
    return c != 0 ? c < 0 : a.name < b.name;
}

void sortByName(std::vector<EntryGroup>& groups, const std::atomic<bool>* stop) {
    // Each name's collation key once, compared bytewise: far quicker than collating two names
    // at each of the sort's comparisons.
    const QCollator collator = groupNameCollator();
    StopCheck stopCheck(stop);
    // Qt compares in the C locale without its collator, and that locale's keys do not follow the
    // comparison; on Windows, keys of names that differ in letter case alone may differ where
    // the comparison finds them equal. There the names are compared two at a time.
    bool keysFollowComparison = collator.locale().language() != QLocale::C;
#ifdef Q_OS_WIN
    keysFollowComparison = false;
#endif
    if (!keysFollowComparison) {
        std::sort(groups.begin(), groups.end(), [&](const EntryGroup& a, const EntryGroup& b) {
            stopCheck.step();
            return nameBefore(collator, a, b);
        });
        for (std::size_t k = 0; k < groups.size(); ++k)
            groups[k].nameRank = static_cast<std::uint32_t>(k);
        return;
    }
    std::vector<QCollatorSortKey> keys;
    keys.reserve(groups.size());
    for (const EntryGroup& g : groups) {
        stopCheck.step();
        keys.push_back(collator.sortKey(g.name));
    }
    std::vector<std::uint32_t> order(groups.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        stopCheck.step();
        const EntryGroup& x = groups[a];
        const EntryGroup& y = groups[b];
        if (x.isNull != y.isNull)
            return x.isNull;
        const int c = keys[a].compare(keys[b]);
        return c != 0 ? c < 0 : x.name < y.name;
    });
    std::vector<EntryGroup> sorted;
    sorted.reserve(groups.size());
    for (const std::uint32_t k : order) {
        sorted.push_back(std::move(groups[k]));
        sorted.back().nameRank = static_cast<std::uint32_t>(sorted.size() - 1);
    }
    groups.swap(sorted);
}

EntryCounts countEntries(const ResultRows& rows, double nowDays, const std::atomic<bool>* stop) {
    const int user = columnNamed(rows.columns, QStringLiteral("GageUser"));
    const int gage = columnNamed(rows.columns, QStringLiteral("SerialNumber"));
    const int checkOut = columnNamed(rows.columns, QStringLiteral("CheckOutTime"));
    const int checkIn = columnNamed(rows.columns, QStringLiteral("CheckInTime"));
    const int idColumn = columnNamed(rows.columns, QStringLiteral("ID"));
    StopCheck stopCheck(stop);
    std::size_t rowCount = 0;
    for (const auto& chunk : rows.chunks)
        rowCount += static_cast<std::size_t>(chunk->rowCount());
    Groups users(rowCount), gages(rowCount);
    EntryCounts counts;
    for (std::size_t c = 0; c < rows.chunks.size(); ++c) {
        const auto& chunk = rows.chunks[c];
        const auto n = static_cast<std::size_t>(chunk->rowCount());
        for (std::size_t row = 0; row < n; ++row) {
            stopCheck.step();
            std::size_t at = 0;
            // The time out ends at the check-in, or now while the entry is still out.
            bool stillOut = false;
            bool ended = false;
            double endDays = nowDays;
            if (checkIn >= 0) {
                const CellColumn& cells = chunk->cells(static_cast<std::size_t>(checkIn), row, at);
                stillOut = cells.typeAt(at) == SQLITE_NULL;
                ended = stillOut || daysAt(cells, at, endDays);
            }
            double outDays = 0;
            bool timed = false;
            if (ended && checkOut >= 0) {
                const CellColumn& cells = chunk->cells(static_cast<std::size_t>(checkOut), row, at);
                timed = daysAt(cells, at, outDays);
            }
            const double days = endDays - outDays;
            bool hasId = false;
            std::int64_t id = 0;
            if (idColumn >= 0) {
                const CellColumn& cells = chunk->cells(static_cast<std::size_t>(idColumn), row, at);
                hasId = cells.typeAt(at) == SQLITE_INTEGER;
                id = hasId ? cells.cellAt(at) : 0;
            }
            if (user >= 0) {
                const CellColumn& cells = chunk->cells(static_cast<std::size_t>(user), row, at);
                const int group = users.groupOf(cells, at);
                addEntry(users.at(group), stillOut, timed, days);
                if (hasId)
                    users.noteEntry(group, id, c, row);
            }
            if (gage >= 0) {
                const CellColumn& cells = chunk->cells(static_cast<std::size_t>(gage), row, at);
                const int group = gages.groupOf(cells, at);
                addEntry(gages.at(group), stillOut, timed, days);
                if (hasId)
                    gages.noteEntry(group, id, c, row);
            }
        }
        counts.entries += static_cast<std::int64_t>(n);
    }
    counts.users = users.take();
    counts.gages = gages.take();
    readLatest(users, counts.users, rows, gage, checkOut, checkIn);
    readLatest(gages, counts.gages, rows, user, checkOut, checkIn);
    // Put in order here, off the window's thread: hundreds of thousands of names take a while.
    sortByName(counts.users, stop);
    sortByName(counts.gages, stop);
    return counts;
}

} // namespace logdb
