// Copies one table of an Access file into the engine's memory and makes it a table of the
// engine's SQLite database: Access types become SQLite types that order by value (texts
// without regard to case, dates on a straight line).
#pragma once

#include "data/jet/JetReader.h"
#include "data/logdb/SqlValues.h"
#include "data/logdb/StopCheck.h"
#include "data/logdb/StoreModule.h"

#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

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

// Reads the rows of the table's last pages, where rows are added, into a new store: at least
// `enough` of them (every row of a smaller table), the table's newest. Null when the reader
// cannot tell where rows were added. Throws as readTable does.
std::shared_ptr<TableStore> readNewestRows(jet::Database& source, const jet::TableInfo& table,
                                           std::uint64_t enough, StopCheck& stop);

// Makes `store` the table `name` of the database (a virtual table of the store module,
// registered in `registry`), in place of a table of that name there before.
void addTable(sqlite3* db, StoreRegistry& registry, const std::string& name,
              std::shared_ptr<TableStore> store);

// What a read of a changed file gives for a table before it becomes the table's rows: the rows
// of the pages that changed, how the table's rows follow from those it has and these, and the
// trace of this read.
struct TableChanges {
    std::unique_ptr<TableStore> fresh;
    std::vector<CellColumn::Piece> pieces;
    jet::TableTrace trace;
};

// Reads the changes that bring `store`, read as `earlier` says, up to date with the file as
// `source` now has it: the pages that did not change since are not decoded, those of the
// others are. Returns false when the table cannot be brought up to date this way (no trace was
// kept, or its columns changed): it must be read afresh. Throws as readTable does.
bool readChanges(const TableStore& store, jet::Database& source, const jet::TableInfo& table,
                 const jet::TableTrace& earlier, TableChanges& changes, StopCheck& stop);
// Makes `store` what the changes say: its rows come out as a new read would give them.
void applyChanges(TableStore& store, const TableChanges& changes);

} // namespace logdb
