#include "view/GridCopyExport.h"

#include "data/DataModule.h"
#include "data/error/AppError.h"
#include "dialogs/AppMessage.h"
#include "dialogs/DarkStyle.h"
#include "dialogs/ErrorDialog.h"
#include "dialogs/MessageDialog.h"
#include "dialogs/SaveFileDialog.h"
#include "view/EntryPdf.h"
#include "view/GridMenuLook.h"
#include "view/LogGrid.h"
#include "view/MainWindow.h"
#include "view/ShownEntries.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QProgressDialog>
#include <QStandardPaths>

#include <limits>

const QString GridCopyExport::kCopyText = QStringLiteral("Copy selected entries");
const QString GridCopyExport::kCopyCellText = QStringLiteral("Copy cell");
const QString GridCopyExport::kCopyAllText = QStringLiteral("Copy all shown entries");
const QString GridCopyExport::kExportText = QStringLiteral("Export shown entries…");
const QString GridCopyExport::kPdfText = QStringLiteral("Save as PDF…");
const QString GridCopyExport::kPrintText = QStringLiteral("Print…");

namespace {

// The titles of the save dialogs and of the exports' progress windows.
const QString kExportTitle = QStringLiteral("Export shown entries");
const QString kPdfTitle = QStringLiteral("Save as PDF");
const QString kPrintTitle = QStringLiteral("Print");

// The platform's save dialog; a name typed without an extension gets `suffix`, and an
// existing file is replaced only after the dialog asked. The name typed is the name written.
QString chooseSavePath(QWidget* parent, const QString& title, const QString& suggested,
                       const QString& filter, const QString& suffix) {
    SaveFileDialog dialog(parent, title, suggested, filter, suffix);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.chosenPath();
}

QString defaultSavePath(QWidget* parent, const QString& suggested) {
    return chooseSavePath(parent, kExportTitle, suggested,
                          QStringLiteral("CSV files (*.csv);;All files (*)"),
                          QStringLiteral("csv"));
}

QString defaultPdfPath(QWidget* parent, const QString& suggested) {
    return chooseSavePath(parent, kPdfTitle, suggested,
                          QStringLiteral("PDF files (*.pdf);;All files (*)"),
                          QStringLiteral("pdf"));
}

// The progress window's line: what the run does and how far it is.
QString progressLine(const QString& what, qint64 written, qint64 count) {
    const QLocale locale;
    return count > 0 ? QStringLiteral("%1 %2 of %3 entries…")
                           .arg(what, locale.toString(written), locale.toString(count))
                     : QStringLiteral("%1 %2 entries…").arg(what, locale.toString(written));
}

// The message instead of a preview of `pages` pages, too many to keep in memory.
void showTooManyPages(qint64 entries, qint64 pages) {
    const QLocale locale;
    showMessageDialog(
        QStringLiteral("Too many pages to print"),
        // Three lines at most: the message window has room for no more.
        QStringLiteral("%1 entries would take %2 pages; a preview holds %3 at most. Filter or "
                       "select fewer entries, or use \"Save as PDF…\".")
            .arg(locale.toString(entries), locale.toString(pages),
                 locale.toString(celltext::kPrintPreviewPageLimit)),
        WarningOk);
}

// Hides a progress window for good: reset stops the timer that would show it once its delay is
// over, which a modal window opened after it (the preview, a message) would otherwise let run.
void closeProgress(QProgressDialog& dialog) {
    dialog.reset();
    dialog.hide();
}

// Every entry of `entries` held in memory, in order, for a preview that draws its pages again
// whenever its page setup changes; false when `progress` cancelled.
bool readIntoMemory(const celltext::EntryTable& entries, const celltext::ExportProgress& progress,
                    celltext::EntryTable& read) {
    QVector<QVariantList> rows;
    rows.reserve(int(qMax<qint64>(entries.count, 0)));
    if (!celltext::walkEntries(entries, progress,
                               [&rows](const QVariantList& values) { rows << values; }))
        return false;
    read.titles = entries.titles;
    read.count = rows.size();
    read.walk = [rows](const celltext::EntryVisitor& visit) {
        for (const QVariantList& values : rows)
            if (!visit(values))
                return;
    };
    return true;
}

QAction* gridAction(LogGrid* grid, const QString& text, const char* name) {
    auto* action = new QAction(text, grid);
    action->setObjectName(QLatin1String(name));
    return action;
}

} // namespace

