// Copy and export of the shown entries on the real main window: Ctrl+C, the grid's context
// menu, the window menu's entries, the CSV file's bytes, "Save as PDF…", a long run that is
// cancelled, and a run asked for while the rows are still arriving.
#include "tests/support/ModalDriver.h"
#include "tests/support/ViewFixture.h"

#include "data/DataModule.h"
#include "data/error/AppError.h"
#include "dialogs/DarkStyle.h"
#include "dialogs/SaveFileDialog.h"
#include "view/GridCopyExport.h"
#include "view/MainWindow.h"
#include "view/SystemMenu.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <condition_variable>
#include <mutex>

namespace {

using fake::Cell;

// Days since 1899-12-30.
constexpr double kNewYearNoon = 45292.5;     // 2024-01-01T12:00:00
constexpr double kLeapDayEvening = 45351.75; // 2024-02-29T18:00:00
constexpr double kMarchFirst = 45352.0;      // 2024-03-01T00:00:00

// Names from several scripts, quotes, commas, line breaks, an empty text and NULLs.
std::unique_ptr<fake::File> awkwardLog() {
    auto file = std::make_unique<fake::File>();
    fake::Table table = fake::gageCheckOut();
    table.rows.push_back({Cell::text("SN-001"), Cell::text("Łukasz \"Łu\" Kowalski"),
                          Cell::date(kNewYearNoon), Cell::null(), Cell::integer(10),
                          Cell::integer(1)});
    table.rows.push_back({Cell::text("AB,002"), Cell::text("山田\r\n太郎"),
                          Cell::date(kLeapDayEvening), Cell::date(kMarchFirst), Cell::integer(20),
                          Cell::integer(2)});
    table.rows.push_back({Cell::text(""), Cell::null(), Cell::date(kNewYearNoon), Cell::null(),
                          Cell::null(), Cell::integer(3)});
    table.rows.push_back({Cell::text("SN-004"), Cell::text("Zoë, Ann\tB"),
                          Cell::date(kLeapDayEvening), Cell::null(), Cell::integer(40),
                          Cell::integer(4)});
    file->tables.push_back(std::move(table));
    return file;
}

// `count` plain entries, for runs long enough to show their progress.
std::unique_ptr<fake::File> longLog(int count) {
    auto file = std::make_unique<fake::File>();
    fake::Table table = fake::gageCheckOut();
    for (int id = 1; id <= count; ++id)
        table.rows.push_back(
            fake::logRow("SN-" + std::to_string(id), "user", kNewYearNoon, 0, id % 100, id));
    file->tables.push_back(std::move(table));
    return file;
}

const QString kTitlesTsv =
    QStringLiteral("SerialNumber\tGageUser\tCheckOutTime\tCheckInTime\tGageID\tLog ID\r\n");
// The entries by descending ID, as tab-separated records.
const QString kEntry4Tsv =
    QStringLiteral("SN-004\t\"Zoë, Ann\tB\"\t2024-02-29T18:00:00\t\t40\t4\r\n");
const QString kEntry3Tsv = QStringLiteral("\t\t2024-01-01T12:00:00\t\t\t3\r\n");
const QString kEntry2Tsv =
    QStringLiteral("AB,002\t\"山田\r\n太郎\"\t2024-02-29T18:00:00\t2024-03-01T00:00:00\t20\t2\r\n");
const QString kEntry1Tsv =
    QStringLiteral("SN-001\t\"Łukasz \"\"Łu\"\" Kowalski\"\t2024-01-01T12:00:00\t\t10\t1\r\n");

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

QString clipboardText() {
    return QGuiApplication::clipboard()->text();
}

QPoint rowCentre(LogGrid* grid, int row) {
    return grid->visualRect(grid->model()->index(row, 1)).center();
}

// Opens the grid's context menu at a row with a right click; `inMenu` sees the open menu.
void rightClickRow(LogGrid* grid, int row, const std::function<void(QMenu*)>& inMenu) {
    bool seen = false;
    QTimer::singleShot(0, grid, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        seen = menu != nullptr;
        if (!menu)
            return;
        inMenu(menu);
        if (menu->isVisible())
            menu->close();
    });
    const QPoint at = rowCentre(grid, row);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid->viewport(), &event);
    QVERIFY(seen);
}

QPoint cellCentre(LogGrid* grid, int row, int column) {
    return grid->visualRect(grid->model()->index(row, column)).center();
}

