// The entries the log grid shows, as a table that copy and export can walk: the shown
// columns in the order the grid shows them, titled as their headers, and every entry of the
// current result in its current order, with its typed values (dates as dates, NULL as null).
#pragma once

#include "data/export/EntryExport.h"

class LogGrid;

// Every entry of the grid's current result, as far as it has arrived (copy and export ask once
// the query has brought its last row). The walk throws AppError with kShownEntriesChanged when
// the result is replaced (a refresh, a new sort) before the walk is through.
celltext::EntryTable shownEntries(const LogGrid& grid);

// The widths of the grid's shown columns, in the order of shownEntries' titles.
QVector<int> shownColumnWidths(const LogGrid& grid);

// The error of a copy or export whose result was replaced before all of its entries were read.
extern const QString kShownEntriesChanged;

// Only the grid's selected entries, in the grid's row order (none when no row is selected).
// The rows are those selected when asked; the walk reads them as shown entries does, and throws
// the same way when the result is replaced before it is through.
celltext::EntryTable selectedEntries(const LogGrid& grid);