// A run waiting for the query's last row, with its progress window (shown meanwhile) and what
// it waits on.
struct GridCopyExport::Waiting {
    QPointer<QProgressDialog> progress; // a child of the window, gone with it
    Run run;
    bool ended = false;       // the query stopped loading
    bool resultReady = false; // ... with its whole result
    QVector<QMetaObject::Connection> connections;

    ~Waiting() {
        for (const auto& connection : connections)
            QObject::disconnect(connection);
        delete progress.data();
    }
};

GridCopyExport::GridCopyExport(LogGrid* grid, LogQuery& query, EntrySource all,
                               EntrySource selected)
    : QObject(grid), grid_(grid), query_(query), all_(std::move(all)),
      selected_(std::move(selected)), chooseSavePath_(defaultSavePath),
      choosePdfPath_(defaultPdfPath), printPreview_(celltext::showPrintPreview) {
    setObjectName(QStringLiteral("GridCopyExport"));
    copy_ = gridAction(grid, kCopyText, "CopySelectedEntriesAction");
    copy_->setShortcut(QKeySequence::Copy);
    copy_->setShortcutContext(Qt::WidgetShortcut);
    copyCell_ = gridAction(grid, kCopyCellText, "CopyCellAction");
    copyCell_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    copyCell_->setShortcutContext(Qt::WidgetShortcut);
    copyAll_ = gridAction(grid, kCopyAllText, "CopyAllEntriesAction");
    export_ = gridAction(grid, kExportText, "ExportEntriesAction");
    pdf_ = gridAction(grid, kPdfText, "SavePdfAction");
    print_ = gridAction(grid, kPrintText, "PrintAction");
    // Ctrl+P anywhere in the grid's window (the main window).
    print_->setShortcut(QKeySequence::Print);
    print_->setShortcutContext(Qt::WindowShortcut);
    // Ctrl+C while the grid has the focus copies the rows rather than the current cell.
    grid->addAction(copy_);
    grid->addAction(copyCell_);
    grid->addAction(print_);
    connect(copy_, &QAction::triggered, this,
            [this] { guarded([this] { copySelectedEntries(); }); });
    connect(copyCell_, &QAction::triggered, this,
            [this] { guarded([this] { copyCurrentCell(); }); });
    connect(copyAll_, &QAction::triggered, this,
            [this] { guarded([this] { copyAllShownEntries(); }); });
    connect(export_, &QAction::triggered, this,
            [this] { guarded([this] { exportShownEntries(); }); });
    connect(pdf_, &QAction::triggered, this,
            [this] { guarded([this] { saveShownEntriesAsPdf(); }); });
    connect(print_, &QAction::triggered, this,
            [this] { guarded([this] { printShownEntries(); }); });

    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this, &GridCopyExport::openContextMenu);
}

GridCopyExport::~GridCopyExport() = default;

void GridCopyExport::setProgressPacing(int showAfterMs, int eventsEveryMs) {
    showAfterMs_ = showAfterMs;
    eventsEveryMs_ = eventsEveryMs;
}

QMenu* GridCopyExport::buildContextMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("GridContextMenu"));
    const bool hasRows = grid_->model() && grid_->model()->rowCount() > 0;
    copy_->setEnabled(grid_->selectionModel() && grid_->selectionModel()->hasSelection());
    copyCell_->setEnabled(grid_->currentIndex().isValid());
    copyAll_->setEnabled(hasRows);
    export_->setEnabled(hasRows);
    pdf_->setEnabled(hasRows);
    print_->setEnabled(hasRows);
    menu->addAction(copy_);
    menu->addAction(copyCell_);
    menu->addAction(copyAll_);
    menu->addSeparator();
    menu->addAction(export_);
    menu->addAction(pdf_);
    menu->addAction(print_);
    // The way back from a layout that leaves the user little to work with.
    menu->addSeparator();
    menu->addAction(grid_->resetColumnsAction());
    styleGridMenu(menu);
    return menu;
}

