/*
 * Holds one table's rows as a set of columns, hands their cells to SQLite and works out row orders
 * for sorting. Rows come in through appendRow, or through splice and takeRows when a table is
 * renewed. order answers with the table order itself, read forwards or backwards, or with a list
 * of row numbers built by one stable sort per key. Cells are copied on write when shared, and
 * recent orders, the days-out parts and a text-only flag per column are remembered. appendRow
 * leaves those remembered answers as they are, so rows go in before orders are asked for.
 */
#include "data/logdb/TableStore.h"

#include "data/logdb/DaysOut.h"
#include "data/logdb/SqlValues.h"
#include "data/logdb/TextFold.h"
#include "data/logdb/TextOrder.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <numeric>

namespace logdb {
namespace {

// A cached order that is not the table order costs four bytes per row, so a million rows take
// about 4 MB for each one kept.
constexpr std::size_t kCachedOrders = 3;

// Case matters here: the caller passes text already in upper case, and the parts looked for are
// upper case too.
bool contains(const std::string& upper, const char* part) {
    return upper.find(part) != std::string::npos;
}

// Orders numbers by value, an integer against a double exactly (long double holds every
// 64-bit integer on the platforms we build for; elsewhere the rare huge value may tie).
int compareNumbers(bool aInt, std::int64_t a, bool bInt, std::int64_t b) {
    if (aInt && bInt)
        return (a > b) - (a < b);
    // A double arrives as its 64-bit pattern in the integer argument, and doubleOf turns it back.
    // With a long double wide enough, integer 9007199254740993 against double 9007199254740992.0
    // gives 1; compared as doubles the two would tie.
    const long double x = aInt ? static_cast<long double>(a) : doubleOf(a);
    const long double y = bInt ? static_cast<long double>(b) : doubleOf(b);
    return (x > y) - (x < y);
}

// SQLite's order between types: nulls, then numbers, then texts, then blobs. Integers and doubles
// share a class because they are compared with each other by value.
int classOf(int type) {
    switch (type) {
    case SQLITE_NULL:
        return 0;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return 1;
    case SQLITE_TEXT:
        return 2;
    default:
        return 3;
    }
}

// Compares without regard to case. The cast to unsigned char is needed because std::tolower is
// undefined for negative values, which a plain char above 127 can have.
bool sameName(const std::string& a, const char* b) {
    const std::size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (std::size_t k = 0; k < n; ++k)
        if (std::tolower(static_cast<unsigned char>(a[k])) !=
            std::tolower(static_cast<unsigned char>(b[k])))
            return false;
    return true;
}

// Unsigned byte order; when one value begins with the other, the shorter comes first, so "ab"
// sorts before "abc".
int compareBytes(std::string_view a, std::string_view b) {
    const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    if (c != 0)
        return c;
    return (a.size() > b.size()) - (a.size() < b.size());
}

} // namespace

// Takes pairs of column name and declared type, and derives from each type how values are stored
// and compared. The pairs are the constructor's own copy, so their strings can be moved out.
TableStore::TableStore(std::vector<std::pair<std::string, std::string>> columns)
    : cells_(std::make_shared<StoredRows>()) {
    for (auto& [name, declared] : columns) {
        Column c;
        c.name = std::move(name);
        c.declared = std::move(declared);
        // SQLite's rules for the affinity of a declared type.
        std::string upper = c.declared;
        for (char& ch : upper)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        const std::string collate = " COLLATE ";
        const auto at = upper.find(collate);
        // Only the part before COLLATE decides the affinity; otherwise a collation whose name
        // happened to contain INT would turn a text column into an integer one. Without a COLLATE,
        // substr takes the whole string. The tests below run in SQLite's order of precedence, so
        // INT wins over every later match.
        const std::string type = upper.substr(0, at);
        if (contains(type, "INT"))
            c.affinity = Affinity::Integer;
        else if (contains(type, "CHAR") || contains(type, "CLOB") || contains(type, "TEXT"))
            c.affinity = Affinity::Text;
        else if (contains(type, "BLOB") || type.empty())
            c.affinity = Affinity::Blob;
        else if (contains(type, "REAL") || contains(type, "FLOA") || contains(type, "DOUB"))
            c.affinity = Affinity::Real;
        else
            c.affinity = Affinity::Numeric;
        c.noCase =
            at != std::string::npos &&
            isNoCaseCollation(std::string_view(upper).substr(at + collate.size()), c.sortOrder);
        columns_.push_back(std::move(c));
        cells_->columns.emplace_back(CellColumn::Repeats::WhileWorthIt);
    }
    // The computed days-out column exists only when both source columns are there and no stored
    // column already has its name, since one table cannot declare the same name twice.
    int checkOut = -1, checkIn = -1;
    bool nameTaken = false;
    for (std::size_t k = 0; k < columns_.size(); ++k) {
        const std::string& name = columns_[k].name;
        if (sameName(name, kDaysOutFrom))
            checkOut = static_cast<int>(k);
        else if (sameName(name, kDaysOutTo))
            checkIn = static_cast<int>(k);
        nameTaken = nameTaken || sameName(name, kDaysOutColumn);
    }
    if (checkOut >= 0 && checkIn >= 0 && !nameTaken) {
        // Both indexes are set together or not at all, which is why daysOutAt needs to test only
        // checkOut_.
        checkOut_ = checkOut;
        checkIn_ = checkIn;
    }
}

// Gives the cells for changing. If someone else still holds them, the store moves to its own copy
// and the holder keeps the rows as they were. A reference to the cells taken before this call may
// therefore point at the old copy and must be fetched again.
StoredRows& TableStore::writableCells() {
    // Only this store hands out its cells, on the thread that changes them; another thread
    // can only let go of them. When none is held elsewhere, whatever that thread did with
    // them is done before the change begins.
    if (cells_.use_count() > 1)
        cells_ = std::make_shared<StoredRows>(*cells_);
    else
        std::atomic_thread_fence(std::memory_order_acquire);
    return *cells_;
}

std::string TableStore::schemaSql() const {
    std::string sql = "CREATE TABLE x(";
    for (std::size_t k = 0; k < columns_.size(); ++k) {
        if (k)
            sql += ", ";
        sql += quoteIdentifier(columns_[k].name) + " " + columns_[k].declared;
    }
    // Declared last, so its index is the number of stored columns; result relies on that. HIDDEN
    // keeps it out of SELECT *, while a query can still name it.
    if (daysOutColumn() >= 0)
        sql += std::string(", ") + kDaysOutColumn + " REAL HIDDEN";
    return sql + ")";
}

std::optional<double> TableStore::numberAt(int column, std::uint32_t row) const {
    return cellsOf(static_cast<std::size_t>(column)).numberAt(row);
}

// Null when the table has no days-out column. Otherwise the two dates and `now` go to daysOut, so
// for a row with no check-in date the answer changes with `now`.
std::optional<double> TableStore::daysOutAt(std::uint32_t row, double now) const {
    if (checkOut_ < 0)
        return std::nullopt;
    return daysOut(numberAt(checkOut_, row), numberAt(checkIn_, row), now);
}

void TableStore::reserve(std::size_t rows) {
    for (CellColumn& cells : writableCells().columns)
        cells.reserve(rows);
}

void TableStore::appendNumber(const Column& c, CellColumn& cells, double value) {
    // SQLite has no NaN value and treats it as null, so it is stored as null from the start.
    if (std::isnan(value)) {
        cells.appendNull();
        return;
    }
    // A whole number in a numeric or integer column is stored as an integer.
    if ((c.affinity == Affinity::Numeric || c.affinity == Affinity::Integer) &&
        value > -9.2233720368547748e18 && value < 9.2233720368547748e18) {
        const auto i = static_cast<std::int64_t>(value);
        if (static_cast<double>(i) == value) {
            cells.appendInteger(i);
            return;
        }
    }
    cells.appendDouble(value);
}

// Adds one cell to every column, so all columns keep the same length. Missing values at the end
// become nulls, and values beyond the last column are ignored.
void TableStore::appendRow(const jet::Value* values, std::size_t count) {
    using Kind = jet::Value::Kind;
    StoredRows& stored = cells_.use_count() > 1 ? writableCells() : *cells_;
    for (std::size_t k = 0; k < columns_.size(); ++k) {
        const Column& c = columns_[k];
        CellColumn& cells = stored.columns[k];
        const jet::Value* v = k < count ? &values[k] : nullptr;
        switch (v ? v->kind : Kind::Null) {
        case Kind::Null:
            cells.appendNull();
            break;
        case Kind::Bool:
            // Access represents Yes as -1, so a true value is stored as -1 rather than 1.
            cells.appendInteger(v->i ? -1 : 0);
            break;
        case Kind::Int:
            cells.appendInteger(v->i);
            break;
        case Kind::Money:
            // Money comes as a whole number of ten-thousandths: 125000 becomes 12.5, and 120000
            // becomes 12, which appendNumber may then store as an integer.
            appendNumber(c, cells, static_cast<double>(v->i) / 10000.0);
            break;
        case Kind::Double:
            appendNumber(c, cells, v->d);
            break;
        case Kind::DateTime:
            appendNumber(c, cells, jet::linearFromAccess(v->d));
            break;
        case Kind::Decimal:
            // strtod needs a terminating zero byte, which a view does not promise, hence the
            // temporary string.
            appendNumber(c, cells, std::strtod(std::string(v->text).c_str(), nullptr));
            break;
        case Kind::Text:
        case Kind::Guid:
            cells.appendText(v->text);
            break;
        case Kind::Bytes:
            cells.appendBlob(v->bytes);
            break;
        }
    }
    ++rows_;
}

int TableStore::typeAt(std::size_t column, std::uint32_t row) const {
    return cellsOf(column).typeAt(row);
}

// Any column index past the stored ones means days out. Texts and blobs are passed as
// SQLITE_STATIC, without a copy, so the cells must stay unchanged in memory for as long as SQLite
// uses the value.
void TableStore::result(sqlite3_context* ctx, std::size_t column, std::uint32_t row,
                        double now) const {
    if (column >= columns_.size()) {
        const std::optional<double> days = daysOutAt(row, now);
        if (days)
            sqlite3_result_double(ctx, *days);
        else
            sqlite3_result_null(ctx);
        return;
    }
    const CellColumn& cells = cellsOf(column);
    switch (cells.typeAt(row)) {
    case SQLITE_INTEGER:
        sqlite3_result_int64(ctx, cells.cellAt(row));
        break;
    case SQLITE_FLOAT:
        sqlite3_result_double(ctx, cells.doubleAt(row));
        break;
    case SQLITE_TEXT: {
        // A text with a zero byte inside is passed with its real length, because with -1 SQLite
        // would end it at the first zero.
        const std::uint32_t number = cells.valueNumberAt(row);
        const std::string_view t = cells.value(number);
        // The stored bytes end in a zero byte; a length of -1 tells SQLite so, and it reads
        // the text in place rather than copy it to add one.
        sqlite3_result_text(ctx, t.data(),
                            cells.valueHasZeroByte(number) ? static_cast<int>(t.size()) : -1,
                            SQLITE_STATIC);
        break;
    }
    case SQLITE_BLOB: {
        const std::string_view b = cells.bytesAt(row);
        sqlite3_result_blob(ctx, b.data(), static_cast<int>(b.size()), SQLITE_STATIC);
        break;
    }
    default:
        sqlite3_result_null(ctx);
        break;
    }
}

void TableStore::prefetch(std::uint32_t row, int step) const {
    for (const CellColumn& cells : cells_->columns)
        cells.prefetch(row, step);
}

// Returns the rows in the order of the keys, ties in table order. A result without a row list
// means the table order, backwards if `reversed` is set. The list is held by a shared pointer, so
// a caller may go on using it after the cache has dropped it.
OrderedRows TableStore::order(const std::vector<SortKey>& keys, StopCheck& stop, double now) {
    // An order by DaysOut holds for its `now` alone.
    const bool keep =
        keys.size() == 1 && (daysOutColumn() < 0 || keys.front().column != daysOutColumn());
    if (keep) {
        for (auto it = cached_.begin(); it != cached_.end(); ++it) {
            if (it->first == keys.front()) {
                // Moves the hit to the front without copying it, so the entry dropped at the back
                // is the one unused for longest.
                cached_.splice(cached_.begin(), cached_, it);
                return cached_.front().second;
            }
        }
    }
    OrderedRows ordered;
    if (keys.size() == 1 && !keep) {
        ordered.rows = daysOutOrder(keys.front().descending, stop, now);
        return ordered;
    }
    // Several keys go straight to sorting; only a single key is tested against the table order.
    // With no keys at all, the list below is simply 0, 1, 2 and so on.
    const int table = keep ? tableOrderFor(keys.front(), stop) : 0;
    if (table != 0) {
        ordered.reversed = table < 0;
    } else {
        auto rows = std::make_shared<RowOrder>(rows_);
        std::iota(rows->begin(), rows->end(), 0u);
        // Stable sorts from the last key to the first leave the rows in the order of all keys.
        for (auto key = keys.rbegin(); key != keys.rend(); ++key)
            sortByKey(*rows, *key, stop, now);
        ordered.rows = std::move(rows);
    }
    if (keep) {
        cached_.emplace_front(keys.front(), ordered);
        if (cached_.size() > kCachedOrders)
            cached_.pop_back();
    }
    return ordered;
}

// Tells whether the table order already serves the key: 1 as it stands, -1 read backwards, 0 if a
// sort is needed. Only columns made up entirely of integers are examined; one null, text or double
// gives 0. An empty column counts as in order.
int TableStore::tableOrderFor(const SortKey& key, StopCheck& stop) const {
    if (key.column < 0 || static_cast<std::size_t>(key.column) >= columns_.size())
        return key.descending ? -1 : 1; // the row id
    const CellColumn& cells = cellsOf(static_cast<std::size_t>(key.column));
    for (std::size_t row = 0; row < cells.size(); ++row) {
        stop.step();
        if (cells.typeAt(row) != SQLITE_INTEGER)
            return 0;
    }
    const auto before = [&](std::size_t a, std::size_t b) {
        return key.descending ? cells.cellAt(b) < cells.cellAt(a)
                              : cells.cellAt(a) < cells.cellAt(b);
    };
    // Ties stay in table order, so only a strict order may be read backwards.
    bool inOrder = true, reversed = true;
    for (std::size_t k = 1; k < cells.size() && (inOrder || reversed); ++k) {
        stop.step();
        inOrder = inOrder && !before(k, k - 1);
        reversed = reversed && before(k, k - 1);
    }
    return inOrder ? 1 : reversed ? -1 : 0;
}

void TableStore::sortByKey(RowOrder& rows, const SortKey& key, StopCheck& stop, double now) const {
    // Tested before the range check below, because the days-out index also lies outside the stored
    // columns and would be taken for the row id.
    if (daysOutColumn() >= 0 && key.column == daysOutColumn()) {
        sortByDaysOut(rows, key.descending, stop, now);
        return;
    }
    if (key.column < 0 || static_cast<std::size_t>(key.column) >= columns_.size()) {
        // The row id: unique, so the order is fully given.
        std::sort(rows.begin(), rows.end(), [&](std::uint32_t a, std::uint32_t b) {
            stop.step();
            return key.descending ? b < a : a < b;
        });
        return;
    }
    sortByColumn(rows, static_cast<std::size_t>(key.column), key.descending, stop);
}

// Sorts `rows` by one column and keeps the incoming order of equal cells, which order depends on
// when it sorts key by key. The types found in the whole column choose the method: sortIntegers if
// there are only integers, a counting sort if there are no numbers, and otherwise a comparison
// sort on prepared entries.
void TableStore::sortByColumn(RowOrder& rows, std::size_t column, bool descending,
                              StopCheck& stop) const {
    const CellColumn& cells = cellsOf(column);
    const std::size_t n = rows.size();
    bool numbers = false, blobs = false, integersOnly = true;
    for (std::size_t row = 0; row < cells.size(); ++row) {
        stop.step();
        const int t = cells.typeAt(row);
        numbers = numbers || t == SQLITE_INTEGER || t == SQLITE_FLOAT;
        blobs = blobs || t == SQLITE_BLOB;
        integersOnly = integersOnly && t == SQLITE_INTEGER;
    }
    if (integersOnly) {
        sortIntegers(rows, cells, descending, stop);
        return;
    }
    // Texts and blobs are numbered together, so this counts both, and it is an upper limit for the
    // ranks of either.
    const std::size_t distinct = cells.valueCount();
    const std::vector<std::uint32_t> textRank = valueRanks(column, true, stop);
    const std::vector<std::uint32_t> blobRank =
        blobs ? valueRanks(column, false, stop) : std::vector<std::uint32_t>();

    if (!numbers) {
        // Nulls, then texts, then blobs: a counting sort over ranks, stable in both directions.
        const std::size_t buckets = 1 + 2 * distinct;
        const auto bucketOf = [&](std::uint32_t row) -> std::size_t {
            switch (cells.typeAt(row)) {
            case SQLITE_TEXT:
                return 1 + textRank[cells.valueNumberAt(row)];
            case SQLITE_BLOB:
                return 1 + distinct + blobRank[cells.valueNumberAt(row)];
            default:
                return 0;
            }
        };
        // Each row is counted one place after its bucket, so that after the partial sum start[b]
        // is where bucket b begins. Counts of 2, 0 and 3 give starts 0, 2, 2 and a final 5.
        std::vector<std::uint32_t> start(buckets + 1, 0);
        for (std::uint32_t row : rows) {
            stop.step();
            // Descending mirrors the bucket number instead of reversing the result, so equal rows
            // still keep their incoming order. With 7 buckets, nulls move from 0 to 6.
            ++start[(descending ? buckets - 1 - bucketOf(row) : bucketOf(row)) + 1];
        }
        std::partial_sum(start.begin(), start.end(), start.begin());
        RowOrder sorted(n);
        for (std::uint32_t row : rows) {
            stop.step();
            sorted[start[descending ? buckets - 1 - bucketOf(row) : bucketOf(row)]++] = row;
        }
        rows.swap(sorted);
        return;
    }

    // The class is compared first, so a rank is never measured against a number. The value is an
    // integer, the bits of a double, or a rank.
    struct Entry {
        std::int64_t value; // number, or rank
        std::uint32_t row;
        std::uint8_t cls;
        bool isInt;
    };
    std::vector<Entry> entries(n);
    for (std::size_t k = 0; k < n; ++k) {
        stop.step();
        const std::uint32_t row = rows[k];
        const int type = cells.typeAt(row);
        Entry& e = entries[k];
        e.row = row;
        e.cls = static_cast<std::uint8_t>(classOf(type));
        // Ranks and the zero of a null count as integers too; only a double's bits need turning
        // back.
        e.isInt = type != SQLITE_FLOAT;
        e.value = type == SQLITE_TEXT   ? textRank[cells.valueNumberAt(row)]
                  : type == SQLITE_BLOB ? blobRank[cells.valueNumberAt(row)]
                  : type == SQLITE_NULL ? 0
                                        : cells.cellAt(row);
    }
    const auto compare = [](const Entry& a, const Entry& b) {
        if (a.cls != b.cls)
            return a.cls < b.cls ? -1 : 1;
        return compareNumbers(a.isInt, a.value, b.isInt, b.value);
    };
    // Descending swaps the arguments rather than negating the result, so equal entries are not
    // "before" each other in either direction, as a stable sort requires.
    const auto before = [&](const Entry& a, const Entry& b) {
        stop.step();
        return descending ? compare(b, a) < 0 : compare(a, b) < 0;
    };
    // Already in order (the usual case for an ID): nothing to do. Strictly the other way
    // round: reversing keeps every tie (there is none) in place.
    bool inOrder = true, reversed = true;
    for (std::size_t k = 1; k < n && (inOrder || reversed); ++k) {
        inOrder = inOrder && !before(entries[k], entries[k - 1]);
        reversed = reversed && before(entries[k], entries[k - 1]);
    }
    if (inOrder)
        return;
    if (reversed) {
        std::reverse(rows.begin(), rows.end());
        return;
    }
    std::stable_sort(entries.begin(), entries.end(), before);
    for (std::size_t k = 0; k < n; ++k)
        rows[k] = entries[k].row;
}

void TableStore::sortByDaysOut(RowOrder& rows, bool descending, StopCheck& stop, double now) const {
    // One number per row that orders as SQLite would: nulls first (last when descending, the
    // key turned over), and the row number to break ties, so that a plain sort keeps them in
    // their order.
    std::vector<std::pair<double, std::uint32_t>> keys(rows.size());
    for (std::size_t k = 0; k < rows.size(); ++k) {
        stop.step();
        const double days = daysOutAt(rows[k], now).value_or(-HUGE_VAL);
        // The second part is the position in `rows`, not the row number. If rows 7 and 4 arrive in
        // that order with equal days, they get positions 0 and 1 and stay 7, 4, which keeps the
        // order made by later keys.
        keys[k] = {descending ? -days : days, static_cast<std::uint32_t>(k)};
    }
    std::sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
        stop.step();
        return a < b;
    });
    RowOrder sorted(rows.size());
    for (std::size_t k = 0; k < rows.size(); ++k)
        sorted[k] = rows[keys[k].second];
    rows.swap(sorted);
}

