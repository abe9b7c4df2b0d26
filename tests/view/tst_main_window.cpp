// The main window over the real data module, whose log comes from a fake Access source.
#include "tests/support/ViewFixture.h"

#include "tests/support/AccessibleControls.h"

#include "data/DataModule.h"
#include "data/settings/ColumnsApart.h"
#include "dialogs/ErrorDialog.h"
#include "dialogs/MessageDialog.h"
#include "view/MainWindow.h"
#include "view/RefreshPacing.h"

#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>

namespace {

// The text the query has at start and after Refresh, with one space before "order by". A query
// built by the sort and filter commands without a filter has two spaces there, so comparing with
// this string also tells which path set the SQL.
const QString kInitial = QStringLiteral("select * from gagecheckout order by ID DESC");

// In the coordinates of the header's viewport, so scrolling is taken into account. The centre
// keeps a click clear of the section's borders, where QHeaderView would take the press as the
// start of resizing.
QPoint headerCentre(LogGrid* grid, int column) {
    QHeaderView* header = grid->horizontalHeader();
    return QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                  header->height() / 2);
}

// The event goes to the header's viewport, since a QHeaderView is a scroll area and gets its mouse
// events there.
void clickHeader(LogGrid* grid, int column) {
    QTest::mouseClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      headerCentre(grid, column));
}

// The data cells of one column from top to bottom. Grid row 0 is the header, so the values start
// at row 1, and a grid without entries gives an empty list. Rows arrive from the engine thread, so
// callers wait for idle() after any step that runs a query.
QStringList column(LogGrid* grid, int col) {
    QStringList values;
    for (int row = 1; row < grid->rowCount(); ++row)
        values << grid->cells(col, row);
    return values;
}

// True when at least one pixel of the area passes the test. QRect's right() and bottom() lie
// inside the rectangle, hence the inclusive loops. The area is in image pixels, so a viewport
// rectangle fits only a grab at device pixel ratio 1.
bool hasPixel(const QImage& image, const QRect& area, const std::function<bool(QColor)>& test) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (test(image.pixelColor(x, y)))
                return true;
    return false;
}

} // namespace

// Every test function, and every data row of one, gets a fresh viewer from init() over a temporary
// folder and a fake log of four entries, and cleanup() takes it down again. A test acts through
// the window's controls, waits until idle() holds, then compares the SQL, the grid's rows and the
// number of times the query was opened.
class TestMainForm : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDataFolder> folder;
    // The source the viewer reads its log from. It must outlive the viewer, whose connection holds
    // the access made from it; a test can make later reads fail through it.
    std::unique_ptr<fake::File> log;
    std::unique_ptr<RunningViewer> viewer;
    // Borrowed from the viewer, like the window below: valid from init() until cleanup(), never
    // deleted here.
    DataModule* module = nullptr;
    MainWindow* window = nullptr;
    // Handed to the RunningViewer, which adds the errors the viewer reports. Most tests end by
    // checking that it is still empty.
    QStringList errors;
    // How often the log query became active since init() finished. The opening at start is not
    // counted, so a test expects exactly the queries its own steps cause.
    int opens = 0;

    QString sql() const { return module->logQuery->sql(); }
    // No sort pending and no rows still to come from the engine thread.
    bool idle() const { return !window->sortTimer->isActive() && !module->logQuery->isLoading(); }
    LogGrid* grid() const { return window->grid; }
    // The layout of the log's fields, as "ColumnStates" keeps it.
    QString fieldsLayout() const {
        // Closing the window stores this text, so the tests compare it, and not the grid's own
        // column-state text, with what the folder holds.
        LayoutWithoutLast fields(*grid());
        return columnStatesToString(fields);
    }

