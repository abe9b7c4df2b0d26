// The catalog (MSysObjects, whose definition is always on page 2): the names of the
// database's objects and where their definitions start.
#pragma once

#include "data/jet/FileFormat.h"
#include "data/jet/PageSource.h"

#include <cstdint>
#include <string>
#include <vector>

namespace jet::detail {

struct CatalogEntry {
    std::string name;
    std::uint32_t definitionPage = 0;
    std::uint16_t type = 0;
    std::uint32_t flags = 0;

    bool isUserTable() const;
};

std::vector<CatalogEntry> readCatalog(PageSource& source, const Layout& layout);

} // namespace jet::detail
