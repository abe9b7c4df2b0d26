// The log grid's copy and export commands and its context menu. Ctrl+C copies the selected
// rows with the column headers as tab-separated text, which a spreadsheet pastes as cells;
// "Copy cell" (Ctrl+Shift+C) copies the current cell's text alone; "Copy all shown entries"
// and "Export shown entries…" write every entry of the current result, in its current order,
// to the clipboard or to a CSV file, and "Save as PDF…" writes them as a PDF report
// (EntryPdf.h) headed by the log's name and what the filter asks for. "Print…" (Ctrl+P in the
// grid's window) shows the same pages in a print preview (EntryPrint.h), of the selected entries
// when several are selected, else of every shown entry. A long run (a copy of many
// selected rows too) shows its progress in a window that can cancel it; a cancelled or failed run
// leaves the clipboard and the chosen file as they were. Asked for while the log query's rows are
// still arriving, a run waits for the query's end (its resultReady signal), its progress window
// showing meanwhile.
#pragma once

#include "data/export/EntryExport.h"
#include "view/EntryPrint.h"

#include <QObject>

#include <functional>
#include <memory>

class LogGrid;
class LogQuery;
class QAction;
class QMenu;
class QPoint;
class QProgressDialog;
class QWidget;

class GridCopyExport : public QObject {
    Q_OBJECT
public:
    using EntrySource = std::function<celltext::EntryTable()>;
    // Asks where to save, starting from a suggested path; an empty answer cancels.
    using SavePathChooser = std::function<QString(QWidget* parent, const QString& suggested)>;
    // What the filter asks for, in words, for the PDF report's heading (empty: nothing).
    using ReportHeading = std::function<QString()>;
    // Shows the print preview of the pages it is given to draw on a printer set up as A4
    // landscape, and returns whether they were printed.
    using PrintPreview = celltext::PrintPreview;

    // Adds the commands to `grid` (Ctrl+C while it has the focus, its context menu) and
    // becomes its child. `query` fills the grid and outlives it; `all` and `selected` give the
    // shown entries and the selected ones.
    GridCopyExport(LogGrid* grid, LogQuery& query, EntrySource all, EntrySource selected);
    ~GridCopyExport() override;

    QAction* copyAction() const { return copy_; }
    QAction* copyCellAction() const { return copyCell_; }
    QAction* copyAllAction() const { return copyAll_; }
    QAction* exportAction() const { return export_; }
    QAction* pdfAction() const { return pdf_; }
    QAction* printAction() const { return print_; }

    // The commands. Each returns whether it wrote something: false when there was nothing to
    // copy, or the user cancelled. Errors are thrown as AppError; the actions show them.
    // While the query's rows are still arriving, copying or exporting every entry returns
    // false at once and runs once the query has brought its last row; a later command takes
    // its place, Cancel in its progress window ends the wait, and a result replaced or failed
    // meanwhile ends it with an error shown in the error dialog.
    // The selected rows go through the progress window as "copy all" does; the current cell
    // is copied as the grid shows it, a null as an empty text.
    bool copySelectedEntries();
    bool copyCurrentCell();
    bool copyAllShownEntries();
    bool exportShownEntries();
    bool exportShownEntriesTo(const QString& path);
    bool saveShownEntriesAsPdf();
    bool saveShownEntriesAsPdfTo(const QString& path);
    // The selected entries when more than one is selected, else every shown entry (waiting for
    // the query's last row as "copy all" does), read once and shown in the print preview;
    // false when not printed. A result of more pages than kPrintPreviewPageLimit is not
    // previewed: a message says how many pages it would take.
    bool printShownEntries();

    // The context menu (object name "GridContextMenu"), its commands enabled as they apply,
    // and the grid's "Reset columns" last.
    QMenu* buildContextMenu(QWidget* parent);

    void setSavePathChooser(SavePathChooser chooser) { chooseSavePath_ = std::move(chooser); }
    // The same for "Save as PDF…" (its default asks for a PDF file).
    void setPdfPathChooser(SavePathChooser chooser) { choosePdfPath_ = std::move(chooser); }
    // Asked when "Save as PDF…" starts: the line under the log's name in the report's heading.
    void setReportHeading(ReportHeading heading) { reportHeading_ = std::move(heading); }
    // What "Print…" shows its pages in (its default is the modal QPrintPreviewDialog).
    void setPrintPreview(PrintPreview preview) { printPreview_ = std::move(preview); }
    // The progress window shows once a run has taken `showAfterMs`; while it runs, the
    // window's events are handled at least every `eventsEveryMs`.
    void setProgressPacing(int showAfterMs, int eventsEveryMs);

    static const QString kCopyText;
    static const QString kCopyCellText;
    static const QString kCopyAllText;
    static const QString kExportText;
    static const QString kPdfText;
    static const QString kPrintText;
    // The width a progress window needs to show `title` whole in its title bar.
    static int titleRoom(const QString& title);

private:
    // A copy or export of every entry, given the progress window it reports to.
    using Run = std::function<bool(QProgressDialog& progress)>;
    struct Waiting;

    void openContextMenu(const QPoint& position);
    // Runs `run` at once with a progress window titled `title` whose line tells `what` it does
    // ("Copying"), or, while the query's rows are still arriving, once they are all in.
    bool runOnWholeResult(const QString& title, const QString& what, Run run);
    // The end of the wait of a run: the query has stopped loading.
    void endWait();
    void setUpProgress(QProgressDialog& dialog, const QString& title) const;
    // Sets the progress window's line and range for `count` entries (-1: not known).
    void startProgress(QProgressDialog& dialog, const QString& what, qint64 count) const;
    // Runs a writer, reporting to the progress window; false when the user cancelled.
    bool withProgress(QProgressDialog& dialog, const QString& what, qint64 count,
                      const std::function<bool(const celltext::ExportProgress&)>& write);
    // The report's heading as the command is given: the log's name, what the filter asks for
    // and the shown columns' widths.
    celltext::ReportHeader reportHeader() const;
    // Reads `entries` into memory, telling the progress window, and shows them in the print
    // preview; false when cancelled or not printed.
    bool printEntries(QProgressDialog& dialog, const celltext::EntryTable& entries,
                      celltext::ReportHeader header);
    // Where the last export went (or the documents folder), named after the log.
    QString suggestedExportPath(const QString& suffix) const;
    // The path `choose` picks, offered the suggested one with `suffix`; its folder is the next
    // export's. Empty when none was chosen.
    QString chooseExportPath(const SavePathChooser& choose, const QString& suffix);

    LogGrid* grid_;
    LogQuery& query_;
    EntrySource all_;
    EntrySource selected_;
    SavePathChooser chooseSavePath_;
    SavePathChooser choosePdfPath_;
    ReportHeading reportHeading_;
    PrintPreview printPreview_;
    QAction* copy_;
    QAction* copyCell_;
    QAction* copyAll_;
    QAction* export_;
    QAction* pdf_;
    QAction* print_;
    int showAfterMs_ = 400;
    int eventsEveryMs_ = 40;
    QString lastExportFolder_;
    std::unique_ptr<Waiting> waiting_;
};

// The main window's copy and export commands (null before it exists); the window menu's
// entries run these.
GridCopyExport* mainWindowCopyExport();