// Builds the order for any `now` without sorting again. As `now` moves, the days of all open rows
// shift by the same amount and closed rows do not change, so each group is sorted once per
// direction and kept. Every call then only merges the two groups and places the unknown rows.
std::shared_ptr<RowOrder> TableStore::daysOutOrder(bool descending, StopCheck& stop, double now) {
    // Ascending, the keys are the days out and nulls come first; descending, the keys are turned
    // over and nulls come last: in both, an ascending order of (key, row).
    DaysOutParts& parts = daysOutParts_[descending ? 1 : 0];
    if (!parts.made) {
        // Built aside and moved in when complete, so that an exception on the way leaves the kept
        // parts unmade and the next call starts again.
        DaysOutParts made;
        std::vector<std::pair<double, std::uint32_t>> closed, open;
        for (std::uint32_t row = 0; row < rows_; ++row) {
            stop.step();
            const std::optional<double> out = numberAt(checkOut_, row);
            // Without a check-out date the row is unknown whatever its check-in says, so the
            // second date is not read.
            const std::optional<double> in = out ? numberAt(checkIn_, row) : std::nullopt;
            if (!out)
                made.unknown.push_back(row);
            else if (in)
                closed.emplace_back(descending ? *out - *in : *in - *out, row);
            else // now - out: the later the check-out, the shorter
                open.emplace_back(descending ? *out : -*out, row);
        }
        for (auto* part : {&closed, &open}) {
            std::sort(part->begin(), part->end(), [&](const auto& a, const auto& b) {
                stop.step();
                return a < b;
            });
        }
        for (const auto& [key, row] : closed) {
            made.closed.push_back(row);
            made.closedKeys.push_back(key);
        }
        for (const auto& [key, row] : open) {
            made.open.push_back(row);
            made.openKeys.push_back(key);
        }
        made.made = true;
        parts = std::move(made);
    }
    // An open row's key at now: now - out ascending (its key is -out), out - now descending
    // (its key is out); the same numbers daysOutAt gives.
    const auto openKey = [&](std::size_t k) {
        // Ascending with `now` at 100, check-outs 95 and 90 have keys -95 and -90, giving 5 and 10
        // days. A closed row of 7 days is merged between them.
        return descending ? parts.openKeys[k] - now : now + parts.openKeys[k];
    };
    auto rows = std::make_shared<RowOrder>();
    rows->reserve(rows_);
    if (!descending)
        rows->insert(rows->end(), parts.unknown.begin(), parts.unknown.end());
    std::size_t c = 0, o = 0;
    while (c < parts.closed.size() && o < parts.open.size()) {
        stop.step();
        const double closedKey = parts.closedKeys[c], nowKey = openKey(o);
        // On equal keys the lower row number goes first, as in a sort by key and row: closed row 8
        // and open row 3, both at 5 days, come out as 3, 8.
        if (closedKey < nowKey || (closedKey == nowKey && parts.closed[c] < parts.open[o]))
            rows->push_back(parts.closed[c++]);
        else
            rows->push_back(parts.open[o++]);
    }
    // At most one of the two groups still has rows here, and they are already in order.
    rows->insert(rows->end(), parts.closed.begin() + static_cast<std::ptrdiff_t>(c),
                 parts.closed.end());
    rows->insert(rows->end(), parts.open.begin() + static_cast<std::ptrdiff_t>(o),
                 parts.open.end());
    if (descending)
        rows->insert(rows->end(), parts.unknown.begin(), parts.unknown.end());
    return rows;
}

