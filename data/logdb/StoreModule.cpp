/*
 * Lets SQLite read tables held in memory, taking LIKE tests and sorting off its hands. While a
 * statement is planned, bestIndex writes what the store will do as a short text; filter decodes
 * it, builds the row order and places the cursor, and next, eof, column and rowid then walk that
 * order. The registry supplies the stores, the stop flag and the clock, and receives the planned
 * order and the last scan. A cursor notes the store's version as it begins and fails once that has
 * changed.
 */
#include "data/logdb/StoreModule.h"

#include "data/logdb/AccessDates.h"

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace logdb {
namespace {

// Derives from SQLite's struct so that the pointer SQLite hands back can be cast down. Its share
// of the store keeps the data alive even after the registry has let go of it.
struct StoreTable : sqlite3_vtab {
    std::shared_ptr<TableStore> store;
    std::shared_ptr<StoreRegistry> registry;
};

// `pos` is a position in the reading order, not a row number; row() turns one into the other.
struct StoreCursor : sqlite3_vtab_cursor {
    std::shared_ptr<TableStore> store;
    OrderedRows order;
    std::size_t pos = 0;
    std::size_t end = 0;
    std::uint64_t version = 0; // of the store's rows when the cursor began
    double now = 0;            // linear days, for DaysOut

    // Needs pos < end. Without a row list the number is computed: of 5 rows read in reverse,
    // position 0 is row 4 and position 4 is row 0.
    std::uint32_t row() const {
        if (order.rows)
            return (*order.rows)[pos];
        return static_cast<std::uint32_t>(order.reversed ? end - 1 - pos : pos);
    }
};

StoreTable* tableOf(sqlite3_vtab* vtab) {
    return static_cast<StoreTable*>(vtab);
}

StoreCursor* cursorOf(sqlite3_vtab_cursor* cursor) {
    return static_cast<StoreCursor*>(cursor);
}

// The third argument from SQLite is the table's name, so the store must be in the registry under
// that name before CREATE VIRTUAL TABLE runs.
int connect(sqlite3* db, void* aux, int argc, const char* const* argv, sqlite3_vtab** out,
            char** error) {
    const auto& registry = *static_cast<std::shared_ptr<StoreRegistry>*>(aux);
    const auto found = argc > 2 ? registry->tables.find(argv[2]) : registry->tables.end();
    if (found == registry->tables.end()) {
        *error = sqlite3_mprintf("no loaded data for table %s", argc > 2 ? argv[2] : "?");
        return SQLITE_ERROR;
    }
    const int rc = sqlite3_declare_vtab(db, found->second->schemaSql().c_str());
    if (rc != SQLITE_OK)
        return rc;
    auto* table = new (std::nothrow) StoreTable();
    if (!table)
        return SQLITE_NOMEM;
    table->store = found->second;
    table->registry = registry;
    *out = table;
    return SQLITE_OK;
}

// Serves for both disconnecting and dropping: only this handle goes, while the rows belong to the
// shared store.
int disconnect(sqlite3_vtab* vtab) {
    delete tableOf(vtab);
    return SQLITE_OK;
}

// A plan as text: the columns of the LIKE constraints answered here (in the order their
// patterns reach xFilter), then the ORDER BY terms as "column:direction" pairs, e.g.
// "1;1:0,5:1".
struct Plan {
    std::vector<int> likes;
    std::vector<SortKey> keys;
};

// LIKE on columns 1 and 3 ordered by column 5 descending gives "1,3;5:1". The semicolon is written
// even when one side is empty, as in ";2:0", because decodePlan takes a text without it for an
// empty plan.
std::string encodePlan(const Plan& plan) {
    std::string out;
    for (std::size_t k = 0; k < plan.likes.size(); ++k)
        out += (k ? "," : "") + std::to_string(plan.likes[k]);
    out += ';';
    for (std::size_t k = 0; k < plan.keys.size(); ++k)
        out += (k ? "," : "") + std::to_string(plan.keys[k].column) + ':' +
               (plan.keys[k].descending ? '1' : '0');
    return out;
}

Plan decodePlan(const char* text) {
    Plan plan;
    const std::string s = text ? text : "";
    const std::size_t semicolon = s.find(';');
    if (semicolon == std::string::npos)
        return plan;
    for (std::size_t at = 0; at < semicolon;) {
        std::size_t end = s.find(',', at);
        // With "1;1:0,5:1" the first comma lies among the sort terms, beyond the semicolon, so the
        // number is cut at the semicolon instead.
        if (end == std::string::npos || end > semicolon)
            end = semicolon;
        plan.likes.push_back(std::stoi(s.substr(at, end - at)));
        at = end + 1;
    }
    for (std::size_t at = semicolon + 1; at < s.size();) {
        const std::size_t colon = s.find(':', at);
        if (colon == std::string::npos || colon + 1 >= s.size())
            break;
        SortKey key;
        key.column = std::stoi(s.substr(at, colon - at));
        key.descending = s[colon + 1] == '1';
        plan.keys.push_back(key);
        // Skips the colon, the single direction digit and the comma. In "1;1:0,5:1" the first
        // colon is at 3, so the next term starts at 6.
        at = colon + 3;
    }
    return plan;
}

int bestIndex(sqlite3_vtab* vtab, sqlite3_index_info* info) {
    const TableStore& store = *tableOf(vtab)->store;
    const auto rows = static_cast<double>(store.rowCount());
    Plan plan;
    // "column LIKE pattern" on a column of texts: answered here, once per distinct text.
    for (int k = 0; k < info->nConstraint; ++k) {
        const auto& c = info->aConstraint[k];
        // An unusable constraint has a pattern not yet known at this point of a join, and a
        // negative column is the rowid. These, and columns that hold anything but texts and nulls,
        // are left for SQLite to test.
        if (!c.usable || c.op != SQLITE_INDEX_CONSTRAINT_LIKE || c.iColumn < 0 ||
            static_cast<std::size_t>(c.iColumn) >= store.columnCount() ||
            !store.textOrNullOnly(static_cast<std::size_t>(c.iColumn)))
            continue;
        plan.likes.push_back(c.iColumn);
        // SQLite counts these from 1 and passes the values to xFilter from 0, so the pattern for
        // likes[k] arrives as argv[k].
        info->aConstraintUsage[k].argvIndex = static_cast<int>(plan.likes.size());
        // SQLite will not test the constraint again, so likeRows must decide it exactly.
        info->aConstraintUsage[k].omit = 1;
    }
    // SQLite passes ORDER BY terms only when each names a column of this table in the
    // column's own collation, which is the order the store gives.
    for (int k = 0; k < info->nOrderBy; ++k)
        plan.keys.push_back({info->aOrderBy[k].iColumn, info->aOrderBy[k].desc != 0});
    // Replaced at each planning call, and left empty when the query asks for no order.
    tableOf(vtab)->registry->plannedOrder = plan.keys;
    // A LIKE is guessed to keep a quarter of the rows: 1000 rows give a cost and a row count of
    // 251. This guides only the choice of plan, not the result.
    const double share = plan.likes.empty() ? 1.0 : 0.25;
    info->estimatedCost = rows * share + 1;
    info->estimatedRows = static_cast<sqlite3_int64>(rows * share) + 1;
    // With nothing taken over, idxNum stays 0 and filter reads the rows in stored order.
    if (!plan.likes.empty() || !plan.keys.empty()) {
        info->idxStr = sqlite3_mprintf("%s", encodePlan(plan).c_str());
        if (!info->idxStr)
            return SQLITE_NOMEM;
        // SQLite releases the text with sqlite3_free, which is why it is made with
        // sqlite3_mprintf.
        info->needToFreeIdxStr = 1;
        info->idxNum = 1;
        // SQLite then does no sorting of its own, so filter must deliver the rows in exactly the
        // order of the keys.
        info->orderByConsumed = plan.keys.empty() ? 0 : 1;
    }
    return SQLITE_OK;
}

int open(sqlite3_vtab* vtab, sqlite3_vtab_cursor** out) {
    auto* cursor = new (std::nothrow) StoreCursor();
    if (!cursor)
        return SQLITE_NOMEM;
    // The cursor holds its own share of the store but has no rows to give until filter has run.
    cursor->store = tableOf(vtab)->store;
    *out = cursor;
    return SQLITE_OK;
}

int close(sqlite3_vtab_cursor* cursor) {
    delete cursorOf(cursor);
    return SQLITE_OK;
}

// The rows of `order` whose texts match every pattern.
std::shared_ptr<const RowOrder> likeRows(const TableStore& store, const OrderedRows& order,
                                         const Plan& plan, sqlite3_value** argv, StopCheck& stop) {
    // One list of flags for each pattern, indexed by text number. A text repeated in thousands of
    // rows is matched once, and the loop over rows only looks up the answer.
    std::vector<std::vector<std::uint8_t>> matches;
    for (std::size_t k = 0; k < plan.likes.size(); ++k) {
        if (sqlite3_value_type(argv[k]) == SQLITE_NULL)
            return std::make_shared<RowOrder>(); // LIKE NULL is never true
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[k]));
        const LikePattern pattern(
            std::string_view(text ? text : "",
                             static_cast<std::size_t>(sqlite3_value_bytes(argv[k]))),
            0);
        matches.push_back(
            store.likeMatches(static_cast<std::size_t>(plan.likes[k]), pattern, stop));
    }
    auto rows = std::make_shared<RowOrder>();
    // An order without a row list means all rows of the store, forwards or reversed.
    const std::size_t n = order.rows ? order.rows->size() : store.rowCount();
    for (std::size_t k = 0; k < n; ++k) {
        stop.step();
        const auto row = order.rows       ? (*order.rows)[k]
                         : order.reversed ? static_cast<std::uint32_t>(n - 1 - k)
                                          : static_cast<std::uint32_t>(k);
        bool keep = true;
        for (std::size_t m = 0; m < matches.size() && keep; ++m) {
            const std::int64_t number =
                store.textNumberAt(static_cast<std::size_t>(plan.likes[m]), row);
            // A negative number means the cell has no text. The column holds only texts and nulls,
            // so that is a null, for which LIKE is not true.
            keep = number >= 0 && matches[m][static_cast<std::size_t>(number)];
        }
        if (keep)
            rows->push_back(row);
    }
    return rows;
}