void GridCopyExport::openContextMenu(const QPoint& position) {
    // A right click makes its cell the current one, and selects its row first, as a left
    // click would, unless the row is one of those selected: the commands then work on them.
    const QModelIndex cell = grid_->indexAt(position);
    if (QItemSelectionModel* selection = grid_->selectionModel(); selection && cell.isValid()) {
        const auto command = selection->isRowSelected(cell.row())
                                 ? QItemSelectionModel::NoUpdate
                                 : QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
        selection->setCurrentIndex(cell, command);
    }
    QPointer<QMenu> menu = buildContextMenu(grid_);
    menu->exec(grid_->viewport()->mapToGlobal(position));
    delete menu.data();
    // The shortcut works whatever the menu showed.
    copy_->setEnabled(true);
    copyCell_->setEnabled(true);
    copyAll_->setEnabled(true);
    export_->setEnabled(true);
    pdf_->setEnabled(true);
    print_->setEnabled(true);
}

bool GridCopyExport::copySelectedEntries() {
    const celltext::EntryTable entries = selected_();
    if (entries.count == 0)
        return false;
    // The rows selected are all there: no wait for the query, but a progress window once the
    // copy takes long (Ctrl+A on a large log).
    const QString what = QStringLiteral("Copying");
    QProgressDialog dialog(grid_->window());
    setUpProgress(dialog, kCopyText);
    QString text;
    const bool done =
        withProgress(dialog, what, entries.count, [&](const celltext::ExportProgress& progress) {
            return celltext::writeTsvText(entries, text, progress);
        });
    if (done)
        QGuiApplication::clipboard()->setText(text);
    return done;
}

bool GridCopyExport::copyCurrentCell() {
    const QModelIndex cell = grid_->currentIndex();
    if (!cell.isValid())
        return false;
    // The grid's own text of the cell: empty for a null, which only the screen marks.
    QGuiApplication::clipboard()->setText(grid_->cells(cell.column(), cell.row() + 1));
    return true;
}

bool GridCopyExport::copyAllShownEntries() {
    const QString what = QStringLiteral("Copying");
    return runOnWholeResult(kCopyAllText, what, [this, what](QProgressDialog& dialog) {
        const celltext::EntryTable entries = all_();
        QString text;
        const bool done = withProgress(dialog, what, entries.count,
                                       [&](const celltext::ExportProgress& progress) {
                                           return celltext::writeTsvText(entries, text, progress);
                                       });
        if (done)
            QGuiApplication::clipboard()->setText(text);
        return done;
    });
}

QString GridCopyExport::suggestedExportPath(const QString& suffix) const {
    QString folder = lastExportFolder_;
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString name = QStringLiteral("checkedout");
    const QString log =
        QFileInfo(query_.connection()->param(QStringLiteral("Database"))).completeBaseName();
    if (!log.isEmpty())
        name = log;
    return QDir(folder).filePath(name + suffix);
}

QString GridCopyExport::chooseExportPath(const SavePathChooser& choose, const QString& suffix) {
    const QString path = choose ? choose(grid_->window(), suggestedExportPath(suffix)) : QString();
    if (!path.isEmpty())
        lastExportFolder_ = QFileInfo(path).absolutePath();
    return path;
}

bool GridCopyExport::exportShownEntries() {
    const QString path = chooseExportPath(chooseSavePath_, QStringLiteral(".csv"));
    return !path.isEmpty() && exportShownEntriesTo(path);
}

