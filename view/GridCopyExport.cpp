#include "view/GridCopyExport.h"

#include "data/DataModule.h"
#include "dialogs/DarkStyle.h"
#include "dialogs/ErrorDialog.h"
#include "dialogs/SaveFileDialog.h"
#include "view/LogGrid.h"
#include "view/MainWindow.h"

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

const QString GridCopyExport::kCopyText = QStringLiteral("Copy");
const QString GridCopyExport::kCopyAllText = QStringLiteral("Copy all shown entries");
const QString GridCopyExport::kExportText = QStringLiteral("Export shown entries…");

namespace {

// The title of the save dialog and of the export's progress window.
const QString kExportTitle = QStringLiteral("Export shown entries");

const QString kMenuLook =
    QStringLiteral("QMenu { background-color: #1e1e1e; color: #ffffff; border: 1px solid #808080;"
                   " padding: 3px 0px; }\n"
                   "QMenu::item { padding: 4px 24px 4px 20px; }\n"
                   "QMenu::item:selected:enabled { background-color: #1ba1e2; color: #ffffff; }\n"
                   "QMenu::item:disabled { color: #808080; }\n"
                   "QMenu::separator { height: 1px; background: #808080; margin: 3px 8px; }\n");

// The platform's save dialog; a name typed without an extension gets ".csv", and an existing
// file is replaced only after the dialog asked. The name typed is the name written.
QString defaultSavePath(QWidget* parent, const QString& suggested) {
    SaveFileDialog dialog(parent, kExportTitle, suggested,
                          QStringLiteral("CSV files (*.csv);;All files (*)"),
                          QStringLiteral("csv"));
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.chosenPath();
}

QAction* gridAction(LogGrid* grid, const QString& text, const char* name) {
    auto* action = new QAction(text, grid);
    action->setObjectName(QLatin1String(name));
    return action;
}

} // namespace

GridCopyExport::GridCopyExport(LogGrid* grid, EntrySource all, EntrySource selected)
    : QObject(grid), grid_(grid), all_(std::move(all)), selected_(std::move(selected)),
      chooseSavePath_(defaultSavePath) {
    setObjectName(QStringLiteral("GridCopyExport"));
    copy_ = gridAction(grid, kCopyText, "CopyEntryAction");
    copy_->setShortcut(QKeySequence::Copy);
    copy_->setShortcutContext(Qt::WidgetShortcut);
    copyAll_ = gridAction(grid, kCopyAllText, "CopyAllEntriesAction");
    export_ = gridAction(grid, kExportText, "ExportEntriesAction");
    // Ctrl+C while the grid has the focus copies the row rather than the current cell.
    grid->addAction(copy_);
    connect(copy_, &QAction::triggered, this, [this] { guarded([this] { copySelectedEntry(); }); });
    connect(copyAll_, &QAction::triggered, this,
            [this] { guarded([this] { copyAllShownEntries(); }); });
    connect(export_, &QAction::triggered, this,
            [this] { guarded([this] { exportShownEntries(); }); });

    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this, &GridCopyExport::openContextMenu);
}

void GridCopyExport::setProgressPacing(int showAfterMs, int eventsEveryMs) {
    showAfterMs_ = showAfterMs;
    eventsEveryMs_ = eventsEveryMs;
}

QMenu* GridCopyExport::buildContextMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("GridContextMenu"));
    const bool hasRows = grid_->model() && grid_->model()->rowCount() > 0;
    copy_->setEnabled(grid_->selectionModel() && grid_->selectionModel()->hasSelection());
    copyAll_->setEnabled(hasRows);
    export_->setEnabled(hasRows);
    menu->addAction(copy_);
    menu->addAction(copyAll_);
    menu->addSeparator();
    menu->addAction(export_);
    // The way back from a layout that leaves the user little to work with.
    menu->addSeparator();
    menu->addAction(grid_->resetColumnsAction());
    // A popup is a window of its own and takes no look from the grid. On the dark palette the
    // style's own frame and separator barely show, so they are drawn in the grid's line grey.
    mainStyleBook()->applyTo(menu);
    menu->setStyleSheet(menu->styleSheet() + kMenuLook);
    return menu;
}

