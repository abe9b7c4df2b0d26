// Copies one table of an Access file into the engine's SQLite database: Access types become
// SQLite types that order by value (texts without regard to case, dates on a straight line).
#pragma once

#include "data/jet/JetReader.h"

#include <sqlite3.h>

#include <string>

namespace logdb {

// Declared SQLite type of an Access column (the model uses it to render dates and Yes/No).
std::string declaredType(const jet::Column& column);
inline constexpr const char* kDateTimeType = "DATETIME";
inline constexpr const char* kBooleanType = "BOOLEAN";

// SQLite identifier quoting: "name" with inner quotes doubled.
std::string quoteIdentifier(const std::string& name);

// The CREATE TABLE text for the table; an AutoNumber Long column becomes the rowid when
// `autoNumberKey` is set, so ordering by it needs no sort.
std::string createTableSql(const jet::TableInfo& table, bool autoNumberKey);

// Creates the table and fills it from the reader in one transaction. On failure nothing of
// the table is left behind and a std::exception says what went wrong.
void loadTable(sqlite3* db, jet::Database& source, const jet::TableInfo& table);

} // namespace logdb