// Selects rows as the user does: "click:R", "shift:R" and "ctrl:R" click data row R (with
// Shift or Ctrl held), "ctrl+a" presses Ctrl+A.
void selectRows(LogGrid* grid, const QStringList& steps) {
    grid->setFocus();
    for (const QString& step : steps) {
        if (step == QLatin1String("ctrl+a")) {
            QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
            continue;
        }
        const QStringList parts = step.split(QLatin1Char(':'));
        const QHash<QString, Qt::KeyboardModifiers> held{
            {"click", Qt::NoModifier}, {"shift", Qt::ShiftModifier}, {"ctrl", Qt::ControlModifier}};
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, held.value(parts.value(0)),
                          rowCentre(grid, parts.value(1).toInt()));
    }
}

QAction* menuAction(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

void clickMenuItem(QMenu* menu, const QString& text) {
    QAction* action = menuAction(menu, text);
    QVERIFY2(action, qPrintable(text));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
}

// Holds the engine thread where a query looks at the log file, while closed: the query is
// then still loading, for as long as the test wants. Opens when it goes.
class EngineGate {
public:
    ~EngineGate() { open(); }

    logdb::SourceAccess wrap(logdb::SourceAccess access) {
        access.stamp = [this, stamp = access.stamp](const std::string& path) {
            if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
                std::unique_lock<std::mutex> lock(mutex_);
                held_ = closed_;
                changed_.notify_all();
                changed_.wait(lock, [this] { return !closed_; });
                held_ = false;
            }
            return stamp(path);
        };
        return access;
    }
    void close() {
        const std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
    }
    void open() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            closed_ = false;
        }
        changed_.notify_all();
    }
    // The engine thread waits at the gate.
    bool holds() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return held_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool closed_ = false;
    bool held_ = false;
};

std::unique_ptr<fake::File> emptyLog() {
    auto file = std::make_unique<fake::File>();
    file->tables.push_back(fake::gageCheckOut());
    return file;
}

} // namespace

class TestCopyExport : public QObject {
    Q_OBJECT

    EngineGate gate;
    std::unique_ptr<TempDataFolder> folder;
    std::unique_ptr<fake::File> log;
    std::unique_ptr<RunningViewer> viewer;
    MainWindow* window = nullptr;
    GridCopyExport* commands = nullptr;
    QStringList errors;
    std::unique_ptr<QTemporaryDir> out;

    LogGrid* grid() const { return window->grid; }

    void start(std::unique_ptr<fake::File> content) {
        viewer.reset();
        log = std::move(content);
        viewer = std::make_unique<RunningViewer>(errors, [this](DataModule& m) {
            m.logConnection->setSourceAccess(gate.wrap(log->access()));
        });
        window = viewer->window();
        commands = mainWindowCopyExport();
        QVERIFY(commands);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // The log is read on the engine thread: every entry is in the grid once it is done.
        QTRY_VERIFY(!viewer->module()->logQuery->isLoading());
    }

    QString outPath(const QString& name) const { return out->filePath(name); }

private slots:
    void init() {
        errors.clear();
        folder = std::make_unique<TempDataFolder>();
        folder->createDatabaseFile();
        out = std::make_unique<QTemporaryDir>();
        QVERIFY(out->isValid());
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        start(awkwardLog());
    }

    void cleanup() {
        gate.open();
        commands = nullptr;
        window = nullptr;
        viewer.reset();
        log.reset();
        folder.reset();
        out.reset();
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
    }