void GridCopyExport::openContextMenu(const QPoint& position) {
    // A right click on a row selects it first, as a left click would.
    const QModelIndex cell = grid_->indexAt(position);
    if (cell.isValid())
        grid_->selectRow(cell.row());
    QPointer<QMenu> menu = buildContextMenu(grid_);
    menu->exec(grid_->viewport()->mapToGlobal(position));
    delete menu.data();
    // The shortcut works whatever the menu showed.
    copy_->setEnabled(true);
    copyAll_->setEnabled(true);
    export_->setEnabled(true);
}

bool GridCopyExport::copySelectedEntry() {
    const celltext::EntryTable entry = selected_();
    if (entry.count == 0)
        return false;
    QString text;
    celltext::writeTsvText(entry, text);
    QGuiApplication::clipboard()->setText(text);
    return true;
}

bool GridCopyExport::copyAllShownEntries() {
    const celltext::EntryTable entries = all_();
    QString text;
    const bool done = withProgress(kCopyAllText, QStringLiteral("Copying"), entries.count,
                                   [&](const celltext::ExportProgress& progress) {
                                       return celltext::writeTsvText(entries, text, progress);
                                   });
    if (done)
        QGuiApplication::clipboard()->setText(text);
    return done;
}

QString GridCopyExport::suggestedExportPath() const {
    QString folder = lastExportFolder_;
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString name = QStringLiteral("checkedout");
    if (dataModule && dataModule->logConnection) {
        const QString log = QFileInfo(dataModule->logConnection->param(QStringLiteral("Database")))
                                .completeBaseName();
        if (!log.isEmpty())
            name = log;
    }
    return QDir(folder).filePath(name + QStringLiteral(".csv"));
}

bool GridCopyExport::exportShownEntries() {
    const QString path =
        chooseSavePath_ ? chooseSavePath_(grid_->window(), suggestedExportPath()) : QString();
    if (path.isEmpty())
        return false;
    lastExportFolder_ = QFileInfo(path).absolutePath();
    return exportShownEntriesTo(path);
}

bool GridCopyExport::exportShownEntriesTo(const QString& path) {
    const celltext::EntryTable entries = all_();
    return withProgress(kExportTitle, QStringLiteral("Exporting"), entries.count,
                        [&](const celltext::ExportProgress& progress) {
                            return celltext::writeCsvFile(entries, path, progress);
                        });
}

bool GridCopyExport::withProgress(
    const QString& title, const QString& what, qint64 count,
    const std::function<bool(const celltext::ExportProgress&)>& write) {
    const QLocale locale;
    const int maximum = count > 0 ? int(qMin<qint64>(count, std::numeric_limits<int>::max())) : 0;
    QProgressDialog dialog(grid_->window());
    dialog.setObjectName(QStringLiteral("ExportProgress"));
    dialog.setWindowTitle(title);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setRange(0, maximum);
    const auto label = [&](qint64 written) {
        return count > 0 ? QStringLiteral("%1 %2 of %3 entries…")
                               .arg(what, locale.toString(written), locale.toString(count))
                         : QStringLiteral("%1 %2 entries…").arg(what, locale.toString(written));
    };
    // The window takes its width from its first text: the widest one it will show.
    dialog.setLabelText(label(count > 0 ? count : 9999999));
    dialog.setMinimumDuration(showAfterMs_);
    mainStyleBook()->applyTo(&dialog);
    dialog.setValue(0);
    dialog.setLabelText(label(0));

    QElapsedTimer sinceEvents;
    sinceEvents.start();
    const auto progress = [&](qint64 written) {
        if (sinceEvents.elapsed() < eventsEveryMs_)
            return !dialog.wasCanceled();
        sinceEvents.restart();
        dialog.setLabelText(label(written));
        if (maximum > 0)
            dialog.setValue(int(qMin<qint64>(written, maximum - 1)));
        // Once shown, the window-modal progress window handles the events itself; before
        // that, only what keeps the window drawn runs, never a click that changes the result.
        if (!dialog.isVisible())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        else if (maximum == 0)
            QCoreApplication::processEvents();
        return !dialog.wasCanceled();
    };
    return write(progress);
}

GridCopyExport* mainWindowCopyExport() {
    return mainWindow ? mainWindow->findChild<GridCopyExport*>(QStringLiteral("GridCopyExport"))
                      : nullptr;
}
