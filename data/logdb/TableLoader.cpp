#include "data/logdb/TableLoader.h"

#include "data/jet/JetReader.h"
#include "data/logdb/TextFold.h"

#include <stdexcept>

namespace logdb {
namespace {

using jet::ColumnType;

void exec(sqlite3* db, const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : sqlite3_errmsg(db);
        sqlite3_free(err);
        throw std::runtime_error(msg);
    }
}

class StoreVisitor : public jet::RowVisitor {
public:
    explicit StoreVisitor(TableStore& store) : store_(store) {}
    bool row(const jet::Value* values, std::size_t count) override {
        store_.appendRow(values, count);
        return true;
    }

private:
    TableStore& store_;
};

} // namespace

std::string declaredType(const jet::Column& column) {
    switch (static_cast<ColumnType>(column.type)) {
    case ColumnType::Bool:
        return kBooleanType;
    case ColumnType::Byte:
    case ColumnType::Int:
    case ColumnType::Long:
    case ColumnType::BigInt:
    case ColumnType::Complex:
        return "INTEGER";
    case ColumnType::Money:
        return "CURRENCY";
    case ColumnType::Float:
    case ColumnType::Double:
        return "REAL";
    case ColumnType::DateTime:
        return kDateTimeType;
    case ColumnType::Numeric:
        return "DECIMAL";
    case ColumnType::Text:
    case ColumnType::Memo:
        return std::string("TEXT COLLATE ") + kNoCaseCollation;
    case ColumnType::Guid:
        return "GUID";
    case ColumnType::Binary:
    case ColumnType::Ole:
        return "BLOB";
    }
    return "BLOB";
}

void loadTable(sqlite3* db, StoreRegistry& registry, jet::Database& source,
               const jet::TableInfo& table) {
    std::vector<std::pair<std::string, std::string>> columns;
    for (const jet::Column& c : table.columns)
        columns.emplace_back(c.name, declaredType(c));
    auto store = std::make_shared<TableStore>(std::move(columns));
    store->reserve(table.rowCount);
    StoreVisitor visitor(*store);
    source.readRows(table.name, visitor);
    registry.tables[table.name] = store;
    try {
        exec(db, "CREATE VIRTUAL TABLE " + quoteIdentifier(table.name) + " USING " + kStoreModule);
    } catch (...) {
        registry.tables.erase(table.name);
        throw;
    }
}

} // namespace logdb
