/*
 * Turns the rows of an SQLite statement or of a table scan into a chunk that refers to stored rows
 * where it can and copies cells where it can't. Reading steps the statement, checks the row that
 * the step noted against the statement's own values, and then keeps a row number or copies every
 * column. Both kinds share one list of 32-bit entries, told apart by the top bit. The first table
 * a chunk meets becomes its only source of cells; rows from elsewhere are copied.
 */
#include "data/query/ResultChunk.h"

#include "data/error/AppError.h"
#include "data/logdb/ErrorText.h"
#include "data/logdb/SqlValues.h"
#include "data/logdb/TableLoader.h"
#include "data/logdb/TableStore.h"

#include <string_view>

namespace logdb {
namespace {

// An expression column has no declared type, so `decl` may be null and then matches nothing.
bool declaredAs(const char* decl, const char* type) {
    return decl && sqlite3_stricmp(decl, type) == 0;
}

// The bytes of a text or blob cell of the current row.
std::string_view cellBytes(sqlite3_stmt* stmt, int i, int type) {
    // The pointer is fetched before the size: fetching text may convert its encoding, which
    // changes the byte count.
    const void* data = type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(stmt, i))
                                           : sqlite3_column_blob(stmt, i);
    const auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt, i));
    // SQLite gives a null pointer for an empty blob; the view is then empty rather than a size
    // over null.
    return std::string_view(static_cast<const char*>(data), data ? size : 0);
}

} // namespace

std::vector<ResultColumn> resultColumns(sqlite3_stmt* stmt) {
    std::vector<ResultColumn> columns;
    // A null statement gives no columns.
    const int n = stmt ? sqlite3_column_count(stmt) : 0;
    columns.resize(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        ResultColumn& c = columns[static_cast<std::size_t>(k)];
        c.name = QString::fromUtf8(sqlite3_column_name(stmt, k));
        const char* decl = sqlite3_column_decltype(stmt, k);
        c.render = declaredAs(decl, kDateTimeType)  ? CellRender::Date
                   : declaredAs(decl, kBooleanType) ? CellRender::YesNo
                                                    : CellRender::Plain;
    }
    return columns;
}

ResultChunk::ResultChunk(std::size_t columnCount) {
    copied_.reserve(columnCount);
    for (std::size_t k = 0; k < columnCount; ++k)
        copied_.emplace_back(CellColumn::Repeats::WhileWorthIt);
}

std::size_t ResultChunk::memoryBytes() const {
    // Counts the capacity, not the size, since that is what is allocated.
    std::size_t total = rows_.capacity() * sizeof(std::uint32_t);
    for (const CellColumn& c : copied_)
        total += c.memoryBytes();
    return total;
}

bool ResultChunk::isStoredRow(sqlite3_stmt* stmt, const StoredRowSeen& seen) {
    // A row number that reaches the mark bit could not be told from a copied row, so such a row is
    // copied.
    if (!seen.store || seen.row >= seen.store->rowCount() || seen.row >= kCopied)
        return false;
    if (!source_) {
        // The result's columns that the table has, by name.
        source_ = seen.store->rows();
        // -1 stays for a result column with no namesake in the table; every row of such a result
        // is copied.
        sourceColumns_.assign(copied_.size(), -1);
        for (std::size_t k = 0; k < copied_.size(); ++k) {
            const char* name = sqlite3_column_name(stmt, static_cast<int>(k));
            for (std::size_t c = 0; name && c < seen.store->columnCount(); ++c) {
                if (sqlite3_stricmp(name, seen.store->columnName(c).c_str()) == 0) {
                    sourceColumns_[k] = static_cast<int>(c);
                    break;
                }
            }
        }
    }
    // The chunk keeps one source for good, even when the row that set it fails the comparison
    // below. A row of other cells would be looked up in the wrong table by its number.
    if (seen.store->rowsId() != source_.get())
        return false;
    // The name says where a value may come from; only the same value in every column makes
    // the stored row stand for the result's row.
    for (std::size_t k = 0; k < copied_.size(); ++k) {
        if (sourceColumns_[k] < 0)
            return false;
        const CellColumn& cells = source_->columns[static_cast<std::size_t>(sourceColumns_[k])];
        const int i = static_cast<int>(k);
        const int type = sqlite3_column_type(stmt, i);
        if (type != cells.typeAt(seen.row))
            return false;
        switch (type) {
        case SQLITE_INTEGER:
            if (sqlite3_column_int64(stmt, i) != cells.cellAt(seen.row))
                return false;
            break;
        case SQLITE_FLOAT:
            // Doubles are compared by their bits, so 0.0 and -0.0 count as different and the row
            // is copied.
            if (bitsOf(sqlite3_column_double(stmt, i)) != cells.cellAt(seen.row))
                return false;
            break;
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            const std::string_view bytes = cellBytes(stmt, i, type);
            const std::string_view stored = cells.bytesAt(seen.row);
            // Equal size and address mean the same bytes, which spares comparing them when SQLite
            // hands back the stored text itself.
            if (bytes.size() != stored.size() || (bytes.data() != stored.data() && bytes != stored))
                return false;
            break;
        }
        default:
            break;
        }
    }
    return true;
}