int filter(sqlite3_vtab_cursor* base, int idxNum, const char* idxStr, int argc,
           sqlite3_value** argv) {
    StoreCursor* cursor = cursorOf(base);
    // The time is read once for each scan, so that the values the rows are ordered by and the
    // values shown later agree.
    const auto& clock = tableOf(base->pVtab)->registry->now;
    cursor->now = clock ? clock() : linearFromDateTime(QDateTime::currentDateTime());
    // The caller is C code, so exceptions are turned into result codes here.
    try {
        // SQLite may run filter again on the same cursor, as for the inner table of a join, so the
        // former order is dropped first.
        cursor->order = OrderedRows();
        if (idxNum == 1) {
            const Plan plan = decodePlan(idxStr);
            if (static_cast<std::size_t>(argc) < plan.likes.size())
                throw std::logic_error("a LIKE pattern is missing");
            const auto& registry = tableOf(base->pVtab)->registry;
            StopCheck stop(registry->stop.get());
            OrderedRows order = plan.keys.empty()
                                    ? OrderedRows()
                                    : cursor->store->order(plan.keys, stop, cursor->now);
            // The list from likeRows is already in reading order, reversed or not, so it is marked
            // as not reversed.
            if (!plan.likes.empty())
                order = {likeRows(*cursor->store, order, plan, argv, stop), false};
            cursor->order = std::move(order);
        }
    } catch (const jet::Stopped&) {
        return SQLITE_INTERRUPT; // the query was abandoned
    } catch (const std::bad_alloc&) {
        return SQLITE_NOMEM;
    } catch (const std::exception&) {
        // This text reaches the user; the library's own would mean nothing to them.
        base->pVtab->zErrMsg = sqlite3_mprintf("the rows could not be put in order");
        return SQLITE_ERROR;
    }
    cursor->pos = 0;
    cursor->end = cursor->order.rows ? cursor->order.rows->size() : cursor->store->rowCount();
    cursor->version = cursor->store->version();
    tableOf(base->pVtab)->registry->lastScan = {cursor->store, cursor->order, cursor->end};
    return SQLITE_OK;
}

