// The entries the log grid shows, as a table that copy and export can walk: the shown
// columns in the order the grid shows them, titled as their headers, and every entry of the
// current result in its current order, with its typed values (dates as dates, NULL as null).
#pragma once

#include "data/export/EntryExport.h"

class LogGrid;

// Every entry of the grid's current result. The walk reads the entries the grid has not
// fetched yet as it goes; it throws AppError when they cannot be read or when the result is
// replaced (a refresh, a new sort) before the walk is through.
celltext::EntryTable shownEntries(const LogGrid& grid);

// Only the grid's selected entry (none when no row is selected).
celltext::EntryTable selectedEntry(const LogGrid& grid);
