// The data module at start-up and the query as the main window uses it, on a fake file.
#include "tests/support/FakeSource.h"

#include "data/DataModule.h"
#include "data/error/AppError.h"
#include "data/identity/AppIdentity.h"
#include "data/identity/PlatformServices.h"
#include "data/query/ResultModel.h"
#include "dialogs/DataModuleUi.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A machine without all-users documents folder or machine setting: the data folder is the
// program's folder, here a temporary one.
class TestPlatform : public AppPlatformServices {
public:
    explicit TestPlatform(QString programFolder) : folder_(std::move(programFolder)) {}
    bool commonDocumentsFolder(QString&) const override { return false; }
    QString machineSetting(const QString&, const QString&, const QString&,
                           const QString&) const override {
        return QString();
    }
    QString programFilePath() const override { return folder_ + "/KorvelViewer"; }
    bool folderExists(const QString& path) const override { return QFileInfo(path).isDir(); }

private:
    QString folder_;
};

// The module looks for the database on disk before opening it, so a test that wants it found puts
// a file there first. QVERIFY ends just this helper when it fails; the calling test goes on.
void touch(const QString& path) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("placeholder: the fake serves the content");
}

} // namespace

class TestDataUnit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void missingFileShowsOneMessageAndConnectsNothing();
    void bareNameFromSettingsIsShownResolved();
    void goodFileOpensByDescendingIdWithBusyCursor();
    void startUpErrors_data();
    void startUpErrors();
    void settingTextClosesAndReopenShowsNewEntries();
    void laterOpenUsesConfiguredDatabaseWhenFileWasMissing();

private:
    // Ends in a separator, so a test can append a bare file name, and uses native separators
    // because the paths are compared as text with those the module reports: a folder /tmp/x gives
    // /tmp/x/ on Unix.
    QString dataFolder() const {
        return QDir::toNativeSeparators(dir_->path()) + QDir::separator();
    }
    void runCreate(DataModule& module);

    // The services are built on *platform_, so the declaration order matters: members are
    // destroyed last to first, and services_ goes before the platform and the folder.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<TestPlatform> platform_;
    std::unique_ptr<ScopedPlatformServices> services_;
    fake::File file_;
    QStringList messages_;
    DataModule::MessageFunction previous_;
};

void TestDataUnit::initTestCase() {
    // The message box and the busy cursor, as the program puts them in place at start-up.
    installDataModuleUi();
}

// Qt Test calls this before every test function and every data row, so each one starts with an
// empty folder, no settings file and an unaltered fake.
void TestDataUnit::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    platform_ = std::make_unique<TestPlatform>(dir_->path());
    services_ = std::make_unique<ScopedPlatformServices>(*platform_);
    file_ = fake::File();
    // The rows lie in ascending ID order, so a result in descending order has to come from the
    // query. The last number is the ID, and the 0 before the gage number leaves the check-in time
    // null.
    fake::Table log = fake::gageCheckOut();
    log.rows = {fake::logRow("S-1", "Jane", 45000, 0, 10, 1),
                fake::logRow("S-2", "Bob", 45001, 0, 11, 2),
                fake::logRow("S-3", "Anna", 45002, 0, 12, 3)};
    file_.tables.push_back(log);
    messages_.clear();
    // Messages are recorded instead of shown, since a message box would hold up the run until it
    // was closed. The function captures this, so cleanup puts the former one back.
    previous_ = DataModule::setMessageFunction([this](const QString& t) { messages_ << t; });
}

// The test's local module is already destroyed when this runs, so the global pointer to it is
// cleared as well.
void TestDataUnit::cleanup() {
    DataModule::setMessageFunction(previous_);
    services_.reset();
    dataModule = nullptr;
}

