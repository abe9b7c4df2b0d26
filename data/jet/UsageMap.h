// A table's usage map: which pages belong to it. Stored inline (a start page and a
// bitmap) or as references to bitmap pages for tables too large for an inline map.
#pragma once

#include "data/jet/FileFormat.h"
#include "data/jet/PageSource.h"

#include <cstdint>
#include <functional>

namespace jet::detail {

// Calls `visit` with every page the map marks, in increasing page order, until it
// returns false. `mapPointer` is the row pointer (page << 8 | row) kept in the TDEF.
void forEachMappedPage(PageSource& source, const Layout& layout, std::uint32_t mapPointer,
                       const std::function<bool(std::uint32_t)>& visit);

} // namespace jet::detail
