// The main window over a real log file that changes under the running program: replaced,
// appended to, cut short, gone. Refresh shows the file as it is now; when it cannot be read
// the user is told which file, and the grid shows no rows of an earlier state.
#include "LogFiles.h"
#include "UntouchedFile.h"

#include "data/DataModule.h"
#include "dialogs/ErrorDialog.h"
#include "tests/support/HookedSource.h"
#include "tests/support/PromptSource.h"
#include "tests/support/ViewFixture.h"
#include "view/MainWindow.h"

#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

using namespace faults;

namespace {

constexpr int kRows = 120; // within the first batch of rows the grid fetches
const QString kOld = QStringLiteral("OLD");
const QString kNew = QStringLiteral("NEW");

enum class Change { Append, Replace, RewriteInPlace, FewerRows };
enum class Break { Empty, HeaderOnly, Half, LastPageCut, Gone, FolderInItsPlace };

// Shows the data module's plain messages to a list instead of a modal box, while in scope.
class RecordedMessages {
public:
    explicit RecordedMessages(QStringList& messages)
        : previous_(DataModule::setMessageFunction(
              [&messages](const QString& text) { messages << text; })) {}
    ~RecordedMessages() { DataModule::setMessageFunction(previous_); }
    RecordedMessages(const RecordedMessages&) = delete;
    RecordedMessages& operator=(const RecordedMessages&) = delete;

private:
    DataModule::MessageFunction previous_;
};

// Runs the system's own command in another process: `move FROM TO` (TO replaced when it
// exists) or `delete FROM`. Returns whether it succeeded.
bool otherProgram(const QString& command, const QString& from, const QString& to = QString()) {
    QProcess process;
#ifdef Q_OS_WIN
    const QString native = QDir::toNativeSeparators(from);
    if (command == QLatin1String("move"))
        process.start(QStringLiteral("cmd.exe"),
                      {QStringLiteral("/c"), QStringLiteral("move"), QStringLiteral("/y"), native,
                       QDir::toNativeSeparators(to)});
    else
        process.start(QStringLiteral("cmd.exe"),
                      {QStringLiteral("/c"), QStringLiteral("del"), QStringLiteral("/q"), native});
#else
    if (command == QLatin1String("move"))
        process.start(QStringLiteral("mv"), {QStringLiteral("-f"), from, to});
    else
        process.start(QStringLiteral("rm"), {QStringLiteral("-f"), from});
#endif
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

} // namespace

Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(Break)

class TestRefresh : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDataFolder> folder;
    std::unique_ptr<RunningViewer> viewer;
    MainWindow* window = nullptr;
    QStringList errors;
    QString path;
    std::unique_ptr<UntouchedFile> untouched; // from before the first open to after the last

    // A file that cannot be read whole fails after a tenth of a second.
    static void prepare(DataModule& module) {
        module.logConnection->setSourceAccess(promptSourceAccess());
    }
    QStringList shownSerials() const {
        QStringList out;
        for (int row = 1; row < window->grid->rowCount(); ++row)
            out << window->grid->cells(0, row);
        return out;
    }
    // Refresh, and wait until its rows are in (the engine thread reads them).
    void refresh() {
        QTest::mouseClick(window->refreshButton, Qt::LeftButton);
        QVERIFY(viewer->waitUntilLoaded());
    }

private slots:
    void init();
    void cleanup();
    void refreshShowsTheFileAsItIsNow_data();
    void refreshShowsTheFileAsItIsNow();
    void unreadableFileEmptiesTheGridUntilItIsWhole_data();
    void unreadableFileEmptiesTheGridUntilItIsWhole();
    void anotherProgramMovesReplacesAndDeletesTheLog();
    void refreshFindsTheConfiguredFileOnceItIsThere_data();
    void refreshFindsTheConfiguredFileOnceItIsThere();
    void logThatDoesNotAnswerHoldsNobody();
};

void TestRefresh::init() {
    errors.clear();
    folder = std::make_unique<TempDataFolder>();
    path = folder->databaseFile();
    writeLog(path, kOld, kRows);
    setModifiedSecondsAgo(path, 3600);
    untouched = std::make_unique<UntouchedFile>(path);
    viewer = std::make_unique<RunningViewer>(errors, prepare);
    window = viewer->window();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(shownSerials(), expectedSerials(kOld, kRows));
}

void TestRefresh::cleanup() {
    window = nullptr;
    viewer.reset();
    untouched.reset();
    folder.reset();
}