// Runs the module's start-up on the fake and returns once loading has ended. Failures found at
// once and failures reported later both leave as AppError, so a test that expects one catches it
// around this call.
void TestDataUnit::runCreate(DataModule& module) {
    // Has to come before initialize, which may already open the source.
    module.logConnection->setSourceAccess(file_.access());
    dataModule = &module;
    // The log is read on the engine thread; an error that comes after the creation handler's
    // short wait is told by openFailed and thrown here as the handler throws the others.
    QString lateError;
    // Connected before initialize so that an early failure is not missed.
    const auto failed = connect(module.logQuery, &LogQuery::openFailed, this,
                                [&](const QString& message) { lateError = message; });
    module.initialize();
    // qWaitFor runs the event loop while it waits, which lets signals queued from the engine
    // thread arrive here.
    QVERIFY(QTest::qWaitFor([&] { return !module.logQuery->isLoading(); }, 10000));
    // The lambda writes to a local variable by reference, so the connection must not outlive this
    // call.
    disconnect(failed);
    if (!lateError.isEmpty())
        throw AppError(lateError);
}

void TestDataUnit::missingFileShowsOneMessageAndConnectsNothing() {
    DataModule module;
    runCreate(module);
    QCOMPARE(appIdentity.dataFolder, dataFolder());
    QCOMPARE(messages_, QStringList({"Cannot find Checked Out database \r\n" + dataFolder() +
                                     "checkedout.mdb\r\nCheck Settings Window on System Menu"}));
    // No open at all: the missing file is noticed before the source is asked for anything.
    QCOMPARE(file_.opens, 0);
    QVERIFY(!module.logConnection->isConnected());
    QVERIFY(!module.logQuery->isActive());
    // The connection carries the configured path, so a later open finds the file once it is there.
    QCOMPARE(module.logConnection->param("Database"), dataFolder() + "checkedout.mdb");
    QCOMPARE(module.logQuery->model()->rowCount(), 0);
}

void TestDataUnit::bareNameFromSettingsIsShownResolved() {
    // Written and closed before the module exists, so that start-up finds the whole text. The name
    // has no folder, so the module must join it to the data folder.
    QFile ini(dataFolder() + "Korvel.ini");
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[Korvel]\r\nCheckedDatabase=mylog.mdb\r\n");
    ini.close();
    DataModule module;
    runCreate(module);
    QCOMPARE(messages_.size(), 1);
    // The message has three lines parted by \r\n, and index 1 is the path.
    QCOMPARE(messages_.first().split("\r\n").value(1), dataFolder() + "mylog.mdb");
    QCOMPARE(file_.opens, 0);
}

