// Runs a query text as the viewer runs its log query: on the engine thread, its rows reaching a
// result model in chunks. Suites that look at a whole result wait here for its last row.
#pragma once

#include <QList>
#include <QString>

namespace logdb {
class LogEngine;
class ResultModel;
} // namespace logdb

namespace support {

// Runs `text` on `engine` and returns once every row is in the model (the model's old rows are
// replaced). Throws AppError with the query's own message when it fails (the model is then
// empty), or when it has not ended after `timeoutMs`.
void runToEnd(logdb::LogEngine& engine, logdb::ResultModel& model, const QString& text,
              int timeoutMs = 60000);

// The values of the model's ID column, row by row.
QList<qint64> idsOf(const logdb::ResultModel& model);

} // namespace support
