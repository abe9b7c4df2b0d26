// The window while a large log loads: its newest entries show at once and the status line counts
// the entries read; the entry selected among them stays selected, in view, when the whole log
// takes their place; a header click meanwhile sorts the log once it is read, without reading it
// again. The read is held in its middle by a hook in the reader, so nothing depends on timing.
#include "data/DataModule.h"
#include "data/logdb/LogEngine.h"
#include "data/query/BackgroundQuery.h"
#include "data/query/ResultModel.h"
#include "tests/support/HookedSource.h"
#include "tests/support/ViewFixture.h"
#include "tools/mdbwriter/GageCheckOut.h"
#include "tools/mdbwriter/MdbWriter.h"
#include "view/MainWindow.h"

#include <QDateTime>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QRegularExpression>
#include <QtTest>

namespace {

// The status texts expected below spell this count out as "5,000", so changing it means changing
// them too.
constexpr int kRows = 5000;
// Has to stay below kRows, or the read would end before the hook could hold it.
constexpr int kHeldAfterRows = 1000;

// Identifies an entry by its ID, because a row number may mean another entry once the whole log is
// in.
qint64 idAt(const logdb::ResultModel& model, int row) {
    return model.value(row, model.columnNamed(QStringLiteral("ID"))).toLongLong();
}

} // namespace

// Each test starts with the reader held part way, checks the window in that state, then releases
// the gate and checks the finished log.
class TestLogLoading : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDataFolder> folder;
    std::shared_ptr<hooked::ReadHook> hook;
    // Shared with the hook's action, which keeps its own reference while the reader may still be
    // waiting in it.
    std::shared_ptr<hooked::Gate> gate;
    std::unique_ptr<RunningViewer> viewer;
    QStringList errors;

    MainWindow* window() const { return viewer->window(); }
    const logdb::ResultModel& model() const { return *viewer->module()->logQuery->resultModel(); }
    QString status() const { return window()->statusLabel->text(); }

private slots:
    void init() {
        errors.clear();
        folder = std::make_unique<TempDataFolder>();
        mdbwriter::GageOptions options;
        options.seed = 3;
        options.rows = kRows;
        options.deleted = 200;
        options.moved = 100;
        // Passed by address to createDatabase, so it has to outlive that call.
        mdbwriter::GageRowGenerator rows(options);
        mdbwriter::createDatabase(folder->databaseFile().toStdString(),
                                  {{mdbwriter::gageCheckOutTable(false), &rows}});
        QFile file(folder->databaseFile());
        // setFileTime works only on an open file. The time set is 3600 seconds back, so the log
        // looks an hour old instead of just written.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                 QFileDevice::FileModificationTime));
        hook = std::make_shared<hooked::ReadHook>();
        gate = std::make_shared<hooked::Gate>();
        hook->afterRows = kHeldAfterRows;
        hook->action = [gate = gate] {
            gate->hold();
        };
        // Construction has to return with the read unfinished, since nothing releases the gate
        // until a test or cleanup() does.
        viewer = std::make_unique<RunningViewer>(
            errors,
            [hook = hook](DataModule& m) {
                m.logConnection->setSourceAccess(hooked::hookedSourceAccess(hook));
            },
            false);
        QVERIFY(gate->waitHeld());
    }

    // Releasing first matters when a test fails before its own release: the reader would otherwise
    // still be held while the viewer is torn down. After a passing test this is the second
    // release. The folder goes last because the viewer works on the database in it.
    void cleanup() {
        gate->release();
        viewer.reset();
        folder.reset();
    }

    void newestEntriesShowWhileTheLogLoads() {
        QTRY_COMPARE(model().rowCount(), logdb::BackgroundQuery::kNewestRows);
        // The IDs are copied out now, to be compared after the full log has replaced these rows.
        QList<qint64> newest;
        for (int row = 0; row < model().rowCount(); ++row)
            newest << idAt(model(), row);
        // The number read so far is matched loosely, as only the total is fixed.
        QTRY_VERIFY2(QRegularExpression(QStringLiteral("^Loading the log\u2026 [0-9,]+ of 5,000 "
                                                       "entries$"))
                         .match(status())
                         .hasMatch(),
                     qPrintable(status()));
        QVERIFY(viewer->module()->logQuery->isLoading());

        // The user picks an entry among the newest and scrolls it to the top.
        window()->grid->selectRow(300);
        const qint64 picked = idAt(model(), 300);
        window()->grid->scrollTo(model().index(300, 0), QAbstractItemView::PositionAtTop);
        const int top = window()->grid->rowAt(0);
        // A view still at row 0 would make the later check of the top entry prove nothing about
        // scrolling.
        QVERIFY(top > 0);
        const qint64 topId = idAt(model(), top);

        gate->release();
        QVERIFY(viewer->waitUntilLoaded());
        QCOMPARE(model().rowCount(), kRows);
        // The full log has to begin with the same entries in the same order, so nothing jumps
        // under the user.
        for (int row = 0; row < newest.size(); ++row)
            QCOMPARE(idAt(model(), row), newest[row]);
        const QModelIndexList selected = window()->grid->selectionModel()->selectedRows();
        QCOMPARE(selected.size(), 1);
        // Compared by ID, so the selection must follow the entry and not merely its row number.
        QCOMPARE(idAt(model(), selected.first().row()), picked);
        QCOMPARE(idAt(model(), window()->grid->rowAt(0)), topId);
        QVERIFY2(status().startsWith(QStringLiteral("5,000 of 5,000 entries")),
                 qPrintable(status()));
        QVERIFY(errors.isEmpty());
    }

    void headerClickDuringTheLoadTakesTheRead() {
        QTRY_COMPARE(model().rowCount(), logdb::BackgroundQuery::kNewestRows);
        QHeaderView* header = window()->grid->horizontalHeader();
        const int user = model().columnNamed(QStringLiteral("GageUser"));
        // Mouse events of a header go to its viewport. The point is 10 pixels inside the section's
        // left edge, at half the header's height.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(user) + 10, header->height() / 2));
        // The timer has to run out while the gate is still closed, so that the sort is asked for
        // during the read.
        QTRY_VERIFY(!window()->sortTimer->isActive());
        // The status line goes on counting the read under way.
        QTRY_VERIFY2(status().startsWith(QStringLiteral("Loading the log\u2026 ")),
                     qPrintable(status()));
        gate->release();
        QVERIFY(viewer->waitUntilLoaded());
        QTRY_VERIFY(!viewer->module()->logQuery->isLoading());
        QCOMPARE(model().rowCount(), kRows);
        // Compares neighbours, rows 0 and 1 up to 4998 and 4999. Equal users are allowed, and case
        // is ignored.
        for (int row = 1; row < kRows; ++row)
            QVERIFY(model()
                        .value(row - 1, user)
                        .toString()
                        .compare(model().value(row, user).toString(), Qt::CaseInsensitive) <= 0);
        // One firing of the hook and one load together show that the sort used the rows already
        // read.
        QCOMPARE(hook->fired.load(), 1);
        QCOMPARE(viewer->module()->logConnection->engine()->loadCount(), 1);
        QVERIFY(errors.isEmpty());
    }
};

QTEST_MAIN(TestLogLoading)
#include "tst_log_loading.moc"
