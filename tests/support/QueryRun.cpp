#include "tests/support/QueryRun.h"

#include "data/error/AppError.h"
#include "data/query/BackgroundQuery.h"

#include <QSignalSpy>
#include <QTest>

namespace support {

void runToEnd(logdb::LogEngine& engine, logdb::ResultModel& model, const QString& text,
              int timeoutMs) {
    logdb::BackgroundQuery query(&model);
    QSignalSpy finished(&query, &logdb::BackgroundQuery::finished);
    QSignalSpy failed(&query, &logdb::BackgroundQuery::failed);
    query.start(&engine, text);
    if (!QTest::qWaitFor([&] { return !finished.isEmpty() || !failed.isEmpty(); }, timeoutMs))
        throw AppError(
            QStringLiteral("The query did not end within %1 ms: %2").arg(timeoutMs).arg(text));
    if (!failed.isEmpty())
        throw AppError(failed.first().first().toString());
}

} // namespace support
