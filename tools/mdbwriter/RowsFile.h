// Hand-made rows in a small text file.
//
// Format: UTF-8, one row per line, values separated by tabs. Lines starting with "#" and
// empty lines are skipped. The first other line names the columns the file gives values
// for, in any order; columns it does not name are null (an autonumber column is numbered).
// The extra column "@state" takes live, deleted or moved. In values, \N alone is null,
// and \t, \n, \\ stand for a tab, a line break and a backslash.
//   Text, Memo:       as is            Yes/No:      1, 0, true, false, yes, no
//   Byte/Integer/Long: 42, -7          Currency:    -12.5 (up to four decimals)
//   Single, Double:   3.25, -1e-3      Decimal:     -12.3400
//   Date/Time:        2024-05-01 13:45:00 (or with "T", or a date alone)
//   OLE, Binary:      hex digits       Replication ID: {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
#pragma once

#include "tools/mdbwriter/MdbWriter.h"

#include <string>

namespace mdbwriter {

// Parses one value for a column; throws WriteError saying what is wrong.
Cell parseCell(const ColumnDef& column, const std::string& text);

// Reads the whole file at construction; errors name the file and line.
class RowsFileSource : public RowSource {
public:
    RowsFileSource(const std::string& path, const TableDef& table);
    std::size_t size() const { return rows_.size(); }
    bool next(Row& row, RowState& state) override;

private:
    std::vector<Row> rows_;
    std::vector<RowState> states_;
    std::size_t pos_ = 0;
};

} // namespace mdbwriter
