// The cells of a loaded table's rows, column by column. A query result that shows stored rows
// as they are refers to these cells instead of copying them; while a result holds them, the
// table never changes them (a refresh changes a copy).
#pragma once

#include "data/logdb/CellColumn.h"

#include <cstdint>
#include <vector>

namespace logdb {

struct StoredRows {
    std::vector<CellColumn> columns;
};

class TableStore;

// The stored row whose cells a query read last on this thread: its table (null when none)
// and its number. Reading a result row, whoever steps the statement looks here to keep the
// row as a reference to the stored one.
struct StoredRowSeen {
    const TableStore* store = nullptr;
    std::uint32_t row = 0;
};
inline thread_local StoredRowSeen lastStoredRow;

} // namespace logdb