void TestRefresh::refreshShowsTheFileAsItIsNow_data() {
    QTest::addColumn<Change>("change");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("rows appended in place")
        << Change::Append << expectedSerials(kOld, 25, kRows + 1) + expectedSerials(kOld, kRows);
    QTest::newRow("replaced by a new file") << Change::Replace << expectedSerials(kNew, kRows + 5);
    QTest::newRow("rewritten in place, same size")
        << Change::RewriteInPlace << expectedSerials(kNew, kRows);
    QTest::newRow("rewritten with fewer rows") << Change::FewerRows << expectedSerials(kOld, 7);
}

void TestRefresh::refreshShowsTheFileAsItIsNow() {
    QFETCH(Change, change);
    QFETCH(QStringList, expected);
    switch (change) {
    case Change::Append:
        appendToLog(path, kOld, 25);
        break;
    case Change::Replace:
        writeLog(path, kNew, kRows + 5);
        break;
    case Change::RewriteInPlace: {
        const QString other = folder->dataFolder() + "../other.mdb";
        writeLog(other, kNew, kRows);
        QCOMPARE(QFileInfo(other).size(), QFileInfo(path).size());
        overwriteInPlace(path, other);
        break;
    }
    case Change::FewerRows:
        writeLog(path, kOld, 7);
        break;
    }
    untouched->rebase();
    refresh();
    QCOMPARE(errors, QStringList());
    QCOMPARE(shownSerials(), expected);
#ifndef Q_OS_WIN // where the writer puts a new file in the old one's place
    QCOMPARE(window->statusLabel->text().contains(QLatin1String("replaced")),
             change == Change::Replace || change == Change::FewerRows);
#endif
    refresh(); // unchanged since: the same rows again
    QCOMPARE(shownSerials(), expected);
    QVERIFY(!window->statusLabel->text().contains(QLatin1String("replaced")));
}

void TestRefresh::unreadableFileEmptiesTheGridUntilItIsWhole_data() {
    QTest::addColumn<Break>("damage");
    QTest::newRow("emptied") << Break::Empty;
    QTest::newRow("cut to its first page") << Break::HeaderOnly;
    QTest::newRow("cut in half") << Break::Half;
    QTest::newRow("last page cut short") << Break::LastPageCut;
    QTest::newRow("gone") << Break::Gone;
    QTest::newRow("a folder in its place") << Break::FolderInItsPlace;
}

void TestRefresh::unreadableFileEmptiesTheGridUntilItIsWhole() {
    QFETCH(Break, damage);
    // The rows from the file are what the grid shows before the damage. The viewer holds the
    // file open only while it reads it, so on Windows too it can be deleted meanwhile.
    const qint64 size = QFileInfo(path).size();
    switch (damage) {
    case Break::Empty:
        truncateFile(path, 0);
        break;
    case Break::HeaderOnly:
        truncateFile(path, 4096);
        break;
    case Break::Half:
        truncateFile(path, size / 2);
        break;
    case Break::LastPageCut:
        truncateFile(path, size - 1);
        break;
    case Break::Gone:
        QVERIFY(QFile::remove(path));
        break;
    case Break::FolderInItsPlace:
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkdir(path));
        break;
    }
    untouched->rebase();

    refresh();
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].contains(path), qPrintable(errors[0]));
    if (damage == Break::Gone)
        QVERIFY2(errors[0].contains(QLatin1String("is gone")), qPrintable(errors[0]));
    else if (damage != Break::FolderInItsPlace)
        QVERIFY2(errors[0].contains(QLatin1String("being written or is damaged")),
                 qPrintable(errors[0]));
    QCOMPARE(shownSerials(), QStringList()); // nothing of the file as it was
    QCOMPARE(window->grid->cells(5, 0), QStringLiteral("Log ID"));
    QVERIFY(!viewer->module()->logQuery->isActive());
    refresh(); // still broken: told again, still empty
    QCOMPARE(errors.size(), 2);
    QCOMPARE(shownSerials(), QStringList());

    // Whole again (as the sibling product leaves it after its next write).
    if (damage == Break::FolderInItsPlace)
        QVERIFY(QDir().rmdir(path));
    writeLog(path, kNew, kRows + 1);
    untouched->rebase();
    refresh();
    QCOMPARE(errors.size(), 2);
    QCOMPARE(shownSerials(), expectedSerials(kNew, kRows + 1));
}

