// Every entry of a result as a PDF report: the report's A4 landscape pages (ReportPages.h)
// drawn with QPdfWriter (no printer support, no widgets); the pages stream into the file one by
// one, so a log of a million entries needs no more memory than a page.
#pragma once

#include "data/export/EntryExport.h"
#include "view/ReportPages.h"

namespace celltext {

// The report's heading, page count and cell texts under the names the PDF's callers know.
using PdfPageHeader = ReportHeader;
inline int pdfEntriesPerPage() {
    return reportEntriesPerPage();
}
inline qint64 pdfPageCount(qint64 count) {
    return reportPageCount(count);
}
inline QString pdfCellText(const QVariant& value) {
    return reportCellText(value);
}

// How often the PDF writer tells its progress, in entries (more often than the CSV writer:
// an entry takes longer to lay out).
constexpr qint64 kPdfProgressEvery = 256;

// The titles and every entry as a PDF file at `path`, gathered in a temporary file and written
// in place all or nothing, exactly as writeCsvFile writes: a cancelled or failed export leaves
// `path` as it was. Returns false when cancelled; throws AppError as writeCsvFile does. Needs a
// QGuiApplication (fonts).
bool writePdfFile(const EntryTable& table, const QString& path, const PdfPageHeader& header,
                  const ExportProgress& progress = {});

} // namespace celltext