void TableStore::sortIntegers(RowOrder& rows, const CellColumn& cells, bool descending,
                              StopCheck& stop) {
    const auto before = [&](std::uint32_t a, std::uint32_t b) {
        stop.step();
        return descending ? cells.cellAt(b) < cells.cellAt(a) : cells.cellAt(a) < cells.cellAt(b);
    };
    // Already in order (the usual case for an ID): nothing to do. Strictly the other way
    // round: reversing keeps every tie (there is none) in place.
    bool inOrder = true, reversed = true;
    for (std::size_t k = 1; k < rows.size() && (inOrder || reversed); ++k) {
        inOrder = inOrder && !before(rows[k], rows[k - 1]);
        reversed = reversed && before(rows[k], rows[k - 1]);
    }
    if (inOrder)
        return;
    if (reversed) {
        std::reverse(rows.begin(), rows.end());
        return;
    }
    // Copying the values next to their rows spares the sort a cell lookup in each comparison.
    std::vector<std::pair<std::int64_t, std::uint32_t>> entries(rows.size());
    for (std::size_t k = 0; k < rows.size(); ++k) {
        stop.step();
        entries[k] = {cells.cellAt(rows[k]), rows[k]};
    }
    // Only the values are compared. Comparing whole pairs would settle ties by row number and undo
    // the order left by earlier sorts.
    std::stable_sort(entries.begin(), entries.end(), [&](const auto& a, const auto& b) {
        stop.step();
        return descending ? b.first < a.first : a.first < b.first;
    });
    for (std::size_t k = 0; k < rows.size(); ++k)
        rows[k] = entries[k].second;
}