bool GridCopyExport::exportShownEntriesTo(const QString& path) {
    const QString what = QStringLiteral("Exporting");
    return runOnWholeResult(kExportTitle, what, [this, what, path](QProgressDialog& dialog) {
        const celltext::EntryTable entries = all_();
        return withProgress(dialog, what, entries.count,
                            [&](const celltext::ExportProgress& progress) {
                                return celltext::writeCsvFile(entries, path, progress);
                            });
    });
}

bool GridCopyExport::saveShownEntriesAsPdf() {
    const QString path = chooseExportPath(choosePdfPath_, QStringLiteral(".pdf"));
    return !path.isEmpty() && saveShownEntriesAsPdfTo(path);
}

celltext::ReportHeader GridCopyExport::reportHeader() const {
    celltext::ReportHeader header;
    header.logName = QFileInfo(query_.connection()->param(QStringLiteral("Database"))).fileName();
    header.filter = reportHeading_ ? reportHeading_() : QString();
    header.widths = shownColumnWidths(*grid_);
    return header;
}

bool GridCopyExport::saveShownEntriesAsPdfTo(const QString& path) {
    // The heading says what was asked for when the command was given, and the columns are as
    // wide as they were then.
    const celltext::PdfPageHeader header = reportHeader();
    const QString what = QStringLiteral("Writing");
    return runOnWholeResult(kPdfTitle, what, [this, what, path, header](QProgressDialog& dialog) {
        const celltext::EntryTable entries = all_();
        celltext::PdfPageHeader printed = header;
        printed.printedAt = QDateTime::currentDateTime();
        return withProgress(dialog, what, entries.count,
                            [&](const celltext::ExportProgress& progress) {
                                return celltext::writePdfFile(entries, path, printed, progress);
                            });
    });
}

bool GridCopyExport::printShownEntries() {
    // As for the PDF, the heading and the widths are those of when the command was given.
    celltext::ReportHeader header = reportHeader();
    const celltext::EntryTable selected = selected_();
    if (selected.count > 1) {
        // The selected rows are all there: no wait for the query.
        const QString selection =
            QStringLiteral("%1 selected entries").arg(QLocale().toString(selected.count));
        header.filter = header.filter.isEmpty()
                            ? selection
                            : QStringLiteral("%1 (%2)").arg(header.filter, selection);
        QProgressDialog dialog(grid_->window());
        setUpProgress(dialog, kPrintTitle);
        return printEntries(dialog, selected, header);
    }
    return runOnWholeResult(
        kPrintTitle, QStringLiteral("Reading"),
        [this, header](QProgressDialog& dialog) { return printEntries(dialog, all_(), header); });
}

bool GridCopyExport::printEntries(QProgressDialog& dialog, const celltext::EntryTable& entries,
                                  celltext::ReportHeader header) {
    const qint64 pages = celltext::reportPageCount(entries.count);
    if (pages > celltext::kPrintPreviewPageLimit) {
        closeProgress(dialog);
        showTooManyPages(entries.count, pages);
        return false;
    }
    celltext::EntryTable read;
    const bool done = withProgress(dialog, QStringLiteral("Reading"), entries.count,
                                   [&](const celltext::ExportProgress& progress) {
                                       return readIntoMemory(entries, progress, read);
                                   });
    closeProgress(dialog);
    if (!done || !printPreview_)
        return false;
    header.printedAt = QDateTime::currentDateTime();
    return celltext::previewReport(grid_->window(), read, header, printPreview_);
}

