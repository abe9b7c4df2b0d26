// Work on the engine thread that is no longer wanted lets go of the thread at once: a query
// stopped in the middle of reading the log (a closing window, another log) reads no further,
// one abandoned for another query hands its table read over to that query, and a wait for a
// file in trouble ends either way. The engine is held in the middle of a table read by a hook
// in the reader, so nothing here depends on timing.
#include "data/error/AppError.h"
#include "data/logdb/LogEngine.h"
#include "data/logdb/TableStore.h"
#include "data/query/BackgroundQuery.h"
#include "data/query/ResultModel.h"
#include "tests/support/HookedSource.h"
#include "tests/support/QueryRun.h"
#include "tools/mdbwriter/GageCheckOut.h"
#include "tools/mdbwriter/MdbWriter.h"

#include <QDateTime>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <numeric>

using namespace logdb;
using support::idsOf;

namespace {

constexpr int kRows = 5000; // about a hundred data pages
constexpr int kHookRow = 100;
// Rows a walk may still hand over once its query was stopped: a few looks at the stop flag
// apart, far fewer than the rest of the table.
constexpr int kRowsAfterStop = 1000;

const QString kById = QStringLiteral("select * from gagecheckout order by ID DESC");
const QString kByUser = QStringLiteral("select * from gagecheckout order by GageUser ASC");

void writeLog(const QString& path) {
    mdbwriter::GageOptions options;
    options.seed = 5;
    options.rows = kRows;
    mdbwriter::GageRowGenerator rows(options);
    mdbwriter::createDatabase(path.toStdString(), {{mdbwriter::gageCheckOutTable(false), &rows}});
    // Written long ago: the engine trusts the file's time stamp.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                             QFileDevice::FileModificationTime));
}

QList<qint64> descendingIds() {
    QList<qint64> ids;
    for (qint64 id = kRows; id >= 1; --id)
        ids << id;
    return ids;
}

} // namespace

class TestStop : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void stoppedReadGoesNoFurther();
    void newQueryTakesTheReadUnderWay();
    void failureAfterTheWaitIsToldOnce();
    void failureOfAnAbandonedQueryIsNotTold();
    void goingAwayWhileTheFileDoesNotAnswer();
    void fileThatDoesNotAnswerIsToldAndTriedAgain();
    void ordersStopAtTheFlag_data();
    void ordersStopAtTheFlag();

private:
    // Starts `text`, and returns once the engine is held in the middle of reading the table.
    bool startHeld(const QString& text);

    std::unique_ptr<QTemporaryDir> dir_;
    QString path_;
    std::shared_ptr<hooked::ReadHook> hook_;
    std::shared_ptr<hooked::Gate> gate_;
    std::unique_ptr<LogEngine> engine_;
    std::unique_ptr<ResultModel> model_;
    std::unique_ptr<BackgroundQuery> query_;
};

void TestStop::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    path_ = dir_->filePath(QStringLiteral("CheckedOut.mdb"));
    writeLog(path_);
    hook_ = std::make_shared<hooked::ReadHook>();
    gate_ = std::make_shared<hooked::Gate>();
    hook_->afterRows = kHookRow;
    hook_->action = [gate = gate_] {
        gate->hold();
    };
    SourceAccess access = hooked::hookedSourceAccess(hook_);
    access.fileCallPatience = std::chrono::milliseconds(50);
    engine_ = std::make_unique<LogEngine>(path_, access);
    engine_->connect();
    model_ = std::make_unique<ResultModel>();
    query_ = std::make_unique<BackgroundQuery>(model_.get());
}

void TestStop::cleanup() {
    gate_->release(); // a test that failed early may have left the engine held
    query_.reset();   // waits for the engine thread
    model_.reset();
    engine_.reset();
    hook_->action = nullptr;
}

bool TestStop::startHeld(const QString& text) {
    query_->start(engine_.get(), text);
    return gate_->waitHeld();
}

void TestStop::stoppedReadGoesNoFurther() {
    // Held as a call on the file is: stop() ends the hold, and the walk goes on from there.
    hook_->action = [gate = gate_, hook = hook_] {
        try {
            hooked::Gate::holdLikeTheFile(gate, hook->wait);
        } catch (const jet::Stopped&) {
        }
    };
    QVERIFY(startHeld(kById));
    query_->stop(); // returns once the engine thread has let go
    QVERIFY2(hook_->rowsAfter < kRowsAfterStop,
             qPrintable(QStringLiteral("%1 rows read after the query was stopped")
                            .arg(hook_->rowsAfter.load())));
    // Nothing of the stopped read is kept: the next query reads the whole table.
    QCOMPARE(engine_->loadedTables(), std::set<std::string>());
    QCOMPARE(model_->rowCount(), 0);
    query_->start(engine_.get(), kById);
    QVERIFY(query_->finishWithin(-1));
    QCOMPARE(idsOf(*model_), descendingIds());
}

void TestStop::newQueryTakesTheReadUnderWay() {
    QVERIFY(startHeld(kById));
    // Another query while the first is held in its read: start() returns at once, and the read
    // goes on to its end for the new query, which reads the file no more.
    query_->start(engine_.get(), kByUser);
    QVERIFY(query_->isRunning());
    gate_->release();
    QVERIFY(query_->finishWithin(-1));
    QCOMPARE(hook_->rowsAfter.load(), kRows - kHookRow);
    QCOMPARE(hook_->fired.load(), 1);
    QCOMPARE(engine_->loadCount(), 1);
    QCOMPARE(model_->rowCount(), kRows);
    const int user = model_->columnNamed(QStringLiteral("GageUser"));
    for (int row = 1; row < kRows; ++row)
        QVERIFY(model_->value(row - 1, user)
                    .toString()
                    .compare(model_->value(row, user).toString(), Qt::CaseInsensitive) <= 0);
}