// Gives every distinct value of the column, indexed by value number, its place in the sort order,
// so that sorting rows compares small integers instead of strings. Values of both kinds get a rank
// in either mode; the caller reads only those of the type it asked for.
std::vector<std::uint32_t> TableStore::valueRanks(std::size_t column, bool texts,
                                                  StopCheck& stop) const {
    const CellColumn& cells = cellsOf(column);
    const std::size_t distinct = cells.valueCount();
    if (texts && columns_[column].noCase) {
        // The column's order: each distinct text gets its sort key once.
        std::vector<std::string_view> values(distinct);
        for (std::size_t id = 0; id < distinct; ++id)
            values[id] = cells.value(static_cast<std::uint32_t>(id));
        return TextOrder::forSortOrder(columns_[column].sortOrder)->ranks(values, &stop);
    }
    // Blobs, and texts of a column without a collation, order bytewise; the first eight bytes
    // of a value, as a number, settle most comparisons.
    const auto keyOf = [&](std::uint32_t id) {
        return cells.value(id);
    };
    struct Item {
        std::uint64_t prefix;
        std::uint32_t id;
    };
    std::vector<Item> items(distinct);
    for (std::size_t id = 0; id < distinct; ++id) {
        stop.step();
        const std::string_view key = keyOf(static_cast<std::uint32_t>(id));
        std::uint64_t prefix = 0;
        // The first byte lands in the highest place, so comparing the numbers compares the bytes
        // in order. "ab" becomes 0x6162000000000000. Short values are padded with zeros, so "ab"
        // and "ab" followed by a zero byte have equal prefixes and need the full comparison.
        for (std::size_t k = 0; k < 8; ++k)
            prefix = (prefix << 8) | (k < key.size() ? static_cast<unsigned char>(key[k]) : 0u);
        items[id] = {prefix, static_cast<std::uint32_t>(id)};
    }
    const auto compare = [&](const Item& a, const Item& b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix ? -1 : 1;
        return compareBytes(keyOf(a.id), keyOf(b.id));
    };
    std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
        stop.step();
        return compare(a, b) < 0;
    });
    std::vector<std::uint32_t> rank(distinct);
    std::uint32_t r = 0;
    for (std::size_t k = 0; k < items.size(); ++k) {
        // The rank grows only when the value changes, so equal values share one: a, a, b get 0, 0,
        // 1.
        if (k && compare(items[k - 1], items[k]) != 0)
            ++r;
        rank[items[k].id] = r;
    }
    return rank;
}

