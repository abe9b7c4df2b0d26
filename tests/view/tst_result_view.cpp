// The main window over a whole result: the grid knows every entry (Ctrl+End reaches the last
// one at once), a re-sort goes to the top, the status line counts the entries, Refresh and
// Auto Refresh keep the selected entry and the place in the list, the keys Ctrl+F, F5 and
// Escape, and the tooltip of a cut-off cell. The log comes from a fake Access source; the log
// file beside it is real, so that the viewer can watch it.
#include "tests/support/ViewFixture.h"

#include "app/CjkFonts.h"
#include "data/DataModule.h"
#include "data/settings/Profile.h"
#include "view/MainWindow.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>

namespace {

// Entry n (1 .. count) has ID n, serial "SN-<n>" and one of four users.
std::unique_ptr<fake::File> numberedLog(int count) {
    auto file = std::make_unique<fake::File>();
    fake::Table table = fake::gageCheckOut();
    static const char* const users[] = {"alice", "bob", "carol", "dave"};
    table.rows.reserve(static_cast<std::size_t>(count));
    for (int n = 1; n <= count; ++n)
        table.rows.push_back(fake::logRow("SN-" + std::to_string(n), users[n % 4],
                                          45000.0 + n / 100.0, 0, n % 500, n));
    file->tables.push_back(std::move(table));
    return file;
}

void clickHeader(LogGrid* grid, int column) {
    QHeaderView* header = grid->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
}

// "<shown> of <total> entries · <seconds> s", with what the filter asks for before the time.
QRegularExpression countLine(const QString& shown, const QString& total,
                             const QString& filter = QString()) {
    const QString asked = filter.isEmpty()
                              ? QString()
                              : QStringLiteral(" \u00B7 ") + QRegularExpression::escape(filter);
    return QRegularExpression(
        QStringLiteral("^%1 of %2 entries%3 \u00B7 \\d+\\.\\d\\d s$")
            .arg(QRegularExpression::escape(shown), QRegularExpression::escape(total), asked));
}

} // namespace

class TestResultView : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDataFolder> folder;
    std::unique_ptr<fake::File> log;
    std::unique_ptr<RunningViewer> viewer;
    MainWindow* window = nullptr;
    QStringList errors;

    LogGrid* grid() const { return window->grid; }
    LogQuery* query() const { return viewer->module()->logQuery; }
    QString status() const { return window->statusLabel->text(); }
    bool idle() const { return !window->sortTimer->isActive() && !query()->isLoading(); }
    qint64 selectedId() const {
        const QModelIndexList rows = grid()->selectionModel()->selectedRows();
        return rows.isEmpty() ? -1 : grid()->cells(5, rows.first().row() + 1).toLongLong();
    }
    bool rowInView(int row) const {
        const QRect cell = grid()->visualRect(grid()->model()->index(row, 0));
        return cell.isValid() && grid()->viewport()->rect().contains(cell);
    }

    void start(std::unique_ptr<fake::File> content) {
        viewer.reset();
        log = std::move(content);
        viewer = std::make_unique<RunningViewer>(
            errors, [this](DataModule& m) { m.logConnection->setSourceAccess(log->access()); });
        window = viewer->window();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(!query()->isLoading());
    }

    void appendEntry(int id) {
        log->table("GageCheckOut")
            .rows.push_back(fake::logRow("SN-" + std::to_string(id), "erin", 46000, 0, 7, id));
        log->changed();
    }

