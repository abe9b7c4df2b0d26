// Decodes the bytes of one stored row into typed values, reusing its buffers from row to
// row so that a table walk allocates nothing per row once warmed up.
#pragma once

#include "data/jet/FileFormat.h"
#include "data/jet/PageSource.h"
#include "data/jet/TableDef.h"

#include <string>
#include <vector>

namespace jet::detail {

class RowDecoder {
public:
    RowDecoder(PageSource& source, const Layout& layout, const TableDef& table);

    // The returned values (one per column of the table) and the texts they point to stay
    // valid until the next call. `row` must stay valid for the duration of the call.
    const Value* decode(ByteView row);
    std::size_t columnCount() const { return values_.size(); }
    // Notes in `pages` (while set) every page that long values are read from.
    void recordPagesIn(std::vector<std::uint32_t>* pages) { touched_ = pages; }

private:
    struct VarTable {
        std::size_t count = 0;      // variable columns stored in the row
        std::size_t fixedEnd = 0;   // end of the fixed area
        std::size_t tableStart = 0; // first byte of the variable-column table
    };
    VarTable readVarTable(ByteView row, std::size_t nullMaskStart);
    void decodeValue(std::size_t index, ByteView field);
    // Reads a Memo/OLE value through its 12-byte header; returns a view of the whole value.
    ByteView readLongValue(std::size_t index, ByteView field);

    PageSource& source_;
    const Layout& layout_;
    const TableDef& table_;
    std::vector<Value> values_;
    std::vector<std::string> texts_;      // per column: decoded texts
    std::vector<std::string> longValues_; // per column: long values gathered from other pages
    std::vector<std::size_t> varOffsets_; // entry i: start of variable column i; last: end
    PageBuffer longValuePage_;
    std::vector<std::uint32_t>* touched_ = nullptr;
};

} // namespace jet::detail