// The log was read afresh while this cursor went through its rows: they are gone.
bool stale(sqlite3_vtab_cursor* base) {
    const StoreCursor* cursor = cursorOf(base);
    if (cursor->store->version() == cursor->version)
        return false;
    // A message set earlier belongs to the table and would leak if it were merely overwritten.
    sqlite3_free(base->pVtab->zErrMsg);
    base->pVtab->zErrMsg = sqlite3_mprintf("the log was read again while its rows were shown");
    return true;
}

int next(sqlite3_vtab_cursor* cursor) {
    if (stale(cursor))
        return SQLITE_ERROR;
    StoreCursor* c = cursorOf(cursor);
    ++c->pos;
    if (c->order.rows) {
        // Rows in a sorted order lie anywhere in memory: the cells of rows a few steps ahead
        // are asked for now, so that they are there when SQLite reads them.
        const std::vector<std::uint32_t>& rows = *c->order.rows;
        constexpr std::size_t kAhead = 8;
        for (int step = 0; step < 3; ++step) {
            // The steps look 24, 16 and 8 rows ahead. The row at position 34 gets step 0 when the
            // cursor is at 10, step 1 at 18 and step 2 at 26.
            const std::size_t at = c->pos + kAhead * static_cast<std::size_t>(3 - step);
            if (at < c->end && at < rows.size())
                c->store->prefetch(rows[at], step);
        }
    }
    return SQLITE_OK;
}

