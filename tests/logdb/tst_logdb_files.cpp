// The data module's connection and query on real Jet 4 files written by our writer and read by
// our Access reader: the whole path from the file's pages to the grid's model.
#include "data/DataModule.h"
#include "data/error/AppError.h"
#include "data/logdb/AccessDates.h"
#include "data/logdb/LogEngine.h"
#include "tests/support/PromptSource.h"
#include "tests/support/WholeLogWrite.h"
#include "tools/mdbwriter/MdbWriter.h"

#include <QCryptographicHash>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

using mdbwriter::Cell;
using mdbwriter::Row;
using mdbwriter::RowState;

namespace {

// The column order fixes the numbers the tests use with `select *`: 0 is SerialNumber, 1 GageUser,
// 2 CheckOutTime, 3 CheckInTime and 5 ID. A column put in before the end shifts those numbers.
mdbwriter::TableDef logTable(bool withId = true) {
    using jet::ColumnType;
    mdbwriter::TableDef t;
    t.name = "GageCheckOut";
    t.columns = {{"SerialNumber", ColumnType::Text, 50},
                 {"GageUser", ColumnType::Text, 50},
                 {"CheckOutTime", ColumnType::DateTime},
                 {"CheckInTime", ColumnType::DateTime},
                 {"GageID", ColumnType::Long}};
    // ID goes last, so leaving it out for the "ID missing" case moves no other column.
    if (withId)
        t.columns.push_back({"ID", ColumnType::Long, 0, true});
    return t;
}

// A check-in of 0 stands for an entry still out and is stored as null, so the date with serial
// number 0 cannot be written through this helper. `withId` must match the value given to
// `logTable`, or the row and the table differ in their number of cells.
Row logRow(const char* serial, const char* user, double out, double in, int gage,
           bool withId = true) {
    Row r = {Cell::text(serial), Cell::text(user), Cell::dateTime(out),
             in == 0 ? Cell::null() : Cell::dateTime(in), Cell::integer(gage)};
    if (withId)
        r.push_back(Cell::null()); // numbered by the writer
    return r;
}

// The dates are Access serial numbers, in days from 1899-12-30 with the time of day as the
// fraction: 45000.25 is 06:00 on day 45000. Entry 4 spans the whole range, from year 100 to the
// last second of 9999, and entry 5 lies before day 0. The writer numbers the rows in this order,
// so the expected IDs 1 to 6 are positions in this list.
std::vector<Row> sampleRows() {
    return {logRow("SN-100", "Jane Doe", 45000.25, 45000.5, 1),
            logRow("SN-101", "MÜLLER", 45001.25, 0, 2),
            logRow("SN-102", "łukasz", 45002.25, 45003.0, 3),
            logRow("SN-103", "Łukasz", -657434.0, 2958465.0 + 86399.0 / 86400.0, 4),
            logRow("SN-104", "adam", -1.25, -1.0, 5),
            logRow("SN-105", "Zoe", 45004.0, 0, 6)};
}

void writeLog(const QString& path, std::vector<Row> rows, std::vector<RowState> states = {},
              bool withId = true) {
    writeWholeLog(path, [&](const QString& target) {
        // The rows and states are moved out of the captured parameters, so the callback has its
        // data for one run only.
        mdbwriter::VectorRowSource source(std::move(rows), std::move(states));
        mdbwriter::createDatabase(target.toStdString(), {{logTable(withId), &source}});
    });
}

// Makes the file look written an hour ago, so the engine trusts its time stamp.
void ageFile(const QString& path) {
    // Qt sets a file time only through an open file, hence the open although no content is
    // written.
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                          QFileDevice::FileModificationTime));
}

// Cells are read in the display role, where a null cell comes out as an empty string.
QStringList columnOf(QAbstractTableModel* model, int column) {
    QStringList out;
    for (int r = 0; r < model->rowCount(); ++r)
        out << model->data(model->index(r, column)).toString();
    return out;
}

QByteArray digestOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    // A digest has 32 bytes, so it never equals the empty array returned for a file that does not
    // open.
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace

// Qt Test runs `initTestCase` once and `init` before each test function and each data row. The
// directory and path are therefore shared by the whole suite, while the log and the data module
// are made afresh, and a test may rewrite or extend the log without affecting the next.
class TestFiles : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void goodFileByDescendingId();
    void appendedRowsAppearDeletedRowGoes();
    void fileUnchangedAfterUse();
    void caseInsensitiveLikeAndOrderWithNonAsciiLetters();
    void datesAtBothEndsInOrder();
    void textsInTheOrderTheFileNames_data();
    void textsInTheOrderTheFileNames();
    void clearErrors_data();
    void clearErrors();

