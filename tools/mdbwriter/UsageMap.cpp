/*
 * Records a set of page numbers as a bitmap and reads it back. buildUsageMap keeps the bits inside
 * the map row when the pages lie close together, and otherwise spreads them over bitmap pages that
 * the row points to. readUsageMap tells the two forms apart by the first byte of the row.
 * locateRow finds the bytes of a row on a page.
 */
#include "tools/mdbwriter/UsageMap.h"

#include <algorithm>

namespace mdbwriter {

// All zeros is a valid inline map with start 0 and no bits set, so it reads back as no pages.
Bytes emptyUsageMapRow() {
    return Bytes(usageMapRowSize, 0);
}

UsageMap buildUsageMap(PageFile& file, std::vector<std::uint32_t> pages, const UsageMap* previous) {
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    UsageMap map;
    map.row.assign(usageMapRowSize, 0);
    // What counts is the spread, not the number of pages: 100, 103 and 109 give start 100 with
    // 0x09 in byte 5 and 0x02 in byte 6. The sort above makes front and back the two ends.
    if (pages.empty() || pages.back() - pages.front() < inlineMapPages) {
        const std::uint32_t start = pages.empty() ? 0 : pages.front();
        map.row[0] = 0x00;
        put32(&map.row[1], start);
        for (std::uint32_t p : pages)
            map.row[5 + (p - start) / 8] |= static_cast<std::uint8_t>(1u << ((p - start) % 8));
        return map;
    }
    if (pages.back() / pagesPerBitmapPage >= referenceMapSlots)
        throw WriteError(file.path() + ": the file is larger than a usage map can describe");
    map.reference = true;
    map.row[0] = 0x01;
    map.bitmapPages.assign(referenceMapSlots, 0);
    std::vector<Page> bitmaps(referenceMapSlots);
    for (std::uint32_t p : pages) {
        const std::uint32_t slot = p / pagesPerBitmapPage;
        const std::uint32_t bit = p % pagesPerBitmapPage;
        Page& bitmap = bitmaps[slot];
        if (bitmap.empty()) {
            bitmap.assign(pageSize, 0);
            bitmap[0] = 0x05;
            bitmap[1] = 0x01;
        }
        bitmap[4 + bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
    }
    for (std::uint32_t slot = 0; slot < referenceMapSlots; ++slot) {
        if (bitmaps[slot].empty())
            continue;
        // A bitmap page of the previous map is reused for the same slot, so rewriting a map does
        // not use up a new page each time.
        std::uint32_t number = 0;
        if (previous && previous->reference && slot < previous->bitmapPages.size())
            number = previous->bitmapPages[slot];
        if (number == 0)
            number = file.allocate();
        file.write(number, bitmaps[slot]);
        map.bitmapPages[slot] = number;
        put32(&map.row[1 + 4 * slot], number);
    }
    return map;
}

UsageMap readUsageMap(PageFile& file, const std::uint8_t* row, std::size_t length,
                      std::vector<std::uint32_t>& pages) {
    if (length != usageMapRowSize)
        throw WriteError(file.path() + ": usage map not written by this writer");
    UsageMap map;
    map.row.assign(row, row + length);
    pages.clear();
    if (row[0] == 0x00) {
        const std::uint32_t start = get32(row + 1);
        for (std::uint32_t bit = 0; bit < inlineMapPages; ++bit)
            if (row[5 + bit / 8] & (1u << (bit % 8)))
                pages.push_back(start + bit);
        return map;
    }
    if (row[0] != 0x01)
        throw WriteError(file.path() + ": unknown usage map type");
    map.reference = true;
    map.bitmapPages.assign(referenceMapSlots, 0);
    for (std::uint32_t slot = 0; slot < referenceMapSlots; ++slot) {
        const std::uint32_t number = get32(row + 1 + 4 * slot);
        if (number == 0)
            continue;
        const Page bitmap = file.read(number);
        if (bitmap[0] != 0x05)
            throw WriteError(file.path() + ": page " + std::to_string(number) +
                             " is not a usage bitmap");
        map.bitmapPages[slot] = number;
        for (std::uint32_t bit = 0; bit < pagesPerBitmapPage; ++bit)
            if (bitmap[4 + bit / 8] & (1u << (bit % 8)))
                pages.push_back(slot * pagesPerBitmapPage + bit);
    }
    return map;
}

// Rows are packed from the page end downward, so a row ends where the one before it starts. With
// 4096-byte pages and offsets 4000 and 3900, row 0 has 96 bytes from 4000 and row 1 has 100 bytes
// from 3900. The mask strips the flags kept in the same 16 bits.
std::size_t locateRow(const Page& page, std::uint32_t row, std::size_t& length) {
    const std::size_t count = get16(&page[12]);
    if (row >= count)
        throw WriteError("row " + std::to_string(row) + " is not on its page");
    const std::size_t start = get16(&page[rowTableOffset + 2 * row]) & rowOffsetMask;
    const std::size_t end =
        row == 0 ? pageSize : get16(&page[rowTableOffset + 2 * (row - 1)]) & rowOffsetMask;
    if (start < rowTableOffset + 2 * count || start > end || end > pageSize)
        throw WriteError("row " + std::to_string(row) + " has a broken offset");
    length = end - start;
    return start;
}

} // namespace mdbwriter
