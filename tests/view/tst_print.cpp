// "Print…" on the real main window: the pages it hands the preview (drawn on a printer that
// writes a PDF file, read back), the selected entries or all of them, the message instead of a
// preview too large to keep, the ways to ask for it, and the real preview dialog.
#include "tests/support/ModalDriver.h"
#include "tests/support/PdfText.h"
#include "tests/support/ViewFixture.h"

#include "data/DataModule.h"
#include "dialogs/MessageDialog.h"
#include "view/EntryPrint.h"
#include "view/GridCopyExport.h"
#include "view/MainWindow.h"
#include "view/SystemMenu.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Days since 1899-12-30.
constexpr double kNewYearNoon = 45292.5; // 2024-01-01T12:00:00

// Entries SN-1 to SN-<count>; the grid shows the newest (the highest ID) first.
std::unique_ptr<fake::File> logOf(int count) {
    auto file = std::make_unique<fake::File>();
    fake::Table table = fake::gageCheckOut();
    for (int id = 1; id <= count; ++id)
        table.rows.push_back(
            fake::logRow("SN-" + std::to_string(id), "user", kNewYearNoon, 0, id % 100, id));
    file->tables.push_back(std::move(table));
    return file;
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

QAction* menuAction(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// What the preview was given: each call's page layout, and the pages printed as a PDF.
struct PreviewSeen {
    int calls = 0;
    QWidget* parent = nullptr;
    QPageLayout layout;
    QString docName;
    QByteArray pdf;
};

} // namespace

class TestPrint : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDataFolder> folder;
    std::unique_ptr<fake::File> log;
    std::unique_ptr<RunningViewer> viewer;
    MainWindow* window = nullptr;
    GridCopyExport* commands = nullptr;
    QStringList errors;
    std::unique_ptr<QTemporaryDir> out;
    PreviewSeen seen;

    LogGrid* grid() const { return window->grid; }

    void start(std::unique_ptr<fake::File> content) {
        viewer.reset();
        log = std::move(content);
        viewer = std::make_unique<RunningViewer>(
            errors, [this](DataModule& m) { m.logConnection->setSourceAccess(log->access()); });
        window = viewer->window();
        commands = mainWindowCopyExport();
        QVERIFY(commands);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_VERIFY(!viewer->module()->logQuery->isLoading());
        commands->setReportHeading([] { return QStringLiteral("User: user*"); });
        previewPrintsTo(true);
    }

    // The preview replaced: it notes what it was given and, when `draw`, prints the pages to
    // a PDF file as the print button would, with the page setup as given.
    void previewPrintsTo(bool draw) {
        seen = PreviewSeen();
        commands->setPrintPreview(
            [this, draw](QWidget* parent, QPrinter& printer, const celltext::PagePrinter& paint) {
                ++seen.calls;
                seen.parent = parent;
                seen.layout = printer.pageLayout();
                seen.docName = printer.docName();
                if (!draw)
                    return false;
                const QString path = out->filePath(QStringLiteral("printed.pdf"));
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setOutputFileName(path);
                paint(printer);
                seen.pdf = readAll(path);
                return true;
            });
    }

    static bool isA4Landscape(const QPageLayout& layout) {
        return layout.pageSize().id() == QPageSize::A4 &&
               layout.orientation() == QPageLayout::Landscape;
    }

private slots:
    void init() {
        errors.clear();
        folder = std::make_unique<TempDataFolder>();
        folder->createDatabaseFile();
        out = std::make_unique<QTemporaryDir>();
        QVERIFY(out->isValid());
        start(logOf(12));
    }

    void cleanup() {
        commands = nullptr;
        window = nullptr;
        viewer.reset();
        log.reset();
        folder.reset();
        out.reset();
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
    }

    // Every shown entry on A4 landscape pages, each page with the log's name, what the filter
    // asks for, the titles and its number; a page setup changed in the preview (portrait)
    // lays the pages out anew.
    void printsEveryShownEntry_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("portrait");
        QTest::newRow("a dozen entries") << 12 << false;
        QTest::newRow("several pages") << 300 << false;
        QTest::newRow("several pages, portrait") << 300 << true;
    }

    void printsEveryShownEntry() {
        QFETCH(int, count);
        QFETCH(bool, portrait);
        if (count != 12)
            start(logOf(count));
        QPageLayout drawnOn;
        commands->setPrintPreview(
            [&](QWidget*, QPrinter& printer, const celltext::PagePrinter& paint) {
                ++seen.calls;
                seen.layout = printer.pageLayout();
                if (portrait)
                    printer.setPageOrientation(QPageLayout::Portrait);
                drawnOn = printer.pageLayout();
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setOutputFileName(out->filePath(QStringLiteral("printed.pdf")));
                paint(printer);
                return true;
            });
        QVERIFY(commands->printShownEntries());
        QCOMPARE(seen.calls, 1);
        QVERIFY(isA4Landscape(seen.layout));
        QCOMPARE(seen.layout.margins(QPageLayout::Point), celltext::reportPageLayout().margins());
        QCOMPARE(drawnOn.orientation(), portrait ? QPageLayout::Portrait : QPageLayout::Landscape);

        const QByteArray pdf = readAll(out->filePath(QStringLiteral("printed.pdf")));
        QVERIFY(pdf.startsWith("%PDF-"));
        const qint64 pages = celltext::reportPageCount(count, drawnOn);
        QCOMPARE(pageObjects(pdf), pages);
        if (portrait)
            QVERIFY(pages < celltext::reportPageCount(count));
        const QString text = textOf(pdf);
        for (qint64 page = 1; page <= pages; ++page)
            QVERIFY2(text.contains(QStringLiteral("Page %1 of %2\n").arg(page).arg(pages)),
                     qPrintable(QStringLiteral("page %1").arg(page)));
        QCOMPARE(text.count(QStringLiteral("checkedout.mdb\n")), pages);
        QCOMPARE(text.count(QStringLiteral("User: user*\n")), pages);
        QCOMPARE(text.count(QStringLiteral("CheckOutTime\n")), pages);
        QCOMPARE(text.count(QStringLiteral("SN-")), count);
        for (int id = 1; id <= count; id += std::max(1, count / 7))
            QVERIFY2(text.contains(QStringLiteral("SN-%1\n").arg(id)),
                     qPrintable(QString::number(id)));
    }

    // Several selected rows print alone, in the grid's order, and the heading says so; one
    // selected row, or none, prints every shown entry.
    void selectedOrAll_data() {
        QTest::addColumn<QList<int>>("rows"); // selected, by the grid's row
        QTest::addColumn<QStringList>("printed");
        QTest::addColumn<QString>("heading");
        const QStringList all{"SN-12", "SN-11", "SN-10", "SN-9", "SN-8", "SN-7",
                              "SN-6",  "SN-5",  "SN-4",  "SN-3", "SN-2", "SN-1"};
        QTest::newRow("none selected") << QList<int>{} << all << QStringLiteral("User: user*");
        QTest::newRow("one selected") << QList<int>{4} << all << QStringLiteral("User: user*");
        QTest::newRow("three selected")
            << QList<int>{7, 1, 3} << QStringList{"SN-11", "SN-9", "SN-5"}
            << QStringLiteral("User: user* (3 selected entries)");
        QTest::newRow("all selected") << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11} << all
                                      << QStringLiteral("User: user* (12 selected entries)");
    }

    void selectedOrAll() {
        QFETCH(QList<int>, rows);
        QFETCH(QStringList, printed);
        QFETCH(QString, heading);
        grid()->clearRowSelection();
        for (const int row : rows)
            grid()->selectionModel()->select(grid()->model()->index(row, 0),
                                             QItemSelectionModel::Select |
                                                 QItemSelectionModel::Rows);
        QVERIFY(commands->printShownEntries());
        QCOMPARE(seen.calls, 1);
        const QString text = textOf(seen.pdf);
        QCOMPARE(text.count(heading + u'\n'), 1);
        QStringList serials;
        for (const QString& line : text.split(u'\n'))
            if (line.startsWith(QStringLiteral("SN-")))
                serials << line;
        QCOMPARE(serials, printed);
    }

    // A result of more pages than a preview may hold gets a message saying how many pages it
    // would take, and no preview; one page fewer is previewed.
    void tooManyPages_data() {
        QTest::addColumn<int>("pages");
        QTest::newRow("at the limit") << int(celltext::kPrintPreviewPageLimit);
        QTest::newRow("above the limit") << int(celltext::kPrintPreviewPageLimit + 1);
    }

    void tooManyPages() {
        QFETCH(int, pages);
        const int count = (pages - 1) * celltext::reportEntriesPerPage() + 1;
        start(logOf(count));
        previewPrintsTo(false);
        if (pages <= celltext::kPrintPreviewPageLimit) {
            // A message shown by mistake is closed, so that the check below fails instead of
            // waiting for it; after the command, nothing is modal and this does nothing.
            QTimer::singleShot(0, window, [] {
                if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                    modal->reject();
            });
            QVERIFY(!commands->printShownEntries());
            QCOMPARE(seen.calls, 1);
            return;
        }
        ModalDriver driver;
        QString title, body;
        driver.onShown<MessageDialog>([&](MessageDialog* message) {
            title = message->titleLabel->text();
            body = message->bodyLabel->text();
            for (QPushButton* button : message->findChildren<QPushButton*>())
                if (button->isVisible() && button->text() == QLatin1String("OK"))
                    button->click();
        });
        QVERIFY(!commands->printShownEntries());
        QVERIFY(driver.seen());
        QVERIFY(!driver.leftOpen());
        QCOMPARE(seen.calls, 0);
        QCOMPARE(title, QStringLiteral("Too many pages to print"));
        const QLocale locale;
        for (const QString& told :
             {locale.toString(count) + QStringLiteral(" entries"),
              locale.toString(pages) + QStringLiteral(" pages"), QStringLiteral("Save as PDF…")})
            QVERIFY2(body.contains(told), qPrintable(body));
    }

    // The ways to ask for it: the grid's context menu (after "Save as PDF…", with its
    // shortcut), the window menu, and Ctrl+P anywhere in the main window.
    void waysToPrint_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("context menu") << QStringLiteral("menu");
        QTest::newRow("window menu") << QStringLiteral("window menu");
        QTest::newRow("Ctrl+P in the grid") << QStringLiteral("grid");
        QTest::newRow("Ctrl+P in the filter box") << QStringLiteral("filter");
    }

    void waysToPrint() {
        QFETCH(QString, way);
        previewPrintsTo(false);
        if (way == QLatin1String("menu")) {
            bool shown = false;
            QTimer::singleShot(0, grid(), [&] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                shown = menu != nullptr;
                if (!menu)
                    return;
                const QList<QAction*> actions = menu->actions();
                QAction* print = menuAction(menu, QStringLiteral("Print…"));
                QVERIFY(print);
                QCOMPARE(actions.indexOf(print),
                         actions.indexOf(menuAction(menu, QStringLiteral("Save as PDF…"))) + 1);
                QCOMPARE(print->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
                QVERIFY(print->isEnabled());
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(print).center());
            });
            emit grid()->customContextMenuRequested(QPoint(20, 20));
            QVERIFY(shown);
        } else if (way == QLatin1String("window menu")) {
            QVERIFY(systemMenu().runProgramCommand(cmdPrint));
        } else {
            QWidget* target =
                way == QLatin1String("grid") ? static_cast<QWidget*>(grid()) : window->filterEdit;
            window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window));
            target->setFocus();
            QTRY_VERIFY(target->hasFocus());
            QTest::keyClick(target, Qt::Key_P, Qt::ControlModifier);
        }
        QCOMPARE(seen.calls, 1);
        QCOMPARE(seen.parent, static_cast<QWidget*>(window));
        QCOMPARE(seen.docName, QStringLiteral("checkedout.mdb"));
    }

    // The progress window of a reading quicker than its delay stays hidden while the preview
    // shows, also once the preview's events have run well past that delay.
    void noProgressOverThePreview() {
        commands->setProgressPacing(1, 60000); // a delay of 1 ms, and no progress meanwhile
        bool progressShown = true;
        commands->setPrintPreview([&](QWidget*, QPrinter&, const celltext::PagePrinter&) {
            QTest::qWait(20);
            progressShown = false;
            for (auto* progress : window->findChildren<QProgressDialog*>())
                progressShown = progressShown || progress->isVisible();
            return false;
        });
        QVERIFY(!commands->printShownEntries());
        QVERIFY(!progressShown);
    }

    // The real preview: modal, its pages drawn on a printer set up as A4 landscape, and
    // closed without printing.
    void previewDialog() {
        const celltext::ReportHeader header{QStringLiteral("checkedout.mdb"), {}, {}, {}};
        celltext::EntryTable table;
        table.titles = QStringList{QStringLiteral("GageUser")};
        table.count = 1;
        table.walk = [](const celltext::EntryVisitor& visit) {
            visit({QStringLiteral("Ann")});
        };
        int drawn = 0;
        QPageLayout layout;
        ModalDriver driver;
        QString name;
        driver.onShown<QPrintPreviewDialog>([&](QPrintPreviewDialog* preview) {
            name = preview->objectName();
            preview->reject();
        });
        // The real dialog, its drawing watched.
        const auto preview = [&](QWidget* parent, QPrinter& printer,
                                 const celltext::PagePrinter& paint) {
            return celltext::showPrintPreview(parent, printer, [&](QPrinter& target) {
                ++drawn;
                layout = target.pageLayout();
                paint(target);
            });
        };
        QVERIFY(!celltext::previewReport(window, table, header, preview));
        QVERIFY(driver.seen());
        QCOMPARE(name, QStringLiteral("PrintPreview"));
        QVERIFY(drawn >= 1);
        QVERIFY(isA4Landscape(layout));
    }
};

QTEST_MAIN(TestPrint)
#include "tst_print.moc"
