#include "data/logdb/StoreModule.h"

#include <new>
#include <string>
#include <vector>

namespace logdb {
namespace {

struct StoreTable : sqlite3_vtab {
    std::shared_ptr<TableStore> store;
};

struct StoreCursor : sqlite3_vtab_cursor {
    std::shared_ptr<TableStore> store;
    std::shared_ptr<const RowOrder> order; // null: the table's own order
    std::size_t pos = 0;
    std::size_t end = 0;

    std::uint32_t row() const { return order ? (*order)[pos] : static_cast<std::uint32_t>(pos); }
};

StoreTable* tableOf(sqlite3_vtab* vtab) {
    return static_cast<StoreTable*>(vtab);
}

StoreCursor* cursorOf(sqlite3_vtab_cursor* cursor) {
    return static_cast<StoreCursor*>(cursor);
}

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
    *out = table;
    return SQLITE_OK;
}

int disconnect(sqlite3_vtab* vtab) {
    delete tableOf(vtab);
    return SQLITE_OK;
}

// The ORDER BY terms as "column:direction" pairs, e.g. "1:0,5:1".
std::string encodeKeys(const sqlite3_index_info* info) {
    std::string out;
    for (int k = 0; k < info->nOrderBy; ++k) {
        if (k)
            out += ',';
        out +=
            std::to_string(info->aOrderBy[k].iColumn) + ':' + (info->aOrderBy[k].desc ? '1' : '0');
    }
    return out;
}

std::vector<SortKey> decodeKeys(const char* text) {
    std::vector<SortKey> keys;
    const std::string s = text ? text : "";
    std::size_t at = 0;
    while (at < s.size()) {
        const std::size_t colon = s.find(':', at);
        if (colon == std::string::npos || colon + 1 >= s.size())
            break;
        SortKey key;
        key.column = std::stoi(s.substr(at, colon - at));
        key.descending = s[colon + 1] == '1';
        keys.push_back(key);
        at = colon + 3;
    }
    return keys;
}

int bestIndex(sqlite3_vtab* vtab, sqlite3_index_info* info) {
    const auto rows = static_cast<double>(tableOf(vtab)->store->rowCount());
    info->estimatedCost = rows + 1;
    info->estimatedRows = static_cast<sqlite3_int64>(rows) + 1;
    // SQLite passes ORDER BY terms only when each names a column of this table in the
    // column's own collation, which is the order the store gives.
    if (info->nOrderBy > 0) {
        const std::string keys = encodeKeys(info);
        info->idxStr = sqlite3_mprintf("%s", keys.c_str());
        if (!info->idxStr)
            return SQLITE_NOMEM;
        info->needToFreeIdxStr = 1;
        info->idxNum = 1;
        info->orderByConsumed = 1;
    }
    return SQLITE_OK;
}

int open(sqlite3_vtab* vtab, sqlite3_vtab_cursor** out) {
    auto* cursor = new (std::nothrow) StoreCursor();
    if (!cursor)
        return SQLITE_NOMEM;
    cursor->store = tableOf(vtab)->store;
    *out = cursor;
    return SQLITE_OK;
}

int close(sqlite3_vtab_cursor* cursor) {
    delete cursorOf(cursor);
    return SQLITE_OK;
}

int filter(sqlite3_vtab_cursor* base, int idxNum, const char* idxStr, int, sqlite3_value**) {
    StoreCursor* cursor = cursorOf(base);
    try {
        cursor->order = idxNum == 1 ? cursor->store->order(decodeKeys(idxStr)) : nullptr;
    } catch (const std::bad_alloc&) {
        return SQLITE_NOMEM;
    } catch (const std::exception&) {
        // This text reaches the user; the library's own would mean nothing to them.
        base->pVtab->zErrMsg = sqlite3_mprintf("the rows could not be put in order");
        return SQLITE_ERROR;
    }
    cursor->pos = 0;
    cursor->end = cursor->store->rowCount();
    return SQLITE_OK;
}

int next(sqlite3_vtab_cursor* cursor) {
    ++cursorOf(cursor)->pos;
    return SQLITE_OK;
}

int eof(sqlite3_vtab_cursor* base) {
    const StoreCursor* cursor = cursorOf(base);
    return cursor->pos >= cursor->end;
}

int column(sqlite3_vtab_cursor* base, sqlite3_context* ctx, int index) {
    const StoreCursor* cursor = cursorOf(base);
    cursor->store->result(ctx, static_cast<std::size_t>(index), cursor->row());
    return SQLITE_OK;
}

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

const sqlite3_module kModule = makeModule();

void releaseRegistry(void* p) {
    delete static_cast<std::shared_ptr<StoreRegistry>*>(p);
}

} // namespace

int installStoreModule(sqlite3* db, std::shared_ptr<StoreRegistry> registry) {
    auto* aux = new (std::nothrow) std::shared_ptr<StoreRegistry>(std::move(registry));
    if (!aux)
        return SQLITE_NOMEM;
    // SQLite calls releaseRegistry even when the registration fails.
    return sqlite3_create_module_v2(db, kStoreModule, &kModule, aux, releaseRegistry);
}

} // namespace logdb
