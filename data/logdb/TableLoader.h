// Copies one table of an Access file into the engine's memory and makes it a table of the
// engine's SQLite database: Access types become SQLite types that order by value (texts
// without regard to case, dates on a straight line).
#pragma once

#include "data/jet/JetReader.h"
#include "data/logdb/SqlValues.h"
#include "data/logdb/StopCheck.h"
#include "data/logdb/StoreModule.h"

#include <sqlite3.h>

#include <string>

namespace logdb {

// Declared SQLite type of an Access column (the model uses it to render dates and Yes/No).
std::string declaredType(const jet::Column& column);
inline constexpr const char* kDateTimeType = "DATETIME";
inline constexpr const char* kBooleanType = "BOOLEAN";

// Checks that the definition's columns can make a table of the engine's database; throws
// PlainError saying what is wrong (no columns, too many, a damaged or repeated name).
void checkColumns(sqlite3* db, const jet::TableInfo& table);

// Reads every row of the table into a new store. Room is made up front for the rows the
// definition counts, but for no more than `roomAtMost`: a damaged count must not claim the
// memory. `trace` receives where the rows came from in the file, for refreshTable. `stop` is
// looked at as rows come: once it says so, the read ends with jet::Stopped. On failure a
// std::exception says what went wrong (jet::Error from the reader).
std::shared_ptr<TableStore> readTable(jet::Database& source, const jet::TableInfo& table,
                                      std::size_t roomAtMost, jet::TableTrace& trace,
                                      StopCheck& stop);

// Makes `store` the table `name` of the database (a virtual table of the store module,
// registered in `registry`), in place of a table of that name there before.
void addTable(sqlite3* db, StoreRegistry& registry, const std::string& name,
              std::shared_ptr<TableStore> store);

// Brings a loaded table up to date with the file as `source` now has it: the rows of pages
// that did not change since `trace` was taken stay as they are, those of the other pages are
// read, and the table's rows come out as a new load would give them. `trace` becomes the
// trace of this read. Returns false, changing nothing, when the table cannot be brought up
// to date this way (no trace was kept, or its columns changed): it must be loaded afresh.
// Throws as loadTable does; the table is then unchanged.
bool refreshTable(TableStore& store, jet::Database& source, const jet::TableInfo& table,
                  jet::TableTrace& trace, StopCheck& stop);

} // namespace logdb