void TestDataUnit::goodFileOpensByDescendingIdWithBusyCursor() {
    touch(dataFolder() + "checkedout.mdb");
    DataModule module;
    runCreate(module);
    QVERIFY(messages_.isEmpty());
    QVERIFY(module.logConnection->isConnected());
    QCOMPARE(module.logConnection->param("Database"), dataFolder() + "checkedout.mdb");
    QCOMPARE(QString::fromStdString(file_.lastPath), dataFolder() + "checkedout.mdb");
    QVERIFY(module.logQuery->isActive());
    QCOMPARE(module.logQuery->sql(), QStringLiteral("select * from gagecheckout order by ID DESC"));
    QAbstractTableModel* model = module.logQuery->model();
    QCOMPARE(model->rowCount(), 3);
    // Column 5 is the ID. The rows were stored as 1, 2, 3, so 3 at the top and 1 at the bottom
    // show the descending order.
    QCOMPARE(model->data(model->index(0, 5)).toString(), QStringLiteral("3"));
    QCOMPARE(model->data(model->index(2, 5)).toString(), QStringLiteral("1"));
    // The fake notes whether the cursor was busy while it was in use; no override cursor
    // afterwards means that what was set was also taken off.
    QVERIFY(file_.cursorWasBusy);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void TestDataUnit::startUpErrors_data() {
    QTest::addColumn<QString>("openError");
    QTest::addColumn<bool>("dropTable");
    QTest::addColumn<bool>("dropId");
    // A file that cannot be opened leaves no connection. A missing table or column shows only when
    // the query runs, so there the connection stays up.
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QString>("fragment");
    QTest::newRow("not an Access file") << "checkedout.mdb: not an Access database (bad signature)"
                                        << false << false << false << "not an Access database";
    QTest::newRow("table missing")
        << "" << true << false << true << "Table \"gagecheckout\" not found";
    QTest::newRow("ID missing") << "" << false << true << true << "has no column \"ID\"";
}

void TestDataUnit::startUpErrors() {
    QFETCH(QString, openError);
    QFETCH(bool, dropTable);
    QFETCH(bool, dropId);
    QFETCH(bool, connected);
    QFETCH(QString, fragment);
    touch(dataFolder() + "checkedout.mdb");
    file_.openError = openError.toStdString();
    if (dropTable)
        file_.tables.front().info.name = "SomethingElse";
    if (dropId) {
        fake::Table& log = file_.tables.front();
        // ID is the last column, so its description and the last cell of each row are removed
        // together; otherwise the rows would be wider than the table says.
        log.info.columns.pop_back();
        for (auto& row : log.rows)
            row.pop_back();
    }
    DataModule module;
    QString error;
    try {
        runCreate(module);
    } catch (const AppError& e) {
        // If nothing is thrown, the text stays empty and the check for the fragment below fails.
        error = e.message();
    }
    QVERIFY2(error.contains(fragment), qPrintable(error));
    QVERIFY2(error.contains(dataFolder() + "checkedout.mdb"), qPrintable(error));
    // These failures are thrown; the message function, which reports a missing file, is not called
    // for them.
    QVERIFY(messages_.isEmpty());
    QCOMPARE(module.logConnection->isConnected(), connected);
    QVERIFY(!module.logQuery->isActive());
    QCOMPARE(module.logQuery->model()->rowCount(), 0);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void TestDataUnit::settingTextClosesAndReopenShowsNewEntries() {
    touch(dataFolder() + "checkedout.mdb");
    DataModule module;
    runCreate(module);
    LogQuery* query = module.logQuery;
    QCOMPARE(query->model()->rowCount(), 3);
    file_.table("GageCheckOut").rows.push_back(fake::logRow("S-4", "Dora", 45003, 0, 13, 4));
    file_.changed();
    // Open on an open query changes nothing; setting the same text closes it.
    query->open();
    QCOMPARE(query->model()->rowCount(), 3);
    query->setSql(query->sql());
    QVERIFY(!query->isActive());
    QCOMPARE(query->model()->rowCount(), 0);
    query->open();
    QCOMPARE(query->model()->rowCount(), 4);
    QCOMPARE(query->model()->data(query->model()->index(0, 5)).toString(), QStringLiteral("4"));
    // A failing text leaves the query closed; the next good one runs.
    query->setSql("select * from gagecheckout where  LIKE '%a%'  order by ID DESC");
    QVERIFY_THROWS_EXCEPTION(AppError, query->open());
    QVERIFY(!query->isActive());
    query->setSql("select * from gagecheckout where GageUser LIKE '%an%'  order by ID ASC");
    query->open();
    QCOMPARE(query->model()->rowCount(), 2); // Jane, Anna
}

void TestDataUnit::laterOpenUsesConfiguredDatabaseWhenFileWasMissing() {
    DataModule module;
    runCreate(module);
    QCOMPARE(messages_.size(), 1);
    module.logQuery->setSql(kInitialLogQuery);
    module.logQuery->open(); // the fake serves whatever path it is given
    QCOMPARE(QString::fromStdString(file_.lastPath), dataFolder() + "checkedout.mdb");
    QVERIFY(module.logQuery->isActive());
}

// The override cursor needs a GUI application object, which this macro creates.
QTEST_MAIN(TestDataUnit)
#include "tst_logdb_data_module.moc"
