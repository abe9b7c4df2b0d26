// The report's pages (ReportPages.h) on a printer: the printer set up for them, the pages
// drawn on it, and the print preview that shows them before the platform's print dialog
// prints them. The one part of the viewer that uses Qt Print Support; its callers name
// QPrinter only as a type.
#pragma once

#include "data/export/EntryExport.h"
#include "view/ReportPages.h"

#include <functional>

class QPrinter;
class QWidget;

namespace celltext {

// A preview keeps every page it shows in memory: above this many pages none is built.
constexpr qint64 kPrintPreviewPageLimit = 500;

// Draws the report's pages on `printer` in its current page layout (the page setup the user
// chose), the busy cursor showing meanwhile. Throws AppError when the printer cannot be
// started, or from the walk.
void printReport(QPrinter& printer, const EntryTable& table, const ReportHeader& header);

// Draws the pages on the printer it is given; a preview calls it again whenever its page
// setup changes, and once more to print.
using PagePrinter = std::function<void(QPrinter& printer)>;

// Shows the print preview ("PrintPreview") of the pages `paint` draws, modally; its print
// button prints them through the platform's print dialog, as Qt does. An error while drawing
// is shown in the error dialog. Returns whether the pages were printed.
bool showPrintPreview(QWidget* parent, QPrinter& printer, const PagePrinter& paint);
using PrintPreview =
    std::function<bool(QWidget* parent, QPrinter& printer, const PagePrinter& paint)>;

// The report of `table` in `preview` (showPrintPreview, or a test's stand-in), on a printer set
// up for it: A4 landscape with the report's margins, named after the log. The table is walked
// each time the pages are drawn. Returns what `preview` returns.
bool previewReport(QWidget* parent, const EntryTable& table, const ReportHeader& header,
                   const PrintPreview& preview = showPrintPreview);

} // namespace celltext
