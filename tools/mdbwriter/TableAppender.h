// Adds rows to a table: encodes each row, fills data pages at the end of the file, keeps
// long values on LVAL pages and moved rows on overflow pages.
#pragma once

#include "tools/mdbwriter/MdbWriter.h"
#include "tools/mdbwriter/PageFile.h"
#include "tools/mdbwriter/TableDefinition.h"

#include <cstdint>
#include <vector>

namespace mdbwriter {

class TableAppender {
public:
    TableAppender(PageFile& file, const TableLayout& layout, std::uint32_t definitionPage,
                  std::int64_t lastAutoNumber, const WriteOptions& options);

    std::int64_t nextAutoNumber() const { return lastAutoNumber_ + 1; }
    void add(const Row& row, RowState state);
    // Pulls every row of `source`.
    void addAll(RowSource& source);
    // Writes the pages still open.
    void finish();
    // The bytes of `row` as stored on a data page (long values go to LVAL pages at once).
    const Bytes& encode(const Row& row);

    const std::vector<std::uint32_t>& dataPages() const { return dataPages_; }
    std::uint32_t longValuePages() const { return longValuePages_; }
    std::uint64_t liveRows() const { return liveRows_; }
    std::uint64_t deletedRows() const { return deletedRows_; }
    std::uint64_t movedRows() const { return movedRows_; }
    std::int64_t lastAutoNumber() const { return lastAutoNumber_; }

private:
    void encodeRow(const Row& row);
    void encodeFixed(const ColumnLayout& col, const Cell& cell, std::uint8_t* out);
    void appendVariable(const ColumnLayout& col, const Cell& cell);
    void appendLongValue(const Bytes& value);
    std::uint32_t storeLongValueRow(const std::uint8_t* data, std::size_t length);
    void startPage(RowPage& page);
    void flush(RowPage& page);

    PageFile& file_;
    const TableLayout& layout_;
    std::uint32_t definitionPage_;
    WriteOptions options_;
    std::int64_t lastAutoNumber_;

    RowPage data_, overflow_, longValues_;
    Bytes row_, varArea_, scratch_;
    std::vector<std::uint16_t> varOffsets_;
    std::vector<std::uint32_t> dataPages_;
    std::uint32_t longValuePages_ = 0;
    std::uint64_t liveRows_ = 0, deletedRows_ = 0, movedRows_ = 0;
};

} // namespace mdbwriter
