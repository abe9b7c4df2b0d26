// The newest entries show before the whole log is read: a query that asks for the log newest
// first runs at once on the rows of the table's last pages, and its whole result follows. These
// rows must be the first rows of the whole result on logs as they are written (rows deleted,
// moved to overflow pages, added later; no index), and a log whose rows lie out of their order
// must still end with the whole result.
#include "data/logdb/LogEngine.h"
#include "data/logdb/SqliteHandles.h"
#include "data/query/BackgroundQuery.h"
#include "data/query/ResultModel.h"
#include "tests/support/HookedSource.h"
#include "tests/support/QueryRun.h"
#include "tools/mdbwriter/GageCheckOut.h"
#include "tools/mdbwriter/MdbWriter.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace logdb;
using support::idsOf;

namespace {

const QString kById = QStringLiteral("select * from gagecheckout order by ID DESC");
const QString kByUser = QStringLiteral("select * from gagecheckout order by GageUser ASC");
const QString kFilteredById =
    QStringLiteral("select * from gagecheckout where GageUser LIKE '%a%' order by ID DESC");

constexpr std::uint64_t kSeed = 11;
constexpr int kPageSize = 4096; // Jet 4

void stampLongAgo(const QString& path) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                             QFileDevice::FileModificationTime));
}

// A log of `rows` entries (seed kSeed); with `deleted` and `moved` rows among them.
void writeLog(const QString& path, int rows, int deleted = 0, int moved = 0) {
    mdbwriter::GageOptions options;
    options.seed = kSeed;
    options.rows = static_cast<std::uint64_t>(rows);
    options.deleted = static_cast<std::uint64_t>(deleted);
    options.moved = static_cast<std::uint64_t>(moved);
    mdbwriter::GageRowGenerator generated(options);
    mdbwriter::createDatabase(path.toStdString(),
                              {{mdbwriter::gageCheckOutTable(false), &generated}});
}

std::vector<mdbwriter::RowEdit> edits(mdbwriter::RowEdit::Kind kind, std::int64_t first,
                                      std::int64_t last) {
    std::vector<mdbwriter::RowEdit> out;
    for (std::int64_t id = first; id <= last; ++id) {
        mdbwriter::RowEdit edit;
        edit.kind = kind;
        edit.id = id;
        if (kind != mdbwriter::RowEdit::Kind::Delete)
            edit.values = mdbwriter::gageRow(kSeed, id, false, false);
        out.push_back(std::move(edit));
    }
    return out;
}

// Every row a statement gives, each cell as text ("<null>" for a null).
QList<QStringList> rowsOf(sqlite3_stmt* stmt) {
    QList<QStringList> rows;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        QStringList row;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            const auto* text = sqlite3_column_text(stmt, c);
            row << (text ? QString::fromUtf8(reinterpret_cast<const char*>(text))
                         : QStringLiteral("<null>"));
        }
        rows << row;
    }
    return rows;
}

// Swaps the contents of the first and the last data page of the file: the table's newest rows
// then lie at its start, its oldest at its end.
void swapFirstAndLastDataPages(const QString& path) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    const QByteArray bytes = file.readAll();
    // Data pages whose table is the one of the file's last data page (the log, written last).
    auto owner = [&](qint64 page) {
        return bytes.mid(page * kPageSize + 4, 4);
    };
    QList<qint64> data;
    for (qint64 page = bytes.size() / kPageSize - 1; page > 0; --page) {
        if (bytes.at(page * kPageSize) == 0x01 && (data.isEmpty() || owner(page) == owner(data[0])))
            data.prepend(page);
    }
    QVERIFY(data.size() > 2);
    const QByteArray first = bytes.mid(data.first() * kPageSize, kPageSize);
    const QByteArray last = bytes.mid(data.last() * kPageSize, kPageSize);
    QVERIFY(file.seek(data.first() * kPageSize));
    QCOMPARE(file.write(last), qint64(kPageSize));
    QVERIFY(file.seek(data.last() * kPageSize));
    QCOMPARE(file.write(first), qint64(kPageSize));
}

} // namespace

class TestNewest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void newestRowsAreTheFirstRowsOfTheWholeResult_data();
    void newestRowsAreTheFirstRowsOfTheWholeResult();
    void onlyQueriesForTheNewestRowsFirstAreShownEarly();
    void newestRowsShowWhileTheLogLoads();
    void rowsOutOfOrderAreSetRightByTheWholeRead();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    QString path_;
};

void TestNewest::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    path_ = dir_->filePath(QStringLiteral("CheckedOut.mdb"));
}

void TestNewest::newestRowsAreTheFirstRowsOfTheWholeResult_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("deleted");
    QTest::addColumn<int>("moved");
    QTest::addColumn<QString>("edit"); // what the log's writer did after writing them
    QTest::addColumn<QString>("query");
    QTest::newRow("written in one go") << 3000 << 0 << 0 << "" << kById;
    QTest::newRow("deleted and moved rows throughout") << 3000 << 400 << 300 << "" << kById;
    QTest::newRow("newest entries deleted") << 3000 << 0 << 0 << "delete newest" << kById;
    QTest::newRow("newest entries moved") << 3000 << 0 << 0 << "move newest" << kById;
    QTest::newRow("old entries moved to the end") << 3000 << 0 << 0 << "move oldest" << kById;
    QTest::newRow("entries added later") << 3000 << 50 << 50 << "append" << kById;
    QTest::newRow("fewer entries than shown early") << 40 << 3 << 2 << "" << kById;
    QTest::newRow("filtered") << 3000 << 200 << 100 << "" << kFilteredById;
}