private slots:
    void init() {
        errors.clear();
        folder = std::make_unique<TempDataFolder>();
        folder->createDatabaseFile();
    }

    void cleanup() {
        window = nullptr;
        viewer.reset();
        log.reset();
        folder.reset();
    }

    // The grid knows all 100,000 entries at once: the scrollbar spans them and Ctrl+End goes
    // from the first entry to the last one in one press.
    void ctrlEndReachesTheLastEntry() {
        start(numberedLog(100000));
        QCOMPARE(grid()->rowCount(), 1 + 100000);
        QScrollBar* bar = grid()->verticalScrollBar();
        const int rowsInView = grid()->viewport()->height() / grid()->rowHeight(0);
        QTRY_VERIFY(bar->maximum() >= 100000 - rowsInView - 1);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        grid()->setFocus();
        grid()->setCurrentIndex(grid()->model()->index(0, 0));
        QCOMPARE(grid()->cells(5, 1), QStringLiteral("100000"));
        QTest::keyClick(grid(), Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(grid()->currentIndex().row(), 99999);
        QCOMPARE(grid()->cells(5, 100000), QStringLiteral("1"));
        QVERIFY(rowInView(99999));
        QVERIFY(errors.isEmpty());
    }

    // A new order starts at its first entry, wherever the list was.
    void resortGoesToTheTop() {
        start(numberedLog(20000));
        QTRY_VERIFY(grid()->verticalScrollBar()->maximum() > 15000);
        grid()->verticalScrollBar()->setValue(15000);
        clickHeader(grid(), 5); // Log ID, ascending
        QTRY_VERIFY(idle());
        QCOMPARE(grid()->verticalScrollBar()->value(), 0);
        QCOMPARE(grid()->cells(5, 1), QStringLiteral("1"));
        QCOMPARE(grid()->rowCount(), 1 + 20000);
    }

    void statusLine_data() {
        QTest::addColumn<int>("field"); // 0 SerialNumber, 1 GageUser; -1: no filter
        QTest::addColumn<QString>("filter");
        // A count line "<shown>/<total>[/<filter in words>]", or the text.
        QTest::addColumn<QString>("expected");
        QTest::newRow("the whole log") << -1 << QString() << QStringLiteral("4/4");
        QTest::newRow("a filter") << 0 << QStringLiteral("SN")
                                  << QStringLiteral("3/4/SerialNumber containing \"SN\"");
        QTest::newRow("a user") << 1 << QStringLiteral("bob")
                                << QStringLiteral("1/4/GageUser containing \"bob\"");
        QTest::newRow("nothing matches") << 1 << QStringLiteral("zo\"e*")
                                         << QStringLiteral("No entries with GageUser matching "
                                                           "\"zo\"e*\"");
        QTest::newRow("nothing contains")
            << 1 << QStringLiteral("Łu")
            << QStringLiteral("No entries with GageUser containing \"Łu\"");
    }
    void statusLine() {
        QFETCH(int, field);
        QFETCH(QString, filter);
        QFETCH(QString, expected);
        start(sampleLog());
        if (field >= 0) {
            window->filterFieldBox->setCurrentIndex(field);
            window->filterEdit->setText(filter);
            window->applyFilter();
            QTRY_VERIFY(idle());
        }
        if (expected.contains(QLatin1Char('/'))) {
            const QStringList counts = expected.split(QLatin1Char('/'));
            QVERIFY2(countLine(counts[0], counts[1], counts.value(2)).match(status()).hasMatch(),
                     qPrintable(status()));
        } else {
            QCOMPARE(status(), expected);
        }
        QCOMPARE(grid()->rowCount() - 1, expected.startsWith(QLatin1String("No"))
                                             ? 0
                                             : expected.section('/', 0, 0).toInt());
        QVERIFY(errors.isEmpty());
    }

    // Thousands are grouped; a failed query leaves no count behind.
    void statusLineOfALargeLogAndOfAFailure() {
        start(numberedLog(12345));
        QVERIFY2(countLine(QStringLiteral("12,345"), QStringLiteral("12,345"))
                     .match(status())
                     .hasMatch(),
                 qPrintable(status()));
        log->readError = "the disk is gone";
        log->changed();
        clickHeader(grid(), 1);
        QTRY_VERIFY(idle());
        QTRY_COMPARE(errors.size(), 1);
        QCOMPARE(status(), QString());
    }

    // Refresh keeps several selected entries selected, wherever the new entries put them, and
    // a selection of every entry (Ctrl+A) takes in the new ones too.
    void refreshKeepsSeveralSelectedEntries() {
        start(numberedLog(2000));
        const auto selectedIds = [this] {
            QList<qint64> ids;
            for (const LogGrid::RowSpan& span : grid()->selectedRowSpans())
                for (int row = span.first; row <= span.last; ++row)
                    ids << grid()->cells(5, row + 1).toLongLong();
            return ids;
        };
        grid()->selectRow(10);
        const auto add = QItemSelectionModel::Select | QItemSelectionModel::Rows;
        for (const int row : {11, 12, 500, 1999})
            grid()->selectionModel()->select(grid()->model()->index(row, 0), add);
        const QList<qint64> before = selectedIds();
        QCOMPARE(before, (QList<qint64>{1990, 1989, 1988, 1500, 1}));
        appendEntry(2001);
        appendEntry(2002);
        QTest::mouseClick(window->refreshButton, Qt::LeftButton);
        QTRY_VERIFY(idle());
        QCOMPARE(grid()->rowCount(), 1 + 2002);
        QCOMPARE(selectedIds(), before);

        grid()->selectAll();
        appendEntry(2003);
        QTest::mouseClick(window->refreshButton, Qt::LeftButton);
        QTRY_VERIFY(idle());
        QCOMPARE(grid()->rowCount(), 1 + 2003);
        const QVector<LogGrid::RowSpan> all = grid()->selectedRowSpans();
        QCOMPARE(all.size(), 1);
        QCOMPARE(all.first().first, 0);
        QCOMPARE(all.first().last, 2002);
    }

    // Refresh keeps the selected entry selected and where it was on screen, also when new
    // entries come in above it; without a selection it keeps the place in the list.
    void refreshKeepsThePlace() {
        start(numberedLog(50000));
        QScrollBar* bar = grid()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 30000);
        bar->setValue(30000);
        grid()->selectRow(30005);
        const qint64 id = selectedId();
        QCOMPARE(id, qint64(50000 - 30005));
        const QRect before = grid()->visualRect(grid()->model()->index(30005, 0));
        appendEntry(50001);
        appendEntry(50002);
        QTest::mouseClick(window->refreshButton, Qt::LeftButton);
        QTRY_VERIFY(idle());
        QCOMPARE(grid()->rowCount(), 1 + 50002);
        QCOMPARE(selectedId(), id);
        const int row = grid()->selectionModel()->selectedRows().first().row();
        QCOMPARE(row, 30007);
        QCOMPARE(grid()->visualRect(grid()->model()->index(row, 0)).top(), before.top());

        // The selected entry is gone from the result: the place in the list stays.
        grid()->clearSelection();
        bar->setValue(12000);
        QTest::mouseClick(window->refreshButton, Qt::LeftButton);
        QTRY_VERIFY(idle());
        QCOMPARE(bar->value(), 12000);
        QVERIFY(errors.isEmpty());
    }

    // A refresh takes the old list's place in one step: at no turn of the event loop (when
    // the window could paint) is the list empty, partial, or scrolled anywhere but where the
    // user left it, and the selection stays on its entry although it is out of view. At the
    // top of the list the new entries show at the top.
    void refreshReplacesTheListInOneStep_data() {
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("topAfter"); // two entries come in above
        QTest::newRow("scrolled down") << 30000 << 30002;
        QTest::newRow("at the top") << 0 << 0;
    }
    void refreshReplacesTheListInOneStep() {
        QFETCH(int, top);
        QFETCH(int, topAfter);
        start(numberedLog(50000));
        QScrollBar* bar = grid()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 30000);
        grid()->selectRow(20);
        bar->setValue(top);
        const qint64 id = selectedId();
        appendEntry(50001);
        appendEntry(50002);

        int resets = 0;
        int insertions = 0;
        connect(grid()->model(), &QAbstractItemModel::modelReset, this, [&] { ++resets; });
        connect(grid()->model(), &QAbstractItemModel::rowsInserted, this, [&] { ++insertions; });
        QList<QPair<int, int>> seen; // rows and first row in view, at each turn
        QTimer sampler;
        sampler.setInterval(0);
        connect(&sampler, &QTimer::timeout, this, [&] {
            seen.append({grid()->rowCount() - 1, bar->value()});
        });
        sampler.start();
        QTest::mouseClick(window->refreshButton, Qt::LeftButton);
        QTRY_VERIFY(idle());
        QCoreApplication::processEvents();
        sampler.stop();

        QCOMPARE(resets, 1);
        QCOMPARE(insertions, 0);
        QVERIFY(!seen.isEmpty());
        for (const auto& [rows, first] : seen) {
            const bool before = rows == 50000 && first == top;
            const bool after = rows == 50002 && first == topAfter;
            QVERIFY2(before || after,
                     qPrintable(QStringLiteral("%1 rows from %2 on").arg(rows).arg(first)));
        }
        QCOMPARE(bar->value(), topAfter);
        QCOMPARE(grid()->cells(5, topAfter + 1), QString::number(50002 - topAfter));
        QCOMPARE(selectedId(), id);
        QCOMPARE(grid()->selectionModel()->selectedRows().first().row(), 22);
        QVERIFY(errors.isEmpty());
    }

    // Ctrl+F puts the cursor in the filter box; F5 refreshes; Escape in the filter box clears
    // it and shows every entry, as the clear button does, and does nothing in an empty box.
    void keys() {
        start(sampleLog());
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        grid()->setFocus();
        QTest::keyClick(grid(), Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), window->filterEdit);

        window->filterFieldBox->setCurrentIndex(1);
        QTest::keyClicks(window->filterEdit, QStringLiteral("bob"));
        QTest::keyClick(window->filterEdit, Qt::Key_Return);
        QTRY_VERIFY(idle());
        QCOMPARE(grid()->rowCount(), 2);
        QTest::keyClick(window->filterEdit, Qt::Key_Escape);
        QTRY_VERIFY(idle());
        QCOMPARE(window->filterEdit->text(), QString());
        QCOMPARE(query()->sql(), QStringLiteral("select * from gagecheckout  order by ID DESC"));
        QCOMPARE(grid()->rowCount(), 5);
        int opens = 0;
        connect(query(), &LogQuery::activeChanged, this, [&](bool active) { opens += active; });
        QTest::keyClick(window->filterEdit, Qt::Key_Escape); // empty: nothing runs
        QCOMPARE(opens, 0);

        clickHeader(grid(), 1);
        QTRY_VERIFY(idle());
        QCOMPARE(grid()->sortColumn(), 1);
        appendEntry(5);
        QTest::keyClick(grid(), Qt::Key_F5);
        QTRY_VERIFY(idle());
        QCOMPARE(grid()->sortColumn(), -1); // Refresh's own work
        QCOMPARE(query()->sql(), QStringLiteral("select * from gagecheckout order by ID DESC"));
        QCOMPARE(grid()->cells(5, 1), QStringLiteral("5"));
        QVERIFY(errors.isEmpty());
    }

    // With "AutoRefresh" on, a write to the log file brings the new entry in once the writes
    // have stopped, in the order and with the filter shown, the selection kept; with it off
    // the list stays as it is.
    void autoRefreshPicksUpAnAppendedEntry() {
        writeProfileString(QStringLiteral("Korvel"), QStringLiteral("AutoRefresh"),
                           QStringLiteral("1"), folder->settingsFile());
        start(sampleLog());
        clickHeader(grid(), 5); // Log ID ascending
        QTRY_VERIFY(idle());
        grid()->selectRow(1);
        QCOMPARE(selectedId(), qint64(2));
        appendEntry(5);
        {
            QFile file(folder->databaseFile());
            QVERIFY(file.open(QIODevice::Append));
            file.write("written");
        }
        QTRY_COMPARE_WITH_TIMEOUT(grid()->rowCount(), 6, 15000);
        QTRY_VERIFY(idle());
        QCOMPARE(grid()->cells(5, 5), QStringLiteral("5")); // still ascending
        QCOMPARE(selectedId(), qint64(2));

        writeProfileString(QStringLiteral("Korvel"), QStringLiteral("AutoRefresh"),
                           QStringLiteral("0"), folder->settingsFile());
        appendEntry(6);
        {
            QFile file(folder->databaseFile());
            QVERIFY(file.open(QIODevice::Append));
            file.write("again");
        }
        QTRY_VERIFY_WITH_TIMEOUT(window->autoRefreshTimer->isActive(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!window->autoRefreshTimer->isActive(), 15000);
        QCOMPARE(grid()->rowCount(), 6);
        QVERIFY(errors.isEmpty());
    }

    // Only a cell whose text does not fit has the whole text as its tooltip.
    void cutOffCellsHaveTooltips() {
        auto file = sampleLog();
        file->table("GageCheckOut").rows[0][1] =
            fake::Cell::text("Maximiliane Theodora von Hohenzollern-Sigmaringen");
        start(std::move(file));
        // Entry 1 is the last row; its user is long, entry 2's is "alice".
        QVERIFY(grid()->cellIsCutOff(1, 4));
        QVERIFY(!grid()->cellIsCutOff(1, 3));
        grid()->setColumnWidth(1, 2000);
        QVERIFY(!grid()->cellIsCutOff(1, 4));
    }

    // CJK families the system has are preferred in a fixed order, then any other one.
    void cjkFallbacks_data() {
        QTest::addColumn<QStringList>("available");
        QTest::addColumn<QStringList>("cjk");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("none") << QStringList{"DejaVu Sans"} << QStringList{} << QStringList{};
        QTest::newRow("known in preference order")
            << QStringList{"WenQuanYi Zen Hei", "DejaVu Sans", "Noto Sans CJK JP"}
            << QStringList{"Noto Sans CJK JP", "WenQuanYi Zen Hei"}
            << QStringList{"Noto Sans CJK JP", "WenQuanYi Zen Hei"};
        QTest::newRow("an unknown one last")
            << QStringList{"Droid Sans Fallback", "Odd CJK"} << QStringList{"Odd CJK"}
            << QStringList{"Droid Sans Fallback", "Odd CJK"};
    }
    void cjkFallbacks() {
        QFETCH(QStringList, available);
        QFETCH(QStringList, cjk);
        QFETCH(QStringList, expected);
        QCOMPARE(cjkFallbackFamilies(available, cjk), expected);
    }
};

QTEST_MAIN(TestResultView)
#include "tst_result_view.moc"