// A source already set is kept, so the scans appended to one chunk must be of the same cells.
void ResultChunk::appendScan(const StoreRegistry::Scan& scan, std::size_t from, std::size_t to) {
    if (!source_) {
        source_ = scan.store->rows();
        sourceColumns_.resize(copied_.size());
        for (std::size_t k = 0; k < sourceColumns_.size(); ++k)
            sourceColumns_[k] = static_cast<int>(k);
    }
    const OrderedRows& order = scan.order;
    rows_.reserve(rows_.size() + (to - from));
    // With an explicit order, `from` and `to` are places in that list, not row numbers.
    if (order.rows) {
        rows_.insert(rows_.end(), order.rows->begin() + static_cast<std::ptrdiff_t>(from),
                     order.rows->begin() + static_cast<std::ptrdiff_t>(to));
        return;
    }
    // Without a list the row numbers follow from the place: reversed with `end` 10, places 0, 1, 2
    // give rows 9, 8, 7.
    for (std::size_t k = from; k < to; ++k)
        rows_.push_back(static_cast<std::uint32_t>(order.reversed ? scan.end - 1 - k : k));
}

// Every column gets one cell per row, nulls included, so a single place finds the row's cell in
// all of them.
void ResultChunk::copyRow(sqlite3_stmt* stmt) {
    for (std::size_t k = 0; k < copied_.size(); ++k) {
        CellColumn& cells = copied_[k];
        const int i = static_cast<int>(k);
        const int type = sqlite3_column_type(stmt, i);
        switch (type) {
        case SQLITE_INTEGER:
            cells.appendInteger(sqlite3_column_int64(stmt, i));
            break;
        case SQLITE_FLOAT:
            cells.appendDouble(sqlite3_column_double(stmt, i));
            break;
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            const std::string_view bytes = cellBytes(stmt, i, type);
            if (type == SQLITE_TEXT)
                cells.appendText(bytes);
            else
                cells.appendBlob(bytes);
            break;
        }
        default:
            cells.appendNull();
            break;
        }
    }
    // The place is taken before the count goes up: the third copied row is entered as 0x80000002.
    rows_.push_back(kCopied | static_cast<std::uint32_t>(copiedRows_++));
}

// When the limit falls exactly on the last row, `done` stays false and the next call returns 0 and
// sets it. Callers must stop at `done`, as another step would run the statement again. Rows
// appended before a failure stay in the chunk.
int ResultChunk::read(sqlite3_stmt* stmt, int limit, bool& done, const QString& context) {
    int got = 0;
    done = false;
    while (got < limit) {
        // Cleared before each step, so a row noted for an earlier one can't be taken for this
        // one's.
        lastStoredRow = StoredRowSeen();
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE) {
            done = true;
            break;
        }
        if (rc != SQLITE_ROW) {
            const QString reason = sqliteReason(rc, sqlite3_errmsg(sqlite3_db_handle(stmt)));
            throw AppError(QStringLiteral("The query failed: %1.\n%2").arg(reason, context));
        }
        // The table that the row's cells were read from outlives the step: the engine keeps
        // it while a statement runs.
        const StoredRowSeen seen = lastStoredRow;
        if (isStoredRow(stmt, seen)) {
            rows_.push_back(seen.row);
        } else {
            // The place of a copied row must stay below the mark bit.
            if (copiedRows_ >= kCopied)
                throw AppError(
                    QStringLiteral("The result has too many rows to show.\n%1").arg(context));
            copyRow(stmt);
        }
        ++got;
    }
    return got;
}

} // namespace logdb
