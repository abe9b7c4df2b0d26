#include "data/jet/TableWalker.h"

#include "data/jet/DataPage.h"
#include "data/jet/UsageMap.h"

namespace jet::detail {
namespace {

// Access moves a row once; a few hops leave room for odd writers while stopping loops.
constexpr int kMaxOverflowHops = 8;

} // namespace

TableWalker::TableWalker(PageSource& source, const Layout& layout, const TableDef& table)
    : source_(source), layout_(layout), table_(table), decoder_(source, layout, table) {}

std::uint64_t TableWalker::walk(RowVisitor& visitor, bool& stopped) {
    rows_ = 0;
    stopped = false;
    forEachMappedPage(source_, layout_, table_.usageMap, [&](std::uint32_t page) {
        if (!walkPage(page, visitor)) {
            stopped = true;
            return false;
        }
        return true;
    });
    return rows_;
}

bool TableWalker::walkPage(std::uint32_t page, RowVisitor& visitor) {
    source_.load(page, dataPage_);
    const ByteView bytes = dataPage_.view();
    // A usage map may still mark a page the table has given up; only its own data pages count.
    if (dataPage_.type() != kDataPageType || bytes.u32(4) != table_.page)
        return true;
    try {
        const std::uint16_t count = pageRowCount(layout_, bytes);
        for (unsigned row = 0; row < count; ++row) {
            const RowSlot slot = pageRowSlot(layout_, bytes, row);
            if (slot.deleted())
                continue;
            ByteView data = bytes.sub(slot.start, slot.end - slot.start);
            if (slot.overflowPointer())
                data = followOverflow(data);
            const Value* values = decoder_.decode(data);
            ++rows_;
            if (!visitor.row(values, decoder_.columnCount()))
                return false;
        }
    } catch (const FormatError& e) {
        throw FormatError("page " + std::to_string(page) + ": " + e.what());
    }
    return true;
}

ByteView TableWalker::followOverflow(ByteView pointerRow) {
    ByteView row = pointerRow;
    for (int hop = 0; hop < kMaxOverflowHops; ++hop) {
        const std::uint32_t pointer = row.u32(0);
        const std::uint32_t page = pointer >> 8;
        source_.load(page, overflowPage_);
        const ByteView bytes = overflowPage_.view();
        if (overflowPage_.type() != kDataPageType || bytes.u32(4) != table_.page)
            throwFormatError("an overflow pointer leads to page " + std::to_string(page) +
                             ", which is not a data page of this table");
        const RowSlot slot = pageRowSlot(layout_, bytes, pointer & 0xFF);
        row = bytes.sub(slot.start, slot.end - slot.start);
        if ((slot.entry & kOverflowRowFlag) == 0)
            return row;
    }
    throwFormatError("a chain of overflow pointers is too long (a loop?)");
}

} // namespace jet::detail
