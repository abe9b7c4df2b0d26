// Walks the live rows of a table in page order: deleted rows and the targets of overflow
// pointers are skipped; a row moved to another page is read through its pointer, so it
// appears once, in its home position.
#pragma once

#include "data/jet/FileFormat.h"
#include "data/jet/PageSource.h"
#include "data/jet/RowDecoder.h"
#include "data/jet/TableDef.h"

#include <cstdint>

namespace jet::detail {

class TableWalker {
public:
    TableWalker(PageSource& source, const Layout& layout, const TableDef& table);

    // Hands every live row to the visitor. Returns the number of rows handed over; sets
    // `stopped` when the visitor asked to stop.
    std::uint64_t walk(RowVisitor& visitor, bool& stopped);

private:
    bool walkPage(std::uint32_t page, RowVisitor& visitor);
    ByteView followOverflow(ByteView pointerRow);

    PageSource& source_;
    const Layout& layout_;
    const TableDef& table_;
    RowDecoder decoder_;
    PageBuffer dataPage_;
    PageBuffer overflowPage_;
    std::uint64_t rows_ = 0;
};

} // namespace jet::detail
