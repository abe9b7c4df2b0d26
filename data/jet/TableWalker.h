// Walks the live rows of a table in page order: deleted rows and the targets of overflow
// pointers are skipped; a row moved to another page is read through its pointer, so it
// appears once, in its home position.
#pragma once

#include "data/jet/FileFormat.h"
#include "data/jet/PageSource.h"
#include "data/jet/PageTrace.h"
#include "data/jet/RowDecoder.h"
#include "data/jet/TableDef.h"

#include <cstdint>
#include <unordered_set>
#include <vector>

namespace jet::detail {

class TableWalker {
public:
    TableWalker(PageSource& source, const Layout& layout, const TableDef& table);

    // Hands every live row to the visitor. Returns the number of rows handed over; sets
    // `stopped` when the visitor asked to stop. With `trace`, records where the rows came from;
    // with `earlier` too (and `keeper`, the visitor as a PageVisitor), pages unchanged since
    // that trace are handed to keeper->keepPage whole instead of being decoded.
    std::uint64_t walk(RowVisitor& visitor, bool& stopped, const TableTrace* earlier = nullptr,
                       TableTrace* trace = nullptr, PageVisitor* keeper = nullptr);
    // Hands the live rows of the table's last pages to the visitor, the last page first, until
    // the page during which the rows handed over reached `enough` (every row of that page
    // included). Returns the number of rows handed over.
    std::uint64_t walkNewest(RowVisitor& visitor, std::uint64_t enough);

private:
    bool walkPage(std::uint32_t page, RowVisitor& visitor);
    ByteView followOverflow(ByteView pointerRow);
    // A digest of the pages `via`; 0 when one of them cannot be read now.
    std::uint64_t viaDigest(const std::vector<std::uint32_t>& via);
    std::uint64_t definitionDigest() const;

    PageSource& source_;
    const Layout& layout_;
    const TableDef& table_;
    RowDecoder decoder_;
    PageBuffer dataPage_;
    PageBuffer overflowPage_;
    PageBuffer viaPage_;
    std::vector<std::uint32_t> via_; // pages the current page's rows were read through
    // Where the moved rows read so far lie (page << 8 | row): one row reached from two places
    // would be shown twice.
    std::unordered_set<std::uint32_t> movedTo_;
    std::uint64_t rows_ = 0;
};

} // namespace jet::detail
