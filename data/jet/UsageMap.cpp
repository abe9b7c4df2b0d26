/*
 * Walks a table's usage map and hands each marked page number to a callback. The map pointer leads
 * to a row, and that row's first byte tells whether the bitmap follows at once or sits in other
 * pages listed by number. Both forms end in the same bit walk, which the callback stops by
 * returning false.
 */
#include "data/jet/UsageMap.h"

#include "data/jet/DataPage.h"

namespace jet::detail {
namespace {

constexpr std::uint8_t kInlineMap = 0x00;
constexpr std::uint8_t kReferenceMap = 0x01;

// Visits the set bits of `bitmap`, bit n standing for page `firstPage + n`.
bool visitBitmap(ByteView bitmap, std::uint64_t firstPage,
                 const std::function<bool(std::uint32_t)>& visit) {
    for (std::size_t byte = 0; byte < bitmap.size(); ++byte) {
        const std::uint8_t bits = bitmap.data()[byte];
        if (bits == 0)
            continue;
        for (int bit = 0; bit < 8; ++bit) {
            if ((bits & (1u << bit)) == 0)
                continue;
            // The sum is taken in 64 bits, so a large start page cannot wrap past the check below.
            // With firstPage 100, bit 3 of byte 2 is page 100 + 16 + 3 = 119.
            const std::uint64_t page = firstPage + byte * 8 + bit;
            if (page > 0xFFFFFFu) // page numbers are 24 bits wide in row pointers
                throwFormatError("the usage map marks page " + std::to_string(page) +
                                 ", beyond any Access file");
            if (!visit(static_cast<std::uint32_t>(page)))
                return false;
        }
    }
    return true;
}

} // namespace

void forEachMappedPage(PageSource& source, const Layout& layout, std::uint32_t mapPointer,
                       const std::function<bool(std::uint32_t)>& visit) {
    PageBuffer holder;
    // The pointer's low byte is the row and the rest the page: 0x1203 is row 3 of page 0x12.
    source.load(mapPointer >> 8, holder);
    const RowSlot slot = pageRowSlot(layout, holder.view(), mapPointer & 0xFF);
    const ByteView map = holder.view().sub(slot.start, slot.end - slot.start);
    switch (map.u8(0)) {
    case kInlineMap: {
        const std::uint32_t firstPage = map.u32(1);
        visitBitmap(map.sub(5, map.size() - 5), firstPage, visit);
        return;
    }
    case kReferenceMap: {
        const std::uint64_t pagesPerMapPage = std::uint64_t(layout.pageSize - 4) * 8;
        // A second buffer, because `map` still views the row in `holder` while the bitmap pages
        // are loaded.
        PageBuffer mapPage;
        const std::size_t references = (map.size() - 1) / 4;
        for (std::size_t i = 0; i < references; ++i) {
            const std::uint32_t number = map.u32(1 + i * 4);
            // An empty reference still uses up its range, since the range comes from `i`. With
            // 4096-byte pages each reference covers 4092 * 8 = 32736 pages, so reference 2 starts
            // at page 65472 whether or not reference 1 is zero.
            if (number == 0)
                continue;
            source.load(number, mapPage);
            if (mapPage.type() != kUsageMapPageType)
                throwFormatError("page " + std::to_string(number) + " is not a usage map page");
            const ByteView bits = mapPage.view().sub(4, layout.pageSize - 4);
            if (!visitBitmap(bits, i * pagesPerMapPage, visit))
                return;
        }
        return;
    }
    default:
        throwFormatError("unknown usage map type " + std::to_string(map.u8(0)));
    }
}

} // namespace jet::detail