private slots:
    // Auto Refresh's wait after each change of the log: the quiet spell, cut short so that a
    // log written without a pause is read at least every longest wait. A change at -1 stands
    // for a refresh starting.
    void autoRefreshPacing_data() {
        // Times and delays are in milliseconds. A refresh at -1 gives no delay, so a row with one
        // has one delay fewer than it has changes.
        QTest::addColumn<QList<qint64>>("changes");
        QTest::addColumn<QList<int>>("delays");
        QTest::newRow("one change") << QList<qint64>{0} << QList<int>{1000};
        QTest::newRow("a burst of writes")
            << QList<qint64>{0, 100, 200, 900} << QList<int>{1000, 1000, 1000, 1000};
        // The delay is the quiet spell of 1000 or what is left of the longest wait of 3000 since
        // the first change, whichever is less, and not below 0. At 1600 there are 1400 left, so
        // 1000; at 2400 only 600; at 2900 only 100; at 3200 the limit has passed, so 0.
        QTest::newRow("writes that never pause") << QList<qint64>{0, 800, 1600, 2400, 2900, 3200}
                                                 << QList<int>{1000, 1000, 1000, 600, 100, 0};
        // At 2500 the limit counted from 0 leaves 500. The refresh forgets that first change, so
        // the one at 2600 starts a new wait of 1000 instead of getting the 400 that were left.
        QTest::newRow("a refresh starts afresh")
            << QList<qint64>{0, 2500, -1, 2600} << QList<int>{1000, 500, 1000};
        // The second change carries an earlier time than the first. Without a bound, the time left
        // would come out at 7000; the delay must not exceed the quiet spell.
        QTest::newRow("the clock set back") << QList<qint64>{5000, 1000} << QList<int>{1000, 1000};
    }
    void autoRefreshPacing() {
        QFETCH(QList<qint64>, changes);
        QFETCH(QList<int>, delays);
        // The pacing gets its times as arguments, so nothing here waits. The delays in the data
        // rows are written out for these two constants and have to change with them.
        RefreshPacing pacing(MainWindow::kAutoRefreshQuietMs,
                             MainWindow::kAutoRefreshLongestWaitMs);
        QList<int> seen;
        for (const qint64 at : changes) {
            if (at < 0)
                pacing.refreshStarted();
            else
                seen << pacing.delayAfterChange(at);
        }
        QCOMPARE(seen, delays);
    }

    // The order matters: the database file and the fake log must exist before the viewer starts,
    // because its first query already reads them, and the callback puts the fake source on the
    // viewer's own connection.
    void init() {
        errors.clear();
        opens = 0;
        folder = std::make_unique<TempDataFolder>();
        log = sampleLog();
        folder->createDatabaseFile();
        viewer = std::make_unique<RunningViewer>(
            errors, [this](DataModule& m) { m.logConnection->setSourceAccess(log->access()); });
        module = viewer->module();
        window = viewer->window();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Connected only now, with the viewer up, so that the opening at start stays out of the
        // count. Closing the query reports false and is not counted either.
        connect(module->logQuery, &LogQuery::activeChanged, this, [this](bool active) {
            if (active)
                ++opens;
        });
    }

    // The borrowed pointers go first, then the viewer, and only after it the log and the folder it
    // works on.
    void cleanup() {
        window = nullptr;
        module = nullptr;
        viewer.reset();
        log.reset();
        folder.reset();
    }

    // Nothing here waits for idle(): the entries must be in the grid by the time init() is done.
    // ID order 4 to 1 gives the serial numbers in the order SN-010, AB-002, SN-001, SN-003.
    void startsNewestFirstWithItsDesign() {
        QCOMPARE(sql(), kInitial);
        QCOMPARE(column(grid(), 5), QStringList({"4", "3", "2", "1"}));
        QCOMPARE(column(grid(), 0), QStringList({"SN-010", "AB-002", "SN-001", "SN-003"}));
        QVERIFY(grid()->selectionModel()->selectedIndexes().isEmpty());
        QCOMPARE(window->filterFieldBox->currentText(), QStringLiteral("SerialNumber"));
        // The original two columns first, then every other column of the grid.
        QStringList items;
        for (int k = 0; k < window->filterFieldBox->count(); ++k)
            items << window->filterFieldBox->itemText(k);
        QCOMPARE(items, QStringList({"SerialNumber", "GageUser", "CheckOutTime", "CheckInTime",
                                     "GageID", "Log ID"}));
        // Headers are captions set by the window: column 5 reads "Log ID" although its field, and
        // the name used in the SQL, is ID.
        QCOMPARE(grid()->cells(5, 0), QStringLiteral("Log ID"));
        QCOMPARE(grid()->cells(4, 0), QStringLiteral("GageID"));
        // Every column starts as DESC because a header click turns the column's direction over
        // before sorting: the first click on any column therefore sorts ascending.
        for (const QString& direction : window->sortDirections())
            QCOMPARE(direction, QStringLiteral("DESC"));
        QCOMPARE(window->windowTitle(), QStringLiteral("Korvel Viewer"));
        QCOMPARE(window->titleLabel->text(), QStringLiteral("Korvel Viewer"));
        QCOMPARE(window->logLabel->text(), QStringLiteral("Check In and Out log"));
        QCOMPARE(window->filterEdit->placeholderText(), QStringLiteral("Filter"));
        QVERIFY(!window->sortTimer->isActive());
        QCOMPARE(window->sortTimer->interval(), 1);
        // Other tests look up controls by these object names, and the tab order test compares
        // them. The name doubles as the failure message, so a missing control is reported by name.
        for (const char* name :
             {"titleBanner", "titleArea", "titleLabel", "workArea", "toolRow", "filterArea",
              "filterEdit", "filterFieldBox", "refreshArea", "logLabel", "refreshButton", "grid"})
            QVERIFY2(window->findChild<QWidget*>(QLatin1String(name)), name);
        QVERIFY(errors.isEmpty());
    }

    // What a screen reader gets from the window: every shown control named and described, and
    // the status line named by its text, so that each new text is a change of its name.
    void screenReaderNamesAndStatus() {
        QCOMPARE(unnamedControls(window), QStringList());
        const QStringList controls = accessibleControls(window);
        // Qt names a combo box by its current entry on Linux, by its own name elsewhere.
#ifdef Q_OS_UNIX
        const char* columnBox = "ComboBox filterFieldBox 'SerialNumber'";
#else
        const char* columnBox = "ComboBox filterFieldBox 'Filter column'";
#endif
        for (const char* expected :
             {"EditableText filterEdit 'Filter'", columnBox, "Button refreshButton 'Refresh'",
              "Table grid 'Check In and Out log'"})
            QVERIFY2(controls.contains(QLatin1String(expected)), qPrintable(controls.join('\n')));

        // Without a platform bridge (offscreen) no event goes out; the AT-SPI check
        // (tests/a11y) hears the name change on a real display.
        QAccessibleInterface* status = QAccessible::queryAccessibleInterface(window->statusLabel);
        // The filter column is SerialNumber from the start. The star stands for any rest, so
        // SN-010, SN-003 and SN-001 match and AB-002 does not: 3 of 4 entries. The interface was
        // fetched before the change and must give the new text as its name.
        QTest::keyClicks(window->filterEdit, QStringLiteral("SN*"));
        QTest::keyClick(window->filterEdit, Qt::Key_Return);
        QTRY_VERIFY(idle());
        const QString heard = status->text(QAccessible::Name);
        QVERIFY2(heard.startsWith(QLatin1String("3 of 4 entries")), qPrintable(heard));
        QCOMPARE(heard, window->statusLabel->text());
        QVERIFY(!status->text(QAccessible::Description).isEmpty());
        QVERIFY(errors.isEmpty());
    }

    // Keyboard order: Refresh, filter box, drop-down, grid, and round again; Shift+Tab goes
    // the other way. The grid does not keep Tab for its cells.
    void tabMovesBetweenTheControls_data() {
        // The "from" and "to" values are object names. Each row presses the key once, so together
        // the rows spell out the ring link by link.
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("backwards");
        QTest::addColumn<QString>("to");
        const QString refresh = QStringLiteral("refreshButton");
        const QString filter = QStringLiteral("filterEdit");
        const QString dropDown = QStringLiteral("filterFieldBox");
        const QString logGrid = QStringLiteral("grid");
        const QString wholeValue = QStringLiteral("wholeValueBox");
        const QString goToDate = QStringLiteral("goToDateButton");
#ifdef Q_OS_WIN
        // The control the ring comes round to after the grid. On Windows that is Refresh itself;
        // elsewhere the window's own menu button stands between the grid and Refresh.
        const QString first = refresh; // the system menu is the window system's own
#else
        // The window's own menu button comes first.
        const QString first = QStringLiteral("WindowMenuButton");
        QTest::newRow("Tab from the menu button") << first << false << refresh;
        QTest::newRow("Shift+Tab from the menu button") << first << true << logGrid;
#endif
        QTest::newRow("Tab from Refresh") << refresh << false << filter;
        QTest::newRow("Tab from the filter box") << filter << false << dropDown;
        QTest::newRow("Tab from the drop-down") << dropDown << false << wholeValue;
        QTest::newRow("Tab through the filter row")
            << wholeValue << false << QStringLiteral("stillOutBox");
        QTest::newRow("Tab from Go to date") << goToDate << false << logGrid;
        QTest::newRow("Tab from the grid") << logGrid << false << first;
        // Where there is no menu button, first is Refresh itself, so going back from it wraps
        // round to the grid; otherwise it leads to the button.
        QTest::newRow("Shift+Tab from Refresh")
            << refresh << true << (first == refresh ? logGrid : first);
        QTest::newRow("Shift+Tab from the grid") << logGrid << true << goToDate;
        QTest::newRow("Shift+Tab from the filter row") << wholeValue << true << dropDown;
        QTest::newRow("Shift+Tab from the drop-down") << dropDown << true << filter;
        QTest::newRow("Shift+Tab from the filter box") << filter << true << refresh;
    }
    void tabMovesBetweenTheControls() {
        QFETCH(QString, from);
        QFETCH(bool, backwards);
        QFETCH(QString, to);
        auto* start = window->findChild<QWidget*>(from);
        QVERIFY(start);
        window->activateWindow();
        // Only an active window has a focus widget; without this wait QApplication::focusWidget()
        // could still be null.
        QVERIFY(QTest::qWaitForWindowActive(window));
        start->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), start);
        // With neighbours on both sides, a grid that used Tab to walk its cells would move the
        // current cell and keep the focus. At an edge such a fault could go unseen.
        if (start == grid()) // a current cell with cells after and before it
            grid()->setCurrentIndex(grid()->model()->index(1, 2));
        if (backwards)
            QTest::keyClick(start, Qt::Key_Backtab, Qt::ShiftModifier);
        else
            QTest::keyClick(start, Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        QCOMPARE(focus->objectName(), to);
    }

    // The arrow keys move the current cell within the grid; the focus stays there.
    void arrowKeysMoveWithinTheGrid_data() {
        // The expected position after one key press from model cell (1, 2). These are model rows,
        // which leave out the header row, and with four entries every direction has room to move.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::newRow("down") << int(Qt::Key_Down) << 2 << 2;
        QTest::newRow("up") << int(Qt::Key_Up) << 0 << 2;
        QTest::newRow("right") << int(Qt::Key_Right) << 1 << 3;
        QTest::newRow("left") << int(Qt::Key_Left) << 1 << 1;
    }
    void arrowKeysMoveWithinTheGrid() {
        QFETCH(int, key);
        QFETCH(int, row);
        QFETCH(int, column);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        grid()->setFocus(Qt::TabFocusReason);
        grid()->setCurrentIndex(grid()->model()->index(1, 2));
        QTest::keyClick(grid(), Qt::Key(key));
        QCOMPARE(QApplication::focusWidget(), grid());
        QCOMPARE(grid()->currentIndex().row(), row);
        QCOMPARE(grid()->currentIndex().column(), column);
        QVERIFY(errors.isEmpty());
    }

    // Both differences are 200 because the window starts at 1000 by 600; another start size
    // changes these numbers. The grid's corner stays at 12, 141, so all the extra room goes to the
    // grid.
    void gridGrowsWithTheWindow() {
        const QSize before = grid()->size();
        window->resize(1200, 800);
        QCOMPARE(grid()->width() - before.width(), 200);
        QCOMPARE(grid()->height() - before.height(), 200);
        QCOMPARE(grid()->mapTo(window, QPoint(0, 0)), QPoint(12, 63 + 44 + 34));
    }

    // Each column keeps its own direction: clicks on columns 1, 2, 1 give ASC, ASC, DESC.
    void headerClicksSortEachColumnByItsOwnDirection() {
        // A click only marks the sort as pending and starts sortTimer; the query runs later from
        // the event loop. QTRY_VERIFY spins that loop, and without it the next lines would read
        // the old SQL and rows.
        clickHeader(grid(), 1);
        QTRY_VERIFY(idle());
        // The two spaces are where a filter's "where" clause goes; with one, as in
        // typedTextWaitsThenAppliesWithHeaderClick, there is a single space on either side of it.
        QCOMPARE(sql(), QStringLiteral("select * from gagecheckout  order by GageUser ASC"));
        QCOMPARE(column(grid(), 1), QStringList({"alice", "bob", "carol", "dave"}));

        clickHeader(grid(), 2);
        QTRY_VERIFY(idle());
        QCOMPARE(sql(), QStringLiteral("select * from gagecheckout  order by CheckOutTime ASC"));
        QCOMPARE(column(grid(), 5), QStringList({"1", "2", "3", "4"}));

        // Column 1 still holds the ASC of its first click, which the click on column 2 left alone,
        // so it turns to DESC.
        clickHeader(grid(), 1);
        QTRY_VERIFY(idle());
        QCOMPARE(sql(), QStringLiteral("select * from gagecheckout  order by GageUser DESC"));
        QCOMPARE(column(grid(), 1), QStringList({"dave", "carol", "bob", "alice"}));
        QCOMPARE(opens, 3);
        QCOMPARE(grid()->cells(5, 0), QStringLiteral("Log ID"));
        QVERIFY(errors.isEmpty());
    }

    // A window on a query of its own, with no data module and no main window set: its header
    // clicks and its filter run on that query, its grid and status line show that result, and
    // the sort state is the window's own.
    void windowOnItsOwnQuery() {
        auto own = sampleLog();
        // One entry fewer than the viewer's log, so rows or counts taken from the wrong query
        // would show as 4 instead of 3.
        own->table("GageCheckOut").rows.pop_back(); // entries 1 to 3
        LogConnection connection;
        connection.setSourceAccess(own->access());
        connection.setParam(QStringLiteral("Database"), folder->databaseFile());
        LogQuery query(&connection);
        // The globals are emptied while the second window lives, so a step that still went through
        // them could not quietly reach the viewer's objects.
        DataModule* const globalModule = dataModule;
        MainWindow* const globalWindow = mainWindow;
        dataModule = nullptr;
        mainWindow = nullptr;
        // A failing QCOMPARE or QTRY_VERIFY returns from the function at once. The guard puts the
        // globals back on that path too, before cleanup() takes the viewer down.
        const auto restore = qScopeGuard([&] {
            dataModule = globalModule;
            mainWindow = globalWindow;
        });
        {
            // The block ends the window's life before the query and connection it uses, and while
            // the globals are still null, so its closing down is covered as well.
            MainWindow ownWindow(query);
            ownWindow.resetSortDirections();
            ownWindow.resize(800, 400);
            ownWindow.show();
            // idle() looks at the viewer's window and query, so this window needs a check of its
            // own.
            const auto ownIdle = [&] {
                return !ownWindow.sortTimer->isActive() && !query.isLoading();
            };
            // Nothing has opened this query yet; clearing the filter is what runs it for the first
            // time, by ID in the DESC that resetSortDirections() set.
            ownWindow.clearFilter();
            QTRY_VERIFY(ownIdle());
            QCOMPARE(query.sql(), QStringLiteral("select * from gagecheckout  order by ID DESC"));
            QCOMPARE(column(ownWindow.grid, 5), QStringList({"3", "2", "1"}));
            QVERIFY2(ownWindow.statusLabel->text().startsWith(QStringLiteral("3 of 3 entries")),
                     qPrintable(ownWindow.statusLabel->text()));

            clickHeader(ownWindow.grid, 1);
            QTRY_VERIFY(ownIdle());
            QCOMPARE(query.sql(),
                     QStringLiteral("select * from gagecheckout  order by GageUser ASC"));
            QCOMPARE(column(ownWindow.grid, 1), QStringList({"alice", "bob", "carol"}));
            QCOMPARE(ownWindow.sortDirections()[1], QStringLiteral("ASC"));
        }
        // The viewer's own window and query saw none of it.
        QCOMPARE(sql(), kInitial);
        QCOMPARE(opens, 0);
        QCOMPARE(window->sortDirections()[1], QStringLiteral("DESC"));
        QCOMPARE(column(grid(), 5), QStringList({"4", "3", "2", "1"}));
        QVERIFY(errors.isEmpty());
    }

    // Both clicks arrive before the event loop runs, so the second replaces the pending sort of
    // the first. Column 1 stays DESC: a direction turns over when its sort runs, not when the
    // header is clicked.
    void twoQuickClicksGiveOneQuery() {
        clickHeader(grid(), 1);
        clickHeader(grid(), 2);
        QTRY_VERIFY(idle());
        QCOMPARE(opens, 1);
        QCOMPARE(sql(), QStringLiteral("select * from gagecheckout  order by CheckOutTime ASC"));
        QCOMPARE(window->sortDirections()[1], QStringLiteral("DESC"));
        QCOMPARE(window->sortDirections()[2], QStringLiteral("ASC"));
    }

    void typedTextWaitsThenAppliesWithHeaderClick() {
        // Typing alone must not query; processEvents() gives a query started by mistake the chance
        // to show up in the count. The header click then picks up the text, and the match ignores
        // case: "sn" finds the SN- numbers.
        QTest::keyClicks(window->filterEdit, QStringLiteral("sn"));
        QCoreApplication::processEvents();
        QCOMPARE(opens, 0);
        QCOMPARE(sql(), kInitial);
        clickHeader(grid(), 4);
        QTRY_VERIFY(idle());
        QCOMPARE(sql(), QStringLiteral(
                            "select * from gagecheckout where SerialNumber LIKE '%sn%' order by "
                            "GageID ASC"));
        QCOMPARE(column(grid(), 0), QStringList({"SN-001", "SN-003", "SN-010"}));
    }

    void enterInAnEmptyBoxDoesNothing() {
        int dialogs = 0;
        QTimer watcher;
        // A modal dialog would hold up the key press in its own event loop. The zero timer keeps
        // firing inside that loop, so an unexpected dialog is counted and dismissed instead of
        // hanging the test.
        connect(&watcher, &QTimer::timeout, this, [&] {
            if (auto* box = qobject_cast<MessageDialog*>(QApplication::activeModalWidget())) {
                ++dialogs;
                box->reject();
            }
        });
        watcher.start(0);
        QTest::keyClick(window->filterEdit, Qt::Key_Return);
        window->filterEdit->findAction()->trigger();
        QCoreApplication::processEvents();
        QCOMPARE(opens, 0);
        QCOMPARE(sql(), kInitial);
        QCOMPARE(dialogs, 0);
        QVERIFY(errors.isEmpty());
    }

    // A lone star with Enter shows every entry, as Clear does, and keeps the star in the box.
    void loneStarShowsEveryEntry() {
        // "a" matches dave, alice and carol, but not bob of entry 3, which leaves 4, 2 and 1.
        window->filterFieldBox->setCurrentIndex(1); // GageUser
        QTest::keyClicks(window->filterEdit, QStringLiteral("a"));
        QTest::keyClick(window->filterEdit, Qt::Key_Return);
        QTRY_VERIFY(idle());
        QCOMPARE(column(grid(), 5), QStringList({"4", "2", "1"}));

        // Selecting everything first makes the star replace the "a"; otherwise the box would hold
        // "a*", a real filter.
        window->filterEdit->selectAll();
        QTest::keyClicks(window->filterEdit, QStringLiteral("*"));
        QTest::keyClick(window->filterEdit, Qt::Key_Return);
        QTRY_VERIFY(idle());
        QCOMPARE(sql(), QStringLiteral("select * from gagecheckout  order by ID DESC"));
        QCOMPARE(column(grid(), 5), QStringList({"4", "3", "2", "1"}));
        QCOMPARE(window->filterEdit->text(), QStringLiteral("*"));
        QVERIFY2(window->statusLabel->text().startsWith(QLatin1String("4 of 4 entries")),
                 qPrintable(window->statusLabel->text()));
        QVERIFY(errors.isEmpty());
    }

    void filterWithoutFieldWarns() {
        // Index -1 leaves the drop-down without a choice, so there is no field to build a filter
        // on.
        window->filterFieldBox->setCurrentIndex(-1);
        QTest::keyClicks(window->filterEdit, QStringLiteral("bob"));
        QStringList seen;
        QTimer watcher;
        connect(&watcher, &QTimer::timeout, this, [&] {
            if (auto* box = qobject_cast<MessageDialog*>(QApplication::activeModalWidget())) {
                seen << box->titleLabel->text() << box->bodyLabel->text()
                     << QString::number(box->messageType());
                box->leftButton->click();
            }
        });
        watcher.start(0);
        // Returns only after the watcher has closed the warning, so what was seen can be compared
        // straight away. The keypad's Enter is used here, Return in the other tests.
        QTest::keyClick(window->filterEdit, Qt::Key_Enter);
        watcher.stop();
        QCOMPARE(seen, QStringList({"Need Field to Search", "Choose Field From Dropdown", "0"}));
        QCOMPARE(opens, 0);
        QCOMPARE(sql(), kInitial);
    }

    void filterThenClear() {
        window->filterFieldBox->setCurrentIndex(1); // GageUser
        QTest::keyClicks(window->filterEdit, QStringLiteral("a"));
        QVERIFY(window->filterEdit->clearAction()->isVisible());
        QCOMPARE(opens, 0);
        QTest::keyClick(window->filterEdit, Qt::Key_Return);
        QTRY_VERIFY(idle());
        QCOMPARE(sql(),
                 QStringLiteral(
                     "select * from gagecheckout where GageUser LIKE '%a%' order by ID DESC"));
        QCOMPARE(column(grid(), 1), QStringList({"dave", "alice", "carol"}));

        window->filterEdit->clearAction()->trigger();
        QTRY_VERIFY(idle());
        QCOMPARE(window->filterEdit->text(), QString());
        QVERIFY(!window->filterEdit->clearAction()->isVisible());
        // Clear goes back to all entries but through the built query, with its two spaces, not to
        // the text of kInitial.
        QCOMPARE(sql(), QStringLiteral("select * from gagecheckout  order by ID DESC"));
        QCOMPARE(column(grid(), 5), QStringList({"4", "3", "2", "1"}));

        // The find button runs the same command as Enter.
        window->filterFieldBox->setCurrentIndex(0);
        window->filterEdit->setText(QStringLiteral("SN-01"));
        window->filterEdit->findAction()->trigger();
        QTRY_VERIFY(idle());
        QCOMPARE(column(grid(), 0), QStringList({"SN-010"}));
        // Enter, Clear and the find button each ran exactly one query; typing and setText() ran
        // none.
        QCOMPARE(opens, 3);
    }

    void refreshRestoresStoredLayoutAndIgnoresFilter() {
        folder->writeColumnStates(
            QStringLiteral("6#101,102,103,104,105,106#0,1,2,3,4,5#1,1,1,1,1,1"));
        // A width unlike the stored 101, so the comparison below shows that Refresh really applied
        // the stored layout.
        grid()->setColumnWidth(0, 300);
        window->filterFieldBox->setCurrentIndex(1); // GageUser
        QTest::keyClicks(window->filterEdit, QStringLiteral("bob"));
        clickHeader(grid(), 1);
        QTRY_VERIFY(idle());
        QCOMPARE(column(grid(), 1), QStringList({"bob"}));

        // Refresh drops the sort column and the filter from the query, but keeps the text in the
        // box and the direction recorded for each column.
        QTest::mouseClick(window->refreshButton, Qt::LeftButton);
        QTRY_VERIFY(idle());
        QCOMPARE(grid()->sortColumn(), -1);
        QCOMPARE(sql(), kInitial);
        QCOMPARE(column(grid(), 5), QStringList({"4", "3", "2", "1"}));
        for (int c = 0; c < 6; ++c)
            QCOMPARE(grid()->columnWidth(c), 101.0 + c);
        QCOMPARE(window->filterEdit->text(), QStringLiteral("bob"));
        QCOMPARE(window->sortDirections()[1], QStringLiteral("ASC"));
        QCOMPARE(grid()->cells(5, 0), QStringLiteral("Log ID"));

        // The next filter orders by ID in the direction last recorded (column 1's).
        QTest::keyClick(window->filterEdit, Qt::Key_Return);
        QTRY_VERIFY(idle());
        QCOMPARE(sql(),
                 QStringLiteral(
                     "select * from gagecheckout where GageUser LIKE '%bob%' order by ID ASC"));
    }

    // A stored layout that cannot be applied is passed over by Refresh without a word: the
    // layout on screen stays whole, and the next close stores it.
    void refreshPassesOverAnUnusableLayout_data() {
        // The first text cannot be read to the end; the second can be read but would leave no
        // column to show.
        QTest::addColumn<QString>("stored");
        QTest::newRow("a width that is not a number")
            << QStringLiteral("6#100,abc,140,140,60,50#0,1,2,3,4,5#1,1,1,1,1,1");
        QTest::newRow("every column hidden")
            << QStringLiteral("6#0,0,0,0,0,0#0,1,2,3,4,5#0,0,0,0,0,0");
    }
    void refreshPassesOverAnUnusableLayout() {
        QFETCH(QString, stored);
        grid()->setColumnWidth(0, 120);
        grid()->setColumnWidth(2, 201);
        // Taken after the two widths are set and before the bad text is stored, so any part of
        // that text being applied would show as a difference.
        const QString onScreen = fieldsLayout();
        folder->writeColumnStates(stored);
        QTest::keyClick(window, Qt::Key_F5);
        QTRY_VERIFY(idle());
        QCOMPARE(sql(), kInitial);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('|')));
        QCOMPARE(fieldsLayout(), onScreen);
        // Closing replaces the unusable text in the settings with the layout that stayed on
        // screen.
        QVERIFY(window->close());
        QCOMPARE(folder->storedColumnStates(), onScreen);
    }

    // The header's mark shows the order the rows are in, which each column keeps for itself,
    // also after Refresh and after clicks on other columns.
    void sortMarkShowsTheOrderOfTheRows() {
        const auto users = [this] {
            return column(grid(), 1);
        };
        const QStringList ascending{"alice", "bob", "carol", "dave"};
        const QStringList descending{"dave", "carol", "bob", "alice"};
        // A wait that fails in here returns only from the lambda, so the test still goes on to its
        // next comparison.
        const auto click = [&](int col) {
            clickHeader(grid(), col);
            QTRY_VERIFY(idle());
        };
        click(1);
        QCOMPARE(users(), ascending);
        QCOMPARE(grid()->sortMark(), Qt::AscendingOrder);

        // Refresh clears the sort column but not column 1's ASC, so the next click sorts
        // descending. The grid alone would start a newly clicked column ascending, so the mark has
        // to follow the window's direction.
        QTest::keyClick(window, Qt::Key_F5);
        QTRY_VERIFY(idle());
        QCOMPARE(grid()->sortColumn(), -1);
        click(1); // the column's own direction turns over: Z to A
        QCOMPARE(users(), descending);
        QCOMPARE(grid()->sortMark(), Qt::DescendingOrder);
        click(1);
        QCOMPARE(users(), ascending);
        QCOMPARE(grid()->sortMark(), Qt::AscendingOrder);

        click(2); // another column starts ascending
        QCOMPARE(grid()->sortMark(), Qt::AscendingOrder);
        click(1); // column 1 was last ascending
        QCOMPARE(users(), descending);
        QCOMPARE(grid()->sortColumn(), 1);
        QCOMPARE(grid()->sortMark(), Qt::DescendingOrder);
    }

    void cellColours() {
        grid()->selectRow(1);
        // Pixels are read at positions from visualRect(), so cell and image coordinates must
        // agree. The fill is taken one pixel inside the corner; the grey line lies on the cell's
        // right and bottom edges.
        const QImage image = grid()->viewport()->grab().toImage();
        const QRect normal = grid()->visualRect(grid()->model()->index(0, 0));
        const QRect selected = grid()->visualRect(grid()->model()->index(1, 0));
        QCOMPARE(image.pixel(normal.left() + 1, normal.top() + 1), 0xFF000000u);
        QCOMPARE(image.pixel(normal.right(), normal.center().y()), 0xFF808080u);
        QCOMPARE(image.pixel(normal.center().x(), normal.bottom()), 0xFF808080u);
        QCOMPARE(image.pixel(selected.left() + 1, selected.top() + 1), 0xFFFFDEADu);
        // Two pixels in, the grid lines are left out. The limits lie beyond each fill: black has
        // lightness 0, so only light text passes 200; the selected fill FFDEAD has 214, so only
        // dark text falls below 60.
        const QRect normalText = normal.adjusted(2, 2, -2, -2);
        const QRect selectedText = selected.adjusted(2, 2, -2, -2);
        QVERIFY(hasPixel(image, normalText, [](QColor c) { return c.lightness() > 200; }));
        QVERIFY(hasPixel(image, selectedText, [](QColor c) { return c.lightness() < 60; }));
        // The handler leaves header cells as the grid has them.
        CellColors header = grid()->defaultColors(CellState::Fixed);
        const CellColors before = header;
        // The colours come in filled with the grid's defaults and must come back as they were for
        // a header cell.
        window->cellColors(0, 0, header, CellState::Fixed);
        QCOMPARE(header.fill, before.fill);
        QCOMPARE(header.textColor, before.textColor);
    }

    void failedQueryIsShownOnceAndLeavesGridEmpty() {
        // From here on the fake source fails its reads, so the query started by the click ends in
        // this error.
        log->readError = "the disk is gone";
        log->changed();
        clickHeader(grid(), 1);
        QTRY_VERIFY(idle());
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].contains(QStringLiteral("the disk is gone")), qPrintable(errors[0]));
        // Only the header row is left, and it keeps the window's captions.
        QCOMPARE(grid()->rowCount(), 1);
        QCOMPARE(grid()->cells(5, 0), QStringLiteral("Log ID"));
        QCoreApplication::processEvents();
        QCOMPARE(errors.size(), 1); // not repeated
    }

    void closeSavesTheLayout() {
        // The width sits in the middle of the list, so it is found between two commas in the
        // stored text.
        grid()->setColumnWidth(3, 177);
        QVERIFY(window->close());
        QVERIFY(!window->isVisible());
        QCOMPARE(folder->storedColumnStates(), fieldsLayout());
        QVERIFY(folder->storedColumnStates().contains(QStringLiteral(",177,")));
    }

    // The layout cannot be stored: the user is told why and asked whether to close anyway.
    // Yes closes; No, or closing the question, keeps the window open, and a later close
    // stores the layout once it can.
    void closeWithUnwritableSettingsAsks_data() {
        QTest::addColumn<QString>("answer"); // the button pressed, or "" to close the question
        QTest::addColumn<bool>("closes");
        QTest::newRow("Yes closes without saving") << QStringLiteral("Yes") << true;
        QTest::newRow("No keeps the window open") << QStringLiteral("No") << false;
        QTest::newRow("closing the question keeps it open") << QString() << false;
    }
    void closeWithUnwritableSettingsAsks() {
        QFETCH(QString, answer);
        QFETCH(bool, closes);
        // Puts a directory where the settings file should be, which makes writing to that path
        // fail; the checks below rely on it.
        folder->makeSettingsUnwritable();
        grid()->setColumnWidth(3, 177);
        QStringList seen;
        QTimer watcher;
        // Runs inside the question's own event loop while close() waits for the answer. It passes
        // over a dialog that is not on screen yet, and records title, text, type and visible
        // buttons before it answers.
        connect(&watcher, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<MessageDialog*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            seen << box->titleLabel->text() << box->bodyLabel->text()
                 << QString::number(box->messageType());
            QStringList buttons;
            for (QPushButton* button : {box->leftButton, box->middleButton, box->rightButton})
                if (button->isVisible())
                    buttons << button->text();
            seen << buttons.join(QLatin1Char('/'));
            if (answer.isEmpty()) {
                box->close();
                return;
            }
            for (QPushButton* button : {box->leftButton, box->middleButton, box->rightButton})
                if (button->isVisible() && button->text() == answer)
                    button->click();
        });
        watcher.start(0);
        // close() returns false when the window refuses to close, which is what No and dismissing
        // the question must lead to.
        QCOMPARE(window->close(), closes);
        watcher.stop();
        // Each question adds four entries, so a second one would make eight.
        QCOMPARE(seen.size(), 4); // one question
        QCOMPARE(seen[0], QStringLiteral("Close without saving the column layout?"));
        QVERIFY2(seen[1].startsWith(QStringLiteral("Unable to write to ")), qPrintable(seen[1]));
        QVERIFY2(seen[1].contains(folder->settingsFile()), qPrintable(seen[1]));
        QCOMPARE(seen[2], QString::number(QuestionYesNo));
        QCOMPARE(seen[3], QStringLiteral("Yes/No"));
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('|')));
        QCOMPARE(window->isVisible(), !closes);
        QVERIFY(QFileInfo(folder->settingsFile()).isDir()); // nothing written
        if (closes)
            return;

        // Writable again: the next close stores the layout and asks nothing.
        QVERIFY(QDir().rmdir(folder->settingsFile()));
        seen.clear();
        // The watcher runs again so that a question asked by mistake would be recorded in the
        // list, and answered, instead of blocking close().
        watcher.start(0);
        QVERIFY(window->close());
        watcher.stop();
        QCOMPARE(seen, QStringList());
        QVERIFY(folder->storedColumnStates().contains(QStringLiteral(",177,")));
    }
};

QTEST_MAIN(TestMainForm)
#include "tst_main_window.moc"
