// The SQLite virtual-table module through which query texts read the tables held in memory
// (TableStore). It hands rows over in the order a query's ORDER BY asks for, so SQLite does
// not sort them itself, and it offers no way to change a table.
#pragma once

#include "data/logdb/TableStore.h"

#include <sqlite3.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace logdb {

inline constexpr const char* kStoreModule = "korvel_store";

// The loaded tables by name, as given in "CREATE VIRTUAL TABLE name USING korvel_store", and
// the flag that stops the work of the query under way (putting rows in order, matching texts).
struct StoreRegistry {
    std::map<std::string, std::shared_ptr<TableStore>> tables;
    std::shared_ptr<const std::atomic<bool>> stop;
    // The ORDER BY terms the last statement planned asked a table of the registry for.
    std::vector<SortKey> plannedOrder;
    // The rows the last scan of a table went through, in its order: rows [0, end) of `order`.
    struct Scan {
        std::shared_ptr<const TableStore> store;
        OrderedRows order;
        std::size_t end = 0;
    };
    Scan lastScan;

    // The time now in linear days (AccessDates.h), read as each scan begins: what DaysOut is
    // computed and ordered at. Null: the system clock.
    std::function<double()> now;

    bool stopped() const { return stop && stop->load(std::memory_order_relaxed); }
};

// Registers the module on the connection; it keeps the registry alive. Returns a SQLite code.
int installStoreModule(sqlite3* db, std::shared_ptr<StoreRegistry> registry);

} // namespace logdb
