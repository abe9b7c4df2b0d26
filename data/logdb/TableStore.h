// One Access table held in memory column by column (CellColumns that keep each distinct text
// and blob once), with the row orders that queries ask for. Row orders follow SQLite's rules for
// the column's collation (nulls first, then numbers by value, texts without regard to case, blobs
// bytewise); rows that tie keep their table order.
// A table with check-out and check-in times has one more, hidden column: DaysOut (DaysOut.h),
// computed from the two whenever it is read or ordered by, against the `now` of the query.
#pragma once

#include "data/jet/JetTypes.h"
#include "data/logdb/CellColumn.h"
#include "data/logdb/StopCheck.h"
#include "data/logdb/StoredRows.h"
#include "data/logdb/TextFold.h"

#include <sqlite3.h>

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace logdb {

// One term of an ORDER BY: a column index (-1 for the row id) and its direction.
struct SortKey {
    int column = -1;
    bool descending = false;
    bool operator==(const SortKey& o) const {
        return column == o.column && descending == o.descending;
    }
};

using RowOrder = std::vector<std::uint32_t>;

// The rows in some order: those of `rows`, or when it is null the table's own order (backwards
// when `reversed`).
struct OrderedRows {
    std::shared_ptr<const RowOrder> rows;
    bool reversed = false;
};

class TableStore {
public:
    // `columns`: name and declared SQLite type (with its collation, if any) of each column.
    explicit TableStore(std::vector<std::pair<std::string, std::string>> columns);

    // Room for `rows` rows without regrowing.
    void reserve(std::size_t rows);
    // Appends one row; values past `count` are null. Values are stored as SQLite would store
    // them in a column of the declared type (a whole-number double in a numeric column
    // becomes an integer; NaN becomes null).
    void appendRow(const jet::Value* values, std::size_t count);

    std::size_t rowCount() const { return rows_; }
    std::size_t columnCount() const { return columns_.size(); }
    const std::string& columnName(std::size_t column) const { return columns_[column].name; }

    // The rows' cells as they are now, for a result that refers to stored rows; they stay as
    // they are for as long as it holds them. `rowsId()` tells them apart without a copy.
    std::shared_ptr<const StoredRows> rows() const { return cells_; }
    const StoredRows* rowsId() const { return cells_.get(); }
    // "CREATE TABLE x(...)" with the columns' names and declared types, and the hidden DaysOut
    // column when the table has one.
    std::string schemaSql() const;
    // The number of the hidden DaysOut column (columnCount(), after the stored ones), or -1
    // when the table has none.
    int daysOutColumn() const { return checkOut_ >= 0 ? static_cast<int>(columns_.size()) : -1; }
    // The row's DaysOut at `now` (linear days); none without a check-out time or the column.
    std::optional<double> daysOutAt(std::uint32_t row, double now) const;

    // The cell as a SQLite result; texts and blobs are handed over without a copy. The DaysOut
    // column is computed at `now`.
    void result(sqlite3_context* ctx, std::size_t column, std::uint32_t row, double now = 0) const;
    int typeAt(std::size_t column, std::uint32_t row) const;
    // Every cell of the row brought into the processor's cache ahead of use, one step of
    // CellColumn::prefetch.
    void prefetch(std::uint32_t row, int step) const;

    // Rows in the order of `keys` (the row order of the table for ties). Orders of one key are
    // kept for the next query; a second sort by the same column costs nothing, nor does one
    // that the table's order gives already (an ID in either direction, as a rule). An order by
    // DaysOut is made afresh each time, at `now`. Ends with jet::Stopped, keeping nothing, once
    // `stop` says so.
    OrderedRows order(const std::vector<SortKey>& keys, StopCheck& stop, double now = 0);
    OrderedRows order(const std::vector<SortKey>& keys, double now = 0) {
        StopCheck never;
        return order(keys, never, now);
    }

    // Whether every cell of the column is a text or null (so that LIKE on it can be answered
    // here, for each distinct text once).
    bool textOrNullOnly(std::size_t column) const;
    // Per stored value of the column (by its number): 1 when the text matches `pattern`.
    std::vector<std::uint8_t> likeMatches(std::size_t column, const LikePattern& pattern,
                                          StopCheck& stop) const;
    // The cell's value number when it is a text, -1 when it is null (the column must be
    // textOrNullOnly).
    std::int64_t textNumberAt(std::size_t column, std::uint32_t row) const {
        const CellColumn& cells = cellsOf(column);
        return cells.typeAt(row) == SQLITE_TEXT
                   ? static_cast<std::int64_t>(cells.valueNumberAt(row))
                   : -1;
    }

    // Makes the table's rows `pieces` in order: kept pieces are rows of the table as it is,
    // the others rows of `fresh` (a store of the same columns). The row orders kept for
    // queries are dropped, and the version changes. Cells that a result holds are left as
    // they are: the table takes a copy of them first.
    void splice(const std::vector<CellColumn::Piece>& pieces, const TableStore& fresh);
    // Takes the rows (and row orders) of `other`, a store of the same columns, as its own.
    // The version changes.
    void takeRows(TableStore&& other);
    // Changes whenever the rows do: a reader of the rows that began before sees it change.
    std::uint64_t version() const { return version_; }
    // Whether `other` has the same columns (names and declared types).
    bool sameColumns(const std::vector<std::pair<std::string, std::string>>& other) const;
    bool sameColumnsAs(const TableStore& other) const;

    // Bytes held, for the benchmark.
    std::size_t memoryBytes() const;

private:
    enum class Affinity : std::uint8_t { Text, Numeric, Integer, Real, Blob };
    struct Column {
        std::string name;
        std::string declared;
        Affinity affinity = Affinity::Blob;
        bool noCase = false;         // texts compare without regard to case
        std::uint16_t sortOrder = 0; // in the order the file names for them (noCaseCollation)
        mutable int textOnly = -1;   // textOrNullOnly, once known
    };

    const CellColumn& cellsOf(std::size_t column) const { return cells_->columns[column]; }
    // The cells to change: copied first when a result holds them.
    StoredRows& writableCells();

    // Appends a number as SQLite stores it in the column (NaN as null).
    static void appendNumber(const Column& c, CellColumn& cells, double value);
    // 1 when the table's own order is that of `key`, -1 when it is backwards, 0 otherwise.
    int tableOrderFor(const SortKey& key, StopCheck& stop) const;
    void sortByKey(RowOrder& rows, const SortKey& key, StopCheck& stop, double now) const;
    void sortByDaysOut(RowOrder& rows, bool descending, StopCheck& stop, double now) const;
    // Every row in the order of DaysOut at `now`: the parts kept for the direction, merged.
    std::shared_ptr<RowOrder> daysOutOrder(bool descending, StopCheck& stop, double now);
    // A number cell's value (an integer as a double); none for any other cell.
    std::optional<double> numberAt(int column, std::uint32_t row) const;
    void sortByColumn(RowOrder& rows, std::size_t column, bool descending, StopCheck& stop) const;
    static void sortIntegers(RowOrder& rows, const CellColumn& cells, bool descending,
                             StopCheck& stop);
    // Ranks of the column's stored values in its collation; equal values share one.
    std::vector<std::uint32_t> valueRanks(std::size_t column, bool texts, StopCheck& stop) const;

    std::vector<Column> columns_;
    // The columns DaysOut is computed from, -1 when the table lacks one of them.
    int checkOut_ = -1;
    int checkIn_ = -1;
    // The rows' values, a column of cells per column; a text or blob cell is a value's
    // number. A column of nearly unique texts keeps them as they come: looking for repeats
    // would cost more than it saves.
    std::shared_ptr<StoredRows> cells_;
    std::size_t rows_ = 0;
    std::uint64_t version_ = 0;
    // Most recently used first; few entries, each a row order of the whole table.
    std::list<std::pair<SortKey, OrderedRows>> cached_;
    // The rows an order by DaysOut puts in parts whose own order holds at any now, per
    // direction (ascending, descending): without a check-out (in table order), checked in (by
    // days out), still out (by check-out time); ties by row. A query at some now merges them.
    struct DaysOutParts {
        bool made = false;
        RowOrder unknown, closed, open;
        // Each row's key beside it (the days out, or the check-out time), so that merging
        // reads no cells.
        std::vector<double> closedKeys, openKeys;
    };
    DaysOutParts daysOutParts_[2];
};

} // namespace logdb