    // Ctrl+C in the grid: the selected row under the column headers, tab-separated.
    void ctrlCCopiesTheSelectedRow_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("entry");
        QTest::newRow("comma and tab") << 0 << kEntry4Tsv;
        QTest::newRow("empty text and NULLs") << 1 << kEntry3Tsv;
        QTest::newRow("line break, CJK") << 2 << kEntry2Tsv;
        QTest::newRow("quotes, Polish") << 3 << kEntry1Tsv;
    }

    void ctrlCCopiesTheSelectedRow() {
        QFETCH(int, row);
        QFETCH(QString, entry);
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, rowCentre(grid(), row));
        QVERIFY(grid()->hasFocus());
        QTest::keyClick(grid(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboardText(), kTitlesTsv + entry);
    }

    // Several selected rows: the headers, then the rows in the grid's order (not the order
    // they were selected in), in the columns shown, as they are shown.
    void ctrlCCopiesSelectedRows_data() {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("expected");
        QTest::newRow("shift+click") << QString() << QStringList{"click:0", "shift:2"}
                                     << kTitlesTsv + kEntry4Tsv + kEntry3Tsv + kEntry2Tsv;
        QTest::newRow("ctrl+click, last row first") << QString() << QStringList{"click:3", "ctrl:1"}
                                                    << kTitlesTsv + kEntry3Tsv + kEntry1Tsv;
        QTest::newRow("ctrl+click takes a row out")
            << QString() << QStringList{"click:0", "shift:3", "ctrl:2"}
            << kTitlesTsv + kEntry4Tsv + kEntry3Tsv + kEntry1Tsv;
        QTest::newRow("ctrl+a") << QString() << QStringList{"click:2", "ctrl+a"}
                                << kTitlesTsv + kEntry4Tsv + kEntry3Tsv + kEntry2Tsv + kEntry1Tsv;
        QTest::newRow("moved and hidden columns")
            << QStringLiteral("6#80,120,130,170,80,80#5,0,1,2,3,4#1,1,1,0,1,1")
            << QStringList{"click:2", "shift:1"}
            << QStringLiteral("Log ID\tSerialNumber\tGageUser\tCheckOutTime\tGageID\r\n"
                              "3\t\t\t2024-01-01T12:00:00\t\r\n"
                              "2\tAB,002\t\"山田\r\n太郎\"\t2024-02-29T18:00:00\t20\r\n");
    }

    void ctrlCCopiesSelectedRows() {
        QFETCH(QString, layout);
        QFETCH(QStringList, steps);
        QFETCH(QString, expected);
        if (!layout.isEmpty())
            grid()->applyColumnStates(layout);
        selectRows(grid(), steps);
        QTest::keyClick(grid(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboardText(), expected);
    }

    // "Copy cell" copies the current cell's text alone, from the keyboard (Ctrl+Shift+C) and
    // from the context menu: a null as an empty text, any other text exactly as it is.
    void copyCell_data() {
        QTest::addColumn<bool>("fromMenu");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("expected");
        QTest::newRow("text, Ctrl+Shift+C") << false << 0 << 1 << QStringLiteral("Zoë, Ann\tB");
        QTest::newRow("null, Ctrl+Shift+C") << false << 1 << 1 << QString();
        QTest::newRow("text, menu") << true << 2 << 1 << QStringLiteral("山田\r\n太郎");
        QTest::newRow("null, menu") << true << 3 << 3 << QString();
        QTest::newRow("empty text, menu") << true << 1 << 0 << QString();
    }

    void copyCell() {
        QFETCH(bool, fromMenu);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, expected);
        // Another row selected first: the cell clicked is the one copied.
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, rowCentre(grid(), 0));
        const QPoint at = cellCentre(grid(), row, column);
        if (fromMenu) {
            bool seen = false;
            QTimer::singleShot(0, grid(), [&] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                seen = menu != nullptr;
                if (!menu)
                    return;
                QCOMPARE(menuAction(menu, QStringLiteral("Copy cell"))->shortcut(),
                         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
                clickMenuItem(menu, QStringLiteral("Copy cell"));
                if (menu->isVisible())
                    menu->close();
            });
            QContextMenuEvent event(QContextMenuEvent::Mouse, at,
                                    grid()->viewport()->mapToGlobal(at));
            QApplication::sendEvent(grid()->viewport(), &event);
            QVERIFY(seen);
        } else {
            QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, at);
            QTest::keyClick(grid(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        }
        QCOMPARE(clipboardText(), expected);
    }

    // A right click inside the selection keeps it: the menu's copy takes every selected row.
    void rightClickKeepsTheSelection() {
        selectRows(grid(), {"click:0", "shift:2"});
        rightClickRow(grid(), 1, [](QMenu* menu) {
            clickMenuItem(menu, QStringLiteral("Copy selected entries"));
        });
        QCOMPARE(clipboardText(), kTitlesTsv + kEntry4Tsv + kEntry3Tsv + kEntry2Tsv);
        // Outside it, the right click selects its own row.
        rightClickRow(grid(), 3, [](QMenu* menu) {
            clickMenuItem(menu, QStringLiteral("Copy selected entries"));
        });
        QCOMPARE(clipboardText(), kTitlesTsv + kEntry1Tsv);
    }

    void ctrlCWithoutSelectionCopiesNothing() {
        grid()->setFocus();
        grid()->clearRowSelection();
        QTest::keyClick(grid(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboardText(), QStringLiteral("before"));
    }

    // The headers follow the grid: moved columns in their places, hidden ones left out.
    void copyFollowsTheShownColumns() {
        grid()->applyColumnStates(
            QStringLiteral("6#120,130,170,170,80,80#5,0,1,2,3,4#1,1,1,0,1,1"));
        grid()->selectRow(0);
        QVERIFY(commands->copySelectedEntries());
        QCOMPARE(clipboardText(),
                 QStringLiteral("Log ID\tSerialNumber\tGageUser\tCheckOutTime\tGageID\r\n"
                                "4\tSN-004\t\"Zoë, Ann\tB\"\t2024-02-29T18:00:00\t40\r\n"));
    }

    // A right click selects its row and opens the menu; Copy there copies that row.
    void contextMenu() {
        QStringList texts;
        QList<bool> enabled;
        rightClickRow(grid(), 2, [&](QMenu* menu) {
            QCOMPARE(menu->objectName(), QStringLiteral("GridContextMenu"));
            // The main window's dark look, not the light default of a new window.
            QCOMPARE(menu->palette().color(QPalette::Window),
                     darkPalette().color(QPalette::Window));
            for (QAction* action : menu->actions()) {
                texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
                enabled << action->isEnabled();
            }
            QCOMPARE(menuAction(menu, QStringLiteral("Copy selected entries"))->shortcut(),
                     QKeySequence(QKeySequence::Copy));
            clickMenuItem(menu, QStringLiteral("Copy selected entries"));
        });
        QCOMPARE(texts, (QStringList{"Copy selected entries", "Copy cell", "Copy all shown entries",
                                     "-", "Export shown entries…", "Save as PDF…", "Print…", "-",
                                     "Reset columns"}));
        QCOMPARE(enabled, (QList<bool>{true, true, true, true, true, true, true, true, true}));
        QCOMPARE(grid()->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(grid()->selectionModel()->selectedRows().first().row(), 2);
        QCOMPARE(clipboardText(), kTitlesTsv + kEntry2Tsv);
    }

    void contextMenuOnAnEmptyResult() {
        start(emptyLog());
        QList<bool> enabled;
        bool seen = false;
        QTimer::singleShot(0, grid(), [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            seen = menu != nullptr;
            if (!menu)
                return;
            for (QAction* action : menu->actions())
                if (!action->isSeparator())
                    enabled << action->isEnabled();
            menu->close();
        });
        emit grid()->customContextMenuRequested(QPoint(20, 20));
        QVERIFY(seen);
        QCOMPARE(enabled, (QList<bool>{false, false, false, false, false, false, true}));
    }

    // "Reset columns" in the context menu brings back the layout the window started with:
    // its widths, every column shown, in its own place.
    void resetColumnsFromTheContextMenu() {
        const QString start = grid()->columnStatesText();
        grid()->applyColumnStates(QStringLiteral("6#50,60,70,80,90,99#5,0,1,2,3,4#1,0,1,1,0,1"));
        QVERIFY(grid()->columnStatesText() != start);
        rightClickRow(grid(), 0,
                      [](QMenu* menu) { clickMenuItem(menu, QStringLiteral("Reset columns")); });
        QCOMPARE(grid()->columnStatesText(), start);
    }

    // "Copy all shown entries" from the context menu and from the window menu.
    void copyAll() {
        const QString all = kTitlesTsv + kEntry4Tsv + kEntry3Tsv + kEntry2Tsv + kEntry1Tsv;
        rightClickRow(grid(), 0, [](QMenu* menu) {
            clickMenuItem(menu, QStringLiteral("Copy all shown entries"));
        });
        QCOMPARE(clipboardText(), all);
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QVERIFY(systemMenu().runProgramCommand(cmdCopyAllEntries));
        QCOMPARE(clipboardText(), all);
    }

    // The window menu keeps its entries in their places and adds the commands after them.
    void windowMenuEntries() {
        QStringList texts;
        QList<int> ids;
        for (const SystemMenuItem& item : systemMenu().items()) {
            texts << (item.separator ? QStringLiteral("-") : item.text);
            ids << item.id;
        }
        QCOMPARE(texts,
                 (QStringList{"-", "About...", "Settings", "-", "Copy all shown entries",
                              "Export shown entries…", "Save as PDF…", "Print…", "Counts…"}));
        QCOMPARE(ids, (QList<int>{0, cmdAbout, cmdSettings, 0, cmdCopyAllEntries, cmdExportEntries,
                                  cmdSavePdf, cmdPrint, cmdShowCounts}));
    }

    // The CSV file's bytes: byte-order mark, titles, the entries in the shown order, CR LF.
    void exportBytes() {
        // A click on the Log ID header: ascending.
        QTest::mouseClick(grid()->horizontalHeader()->viewport(), Qt::LeftButton, {},
                          QPoint(grid()->horizontalHeader()->sectionViewportPosition(5) + 10,
                                 grid()->horizontalHeader()->height() / 2));
        QTRY_VERIFY(!window->sortTimer->isActive());
        QTRY_COMPARE(grid()->cells(5, 1), QStringLiteral("1")); // Log ID ascending
        const QString path = outPath(QStringLiteral("shown.csv"));
        QString suggested;
        commands->setSavePathChooser([&](QWidget*, const QString& offered) {
            suggested = offered;
            return path;
        });
        QVERIFY(systemMenu().runProgramCommand(cmdExportEntries));
        QCOMPARE(QFileInfo(suggested).fileName(), QStringLiteral("checkedout.csv"));
        const QByteArray expected =
            "\xEF\xBB\xBF" +
            QStringLiteral(
                "SerialNumber,GageUser,CheckOutTime,CheckInTime,GageID,Log ID\r\n"
                "SN-001,\"Łukasz \"\"Łu\"\" Kowalski\",2024-01-01T12:00:00,,10,1\r\n"
                "\"AB,002\",\"山田\r\n太郎\",2024-02-29T18:00:00,2024-03-01T00:00:00,20,2\r\n"
                "\"\",,2024-01-01T12:00:00,,,3\r\n"
                "SN-004,\"Zoë, Ann\tB\",2024-02-29T18:00:00,,40,4\r\n")
                .toUtf8();
        QCOMPARE(readAll(path), expected);
    }

    // "Save as PDF…" from the context menu and from the window menu's entry: a PDF file named
    // after the log, suggested in the folder of the last export, its heading asked for when
    // the command is given.
    void saveAsPdf() {
        const QString path = outPath(QStringLiteral("shown.pdf"));
        QStringList suggested;
        commands->setPdfPathChooser([&](QWidget*, const QString& offered) {
            suggested << offered;
            return path;
        });
        int headings = 0;
        commands->setReportHeading([&headings] {
            ++headings;
            return QStringLiteral("User: Zoë*");
        });
        rightClickRow(grid(), 0,
                      [](QMenu* menu) { clickMenuItem(menu, QStringLiteral("Save as PDF…")); });
        QCOMPARE(suggested.size(), 1);
        QCOMPARE(QFileInfo(suggested[0]).fileName(), QStringLiteral("checkedout.pdf"));
        QCOMPARE(headings, 1);
        QVERIFY(readAll(path).startsWith("%PDF-"));
        QVERIFY(QFile::remove(path));

        // The window menu's entry, once a token list asks for it.
        SystemMenu menu;
        QWidget owner;
        menu.install(&owner, QStringLiteral("pdf"));
        QCOMPARE(menu.items().last().text, QStringLiteral("Save as PDF…"));
        QVERIFY(menu.runProgramCommand(cmdSavePdf));
        QCOMPARE(suggested.size(), 2);
        QCOMPARE(suggested[1], QDir(out->path()).filePath(QStringLiteral("checkedout.pdf")));
        QCOMPARE(headings, 2);
        QVERIFY(readAll(path).startsWith("%PDF-"));
        QCOMPARE(QDir(out->path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("shown.pdf")});
    }

    // A double quote in the name typed into the save dialog: the file gets the name typed,
    // in the folder shown, and no other file is written.
    void exportToANameWithAQuote() {
        if (systemFileNameRules() == FileNameRules::Windows)
            QSKIP("file names cannot hold a double quote here; the dialog refuses one");
        const QString name = QStringLiteral("a\"b.csv");
        ModalDriver driver;
        driver.onShown<QDialog>([&](QDialog* dialog) {
            auto* files = qobject_cast<QFileDialog*>(dialog);
            QVERIFY(files);
            files->setDirectory(out->path());
            auto* edit = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(edit);
            edit->setText(name);
            dialog->accept(); // Save, as the dialog's button does
        });
        QVERIFY(commands->exportShownEntries());
        QVERIFY(driver.seen());
        QCOMPARE(QDir(out->path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
        QVERIFY(readAll(outPath(name)).startsWith("\xEF\xBB\xBFSerialNumber,"));
    }

    // Choosing no file exports nothing.
    void exportWithoutAFile() {
        commands->setSavePathChooser([](QWidget*, const QString&) { return QString(); });
        QVERIFY(!commands->exportShownEntries());
        QVERIFY(QDir(out->path()).isEmpty());
    }

    // A long run shows its progress window; Cancel there leaves the clipboard and the chosen
    // file as they were.
    void cancelLongRun_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("export") << QStringLiteral("export");
        QTest::newRow("pdf") << QStringLiteral("pdf");
        QTest::newRow("copy all") << QStringLiteral("copy all");
        QTest::newRow("copy selected") << QStringLiteral("copy selected");
    }

    void cancelLongRun() {
        QFETCH(QString, command);
        const bool toFile = command == QLatin1String("export") || command == QLatin1String("pdf");
        start(longLog(20000));
        commands->setProgressPacing(0, 0);
        const QString path = outPath(QStringLiteral("long.csv"));
        {
            QFile earlier(path);
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier");
        }
        ModalDriver driver;
        QString title;
        int width = 0;
        driver.onShown<QProgressDialog>([&](QProgressDialog* progress) {
            title = progress->windowTitle();
            width = progress->width();
            progress->cancel();
        });
        if (command == QLatin1String("copy selected"))
            selectRows(grid(), {"ctrl+a"});
        const bool written =
            command == QLatin1String("pdf")        ? commands->saveShownEntriesAsPdfTo(path)
            : toFile                               ? commands->exportShownEntriesTo(path)
            : command == QLatin1String("copy all") ? commands->copyAllShownEntries()
                                                   : commands->copySelectedEntries();
        QVERIFY(driver.seen());
        QVERIFY(!written);
        const QHash<QString, QString> titles{{"export", "Export shown entries"},
                                             {"pdf", "Save as PDF"},
                                             {"copy all", "Copy all shown entries"},
                                             {"copy selected", "Copy selected entries"}};
        QCOMPARE(title, titles.value(command));
        // Wide enough for the whole title in the title bar.
        QVERIFY2(width >= GridCopyExport::titleRoom(title), qPrintable(QString::number(width)));
        QCOMPARE(readAll(path), QByteArray("earlier"));
        QCOMPARE(QDir(out->path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("long.csv")});
        QCOMPARE(clipboardText(), QStringLiteral("before"));
    }

    // A long run that is not cancelled writes every entry, newest first.
    void longExportComplete() {
        start(longLog(20000));
        commands->setProgressPacing(0, 0);
        const QString path = outPath(QStringLiteral("long.csv"));
        QVERIFY(commands->exportShownEntriesTo(path));
        const QList<QByteArray> lines = readAll(path).split('\n');
        QCOMPARE(lines.size(), 20000 + 2);
        QCOMPARE(lines.at(1), QByteArray("SN-20000,user,2024-01-01T12:00:00,,0,20000\r"));
        QCOMPARE(lines.at(20000), QByteArray("SN-1,user,2024-01-01T12:00:00,,1,1\r"));
    }

    // Ctrl+A and Ctrl+C on a long log: the copy runs in its progress window, and every
    // entry is copied, newest first.
    void longSelectionCopyComplete() {
        start(longLog(20000));
        commands->setProgressPacing(0, 0);
        ModalDriver driver;
        QString title;
        driver.onShown<QProgressDialog>(
            [&](QProgressDialog* progress) { title = progress->windowTitle(); });
        selectRows(grid(), {"click:5", "ctrl+a"});
        QTest::keyClick(grid(), Qt::Key_C, Qt::ControlModifier);
        QVERIFY(driver.seen());
        QCOMPARE(title, QStringLiteral("Copy selected entries"));
        const QStringList lines = clipboardText().split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 1 + 20000 + 1); // the titles, the entries, an empty end
        QCOMPARE(lines.at(1), QStringLiteral("SN-20000\tuser\t2024-01-01T12:00:00\t\t0\t20000"));
        QCOMPARE(lines.at(20000), QStringLiteral("SN-1\tuser\t2024-01-01T12:00:00\t\t1\t1"));
    }

    // Asked for while the rows of a new order are still arriving, copy and export wait for the
    // query's last row, then write every entry in that order. Cancel while they wait, or a
    // refresh that replaces the result, ends the wait: nothing is written, and a replaced
    // result is told in the error dialog.
    void runWaitsForRowsStillArriving_data() {
        QTest::addColumn<bool>("toFile");
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("copy all") << false << QString();
        QTest::newRow("export") << true << QString();
        QTest::newRow("copy all, cancelled") << false << QStringLiteral("cancel");
        QTest::newRow("export, refreshed") << true << QStringLiteral("refresh");
    }

    void runWaitsForRowsStillArriving() {
        QFETCH(bool, toFile);
        QFETCH(QString, meanwhile);
        start(longLog(3000));
        commands->setProgressPacing(0, 0);
        LogQuery* query = viewer->module()->logQuery;
        gate.close();
        // A click on the Log ID header: ascending, held at the gate.
        QTest::mouseClick(grid()->horizontalHeader()->viewport(), Qt::LeftButton, {},
                          QPoint(grid()->horizontalHeader()->sectionViewportPosition(5) + 10,
                                 grid()->horizontalHeader()->height() / 2));
        QTRY_VERIFY(gate.holds());
        QVERIFY(query->isLoading());

        const QString path = outPath(QStringLiteral("waiting.csv"));
        QVERIFY(!(toFile ? commands->exportShownEntriesTo(path) : commands->copyAllShownEntries()));
        QProgressDialog* progress = nullptr;
        QTRY_VERIFY((progress = window->findChild<QProgressDialog*>()) && progress->isVisible());
        QCOMPARE(progress->windowTitle(), toFile ? QStringLiteral("Export shown entries")
                                                 : QStringLiteral("Copy all shown entries"));
        if (meanwhile == QLatin1String("cancel")) {
            auto* cancel = progress->findChild<QPushButton*>();
            QVERIFY(cancel);
            QTest::mouseClick(cancel, Qt::LeftButton);
        } else if (meanwhile == QLatin1String("refresh"))
            window->refresh();
        gate.open();
        QTRY_VERIFY(!query->isLoading() && !window->sortTimer->isActive());
        QTRY_VERIFY(!window->findChild<QProgressDialog*>());

        if (!meanwhile.isEmpty()) {
            if (meanwhile == QLatin1String("refresh")) {
                QCOMPARE(errors.size(), 1);
                QVERIFY2(errors[0].contains(QStringLiteral("changed")), qPrintable(errors[0]));
                errors.clear();
            }
            QCOMPARE(clipboardText(), QStringLiteral("before"));
            QVERIFY(QDir(out->path()).isEmpty());
            return;
        }
        const QStringList lines =
            toFile ? QString::fromUtf8(readAll(path)).split(QStringLiteral("\r\n"))
                   : clipboardText().split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 1 + 3000 + 1); // the titles, the entries, an empty end
        QVERIFY2(lines.at(1).startsWith(QStringLiteral("SN-1")), qPrintable(lines.at(1)));
        QVERIFY2(lines.at(3000).startsWith(QStringLiteral("SN-3000")), qPrintable(lines.at(3000)));
        QVERIFY(errors.isEmpty());
    }

    // A refresh while the entries are being written ends the export with a plain error and
    // no file.
    void resultReplacedDuringExport() {
        start(longLog(20000));
        commands->setProgressPacing(0, 0);
        ModalDriver driver;
        driver.onShown<QProgressDialog>([&](QProgressDialog*) { window->refresh(); });
        const QString path = outPath(QStringLiteral("long.csv"));
        QString error;
        try {
            commands->exportShownEntriesTo(path);
        } catch (const AppError& e) {
            error = e.message();
        }
        QVERIFY(driver.seen());
        QVERIFY2(error.contains(QStringLiteral("changed")), qPrintable(error));
        QVERIFY(QDir(out->path()).isEmpty());
    }
};

QTEST_MAIN(TestCopyExport)
#include "tst_copy_export.moc"
