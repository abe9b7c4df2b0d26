// The main window over a real log file that changes under the running program: replaced,
// appended to, cut short, gone. Refresh shows the file as it is now; when it cannot be read
// the user is told which file, and the grid shows no rows of an earlier state.
#include "LogFiles.h"
#include "UntouchedFile.h"

#include "app/ErrorDialog.h"
#include "data/DataUnit.h"
#include "tests/view/ViewFixture.h"
#include "view/MainUnit.h"

#include <QPushButton>
#include <QtTest>

using namespace faults;

namespace {

constexpr int kRows = 120; // within the first batch of rows the grid fetches
const QString kOld = QStringLiteral("OLD");
const QString kNew = QStringLiteral("NEW");

enum class Change { Append, Replace, RewriteInPlace, FewerRows };
enum class Break { Empty, HeaderOnly, Half, LastPageCut, Gone, FolderInItsPlace };

} // namespace

Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(Break)

class TestRefresh : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDataFolder> folder;
    std::unique_ptr<RunningViewer> viewer;
    TMainForm* form = nullptr;
    QStringList errors;
    QString path;
    std::unique_ptr<UntouchedFile> untouched; // from before the first open to after the last

    QStringList shownSerials() const {
        QStringList out;
        for (int row = 1; row < form->TMSFMXGrid1->RowCount(); ++row)
            out << form->TMSFMXGrid1->Cells(0, row);
        return out;
    }
    void refresh() { QTest::mouseClick(form->RefreshButton, Qt::LeftButton); }

private slots:
    void init();
    void cleanup();
    void refreshShowsTheFileAsItIsNow_data();
    void refreshShowsTheFileAsItIsNow();
    void unreadableFileEmptiesTheGridUntilItIsWhole_data();
    void unreadableFileEmptiesTheGridUntilItIsWhole();
};

void TestRefresh::init() {
    errors.clear();
    folder = std::make_unique<TempDataFolder>();
    path = folder->databaseFile();
    writeLog(path, kOld, kRows);
    setModifiedSecondsAgo(path, 3600);
    untouched = std::make_unique<UntouchedFile>(path);
    viewer = std::make_unique<RunningViewer>(errors);
    form = viewer->form();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QCOMPARE(shownSerials(), expectedSerials(kOld, kRows));
}

void TestRefresh::cleanup() {
    form = nullptr;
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
    refresh(); // unchanged since: the same rows again
    QCOMPARE(shownSerials(), expected);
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
    // The rows from the file are what the grid shows before the damage.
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
    QCOMPARE(shownSerials(), QStringList()); // nothing of the file as it was
    QCOMPARE(form->TMSFMXGrid1->Cells(5, 0), QStringLiteral("Log ID"));
    QVERIFY(!viewer->module()->CheckOutQuery->Active());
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

QTEST_MAIN(TestRefresh)
#include "tst_faults_refresh.moc"
