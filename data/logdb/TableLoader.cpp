#include "data/logdb/TableLoader.h"

#include "data/jet/JetReader.h"
#include "data/logdb/AccessDates.h"
#include "data/logdb/SqliteHandles.h"
#include "data/logdb/TextFold.h"

#include <cstdlib>
#include <stdexcept>

namespace logdb {
namespace {

using jet::ColumnType;

bool isAutoNumberKey(const jet::Column& c) {
    return c.autoNumber && c.type == static_cast<std::uint8_t>(ColumnType::Long);
}

void exec(sqlite3* db, const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : sqlite3_errmsg(db);
        sqlite3_free(err);
        throw std::runtime_error(msg);
    }
}

// Binds each row's values to the INSERT statement and runs it.
class InsertVisitor : public jet::RowVisitor {
public:
    InsertVisitor(sqlite3* db, sqlite3_stmt* insert, std::size_t columns)
        : db_(db), insert_(insert), columns_(columns) {}

    bool row(const jet::Value* values, std::size_t count) override {
        using Kind = jet::Value::Kind;
        for (std::size_t k = 0; k < columns_; ++k) {
            const int slot = static_cast<int>(k) + 1;
            if (k >= count) {
                sqlite3_bind_null(insert_, slot);
                continue;
            }
            const jet::Value& v = values[k];
            switch (v.kind) {
            case Kind::Null:
                sqlite3_bind_null(insert_, slot);
                break;
            case Kind::Bool:
                sqlite3_bind_int(insert_, slot, v.i ? -1 : 0);
                break;
            case Kind::Int:
                sqlite3_bind_int64(insert_, slot, v.i);
                break;
            case Kind::Money:
                sqlite3_bind_double(insert_, slot, static_cast<double>(v.i) / 10000.0);
                break;
            case Kind::Double:
                sqlite3_bind_double(insert_, slot, v.d);
                break;
            case Kind::DateTime:
                sqlite3_bind_double(insert_, slot, linearFromAccess(v.d));
                break;
            case Kind::Decimal: {
                const std::string text(v.text);
                sqlite3_bind_double(insert_, slot, std::strtod(text.c_str(), nullptr));
                break;
            }
            case Kind::Text:
            case Kind::Guid:
                sqlite3_bind_text(insert_, slot, v.text.data(), static_cast<int>(v.text.size()),
                                  SQLITE_STATIC);
                break;
            case Kind::Bytes:
                sqlite3_bind_blob(insert_, slot, v.bytes.data(), static_cast<int>(v.bytes.size()),
                                  SQLITE_STATIC);
                break;
            }
        }
        const int rc = sqlite3_step(insert_);
        sqlite3_reset(insert_);
        if (rc != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(db_));
        return true;
    }

private:
    sqlite3* db_;
    sqlite3_stmt* insert_;
    std::size_t columns_;
};

void fill(sqlite3* db, jet::Database& source, const jet::TableInfo& table, bool autoNumberKey) {
    exec(db, createTableSql(table, autoNumberKey));
    std::string sql = "INSERT INTO " + quoteIdentifier(table.name) + " VALUES (";
    for (std::size_t k = 0; k < table.columns.size(); ++k)
        sql += k ? ",?" : "?";
    sql += ")";
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    Statement insert(raw);
    InsertVisitor visitor(db, insert.get(), table.columns.size());
    source.readRows(table.name, visitor);
}

} // namespace

std::string quoteIdentifier(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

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

std::string createTableSql(const jet::TableInfo& table, bool autoNumberKey) {
    std::string sql = "CREATE TABLE " + quoteIdentifier(table.name) + " (";
    bool keyUsed = false;
    for (std::size_t k = 0; k < table.columns.size(); ++k) {
        const jet::Column& c = table.columns[k];
        if (k)
            sql += ", ";
        sql += quoteIdentifier(c.name) + " ";
        if (autoNumberKey && !keyUsed && isAutoNumberKey(c)) {
            sql += "INTEGER PRIMARY KEY";
            keyUsed = true;
        } else {
            sql += declaredType(c);
        }
    }
    return sql + ")";
}

void loadTable(sqlite3* db, jet::Database& source, const jet::TableInfo& table) {
    bool hasKey = false;
    for (const auto& c : table.columns)
        hasKey = hasKey || isAutoNumberKey(c);
    const std::string drop = "DROP TABLE IF EXISTS " + quoteIdentifier(table.name);
    exec(db, "BEGIN");
    try {
        try {
            fill(db, source, table, hasKey);
        } catch (const jet::Error&) {
            throw;
        } catch (const std::exception&) {
            // A null or repeated AutoNumber value cannot be a rowid: load it as a plain column.
            if (!hasKey)
                throw;
            exec(db, "ROLLBACK");
            exec(db, "BEGIN");
            fill(db, source, table, false);
        }
        exec(db, "COMMIT");
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_exec(db, drop.c_str(), nullptr, nullptr, nullptr);
        throw;
    }
}

} // namespace logdb
