// Every entry of a result as a PDF report: A4 landscape pages, each with a heading (the log's
// name, what the filter asks for, when it was printed), the column titles in bold over a rule,
// a fixed number of entries and "Page N of M" at its foot. Drawn with QPdfWriter and QPainter
// alone (no printer support, no widgets); the pages stream into the file one by one, so a log
// of a million entries needs no more memory than a page.
#pragma once

#include "data/export/EntryExport.h"

#include <QDateTime>
#include <QString>
#include <QVector>

namespace celltext {

// What the heading of each page says, and how wide each column is drawn.
struct PdfPageHeader {
    QString logName;     // the log's file name
    QString filter;      // what the filter asks for, in words; empty: no line for it
    QDateTime printedAt; // invalid: now
    QVector<int> widths; // one per column, in any unit (the grid's pixels); missing: equal
};

// The page layout's fixed numbers, for a caller that wants to know the pages beforehand.
int pdfEntriesPerPage();
// The pages an export of `count` entries takes (at least one, for the titles).
qint64 pdfPageCount(qint64 count);

// A value as the report shows it: a date as the grid shows it (the locale's short date, with
// the time unless it is midnight), anything else as the clipboard gets it (cellText).
QString pdfCellText(const QVariant& value);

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