// While the viewer runs, another program moves the log aside, puts a new one in its place and
// deletes it, as the sibling product may when it compacts or replaces its file. The viewer holds
// no handle on the log between reads, so each step succeeds (on Windows too), and each Refresh
// shows the file as it is then.
void TestRefresh::anotherProgramMovesReplacesAndDeletesTheLog() {
    const QString aside = path + QStringLiteral(".old");
    QVERIFY(otherProgram(QStringLiteral("move"), path, aside));
    QVERIFY(!QFile::exists(path));
    const QString fresh = folder->dataFolder() + "../fresh.mdb";
    writeLog(fresh, kNew, kRows + 2);
    QVERIFY(otherProgram(QStringLiteral("move"), fresh, path));
    untouched->rebase();
    refresh();
    QCOMPARE(errors, QStringList());
    QCOMPARE(shownSerials(), expectedSerials(kNew, kRows + 2));

    QVERIFY(otherProgram(QStringLiteral("delete"), path));
    QVERIFY(!QFile::exists(path));
    QVERIFY(otherProgram(QStringLiteral("delete"), aside));
    QVERIFY(!QFile::exists(aside));
    untouched->rebase();
    refresh();
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].contains(QLatin1String("is gone")), qPrintable(errors[0]));
}

void TestRefresh::refreshFindsTheConfiguredFileOnceItIsThere_data() {
    QTest::addColumn<QString>("setting"); // CheckedDatabase; empty: none stored
    QTest::addColumn<QString>("file");    // where the log then belongs, from the data folder
    QTest::newRow("no setting") << QString() << QStringLiteral("checkedout.mdb");
    QTest::newRow("a bare file name") << QStringLiteral("gages.mdb") << QStringLiteral("gages.mdb");
    QTest::newRow("a full path") << QStringLiteral("<data>../logs/gages.mdb")
                                 << QStringLiteral("../logs/gages.mdb");
}

// The program starts while the log is missing; once the file is put in place, Refresh shows
// it, and until then the error names that file.
void TestRefresh::refreshFindsTheConfiguredFileOnceItIsThere() {
    QFETCH(QString, setting);
    QFETCH(QString, file);
    viewer.reset();
    QVERIFY(QFile::remove(path));
    const QString configured = folder->dataFolder() + file; // as the program resolves it
    QVERIFY(QDir().mkpath(QFileInfo(configured).path()));
    if (!setting.isEmpty()) {
        QFile ini(folder->settingsFile());
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(
            "[Korvel]\r\nCheckedDatabase=" +
            QString(setting).replace(QStringLiteral("<data>"), folder->dataFolder()).toUtf8() +
            "\r\n");
    }
    untouched->rebase(); // from here on the program leaves the folder as it is
    QStringList messages;
    {
        const RecordedMessages recorded(messages);
        viewer = std::make_unique<RunningViewer>(errors, prepare);
    }
    window = viewer->window();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].split(QStringLiteral("\r\n")).value(1), configured);
    QCOMPARE(shownSerials(), QStringList());

    refresh(); // not there yet
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].contains(configured), qPrintable(errors[0]));
    QCOMPARE(shownSerials(), QStringList());

    writeLog(configured, kNew, kRows);
    untouched->rebase();
    refresh();
    QCOMPARE(errors.size(), 1);
    QCOMPARE(shownSerials(), expectedSerials(kNew, kRows));
}

// Opening the log does not return (a share that stopped answering): the window goes on, its
// status line says that the log does not answer, a Refresh tries again and shows the log, and
// the viewer closes while an open still hangs.
void TestRefresh::logThatDoesNotAnswerHoldsNobody() {
    viewer.reset();
    auto hook = std::make_shared<hooked::ReadHook>();
    auto gate = std::make_shared<hooked::Gate>();
    auto opens = std::make_shared<int>(0);
    hook->onOpen = [gate, opens](const jet::FileWait& wait) {
        ++*opens;
        if (*opens == 2 || *opens == 4) // the first Refresh's, and the one under way at the end
            hooked::Gate::holdLikeTheFile(gate, wait);
    };
    viewer = std::make_unique<RunningViewer>(errors, [hook](DataModule& module) {
        logdb::SourceAccess access = hooked::hookedSourceAccess(hook);
        access.fileCallPatience = std::chrono::milliseconds(50);
        module.logConnection->setSourceAccess(access);
    });
    window = viewer->window();
    QCOMPARE(shownSerials(), expectedSerials(kOld, kRows));
    appendToLog(path, kOld, 2);
    untouched->rebase();

    QTest::mouseClick(window->refreshButton, Qt::LeftButton); // returns: the open hangs meanwhile
    QVERIFY(gate->waitHeld());
    QTRY_VERIFY_WITH_TIMEOUT(window->statusLabel->text().contains(QLatin1String("does not answer")),
                             10000);
    refresh(); // tries again
    QCOMPARE(errors, QStringList());
    QCOMPARE(shownSerials(), expectedSerials(kOld, kRows + 2));

    QTest::mouseClick(window->refreshButton, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(*opens, 4, 10000);
    window = nullptr;
    viewer.reset(); // does not wait for the open that hangs
    gate->release();
    QCOMPARE(errors, QStringList());
}

QTEST_MAIN(TestRefresh)
#include "tst_faults_refresh.moc"