private:
    void openWith(const QString& sql);

    QTemporaryDir dir_;
    QString path_;
    // Declared after `dir_` and so destroyed before it: the module is gone when the temporary
    // directory removes its files.
    std::unique_ptr<DataModule> module_;
};

void TestFiles::initTestCase() {
    QVERIFY(dir_.isValid());
    path_ = dir_.path() + "/CheckedOut.mdb";
    writeLog(path_, sampleRows());
    // Every case reads this file: a reader that cannot read it fails the suite.
    QString error;
    std::vector<std::string> tables;
    try {
        // The reader is called directly here, without the data module, so a failure shows its own
        // message rather than a later query error.
        tables = jet::Database::open(path_.toStdString())->tableNames();
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    QVERIFY2(
        error.isEmpty(),
        qPrintable(QStringLiteral("the Access reader cannot read the writer's file: ") + error));
    QVERIFY(tables == std::vector<std::string>{"GageCheckOut"});
}

void TestFiles::init() {
    // The last case's engine lets the file go first: Windows does not replace an open file.
    module_.reset();
    writeLog(path_, sampleRows());
    module_ = std::make_unique<DataModule>();
    module_->logConnection->setParam("Database", path_);
    module_->logConnection->setSourceAccess(promptSourceAccess());
}

// Also used on a query that is already open; giving the same text again acts as a refresh. An
// error from `open` passes through to the caller, which `clearErrors` relies on.
void TestFiles::openWith(const QString& sql) {
    module_->logQuery->setSql(sql);
    module_->logQuery->open();
}

void TestFiles::goodFileByDescendingId() {
    openWith(kInitialLogQuery);
    QAbstractTableModel* model = module_->logQuery->model();
    QCOMPARE(columnOf(model, 5), QStringList({"6", "5", "4", "3", "2", "1"}));
    QCOMPARE(columnOf(model, 0).first(), QStringLiteral("SN-105"));
    QCOMPARE(model->data(model->index(0, 3)).toString(), QString()); // null CheckInTime
}

void TestFiles::appendedRowsAppearDeletedRowGoes() {
    // With a fresh time stamp the engine would not trust the file to be unchanged, and the equal
    // load counts below could not be expected.
    ageFile(path_);
    openWith(kInitialLogQuery);
    logdb::LogEngine* engine = module_->logConnection->engine();
    const int loads = engine->loadCount();
    // Reopened unchanged: not read again.
    openWith(kInitialLogQuery);
    QCOMPARE(engine->loadCount(), loads);
    QCOMPARE(module_->logQuery->model()->rowCount(), 6);

    mdbwriter::VectorRowSource more(
        {logRow("SN-106", "Neu", 45010.0, 0, 7), logRow("SN-107", "Neu", 45011.0, 0, 8)});
    mdbwriter::appendRows(path_.toStdString(), "GageCheckOut", more);
    openWith(kInitialLogQuery); // the Refresh command: same text again
    QCOMPARE(engine->loadCount(), loads + 1);
    // Numbering goes on after 6, so the two added rows are 7 and 8 and come first in descending
    // order.
    QCOMPARE(columnOf(module_->logQuery->model(), 5).mid(0, 3), QStringList({"8", "7", "6"}));

    // The sibling product deletes entry 2: the file now holds it as a deleted row.
    std::vector<RowState> states(6, RowState::Live);
    // The states go by position from 0, so index 1 is the entry with ID 2. The deleted row still
    // uses up its number, which is why 3 to 6 stay as they are. The file is written whole from the
    // six samples, so 7 and 8 are gone as well.
    states[1] = RowState::Deleted;
    writeLog(path_, sampleRows(), states);
    openWith(kInitialLogQuery);
    QCOMPARE(columnOf(module_->logQuery->model(), 5), QStringList({"6", "5", "4", "3", "1"}));
}

void TestFiles::fileUnchangedAfterUse() {
    ageFile(path_);
    const QByteArray before = digestOf(path_);
    const QDateTime mtime = QFileInfo(path_).lastModified();
    openWith(kInitialLogQuery);
    openWith("select * from gagecheckout  order by GageUser ASC");
    openWith("select * from gagecheckout where GageUser LIKE '%an%'  order by ID DESC");
    // Each statement must be refused when the query opens, not when its text is set, as only
    // `open` is inside the check.
    for (const char* write : {"delete from gagecheckout", "drop table gagecheckout",
                              "update gagecheckout set GageUser = 'x'"}) {
        module_->logQuery->setSql(write);
        QVERIFY_THROWS_EXCEPTION(AppError, module_->logQuery->open());
    }
    // Both are closed before the file is compared, so a change made on closing would show too.
    module_->logQuery->close();
    module_->logConnection->close();
    QCOMPARE(digestOf(path_), before);
    QCOMPARE(QFileInfo(path_).lastModified(), mtime);
    QVERIFY(!QFile::exists(path_ + "-journal"));
    // The log must be alone in its directory: a lock file or working copy left beside it fails
    // here.
    QCOMPARE(QDir(dir_.path()).entryList(QDir::Files), QStringList({"CheckedOut.mdb"}));
}

void TestFiles::caseInsensitiveLikeAndOrderWithNonAsciiLetters() {
    // SQLite's built-in LIKE ignores case for ASCII letters only, so matching Ü with ü needs the
    // engine's own comparison.
    openWith("select * from gagecheckout where GageUser LIKE '%müller%'  order by ID DESC");
    QCOMPARE(columnOf(module_->logQuery->model(), 1), QStringList({"MÜLLER"}));
    openWith("select * from gagecheckout where GageUser LIKE 'ŁUKASZ'  order by ID ASC");
    QCOMPARE(columnOf(module_->logQuery->model(), 1), QStringList({"łukasz", "Łukasz"}));
    openWith("select * from gagecheckout  order by GageUser ASC");
    const QStringList users = columnOf(module_->logQuery->model(), 1);
    // Ł with L, case ignored: the two Łukasz are one name in this order.
    QCOMPARE(users.mid(0, 2), QStringList({"adam", "Jane Doe"}));
    // The two names tie, so their order between themselves is left open and positions 2 and 3 are
    // compared as a set.
    QCOMPARE(QSet<QString>(users.begin() + 2, users.begin() + 4),
             QSet<QString>({"łukasz", "Łukasz"}));
    QCOMPARE(users.mid(4), QStringList({"MÜLLER", "Zoe"}));
}

void TestFiles::datesAtBothEndsInOrder() {
    openWith("select * from gagecheckout  order by CheckOutTime ASC");
    QAbstractTableModel* model = module_->logQuery->model();
    QCOMPARE(columnOf(model, 5), QStringList({"4", "5", "1", "2", "3", "6"}));
    QCOMPARE(model->data(model->index(0, 2), Qt::EditRole).toDateTime(),
             QDateTime(QDate(100, 1, 1), QTime(0, 0), Qt::UTC));
    // Before day 0 the fraction still counts forward from midnight: -1.25 is day -1, 1899-12-29,
    // at 0.25 of a day, 06:00. Read as a plain number it would be 18:00 on the 28th.
    QCOMPARE(model->data(model->index(1, 2), Qt::EditRole).toDateTime(),
             QDateTime(QDate(1899, 12, 29), QTime(6, 0), Qt::UTC));
    // The model fetched above is used again after this, so reopening the query must keep the same
    // model object.
    openWith("select * from gagecheckout  order by CheckInTime DESC");
    QCOMPARE(model->data(model->index(0, 3), Qt::EditRole).toDateTime(),
             QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC));
    QCOMPARE(model->data(model->index(0, 3)).toString(),
             logdb::formatDateTime(logdb::linearFromDateTime(
                 QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC))));
    // Only four entries have a check-in time; 2 and 6 are null and must come after them, in either
    // order.
    QCOMPARE(columnOf(model, 5).mid(0, 4), QStringList({"4", "3", "1", "5"}));
}

