// Where things are in the pages of each Access file version, and the detection of that
// version from the file's first page.
#pragma once

#include "data/jet/JetReader.h"
#include "data/jet/PageSource.h"

#include <cstddef>
#include <cstdint>

namespace jet::detail {

struct Layout {
    Format format = Format::Jet4;
    bool jet3 = false;
    std::uint32_t pageSize = 4096;
    std::uint16_t codePage = 1252; // Jet 3 texts; Jet 4 and later store UCS-2
    std::uint16_t sortOrder = 0;   // the header's order of texts (a Windows locale id), 0: none

    // Data pages: row count, followed by the row-offset table.
    std::size_t rowCountOffset = 12;
    std::size_t rowColumnCountSize = 2; // width of num_cols and var_table entries in a row

    // Table definition block.
    std::size_t tdefRowCount = 16;
    std::size_t tdefVarColumns = 43;
    std::size_t tdefColumnCount = 45;
    std::size_t tdefRealIndexCount = 51;
    std::size_t tdefUsageMap = 55;
    std::size_t tdefBlockEnd = 63;
    std::size_t realIndexEntrySize = 12;

    // One column entry of a table definition.
    std::size_t columnEntrySize = 25;
    std::size_t columnNumber = 5;
    std::size_t columnVarIndex = 7;
    std::size_t columnMisc = 11;      // precision and scale, or a Jet 3 text's code page
    std::size_t columnSortOrder = 11; // a text's order (on Jet 4 where precision goes)
    std::size_t columnFlags = 15;
    std::size_t columnFixedOffset = 21;
    std::size_t columnSize = 23;
    std::size_t columnNameLengthSize = 2;
};

// Reads the first page and returns the layout of the file's version. Throws FormatError
// for a file that is not an Access database, is encrypted, or is of a version this reader
// does not know.
Layout detectLayout(PageSource& source);

} // namespace jet::detail
