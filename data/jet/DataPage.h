// The row-offset table of a data page (also used by long-value and usage-map rows):
// a row count, then one 16-bit entry per row; rows are stored from the page's end down.
#pragma once

#include "data/jet/ByteView.h"
#include "data/jet/FileFormat.h"

#include <cstdint>

namespace jet::detail {

constexpr std::uint8_t kDataPageType = 0x01;
constexpr std::uint8_t kTableDefPageType = 0x02;
constexpr std::uint8_t kUsageMapPageType = 0x05;

constexpr std::uint16_t kDeletedRowFlag = 0x8000;  // deleted, or the target of an overflow pointer
constexpr std::uint16_t kOverflowRowFlag = 0x4000; // the row holds a pointer to its real place
constexpr std::uint16_t kRowOffsetMask = 0x1FFF;

struct RowSlot {
    std::uint16_t entry = 0; // the raw entry, flags included
    std::size_t start = 0;
    std::size_t end = 0; // one past the row's last byte

    bool deleted() const { return (entry & kDeletedRowFlag) != 0; }
    bool overflowPointer() const { return (entry & kOverflowRowFlag) != 0 && !deleted(); }
};

// Number of rows on the page; checks that the offset table fits.
inline std::uint16_t pageRowCount(const Layout& layout, ByteView page) {
    const std::uint16_t count = page.u16(layout.rowCountOffset);
    if (!page.fits(layout.rowCountOffset + 2, std::size_t(count) * 2))
        throwFormatError("the row-offset table of " + std::to_string(count) +
                         " rows runs past the page end");
    return count;
}

// Where row `row` lies on the page; checks it against the page and the offset table.
inline RowSlot pageRowSlot(const Layout& layout, ByteView page, unsigned row) {
    const std::uint16_t count = pageRowCount(layout, page);
    if (row >= count)
        throwFormatError("row " + std::to_string(row) + " is not on its page (" +
                         std::to_string(count) + " rows)");
    RowSlot slot;
    slot.entry = page.u16(layout.rowCountOffset + 2 + row * 2);
    slot.start = slot.entry & kRowOffsetMask;
    slot.end =
        row == 0 ? page.size() : (page.u16(layout.rowCountOffset + row * 2) & kRowOffsetMask);
    const std::size_t tableEnd = layout.rowCountOffset + 2 + std::size_t(count) * 2;
    if (slot.start < tableEnd || slot.start > slot.end || slot.end > page.size())
        throwFormatError("row " + std::to_string(row) + " has a bad offset (" +
                         std::to_string(slot.start) + " to " + std::to_string(slot.end) + ")");
    return slot;
}

} // namespace jet::detail
