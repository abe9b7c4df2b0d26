#include "data/query/ResultChunk.h"

#include "data/error/AppError.h"
#include "data/logdb/ErrorText.h"
#include "data/logdb/TableLoader.h"

#include <string_view>

namespace logdb {
namespace {

bool declaredAs(const char* decl, const char* type) {
    return decl && sqlite3_stricmp(decl, type) == 0;
}

} // namespace

std::vector<ResultColumn> resultColumns(sqlite3_stmt* stmt) {
    std::vector<ResultColumn> columns;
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
    columns.reserve(columnCount);
    for (std::size_t k = 0; k < columnCount; ++k)
        columns.emplace_back(CellColumn::Repeats::WhileWorthIt);
}

int readRows(sqlite3_stmt* stmt, ResultChunk& chunk, int limit, bool& done,
             const QString& context) {
    int got = 0;
    done = false;
    while (got < limit) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE) {
            done = true;
            break;
        }
        if (rc != SQLITE_ROW) {
            const QString reason = sqliteReason(rc, sqlite3_errmsg(sqlite3_db_handle(stmt)));
            throw AppError(QStringLiteral("The query failed: %1.\n%2").arg(reason, context));
        }
        for (std::size_t k = 0; k < chunk.columns.size(); ++k) {
            CellColumn& cells = chunk.columns[k];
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
                const void* data = type == SQLITE_TEXT
                                       ? static_cast<const void*>(sqlite3_column_text(stmt, i))
                                       : sqlite3_column_blob(stmt, i);
                const auto len = static_cast<std::size_t>(sqlite3_column_bytes(stmt, i));
                const std::string_view bytes(static_cast<const char*>(data), data ? len : 0);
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
        ++got;
    }
    return got;
}

} // namespace logdb