void TestFiles::textsInTheOrderTheFileNames_data() {
    QTest::addColumn<int>("header");  // the order the file names in its header
    QTest::addColumn<int>("columns"); // and in its text columns; -1: the same
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("users");
    // Here accented letters sort with their base letters: Ärla as "Arla" between Adam and Åsa, Øre
    // as "Ore" between Ole and Oz. In the Swedish list Å, Ä and Ø follow Z.
    const QStringList general = {"Adam", "Ärla", "Åsa", "Ole", "Øre", "Oz", "Zulu"};
    const QStringList swedish = {"Adam", "Ole", "Oz", "Zulu", "Åsa", "Ärla", "Øre"};
    // Every reader of one log sees the order Access shows, whatever the reader's locale.
    QTest::newRow("General, read in Sweden") << 1033 << -1 << "sv_SE" << general;
    QTest::newRow("General, read in the US") << 1033 << -1 << "en_US" << general;
    QTest::newRow("Swedish, read in the US") << 1053 << -1 << "en_US" << swedish;
    QTest::newRow("Swedish, read in Sweden") << 1053 << -1 << "sv_SE" << swedish;
    QTest::newRow("Swedish, C locale") << 1053 << -1 << "C" << swedish;
    QTest::newRow("Danish/Norwegian, read in the US")
        << 1030 << -1 << "en_US"
        << QStringList({"Adam", "Ole", "Oz", "Zulu", "Ärla", "Øre", "Åsa"});
    // A 0 is really written to the text columns, unlike -1, so the order has to come from the
    // header.
    QTest::newRow("Swedish named in the header only") << 1053 << 0 << "en_US" << swedish;
    QTest::newRow("the column's own order first") << 1033 << 1053 << "en_US" << swedish;
    // A log that names no order, or one unknown here: the reader's locale.
    QTest::newRow("none named, read in Sweden") << 0 << -1 << "sv_SE" << swedish;
    QTest::newRow("none named, read in the US") << 0 << -1 << "en_US" << general;
    QTest::newRow("unknown order, read in Sweden") << 0x7FFF << -1 << "sv_SE" << swedish;
    QTest::newRow("an id of no language, read in Sweden") << 0x0400 << -1 << "sv_SE" << swedish;
}