void TestStop::failureAfterTheWaitIsToldOnce() {
    hook_->action = [gate = gate_] {
        gate->hold();
        throw std::bad_alloc(); // a failure nothing can retry
    };
    QSignalSpy failed(query_.get(), &BackgroundQuery::failed);
    QSignalSpy finished(query_.get(), &BackgroundQuery::finished);
    QVERIFY(startHeld(kById));
    QVERIFY(!query_->finishWithin(0)); // the caller goes on; the failure comes later
    gate_->release();
    QVERIFY(failed.wait(10000));
    QCOMPARE(failed.size(), 1);
    const QString message = failed.front().front().toString();
    QVERIFY2(message.contains(path_) && message.contains(QLatin1String("memory")),
             qPrintable(message));
    QCOMPARE(finished.size(), 0);
    QVERIFY(!query_->isRunning());
    QCOMPARE(model_->rowCount(), 0);
}

void TestStop::failureOfAnAbandonedQueryIsNotTold() {
    hook_->action = [gate = gate_] {
        gate->hold();
        throw std::bad_alloc();
    };
    QSignalSpy failed(query_.get(), &BackgroundQuery::failed);
    QVERIFY(startHeld(kById));
    QVERIFY(!query_->finishWithin(0));
    query_->start(engine_.get(), kById); // a Refresh meanwhile
    gate_->release();
    QVERIFY(query_->finishWithin(-1)); // the second query shows the log
    QCOMPARE(idsOf(*model_), descendingIds());
    QCoreApplication::processEvents();
    QCOMPARE(failed.size(), 0);
}

// The read waits for a call on the file that does not return (a share that stopped
// answering); the query's owner goes away meanwhile (the window closes): it does not wait for
// that call, and the read goes no further.
void TestStop::goingAwayWhileTheFileDoesNotAnswer() {
    hook_->action = [hook = hook_.get(), gate = gate_] {
        hooked::Gate::holdLikeTheFile(gate, hook->wait);
    };
    QVERIFY(startHeld(kById));
    query_.reset(); // returns while the call is still held
    QVERIFY(hook_->rowsAfter < kRowsAfterStop);
    QCOMPARE(engine_->loadedTables(), std::set<std::string>());
}

// Opening the file does not return: the query says that the log does not answer, and a new
// query (a Refresh) tries again at once and shows the log, while the first open still hangs.
void TestStop::fileThatDoesNotAnswerIsToldAndTriedAgain() {
    hook_->action = nullptr;
    auto opens = std::make_shared<std::atomic<int>>(0);
    hook_->onOpen = [gate = gate_, opens](const jet::FileWait& wait) {
        if ((*opens)++ == 0)
            hooked::Gate::holdLikeTheFile(gate, wait);
    };
    QSignalSpy notes(query_.get(), &BackgroundQuery::noteChanged);
    query_->start(engine_.get(), kById);
    QVERIFY(gate_->waitHeld());
    QTRY_VERIFY_WITH_TIMEOUT(query_->note().contains(QLatin1String("does not answer")), 10000);
    QVERIFY(query_->isRunning());
    query_->start(engine_.get(), kById);
    QVERIFY(query_->finishWithin(-1));
    QCOMPARE(idsOf(*model_), descendingIds());
    QCOMPARE(opens->load(), 2);
    QCOMPARE(query_->note(), QString());
    QVERIFY(!notes.isEmpty());
}

void TestStop::ordersStopAtTheFlag_data() {
    QTest::addColumn<int>("column"); // -1: the row id
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QString>("kind");
    QTest::newRow("texts") << 0 << false << "text";
    QTest::newRow("numbers") << 1 << true << "number";
    QTest::newRow("numbers and texts") << 2 << false << "mixed";
    QTest::newRow("row ids over two keys") << -1 << true << "two keys";
}

// Each way the table puts rows in order ends with jet::Stopped once the flag is up, keeps no
// order behind, and orders as before once it is down again.
void TestStop::ordersStopAtTheFlag() {
    QFETCH(int, column);
    QFETCH(bool, descending);
    QFETCH(QString, kind);
    TableStore store({{"T", std::string("TEXT COLLATE ") + kNoCaseCollation},
                      {"N", "INTEGER"},
                      {"M", "NUMERIC"}});
    const int rows = 50000;
    std::string text;
    for (int k = 0; k < rows; ++k) {
        const int scrambled = (k * 7919) % rows;
        text = "text " + std::to_string(scrambled);
        jet::Value values[3];
        values[0].kind = jet::Value::Kind::Text;
        values[0].text = text;
        values[1].kind = jet::Value::Kind::Int;
        values[1].i = scrambled;
        if (k % 3) {
            values[2].kind = jet::Value::Kind::Int;
            values[2].i = scrambled;
        } else {
            values[2].kind = jet::Value::Kind::Text;
            values[2].text = text;
        }
        store.appendRow(values, 3);
    }
    std::vector<SortKey> keys{{column, descending}};
    if (kind == QLatin1String("two keys"))
        keys.insert(keys.begin(), SortKey{1, false});
    std::atomic<bool> flag{true};
    StopCheck stop(&flag);
    QVERIFY_THROWS_EXCEPTION(jet::Stopped, store.order(keys, stop));
    flag = false;
    StopCheck go(&flag);
    const OrderedRows ordered = store.order(keys, go);
    QVERIFY(ordered.rows);
    QCOMPARE(ordered.rows->size(), std::size_t(rows));
    const OrderedRows again = store.order(keys);
    QCOMPARE(*again.rows, *ordered.rows);
}

QTEST_MAIN(TestStop)
#include "tst_logdb_stop.moc"
