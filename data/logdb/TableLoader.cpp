/*
 * Reads tables of an opened source into in-memory stores and makes them available to queries. A
 * full read also fills a trace of the table's pages; a later refresh compares against that trace,
 * collects only the rows of changed pages, and describes the new table as pieces of old and fresh
 * rows for applyChanges to splice. The source drives these reads by calling a visitor, which also
 * checks the stop flag as it goes. addTable then ties a store to a virtual table through the
 * registry.
 */
#include "data/logdb/TableLoader.h"

#include "data/jet/JetReader.h"
#include "data/logdb/ErrorText.h"
#include "data/logdb/TextFold.h"

#include <algorithm>
#include <new>
#include <set>

namespace logdb {
namespace {

using jet::ColumnType;

} // namespace

// The columns must make a table that SQLite accepts; Access itself never writes a definition
// that fails here, so a failure means the definition is damaged (or was read while written).
void checkColumns(sqlite3* db, const jet::TableInfo& table) {
    const std::size_t count = table.columns.size();
    if (count == 0)
        throw PlainError("its definition is damaged: it lists no columns");
    // A new limit of -1 changes nothing and only returns the current one.
    const auto limit = static_cast<std::size_t>(sqlite3_limit(db, SQLITE_LIMIT_COLUMN, -1));
    if (count > limit)
        throw PlainError("its definition is damaged: it lists " + std::to_string(count) +
                         " columns, more than the " + std::to_string(limit) + " a query can read");
    // Names that differ only in ASCII case are the same name to SQLite.
    const auto before = [](const std::string& a, const std::string& b) {
        return sqlite3_stricmp(a.c_str(), b.c_str()) < 0;
    };
    std::set<std::string, decltype(before)> seen(before);
    for (std::size_t k = 0; k < count; ++k) {
        const std::string& name = table.columns[k].name;
        // The SQL that declares the columns is passed as a C string, which would end at the zero.
        if (name.find('\0') != std::string::npos)
            throw PlainError("its definition is damaged: the name of column " +
                             std::to_string(k + 1) + " holds a zero character");
        if (!seen.insert(name).second)
            throw PlainError("its definition is damaged: it has two columns named \"" + name +
                             "\"");
    }
}

namespace {

// SQLite's own message is freed unread and replaced by a plain one. Running out of memory is
// thrown apart, so that it is not taken for a fault of the table.
void execute(sqlite3* db, const std::string& sql) {
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    sqlite3_free(err);
    if (rc == SQLITE_NOMEM)
        throw std::bad_alloc();
    if (rc != SQLITE_OK)
        throw PlainError("the engine cannot make a table of it");
}

// The statement names no data: the module finds the store in the registry by the table's name.
void createTable(sqlite3* db, const std::string& name) {
    execute(db, "CREATE VIRTUAL TABLE " + quoteIdentifier(name) + " USING " + kStoreModule);
}

// Takes in a full read: the rows are appended to the store in the order they come.
class StoreVisitor : public jet::PageVisitor {
public:
    StoreVisitor(TableStore& store, StopCheck& stop) : store_(store), stop_(stop) {}
    bool row(const jet::Value* values, std::size_t count) override {
        stop_.step();
        store_.appendRow(values, count);
        return true;
    }
    bool keepPage(std::size_t) override { return false; } // there is no earlier read

private:
    TableStore& store_;
    StopCheck& stop_;
};

// A read of a changed file: the rows of changed pages go to `fresh`, and `pieces` say how
// the table's rows follow from the rows it has and those of `fresh`.
class RefreshVisitor : public jet::PageVisitor {
public:
    RefreshVisitor(TableStore& fresh, const jet::TableTrace& earlier, StopCheck& stop)
        : fresh_(fresh), stop_(stop) {
        // A running sum gives the old number of each page's first row: pages of 3, 0 and 5 rows
        // start at 0, 3 and 3.
        std::size_t row = 0;
        for (const jet::PageTrace& page : earlier.pages) {
            firstRow_.push_back(row);
            row += page.rows;
        }
        for (const jet::PageTrace& page : earlier.pages)
            counts_.push_back(page.rows);
    }
    bool row(const jet::Value* values, std::size_t count) override {
        stop_.step();
        // A fresh piece starts at the current end of `fresh`, so it must be made before the row is
        // appended. Further rows lengthen it until a kept page comes between.
        if (pieces.empty() || pieces.back().kept)
            pieces.push_back({false, fresh_.rowCount(), 0});
        ++pieces.back().count;
        fresh_.appendRow(values, count);
        return true;
    }
    // Takes over the old rows of an unchanged page without reading them. With three pages of 10
    // rows, the middle one now holding 12, the pieces are old rows 0 to 9, fresh rows 0 to 11 and
    // old rows 20 to 29.
    bool keepPage(std::size_t index) override {
        stop_.step();
        const std::size_t first = firstRow_[index], count = counts_[index];
        // Kept pages are joined into one piece only when their old rows follow on directly; a page
        // that has gone from between them leaves a gap and starts a new piece.
        if (!pieces.empty() && pieces.back().kept &&
            pieces.back().first + pieces.back().count == first)
            pieces.back().count += count;
        else
            pieces.push_back({true, first, count});
        return true;
    }

