#include "view/EntryPrint.h"

#include "data/BusyCursor.h"
#include "data/error/AppError.h"
#include "dialogs/DarkStyle.h"
#include "dialogs/ErrorDialog.h"

#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>

namespace celltext {

void printReport(QPrinter& printer, const EntryTable& table, const ReportHeader& header) {
    const BusyCursor busy;
    ReportPainter report(printer, table.titles, table.count, header);
    if (!report.isActive())
        throw AppError(
            QStringLiteral("The entries could not be printed: the printer could not be started."));
    report.beginPage();
    walkEntries(table, {}, [&report](const QVariantList& values) { report.drawEntry(values); });
    report.end();
}

bool showPrintPreview(QWidget* parent, QPrinter& printer, const PagePrinter& paint) {
    QPrintPreviewDialog preview(&printer, parent);
    preview.setObjectName(QStringLiteral("PrintPreview"));
    mainStyleBook()->applyTo(&preview);
    // Large enough for the pages to be read and for the whole tool bar (its Print button):
    // the window it comes from, or three quarters of the screen if that is more.
    QSize size = preview.sizeHint();
    if (parent)
        size = size.expandedTo(parent->window()->size());
    if (const QScreen* screen = preview.screen())
        size = size.expandedTo(screen->availableSize() * 3 / 4);
    preview.resize(size);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&paint](QPrinter* target) { guarded([&] { paint(*target); }); });
    return preview.exec() == QDialog::Accepted;
}

bool previewReport(QWidget* parent, const EntryTable& table, const ReportHeader& header,
                   const PrintPreview& preview) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(reportPageLayout());
    printer.setDocName(header.logName);
    return preview(parent, printer,
                   [&table, &header](QPrinter& target) { printReport(target, table, header); });
}

} // namespace celltext

#ifdef Q_OS_WIN
// The static Qt of the Windows build leaves DirectWrite 3 out, and Qt 6.4 then leaves its
// DirectWrite font engine out of Qt Gui too, while the Windows print engine still names one of
// that engine's functions (for text drawn with it). No such engine exists in that build (fonts
// come from GDI), so the function is never called: this definition only completes the link.
// It lives here, in the one file that uses printing, so that every program linking the print
// engine links it too.
#include <qt_windows.h>

class QWindowsFontEngineDirectWrite {
public:
    HFONT createHFONT() const;
};

HFONT QWindowsFontEngineDirectWrite::createHFONT() const {
    return nullptr;
}
#endif
