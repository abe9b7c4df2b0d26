#include "view/EntryPrint.h"

#include "data/BusyCursor.h"
#include "data/error/AppError.h"
#include "dialogs/DarkStyle.h"
#include "dialogs/ErrorDialog.h"

#include <QPrintPreviewDialog>
#include <QPrinter>

namespace celltext {

void setUpReportPrinter(QPrinter& printer, const ReportHeader& header) {
    printer.setPageLayout(reportPageLayout());
    printer.setDocName(header.logName);
}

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
    // The pages are easiest to read as large as the window they come from.
    if (parent)
        preview.resize(parent->window()->size());
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&paint](QPrinter* target) { guarded([&] { paint(*target); }); });
    return preview.exec() == QDialog::Accepted;
}

} // namespace celltext