    std::vector<CellColumn::Piece> pieces;

private:
    TableStore& fresh_;
    StopCheck& stop_;
    std::vector<std::size_t> firstRow_;
    std::vector<std::uint32_t> counts_;
};

// The same pairs build a store and are compared in readChanges, so both uses see a column's type
// in the same form.
std::vector<std::pair<std::string, std::string>> columnsOf(const jet::TableInfo& table) {
    std::vector<std::pair<std::string, std::string>> columns;
    for (const jet::Column& c : table.columns)
        columns.emplace_back(c.name, declaredType(c));
    return columns;
}

} // namespace

// The date and yes/no names are also what ResultModel compares declared types with to choose how a
// column is shown. Text columns carry a collation chosen by their sort order, so that SQLite
// compares them by it.
std::string declaredType(const jet::Column& column) {
    switch (static_cast<ColumnType>(column.type)) {
    case ColumnType::Bool:
        return kBooleanType;
    case ColumnType::Byte:
    case ColumnType::Int:
    case ColumnType::Long:
    case ColumnType::BigInt:
    case ColumnType::Complex:
        return "INTEGER";
    case ColumnType::Money:
        return "CURRENCY";
    case ColumnType::Float:
    case ColumnType::Double:
        return "REAL";
    case ColumnType::DateTime:
        return kDateTimeType;
    case ColumnType::Numeric:
        return "DECIMAL";
    case ColumnType::Text:
    case ColumnType::Memo:
        return "TEXT COLLATE " + noCaseCollation(column.sortOrder);
    case ColumnType::Guid:
        return "GUID";
    case ColumnType::Binary:
    case ColumnType::Ole:
        return "BLOB";
    }
    // Reached for a type number that is none of the cases above.
    return "BLOB";
}

// Reads the whole table, with a null earlier trace since there is nothing to compare with. Room is
// reserved for about 3% and 64 rows more than the table reports, within `roomAtMost`: 3200 rows
// ask for 3200 + 100 + 64 = 3364.
std::shared_ptr<TableStore> readTable(jet::Database& source, const jet::TableInfo& table,
                                      std::size_t roomAtMost, jet::TableTrace& trace,
                                      StopCheck& stop) {
    auto store = std::make_shared<TableStore>(columnsOf(table));
    // Room for a few rows more: entries the sibling program adds later join them in place.
    store->reserve(std::min<std::size_t>(table.rowCount + table.rowCount / 32 + 64, roomAtMost));
    StoreVisitor visitor(*store, stop);
    source.readRowsTraced(table.name, nullptr, trace, visitor);
    return store;
}

std::shared_ptr<TableStore> readNewestRows(jet::Database& source, const jet::TableInfo& table,
                                           std::uint64_t enough, StopCheck& stop) {
    auto store = std::make_shared<TableStore>(columnsOf(table));
    StoreVisitor visitor(*store, stop);
    // When the source cannot read this way, the store is dropped with whatever it received and the
    // caller gets null.
    if (!source.readNewestRows(table.name, visitor, enough))
        return nullptr;
    return store;
}

void addTable(sqlite3* db, StoreRegistry& registry, const std::string& name,
              std::shared_ptr<TableStore> store) {
    const auto before = registry.tables.find(name);
    if (before != registry.tables.end()) {
        // The old table is dropped while its registry entry still stands, so a failed drop leaves
        // both in place.
        execute(db, "DROP TABLE " + quoteIdentifier(name));
        registry.tables.erase(before);
    }
    // Must come before createTable, because the module looks the store up while the statement
    // runs.
    registry.tables[name] = std::move(store);
    try {
        createTable(db, name);
    } catch (...) {
        // Keeps the registry from listing a table that SQLite does not have. A former table of
        // this name is already gone by then.
        registry.tables.erase(name);
        throw;
    }
}

// Leaves the store itself untouched and only gathers what applyChanges needs. False means that the
// changes could not be told from the earlier read, and `changes` must then not be applied.
bool readChanges(const TableStore& store, jet::Database& source, const jet::TableInfo& table,
                 const jet::TableTrace& earlier, TableChanges& changes, StopCheck& stop) {
    const auto columns = columnsOf(table);
    // A definition of 0 marks a trace that cannot be compared with. Different columns also rule
    // out a refresh, since old and fresh rows could not stand in one table.
    if (earlier.definition == 0 || !store.sameColumns(columns))
        return false;
    changes.fresh = std::make_unique<TableStore>(columns);
    RefreshVisitor visitor(*changes.fresh, earlier, stop);
    source.readRowsTraced(table.name, &earlier, changes.trace, visitor);
    // The new read gave no usable trace, so its pieces are not handed on.
    if (changes.trace.definition == 0)
        return false;
    changes.pieces = std::move(visitor.pieces);
    return true;
}

// To be called only after readChanges returned true for this same store: `fresh` is null until
// then, and the kept pieces number the rows the store had at the earlier read.
void applyChanges(TableStore& store, const TableChanges& changes) {
    store.splice(changes.pieces, *changes.fresh);
}

} // namespace logdb
