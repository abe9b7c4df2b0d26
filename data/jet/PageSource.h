// Pages of a database file opened read-only. The file is never locked or written, so
// another program may keep writing it; reads past its end are errors, not crashes.
#pragma once

#include "data/jet/ByteView.h"
#include "data/jet/ReadOnlyFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace jet::detail {

// One page held in memory. Keeping the page number lets a caller skip re-reading the
// page it already holds.
struct PageBuffer {
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    std::uint32_t number = kNone;
    std::vector<std::uint8_t> bytes;

    ByteView view() const { return ByteView(bytes.data(), bytes.size()); }
    std::uint8_t type() const { return bytes.empty() ? 0xFF : bytes[0]; }
};

class PageSource {
public:
    // Throws jet::Error naming the file when it cannot be opened.
    explicit PageSource(const std::string& path);

    const std::string& path() const { return path_; }
    std::uint64_t fileSize() const { return fileSize_; }

    // Reads up to `length` bytes at `offset`; returns how many were read.
    std::size_t readAt(std::uint64_t offset, std::uint8_t* into, std::size_t length) const {
        return file_.readAt(offset, into, length);
    }

    void setPageSize(std::uint32_t pageSize) {
        pageSize_ = pageSize;
        aheadPages_ = 0;
        lastLoaded_ = PageBuffer::kNone;
    }
    std::uint32_t pageSize() const { return pageSize_; }
    // Pages wholly inside the file (as of the last size check).
    std::uint32_t pageCount() const;

    // Loads page `number` into `page` unless it already holds it. A page beyond the end of
    // the file is a FormatError.
    void load(std::uint32_t number, PageBuffer& page);

private:
    void refreshSize();
    // Serves `number` from the pages read ahead, when they hold it.
    bool fromReadAhead(std::uint32_t number, PageBuffer& page) const;

    std::string path_;
    ReadOnlyFile file_;
    std::uint64_t fileSize_ = 0;
    std::uint32_t pageSize_ = 4096;
    // A walk reads pages one after the other: after two neighbours, the pages that follow are
    // read in one go.
    std::vector<std::uint8_t> ahead_;
    std::uint32_t aheadFirst_ = 0;
    std::uint32_t aheadPages_ = 0;
    std::uint32_t lastLoaded_ = PageBuffer::kNone;
};

} // namespace jet::detail
