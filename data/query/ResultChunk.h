// A query result is read in chunks: consecutive rows. A row that is a stored row of a loaded
// table as it is (the usual case: the log's rows, sorted or filtered) is kept as that row's
// number, the chunk holding the table's cells; any other row is copied, column by column. A
// chunk is filled by one thread and, once handed over, only read, so the thread that runs a
// query and the one that shows its rows never share anything that changes.
#pragma once

#include "data/logdb/CellColumn.h"
#include "data/logdb/StoreModule.h"
#include "data/logdb/StoredRows.h"

#include <QString>

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace logdb {

// How a result column's values are shown.
enum class CellRender : std::uint8_t { Plain, Date, YesNo };

struct ResultColumn {
    QString name;
    CellRender render = CellRender::Plain;
};

// The result's columns, as the statement declares them.
std::vector<ResultColumn> resultColumns(sqlite3_stmt* stmt);

class ResultChunk {
public:
    explicit ResultChunk(std::size_t columnCount);

    int rowCount() const { return static_cast<int>(rows_.size()); }
    std::size_t columnCount() const { return copied_.size(); }
    // The cells of result column `column`, and the place of row `row`'s cell among them.
    const CellColumn& cells(std::size_t column, std::size_t row, std::size_t& at) const {
        const std::uint32_t r = rows_[row];
        if (r & kCopied) {
            at = r & ~kCopied;
            return copied_[column];
        }
        at = r;
        return source_->columns[static_cast<std::size_t>(sourceColumns_[column])];
    }
    // Bytes the chunk holds of its own (not the stored rows it refers to).
    std::size_t memoryBytes() const;

    // Appends rows [from, to) of a table's scan as they are: the result's columns are the
    // table's, in its order.
    void appendScan(const StoreRegistry::Scan& scan, std::size_t from, std::size_t to);

    // Steps `stmt` and appends up to `limit` rows. Returns the number of rows read; sets `done`
    // when the statement has no more rows. Throws AppError with SQLite's reason (`context`
    // appended) when a step fails.
    int read(sqlite3_stmt* stmt, int limit, bool& done, const QString& context);

private:
    static constexpr std::uint32_t kCopied = 0x80000000u;

    // Whether the statement's current row is `row` of `seen` as it is; takes that table's
    // cells for the chunk when it has none yet.
    bool isStoredRow(sqlite3_stmt* stmt, const StoredRowSeen& seen);
    void copyRow(sqlite3_stmt* stmt);

    // Per row: the stored row's number, or kCopied and the row's place in `copied_`.
    std::vector<std::uint32_t> rows_;
    std::shared_ptr<const StoredRows> source_;
    std::vector<int> sourceColumns_; // per result column, its column in `source_` (-1: none)
    // A result is read once and mostly shown in part: repeats are kept once only while
    // that pays.
    std::vector<CellColumn> copied_;
    std::size_t copiedRows_ = 0;
};

// Steps `stmt` and appends up to `limit` rows to `chunk` (see ResultChunk::read).
inline int readRows(sqlite3_stmt* stmt, ResultChunk& chunk, int limit, bool& done,
                    const QString& context) {
    return chunk.read(stmt, limit, done, context);
}

} // namespace logdb
