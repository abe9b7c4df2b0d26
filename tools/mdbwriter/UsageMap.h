// Usage maps: which pages belong to a table. Small tables keep the bitmap inline in the map
// row; larger ones use a reference map whose row points at usage-bitmap pages (type 0x05).
#pragma once

#include "tools/mdbwriter/PageFile.h"
#include "tools/mdbwriter/ValueEncoding.h"

#include <cstdint>
#include <vector>

namespace mdbwriter {

// Both kinds of map row have the same size, so one can replace the other in place.
constexpr std::size_t usageMapRowSize = 69;
constexpr std::uint32_t inlineMapPages = (usageMapRowSize - 5) * 8;    // 512 pages
constexpr std::uint32_t referenceMapSlots = (usageMapRowSize - 1) / 4; // 17 bitmap pages
constexpr std::uint32_t pagesPerBitmapPage = (pageSize - 4) * 8;       // 32736

struct UsageMap {
    Bytes row; // the map row, usageMapRowSize bytes
    bool reference = false;
    std::vector<std::uint32_t> bitmapPages; // reference map: page per slot, 0 = none
};

// An inline map of no pages, as kept for free space.
Bytes emptyUsageMapRow();
// Builds the map of `pages`, inline when they fit one window, else as a reference map; bitmap
// pages of `previous` (a reference map being updated) are reused, new ones allocated.
UsageMap buildUsageMap(PageFile& file, std::vector<std::uint32_t> pages, const UsageMap* previous);
// Reads a map row this writer wrote (and its bitmap pages); fills `pages` in page order.
UsageMap readUsageMap(PageFile& file, const std::uint8_t* row, std::size_t length,
                      std::vector<std::uint32_t>& pages);

// The row `pointer` (page/row) of a row page, bounds checked; returns its offset and length.
std::size_t locateRow(const Page& page, std::uint32_t row, std::size_t& length);

} // namespace mdbwriter
