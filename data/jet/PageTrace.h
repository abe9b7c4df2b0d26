// Where the rows of one read of a table came from, page by page, so that a later read of the
// file, once it has changed, decodes only the pages that changed and takes over the rows of
// the others.
#pragma once

#include "data/jet/JetTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace jet {

// One data page of a table read: the rows it gave, a digest of its bytes, and the pages its
// rows were read through (overflow rows, long values) with a digest of theirs.
struct PageTrace {
    std::uint32_t page = 0;
    std::uint32_t rows = 0;
    std::uint64_t digest = 0;
    std::uint64_t viaDigest = 0;
    std::vector<std::uint32_t> via; // rising, each once
};

struct TableTrace {
    // The file's format and the table's definition as far as rows depend on it (columns,
    // their places in a row); 0 when the read kept no trace.
    std::uint64_t definition = 0;
    std::vector<PageTrace> pages; // in the order the read walked them
};

// Receives a traced read: rows of changed pages one by one, and the pages that did not
// change since the earlier read whole.
class PageVisitor : public RowVisitor {
public:
    // The rows of `earlier.pages[index]`, unchanged, in their place among the others. Return
    // false to stop the read.
    virtual bool keepPage(std::size_t index) = 0;
};

// A 64-bit digest of bytes (different bytes give different digests but for a chance of
// about one in 2^64).
std::uint64_t digestBytes(const std::uint8_t* data, std::size_t size, std::uint64_t seed = 0);

} // namespace jet
