// Whether a query text reads one loaded table's rows as they are: every column of the table in
// its own order, in the order the table gives them, filtered only by what the table itself
// answers (its LIKE patterns). The rows of such a result are the table's scan, row for row, so
// they can be taken from the scan at once instead of stepping the statement through every row.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <string>

namespace logdb {

// Looks at the program SQLite compiled for `text` (its EXPLAIN listing) on `db`: true when it
// holds nothing but one scan of a virtual table whose `columns` columns, 0 to columns - 1, make
// each result row, in order. Any other instruction (a comparison, a function, a sorter, a limit,
// a second table) makes it false.
bool isPlainScan(sqlite3* db, const std::string& text, int columns);

} // namespace logdb