int eof(sqlite3_vtab_cursor* base) {
    const StoreCursor* cursor = cursorOf(base);
    return cursor->pos >= cursor->end;
}

int column(sqlite3_vtab_cursor* base, sqlite3_context* ctx, int index) {
    if (stale(base))
        return SQLITE_ERROR;
    const StoreCursor* cursor = cursorOf(base);
    const std::uint32_t row = cursor->row();
    // Noted before the value is handed over, so that code stepping the statement on this thread
    // can tell which stored row it came from. The pointer does not keep the store alive.
    lastStoredRow = {cursor->store.get(), row};
    cursor->store->result(ctx, static_cast<std::size_t>(index), row, cursor->now);
    return SQLITE_OK;
}

// The row's number in the store plus one, whatever the reading order: stored row 0 has rowid 1
// even when it is read last.
int rowid(sqlite3_vtab_cursor* base, sqlite3_int64* out) {
    *out = static_cast<sqlite3_int64>(cursorOf(base)->row()) + 1;
    return SQLITE_OK;
}

sqlite3_module makeModule() {
    sqlite3_module m{};
    m.iVersion = 1;
    m.xCreate = connect;
    m.xConnect = connect;
    m.xBestIndex = bestIndex;
    m.xDisconnect = disconnect;
    m.xDestroy = disconnect;
    m.xOpen = open;
    m.xClose = close;
    m.xFilter = filter;
    m.xNext = next;
    m.xEof = eof;
    m.xColumn = column;
    m.xRowid = rowid;
    return m; // no xUpdate: the tables cannot be changed
}

// SQLite keeps a pointer to this struct rather than a copy, so it must outlive the connections
// that use it.
const sqlite3_module kModule = makeModule();

void releaseRegistry(void* p) {
    delete static_cast<std::shared_ptr<StoreRegistry>*>(p);
}

} // namespace

// SQLite carries a single untyped pointer for the module, so a shared_ptr is put on the heap as
// that pointer; it holds the registry until releaseRegistry deletes it.
int installStoreModule(sqlite3* db, std::shared_ptr<StoreRegistry> registry) {
    auto* aux = new (std::nothrow) std::shared_ptr<StoreRegistry>(std::move(registry));
    if (!aux)
        return SQLITE_NOMEM;
    // SQLite calls releaseRegistry even when the registration fails.
    return sqlite3_create_module_v2(db, kStoreModule, &kModule, aux, releaseRegistry);
}

} // namespace logdb
