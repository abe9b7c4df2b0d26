/*
 * Reads a table's rows by going through the pages its usage map lists, decoding each live row and
 * handing it to a visitor. A row that has moved is fetched through its pointer into a second page
 * buffer, so the home page stays loaded while its remaining rows are read. When a trace is wanted,
 * each page is recorded with digests of itself and of the other pages its rows needed. A later
 * walk compares these digests and passes unchanged pages on whole. Row count, moved-row set and
 * page list are members shared by these steps, and each walk resets the count and the set at its
 * start.
 */
#include "data/jet/TableWalker.h"

#include "data/jet/DataPage.h"
#include "data/jet/UsageMap.h"

#include <algorithm>
#include <unordered_map>

namespace jet::detail {
namespace {

// Access moves a row once; a few hops leave room for odd writers while stopping loops.
constexpr int kMaxOverflowHops = 8;

} // namespace

// The walker and its decoder hold references to all three arguments, which must outlive it.
TableWalker::TableWalker(PageSource& source, const Layout& layout, const TableDef& table)
    : source_(source), layout_(layout), table_(table), decoder_(source, layout, table) {}

std::uint64_t TableWalker::walk(RowVisitor& visitor, bool& stopped, const TableTrace* earlier,
                                TableTrace* trace, PageVisitor* keeper) {
    rows_ = 0;
    stopped = false;
    movedTo_.clear();
    if (trace) {
        trace->definition = definitionDigest();
        trace->pages.clear();
    }
    // The earlier read's pages by number, when it read the same definition.
    std::unordered_map<std::uint32_t, std::size_t> earlierAt;
    // Old pages are usable only if rows would be decoded the same way, so a changed definition
    // leaves this map empty and each page is decoded afresh.
    if (trace && earlier && keeper && earlier->definition == trace->definition) {
        earlierAt.reserve(earlier->pages.size());
        for (std::size_t k = 0; k < earlier->pages.size(); ++k)
            earlierAt.emplace(earlier->pages[k].page, k);
    }
    // The decoder adds the pages of long values to the same list that followOverflow fills, so one
    // list covers everything a page's rows depend on besides the page itself.
    decoder_.recordPagesIn(trace ? &via_ : nullptr);
    forEachMappedPage(source_, layout_, table_.usageMap, [&](std::uint32_t page) {
        if (!trace) {
            stopped = !walkPage(page, visitor);
            return !stopped;
        }
        // Known without reading it when a check a moment ago found it: a page read earlier
        // whose bytes are the same is not read again.
        const std::uint64_t digest = source_.digestOf(page, dataPage_);
        const auto found = earlierAt.find(page);
        if (found != earlierAt.end()) {
            const PageTrace& old = earlier->pages[found->second];
            // The page's own bytes are not enough: a moved row or a long value can change
            // elsewhere while the home page stays the same, so the pages it led to are compared
            // too.
            if (old.digest == digest && (old.via.empty() || viaDigest(old.via) == old.viaDigest)) {
                trace->pages.push_back(old);
                rows_ += old.rows;
                // The keeper gets the page's position in the earlier trace, not its page number.
                stopped = !keeper->keepPage(found->second);
                return !stopped;
            }
        }
        via_.clear();
        const std::uint64_t before = rows_;
        stopped = !walkPage(page, visitor);
        PageTrace traced;
        traced.page = page;
        traced.rows = static_cast<std::uint32_t>(rows_ - before);
        traced.digest = dataPage_.digest; // as read now
        // Sorted and without repeats, the list no longer depends on the order of reading, and a
        // page shared by several rows is digested once: 9, 7, 9 becomes 7, 9.
        std::sort(via_.begin(), via_.end());
        via_.erase(std::unique(via_.begin(), via_.end()), via_.end());
        traced.via = via_;
        traced.viaDigest = via_.empty() ? 0 : viaDigest(via_);
        trace->pages.push_back(std::move(traced));
        return !stopped;
    });
    decoder_.recordPagesIn(nullptr);
    return rows_;
}

std::uint64_t TableWalker::walkNewest(RowVisitor& visitor, std::uint64_t enough) {
    rows_ = 0;
    movedTo_.clear();
    // The map is read whole (a few pages even for the largest table), then walked backwards.
    std::vector<std::uint32_t> pages;
    forEachMappedPage(source_, layout_, table_.usageMap, [&](std::uint32_t page) {
        pages.push_back(page);
        return true;
    });
    // The count is tested only between pages. With 40 rows on each page and `enough` at 100, the
    // count goes 40, 80, 120 and 120 is returned; with `enough` at 0 no page is read. Within a
    // page the rows still come in slot order.
    for (auto page = pages.rbegin(); page != pages.rend() && rows_ < enough; ++page) {
        if (!walkPage(*page, visitor))
            break;
    }
    return rows_;
}

std::uint64_t TableWalker::viaDigest(const std::vector<std::uint32_t>& via) {
    std::uint64_t digest = 0x5EED;
    try {
        for (std::uint32_t page : via) {
            const std::uint64_t pageDigest = source_.digestOf(page, viaPage_);
            std::uint8_t bytes[8];
            for (int k = 0; k < 8; ++k)
                bytes[k] = static_cast<std::uint8_t>(pageDigest >> (8 * k));
            // The digest so far and the page number both go into the seed, so the result depends
            // on which page held which bytes.
            digest = digestBytes(bytes, sizeof bytes, digest ^ page);
        }
    } catch (const FormatError&) {
        return 0; // gone now: the page that leads there is read again
    }
    // 0 is kept to mean unreadable, so a real digest of 0 becomes 1.
    return digest == 0 ? 1 : digest;
}

// Covers what the decoding of a row depends on, along with the column names. Row count and usage
// map are left out, so a table that merely gains rows keeps its digest and its old pages can still
// be matched.
std::uint64_t TableWalker::definitionDigest() const {
    std::vector<std::uint8_t> bytes;
    const auto put = [&](std::uint64_t v) {
        for (int k = 0; k < 8; ++k)
            bytes.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
    };
    put(static_cast<std::uint64_t>(layout_.format));
    put(layout_.pageSize);
    put(layout_.codePage);
    put(table_.page);
    put(table_.varColumnSlots);
    for (const ColumnDef& c : table_.columns) {
        put(c.column.type);
        put(c.column.size);
        put(c.column.precision);
        put(c.column.scale);
        put(c.number);
        put(c.varIndex);
        put(c.fixedOffset);
        put(c.fixedSize);
        put(c.codePage);
        put(c.fixed ? 1 : 0);
        // The length goes in front of the name so that the bytes of a name cannot be confused with
        // the fields that follow.
        put(c.column.name.size());
        bytes.insert(bytes.end(), c.column.name.begin(), c.column.name.end());
    }
    const std::uint64_t digest = digestBytes(bytes.data(), bytes.size());
    return digest == 0 ? 1 : digest;
}

// Returns false only when the visitor asked to stop; a page that is passed over returns true, so
// the walk goes on.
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
            // Counted before the visitor is asked, so the row at which it stops is included.
            ++rows_;
            if (!visitor.row(values, decoder_.columnCount()))
                return false;
        }
    } catch (const FormatError& e) {
        throw FormatError("page " + std::to_string(page) + ": " + e.what());
    }
    return true;
}