// Scans the column on the first call and remembers the answer in textOnly, where a negative number
// means not yet known. An empty column, or one of nulls only, gives true.
bool TableStore::textOrNullOnly(std::size_t column) const {
    const Column& c = columns_[column];
    if (c.textOnly < 0) {
        const CellColumn& cells = cellsOf(column);
        c.textOnly = 1;
        for (std::size_t row = 0; row < cells.size(); ++row) {
            const int t = cells.typeAt(row);
            if (t != SQLITE_TEXT && t != SQLITE_NULL) {
                c.textOnly = 0;
                break;
            }
        }
    }
    return c.textOnly == 1;
}

// Tests each distinct value once, however many rows repeat it. The result is indexed by value
// number, not by row, so a caller goes through valueNumberAt.
std::vector<std::uint8_t> TableStore::likeMatches(std::size_t column, const LikePattern& pattern,
                                                  StopCheck& stop) const {
    const CellColumn& cells = cellsOf(column);
    std::vector<std::uint8_t> out(cells.valueCount());
    for (std::size_t id = 0; id < out.size(); ++id) {
        stop.step();
        out[id] = pattern.matches(cells.value(static_cast<std::uint32_t>(id))) ? 1 : 0;
    }
    return out;
}

// Rebuilds the rows from pieces, using `fresh` for the newly read ones. `fresh` must have the same
// columns in the same order, as they are matched by index. Holders of the old cells keep them
// unchanged.
void TableStore::splice(const std::vector<CellColumn::Piece>& pieces, const TableStore& fresh) {
    std::size_t total = 0;
    for (const CellColumn::Piece& p : pieces)
        total += p.count;
    StoredRows& stored = writableCells();
    for (std::size_t k = 0; k < columns_.size(); ++k) {
        stored.columns[k].splice(pieces, fresh.cellsOf(k));
        // Whatever was worked out from the old rows is dropped here and below: the text-only
        // flags, the cached orders and the days-out parts all refer to old values or row numbers.
        columns_[k].textOnly = -1;
    }
    rows_ = total;
    cached_.clear();
    daysOutParts_[0] = daysOutParts_[1] = DaysOutParts();
    ++version_;
}

