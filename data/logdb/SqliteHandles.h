// Owning handles for SQLite objects.
#pragma once

#include <sqlite3.h>

#include <memory>

namespace logdb {

struct SqliteCloser {
    // close_v2 lets statements that still exist finish first instead of failing the close.
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};

using DbHandle = std::unique_ptr<sqlite3, SqliteCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

} // namespace logdb