// Returns a view into overflowPage_, which holds only until the next moved row is followed. A
// pointer carries the page in its upper 24 bits and the row in the low 8: 0x00012A03 means row 3
// of page 0x12A.
ByteView TableWalker::followOverflow(ByteView pointerRow) {
    ByteView row = pointerRow;
    for (int hop = 0; hop < kMaxOverflowHops; ++hop) {
        // From the second hop on, `row` lies in the buffer that the load below refills, so the
        // pointer must be copied out first.
        const std::uint32_t pointer = row.u32(0);
        const std::uint32_t page = pointer >> 8;
        source_.load(page, overflowPage_);
        via_.push_back(page);
        const ByteView bytes = overflowPage_.view();
        if (overflowPage_.type() != kDataPageType || bytes.u32(4) != table_.page)
            throwFormatError("an overflow pointer leads to page " + std::to_string(page) +
                             ", which is not a data page of this table");
        const RowSlot slot = pageRowSlot(layout_, bytes, pointer & 0xFF);
        row = bytes.sub(slot.start, slot.end - slot.start);
        // Without this flag the slot holds the row itself; with it, the bytes are one more pointer
        // and the loop takes another hop.
        if ((slot.entry & kOverflowRowFlag) == 0) {
            if (!movedTo_.insert(pointer).second)
                throwFormatError("two rows lead to row " + std::to_string(pointer & 0xFF) +
                                 " of page " + std::to_string(page));
            return row;
        }
    }
    throwFormatError("a chain of overflow pointers is too long (a loop?)");
}

} // namespace jet::detail