// Moves the rows of another store in, together with the answers already worked out for them, so
// nothing is computed twice. Names and types of this store stay, so both must have the same
// columns.
void TableStore::takeRows(TableStore&& other) {
    for (std::size_t k = 0; k < columns_.size() && k < other.columns_.size(); ++k)
        columns_[k].textOnly = other.columns_[k].textOnly;
    cells_ = std::move(other.cells_);
    // The other store gets an empty set of cells, so its pointer is not left null and memoryBytes
    // can still walk it.
    other.cells_ = std::make_shared<StoredRows>();
    rows_ = other.rows_;
    other.rows_ = 0;
    cached_ = std::move(other.cached_);
    for (int k = 0; k < 2; ++k)
        daysOutParts_[k] = std::move(other.daysOutParts_[k]);
    // Versions 4 and 7 give 8, a number neither store has had as its current version at this
    // point.
    version_ = std::max(version_, other.version_) + 1;
}

// Names and declared types must match exactly, including case and order, because rows are matched
// to columns by position.
bool TableStore::sameColumns(const std::vector<std::pair<std::string, std::string>>& other) const {
    if (other.size() != columns_.size())
        return false;
    for (std::size_t k = 0; k < other.size(); ++k) {
        if (other[k].first != columns_[k].name || other[k].second != columns_[k].declared)
            return false;
    }
    return true;
}

bool TableStore::sameColumnsAs(const TableStore& other) const {
    if (other.columns_.size() != columns_.size())
        return false;
    for (std::size_t k = 0; k < columns_.size(); ++k) {
        if (other.columns_[k].name != columns_[k].name ||
            other.columns_[k].declared != columns_[k].declared)
            return false;
    }
    return true;
}

// Counts capacity rather than size, since that is what is allocated. A cached order with no row
// list is the table order and adds nothing.
std::size_t TableStore::memoryBytes() const {
    std::size_t total = 0;
    for (const CellColumn& cells : cells_->columns)
        total += cells.memoryBytes();
    for (const auto& entry : cached_)
        total += entry.second.rows ? entry.second.rows->capacity() * sizeof(std::uint32_t) : 0;
    for (const DaysOutParts& parts : daysOutParts_)
        for (const RowOrder* part : {&parts.unknown, &parts.closed, &parts.open})
            total += part->capacity() * sizeof(std::uint32_t);
    return total;
}

} // namespace logdb
