#include "tests/support/QueryRun.h"

#include "data/error/AppError.h"
#include "data/query/BackgroundQuery.h"
#include "data/query/ResultModel.h"

namespace support {

void runToEnd(logdb::LogEngine& engine, logdb::ResultModel& model, const QString& text,
              int timeoutMs) {
    logdb::BackgroundQuery query(&model);
    query.start(&engine, text);
    // Waits on the query's own end rather than polling the event loop: suites that run
    // thousands of short queries (and Wine's coarse timers) would wait mostly for the polls.
    if (!query.finishWithin(timeoutMs))
        throw AppError(
            QStringLiteral("The query did not end within %1 ms: %2").arg(timeoutMs).arg(text));
}

QList<qint64> idsOf(const logdb::ResultModel& model) {
    QList<qint64> ids;
    const int column = model.columnNamed(QStringLiteral("ID"));
    for (int row = 0; row < model.rowCount(); ++row)
        ids << model.value(row, column).toLongLong();
    return ids;
}

} // namespace support
