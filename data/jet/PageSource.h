// Pages of a database file opened read-only. The file is never locked or written, so
// another program may keep writing it; reads past its end are errors, not crashes.
//
// Every page handed out is remembered by a digest of its bytes, so that the read can be checked
// afterwards: when every page it used still holds the bytes it had, the read saw the file as it
// was at one moment (the end of the read), whatever was written meanwhile elsewhere. A page met
// again in the read with other bytes than before tells at once that the read is torn.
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
    std::uint64_t digest = 0; // of `bytes`
    std::vector<std::uint8_t> bytes;

    ByteView view() const { return ByteView(bytes.data(), bytes.size()); }
    std::uint8_t type() const { return bytes.empty() ? 0xFF : bytes[0]; }
};

class PageSource {
public:
    // Throws jet::OpenError naming the file when it cannot be opened.
    explicit PageSource(const std::string& path, const FileWait& wait = {});

    const std::string& path() const { return path_; }
    std::uint64_t fileSize() const { return fileSize_; }
    const FileIdentity& identity() const { return file_.identity(); }
    bool stillAtItsPath() const { return file_.stillAtItsPath(); }

    // Reads up to `length` bytes at `offset`; returns how many were read.
    std::size_t readAt(std::uint64_t offset, std::uint8_t* into, std::size_t length) const {
        return file_.readAt(offset, into, length);
    }

    void setPageSize(std::uint32_t pageSize) {
        pageSize_ = pageSize;
        aheadPages_ = 0;
        lastLoaded_ = PageBuffer::kNone;
        seen_.clear();
        fromAssumed_.clear();
    }
    std::uint32_t pageSize() const { return pageSize_; }
    // Pages wholly inside the file (as of the last size check).
    std::uint32_t pageCount() const;

    // Loads page `number` into `page` unless it already holds it. A page beyond the end of
    // the file is a FormatError, and so is a page that holds other bytes than it did when this
    // source handed it out before.
    void load(std::uint32_t number, PageBuffer& page);
    // Remembers the first page as read by the format's detection, before pages had a size.
    void noteFirstPage(const std::uint8_t* bytes);

    // Whether every page handed out so far still holds the bytes it had then. Reads them all
    // again; their digests as found are checkedDigests() afterwards.
    bool pagesUnchanged();
    const std::vector<std::uint64_t>& checkedDigests() const { return checked_; }
    // The pages the last check found changed (or cut short).
    const std::vector<std::uint32_t>& changedPages() const { return changed_; }
    // How many pages have been handed out (each counted once).
    std::size_t pagesSeen() const { return seenCount_; }

    // Takes the digests of a check of this file a moment ago (checkedDigests() of an earlier
    // source) as what the pages held when this read began: digestOf() gives them without
    // reading the page, and the check at the end of this read compares the pages with them.
    void assume(std::vector<std::uint64_t> digests) { assumed_ = std::move(digests); }
    // The digest of page `number`: an assumed one, or that of the page as read (into `page`,
    // unless it was among the pages read ahead: `page` may then hold another page).
    std::uint64_t digestOf(std::uint32_t number, PageBuffer& page);

private:
    void refreshSize();
    // Serves `number` from the pages read ahead, when they hold it.
    bool fromReadAhead(std::uint32_t number, PageBuffer& page) const;
    // Notes the digest of a page handed out; false when it had another one before.
    bool remember(std::uint32_t number, std::uint64_t digest);
    // Reads again the pages handed out for which `include(page)` holds, keeping their digests
    // in checked_; whether each is as it was handed out.
    template <typename Include> bool checkPages(Include include);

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
    // By page number: the digest of the page as handed out, 0 for a page not handed out (a
    // digest that comes out 0 is taken as 1).
    std::vector<std::uint64_t> seen_;
    std::size_t seenCount_ = 0;
    std::vector<std::uint64_t> assumed_; // by page number, 0: none
    std::vector<bool> fromAssumed_;      // seen_ holds an assumed digest, not one read
    std::vector<std::uint64_t> checked_; // by page number, as the last check found them
    std::vector<std::uint32_t> changed_;
};

} // namespace jet::detail
