// A query result is read in chunks: consecutive rows held column by column. A chunk is filled
// by one thread and, once handed over, only read, so the thread that runs a query and the
// one that shows its rows never share anything that changes.
#pragma once

#include "data/logdb/CellColumn.h"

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

struct ResultChunk {
    explicit ResultChunk(std::size_t columnCount);

    int rowCount() const { return static_cast<int>(columns.empty() ? 0 : columns[0].size()); }

    // A result is read once and mostly shown in part: repeats are kept once only while
    // that pays.
    std::vector<CellColumn> columns;
};

// Steps `stmt` and appends up to `limit` rows to `chunk`. Returns the number of rows read;
// sets `done` when the statement has no more rows. Throws AppError with SQLite's reason
// (the caller's `context` appended) when a step fails.
int readRows(sqlite3_stmt* stmt, ResultChunk& chunk, int limit, bool& done, const QString& context);

} // namespace logdb