void TestNewest::newestRowsAreTheFirstRowsOfTheWholeResult() {
    QFETCH(int, rows);
    QFETCH(int, deleted);
    QFETCH(int, moved);
    QFETCH(QString, edit);
    QFETCH(QString, query);
    writeLog(path_, rows, deleted, moved);
    const std::string file = path_.toStdString();
    using Kind = mdbwriter::RowEdit::Kind;
    const std::int64_t last = rows + deleted; // IDs count the deleted rows too
    if (edit == QLatin1String("delete newest"))
        mdbwriter::editRows(file, "GageCheckOut", edits(Kind::Delete, last - 99, last));
    else if (edit == QLatin1String("move newest"))
        mdbwriter::editRows(file, "GageCheckOut", edits(Kind::Move, last - 49, last));
    else if (edit == QLatin1String("move oldest"))
        mdbwriter::editRows(file, "GageCheckOut", edits(Kind::Move, 1, 600));
    else if (edit == QLatin1String("append")) {
        mdbwriter::GageOptions more;
        more.seed = 99;
        more.rows = 25;
        mdbwriter::GageRowGenerator added(more);
        mdbwriter::appendRows(file, "GageCheckOut", added);
    }
    stampLongAgo(path_);

    LogEngine engine(path_, realSourceAccess());
    engine.connect();
    Statement newest = engine.prepareNewest(query, BackgroundQuery::kNewestRows);
    QVERIFY(newest);
    const QList<QStringList> early = rowsOf(newest.get());
    newest.reset();
    Statement whole = engine.prepare(query);
    const QList<QStringList> all = rowsOf(whole.get());
    QVERIFY(!early.isEmpty());
    if (query == kById) // whole pages: a few more at times
        QVERIFY(early.size() >= std::min<qsizetype>(all.size(), BackgroundQuery::kNewestRows));
    QCOMPARE(early, all.mid(0, early.size()));
    QCOMPARE(engine.loadCount(), 1);
}

void TestNewest::onlyQueriesForTheNewestRowsFirstAreShownEarly() {
    writeLog(path_, 2000);
    stampLongAgo(path_);
    LogEngine engine(path_, realSourceAccess());
    engine.connect();
    for (const QString& text : {kByUser, QStringLiteral("select count(*) from gagecheckout"),
                                QStringLiteral("select * from gagecheckout order by ID ASC"),
                                QStringLiteral("select * from nosuchtable order by ID DESC"),
                                QStringLiteral("delete from gagecheckout")})
        QVERIFY2(!engine.prepareNewest(text, BackgroundQuery::kNewestRows), qPrintable(text));
    QCOMPARE(engine.loadCount(), 0);
    // Once the table is loaded, its whole result comes at once.
    engine.prepare(kById);
    QVERIFY(!engine.prepareNewest(kById, BackgroundQuery::kNewestRows));
    QCOMPARE(engine.loadCount(), 1);
}

void TestNewest::newestRowsShowWhileTheLogLoads() {
    constexpr int kRows = 5000;
    writeLog(path_, kRows);
    stampLongAgo(path_);
    auto hook = std::make_shared<hooked::ReadHook>();
    auto gate = std::make_shared<hooked::Gate>();
    hook->afterRows = 1000;
    hook->action = [gate] {
        gate->hold();
    };
    LogEngine engine(path_, hooked::hookedSourceAccess(hook));
    engine.connect();
    ResultModel model;
    BackgroundQuery query(&model);
    query.start(&engine, kById);
    QVERIFY(gate->waitHeld()); // in the middle of the whole read
    QTRY_VERIFY(model.rowCount() > 0);
    QCOMPARE(model.rowCount(), BackgroundQuery::kNewestRows);
    QList<qint64> newest;
    for (qint64 id = kRows; id > kRows - BackgroundQuery::kNewestRows; --id)
        newest << id;
    QCOMPARE(idsOf(model), newest);
    QVERIFY(!model.isComplete());
    QCOMPARE(query.loadProgress().tableRows.load(), std::uint64_t(kRows));
    QVERIFY(query.loadProgress().rowsRead.load() <= std::uint64_t(kRows));
    gate->release();
    QVERIFY(query.finishWithin(-1));
    QCOMPARE(model.rowCount(), kRows);
    QCOMPARE(idsOf(model).mid(0, newest.size()), newest);
    QCOMPARE(query.loadProgress().tableRows.load(), std::uint64_t(0));
    QCOMPARE(hook->fired.load(), 1);
}

void TestNewest::rowsOutOfOrderAreSetRightByTheWholeRead() {
    constexpr int kRows = 3000;
    writeLog(path_, kRows);
    swapFirstAndLastDataPages(path_);
    stampLongAgo(path_);
    LogEngine engine(path_, realSourceAccess());
    engine.connect();
    {
        Statement newest = engine.prepareNewest(kById, BackgroundQuery::kNewestRows);
        QVERIFY(newest);
        QVERIFY(sqlite3_step(newest.get()) == SQLITE_ROW);
        // The rows at the file's end are old ones now: the early rows are not the newest.
        QVERIFY(sqlite3_column_int64(newest.get(), 5) < kRows);
    }
    ResultModel model;
    BackgroundQuery query(&model);
    query.start(&engine, kById);
    QVERIFY(query.finishWithin(-1));
    QList<qint64> all;
    for (qint64 id = kRows; id >= 1; --id)
        all << id;
    QCOMPARE(idsOf(model), all);
}

QTEST_GUILESS_MAIN(TestNewest)
#include "tst_logdb_newest.moc"
