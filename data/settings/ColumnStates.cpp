#include "data/settings/ColumnStates.h"

#include "data/error/AppError.h"

#include <QStringList>

#include <algorithm>
#include <vector>

namespace {

const QChar kSectionSep = QLatin1Char('#');
const QChar kEntrySep = QLatin1Char(',');

[[noreturn]] void failIndex(int index) {
    throw AppError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

int toInt(const QString& entry) {
    // Plain decimal digits with an optional sign, as written; no blanks, no other bases.
    bool ok = !entry.isEmpty();
    for (int i = 0; ok && i < entry.size(); ++i) {
        const QChar c = entry[i];
        const bool sign =
            i == 0 && entry.size() > 1 && (c == QLatin1Char('-') || c == QLatin1Char('+'));
        ok = sign || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
    }
    const int value = ok ? entry.toInt(&ok) : 0;
    if (!ok)
        throw AppError(QStringLiteral("'%1' is not a valid integer value").arg(entry));
    return value;
}

// The entries of a section, addressed like a list: a missing one is an index error.
class Entries {
public:
    explicit Entries(const QString& text)
        : items_(text.isEmpty() ? QStringList() : text.split(kEntrySep)) {}
    int size() const { return static_cast<int>(items_.size()); }
    const QString& at(int index) const {
        if (index < 0 || index >= items_.size())
            failIndex(index);
        return items_[index];
    }
    int intAt(int index) const { return toInt(at(index)); }

private:
    QStringList items_;
};

class UpdateBracket {
public:
    explicit UpdateBracket(ColumnLayout& grid) : grid_(grid) { grid_.beginUpdate(); }
    ~UpdateBracket() { grid_.endUpdate(); }
    UpdateBracket(const UpdateBracket&) = delete;
    UpdateBracket& operator=(const UpdateBracket&) = delete;

private:
    ColumnLayout& grid_;
};

// A column-state text read in full: what applying it does, checked before the grid is touched.
struct ParsedStates {
    int count = 0;
    std::vector<int> moves;  // the column moved to each position, in order; empty: no moves
    std::vector<bool> shown; // by column
    std::vector<int> widths; // of the shown columns, from the left
};

// Reads every section in the order applying uses them, so a text fails with the error its
// first unusable entry gives. Nothing here grows with the count a text claims, only with the
// entries it holds: a damaged settings file may claim hundreds of millions of columns.
ParsedStates parseColumnStates(const QString& text) {
    const QStringList sectionTexts = text.split(kSectionSep);
    const auto section = [&sectionTexts](int index) -> const QString& {
        if (index >= sectionTexts.size())
            failIndex(index);
        return sectionTexts[index];
    };

    ParsedStates parsed;
    parsed.count = toInt(section(0));
    if (parsed.count < 0)
        failIndex(parsed.count);
    const int count = parsed.count;

    const QString& orderText = section(2);
    if (!orderText.isEmpty()) {
        const Entries order(orderText);
        for (int position = 0; position < count; ++position) {
            const int column = order.intAt(position);
            if (column < 0 || column >= count)
                failIndex(column);
            parsed.moves.push_back(column);
        }
    }

    // Hidden from the last column to the first: a missing flag fails at the last column.
    const Entries flags(section(3));
    if (count > 0)
        flags.at(count - 1);
    parsed.shown.assign(count, true);
    for (int column = count - 1; column >= 0; --column)
        parsed.shown[column] = flags.intAt(column) != 0;

    const Entries widths(section(1));
    const int shownCount =
        static_cast<int>(std::count(parsed.shown.begin(), parsed.shown.end(), true));
    bool anyWidth = false;
    for (int index = 0; index < shownCount; ++index) {
        parsed.widths.push_back(widths.intAt(index));
        anyWidth = anyWidth || parsed.widths.back() > 0;
    }
    // A grid that shows nothing leaves the user nothing to click to get the columns back.
    if (!anyWidth)
        throw AppError(QStringLiteral("no column is shown"));
    return parsed;
}

} // namespace

QString columnStatesToString(const ColumnLayout& grid) {
    const int count = grid.columnCount();
    QStringList widths, hiddenWidths, order, shown;
    for (int i = 0; i < count; ++i) {
        const int column = grid.columnAtPosition(i);
        const QString width = QString::number(static_cast<long long>(grid.columnWidth(column)));
        (grid.isColumnHidden(column) ? hiddenWidths : widths) << width;
        order << QString::number(column);
        shown << (grid.isColumnHidden(i) ? QStringLiteral("0") : QStringLiteral("1"));
    }
    widths << hiddenWidths;
    return QString::number(count) + kSectionSep + widths.join(kEntrySep) + kSectionSep +
           order.join(kEntrySep) + kSectionSep + shown.join(kEntrySep);
}

void stringToColumnStates(ColumnLayout& grid, const QString& text) {
    if (!text.contains(kSectionSep))
        return;
    const ParsedStates parsed = parseColumnStates(text);

    const UpdateBracket update(grid);
    grid.resetColumnOrder();
    for (int column = 0; column < grid.columnCount(); ++column)
        grid.setColumnHidden(column, false);
    grid.setColumnCount(parsed.count);
    for (int position = 0; position < int(parsed.moves.size()); ++position)
        grid.moveColumn(parsed.moves[position], position);
    for (int column = parsed.count - 1; column >= 0; --column) {
        if (!parsed.shown[column])
            grid.setColumnHidden(column, true);
    }
    int shownIndex = 0;
    for (int position = 0; position < parsed.count; ++position) {
        const int column = grid.columnAtPosition(position);
        if (grid.isColumnHidden(column))
            continue;
        grid.setColumnWidth(column, parsed.widths[shownIndex]);
        ++shownIndex;
    }
}