void TestFiles::textsInTheOrderTheFileNames() {
    QFETCH(int, header);
    QFETCH(int, columns);
    QFETCH(QString, locale);
    QFETCH(QStringList, users);
    const QLocale before;
    QLocale::setDefault(QLocale(locale));
    // The guard also runs when a failed comparison leaves the function early; otherwise later
    // tests would run in this row's locale.
    const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
    mdbwriter::WriteOptions options;
    options.sortOrder = static_cast<std::uint16_t>(header);
    if (columns >= 0)
        options.columnSortOrder = static_cast<std::uint16_t>(columns);
    std::vector<Row> rows;
    int gage = 0;
    // This order matches none of the expected lists, forwards or backwards, so rows returned
    // unsorted fail.
    for (const char* user : {"Zulu", "Øre", "Ole", "Åsa", "Ärla", "Adam", "Oz"})
        rows.push_back(logRow("SN", user, 45000.0, 0, ++gage));
    writeWholeLog(path_, [&](const QString& target) {
        mdbwriter::VectorRowSource source(std::move(rows));
        mdbwriter::createDatabase(target.toStdString(), {{logTable(), &source}}, options);
    });

    openWith("select * from gagecheckout  order by GageUser ASC");
    QCOMPARE(columnOf(module_->logQuery->model(), 1), users);
    openWith("select * from gagecheckout  order by GageUser DESC");
    // Plain reversal is enough because no two of the seven names compare equal.
    QCOMPARE(columnOf(module_->logQuery->model(), 1), QStringList(users.rbegin(), users.rend()));
    // Sorted by SQLite itself, in the column's collation: the same order.
    openWith("select * from gagecheckout  order by +GageUser ASC, ID ASC");
    QCOMPARE(columnOf(module_->logQuery->model(), 1), users);
}

void TestFiles::clearErrors_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("fragment");
    // Every string contains the empty fragment, so these rows check only that the message names
    // the file.
    QTest::newRow("not an Access file") << 0 << "";
    QTest::newRow("table missing") << 1 << "Table \"gagecheckout\" not found";
    QTest::newRow("ID missing") << 2 << "has no column \"ID\"";
    QTest::newRow("file missing") << 3 << "";
}

void TestFiles::clearErrors() {
    QFETCH(int, kind);
    QFETCH(QString, fragment);
    const QString path = dir_.path() + "/other.mdb";
    // Removes what the previous data row left; the "file missing" row creates nothing and depends
    // on it.
    QFile::remove(path);
    if (kind == 0) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The size is two full Jet 4 pages of 4096 bytes, so the content is what is wrong, not the
        // length.
        f.write(QByteArray(8192, 'x'));
    } else if (kind == 1) {
        mdbwriter::TableDef t = logTable();
        t.name = "Gages";
        mdbwriter::createDatabase(path.toStdString(), {{t, nullptr}});
    } else if (kind == 2) {
        writeLog(path, {logRow("S", "U", 1, 0, 1, false)}, {}, false);
    }
    module_->logConnection->setParam("Database", path);
    QString error;
    try {
        openWith(kInitialLogQuery);
    } catch (const AppError& e) {
        error = e.message();
    }
    // If nothing was thrown, `error` is still empty and cannot contain the path, so a missing
    // error fails here too.
    QVERIFY2(error.contains(path), qPrintable(error));
    QVERIFY2(error.contains(fragment), qPrintable(error));
    QVERIFY(!module_->logQuery->isActive());
}

QTEST_MAIN(TestFiles)
#include "tst_logdb_files.moc"