bool GridCopyExport::runOnWholeResult(const QString& title, const QString& what, Run run) {
    waiting_.reset(); // a later command takes the place of one still waiting
    if (!query_.isLoading()) {
        QProgressDialog dialog(grid_->window());
        setUpProgress(dialog, title);
        return run(dialog);
    }
    // The rows are still arriving: the run waits for the query's end, without an event loop
    // of its own, its progress window showing meanwhile.
    auto waiting = std::make_unique<Waiting>();
    waiting->progress = new QProgressDialog(grid_->window());
    setUpProgress(*waiting->progress, title);
    startProgress(*waiting->progress, what, -1);
    waiting->run = std::move(run);
    Waiting* const self = waiting.get();
    const auto endLater = [this] {
        QMetaObject::invokeMethod(this, &GridCopyExport::endWait, Qt::QueuedConnection);
    };
    waiting->connections << connect(&query_, &LogQuery::resultReady, this, [self, endLater] {
        self->ended = true;
        self->resultReady = true;
        endLater();
    }) << connect(&query_, &LogQuery::loadingChanged, this, [self, endLater](bool loading) {
        if (loading)
            return;
        self->ended = true;
        endLater();
    }) << connect(waiting->progress, &QProgressDialog::canceled, this, [this, self] {
        // Not from inside the window's own signal: the window goes with the wait.
        QMetaObject::invokeMethod(
            this,
            [this, self] {
                if (waiting_.get() == self)
                    waiting_.reset();
            },
            Qt::QueuedConnection);
    });
    waiting_ = std::move(waiting);
    return false;
}

void GridCopyExport::endWait() {
    if (!waiting_ || !waiting_->ended)
        return;
    const std::unique_ptr<Waiting> waiting = std::move(waiting_);
    for (const auto& connection : waiting->connections)
        disconnect(connection);
    waiting->connections.clear();
    guarded([&] {
        // The result waited for failed or was dropped, or another one replaced it since.
        if (!waiting->resultReady || query_.isLoading() || !waiting->progress)
            throw AppError(kShownEntriesChanged);
        waiting->run(*waiting->progress);
    });
}

int GridCopyExport::titleRoom(const QString& title) {
    // The title bar's font (the caption font where the system has one), the icon before the
    // title and the close button after it.
    constexpr int kTitleBarControls = 140;
    return QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(title) +
           kTitleBarControls;
}

void GridCopyExport::setUpProgress(QProgressDialog& dialog, const QString& title) const {
    dialog.setObjectName(QStringLiteral("ExportProgress"));
    dialog.setWindowTitle(title);
    // The window is wide enough for its whole title, whatever its text line needs.
    dialog.setMinimumWidth(titleRoom(title));
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    mainStyleBook()->applyTo(&dialog);
}

void GridCopyExport::startProgress(QProgressDialog& dialog, const QString& what,
                                   qint64 count) const {
    const int maximum = count > 0 ? int(qMin<qint64>(count, std::numeric_limits<int>::max())) : 0;
    dialog.setRange(0, maximum);
    // The window takes its width from its first text: the widest one it will show.
    dialog.setLabelText(progressLine(what, count > 0 ? count : 9999999, count));
    dialog.setMinimumDuration(showAfterMs_);
    dialog.setValue(0);
    dialog.setLabelText(progressLine(what, 0, count));
}

bool GridCopyExport::withProgress(
    QProgressDialog& dialog, const QString& what, qint64 count,
    const std::function<bool(const celltext::ExportProgress&)>& write) {
    if (dialog.wasCanceled())
        return false;
    startProgress(dialog, what, count);
    const int maximum = dialog.maximum();
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    const auto progress = [&](qint64 written) {
        if (sinceEvents.elapsed() < eventsEveryMs_)
            return !dialog.wasCanceled();
        sinceEvents.restart();
        dialog.setLabelText(progressLine(what, written, count));
        if (maximum > 0)
            dialog.setValue(int(qMin<qint64>(written, maximum - 1)));
        // Once shown, the window-modal progress window takes the clicks (its own setValue
        // handles events only when the value moves, and the file's last step keeps it still);
        // before that, only what keeps the window drawn runs, never a click that changes the
        // result.
        if (!dialog.isVisible())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        else
            QCoreApplication::processEvents();
        return !dialog.wasCanceled();
    };
    return write(progress);
}

GridCopyExport* mainWindowCopyExport() {
    return mainWindow ? mainWindow->findChild<GridCopyExport*>(QStringLiteral("GridCopyExport"))
                      : nullptr;
}
