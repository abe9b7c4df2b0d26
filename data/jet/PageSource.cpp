#include "data/jet/PageSource.h"

#include "data/jet/PageTrace.h"

#include <algorithm>

namespace jet::detail {

namespace {

// Pages read in one go once a walk goes from page to page (1 MB of Jet 4 pages): few calls on
// the file, which count on a share.
constexpr std::uint32_t kReadAheadPages = 256;

std::uint64_t pageDigest(const std::uint8_t* bytes, std::size_t size) {
    const std::uint64_t digest = digestBytes(bytes, size);
    return digest == 0 ? 1 : digest;
}

} // namespace

PageSource::PageSource(const std::string& path, const FileWait& wait)
    : path_(path), file_(path, wait), fileSize_(file_.size()) {}

std::uint32_t PageSource::pageCount() const {
    const std::uint64_t pages = fileSize_ / pageSize_;
    return pages > 0xFFFFFFFEu ? 0xFFFFFFFEu : static_cast<std::uint32_t>(pages);
}

void PageSource::refreshSize() {
    if (const std::uint64_t size = file_.size(); size != 0)
        fileSize_ = size;
}

bool PageSource::fromReadAhead(std::uint32_t number, PageBuffer& page) const {
    if (number < aheadFirst_ || number - aheadFirst_ >= aheadPages_)
        return false;
    const std::size_t at = static_cast<std::size_t>(number - aheadFirst_) * pageSize_;
    page.bytes.assign(ahead_.begin() + static_cast<std::ptrdiff_t>(at),
                      ahead_.begin() + static_cast<std::ptrdiff_t>(at + pageSize_));
    page.number = number;
    return true;
}

bool PageSource::remember(std::uint32_t number, std::uint64_t digest) {
    if (number >= seen_.size()) {
        seen_.resize(std::max<std::size_t>(number + 1, seen_.size() * 2), 0);
        fromAssumed_.resize(seen_.size(), false);
    }
    std::uint64_t& known = seen_[number];
    if (known == 0) {
        known = digest;
        ++seenCount_;
        return true;
    }
    if (fromAssumed_[number]) {
        // Read now for its bytes: the read is what the check compares with from now on.
        fromAssumed_[number] = false;
        known = digest;
        return true;
    }
    return known == digest;
}

std::uint64_t PageSource::digestOf(std::uint32_t number, PageBuffer& page) {
    if (number < seen_.size() && seen_[number] != 0)
        return seen_[number];
    if (number < assumed_.size() && assumed_[number] != 0) {
        remember(number, assumed_[number]);
        fromAssumed_[number] = true;
        return assumed_[number];
    }
    // A page among those read ahead is digested where it lies, not copied out first.
    if (number < aheadFirst_ || number - aheadFirst_ >= aheadPages_) {
        load(number, page);
        return page.digest;
    }
    const std::size_t at = static_cast<std::size_t>(number - aheadFirst_) * pageSize_;
    const std::uint64_t digest = pageDigest(ahead_.data() + at, pageSize_);
    lastLoaded_ = number;
    if (!remember(number, digest))
        throwFormatError("page " + std::to_string(number) + " changed while it was read");
    return digest;
}

void PageSource::noteFirstPage(const std::uint8_t* bytes) {
    remember(0, pageDigest(bytes, pageSize_));
}

void PageSource::load(std::uint32_t number, PageBuffer& page) {
    if (page.number == number && page.bytes.size() == pageSize_)
        return;
    page.number = PageBuffer::kNone;
    const bool next = lastLoaded_ != PageBuffer::kNone && number == lastLoaded_ + 1;
    lastLoaded_ = number;
    bool loaded = fromReadAhead(number, page);
    if (!loaded && next && number < pageCount()) {
        const std::uint32_t pages = std::min(kReadAheadPages, pageCount() - number);
        ahead_.resize(static_cast<std::size_t>(pages) * pageSize_);
        const std::size_t got =
            readAt(static_cast<std::uint64_t>(number) * pageSize_, ahead_.data(), ahead_.size());
        aheadFirst_ = number;
        aheadPages_ = static_cast<std::uint32_t>(got / pageSize_);
        loaded = fromReadAhead(number, page);
    }
    if (!loaded) {
        if (number >= pageCount()) {
            refreshSize(); // the file may have grown since it was opened
            if (number >= pageCount())
                throwFormatError("page " + std::to_string(number) +
                                 " lies beyond the end of the file (" +
                                 std::to_string(pageCount()) + " pages)");
        }
        page.bytes.resize(pageSize_);
        const std::uint64_t offset = static_cast<std::uint64_t>(number) * pageSize_;
        if (readAt(offset, page.bytes.data(), pageSize_) != pageSize_)
            throwFormatError("page " + std::to_string(number) + " is cut short");
        page.number = number;
    }
    page.digest = pageDigest(page.bytes.data(), page.bytes.size());
    if (!remember(number, page.digest)) {
        page.number = PageBuffer::kNone;
        throwFormatError("page " + std::to_string(number) + " changed while it was read");
    }
}

bool PageSource::pagesUnchanged() {
    checked_.assign(seen_.size(), 0);
    changed_.clear();
    // The pages this read took from the file itself first (on a read tried again, the few that
    // had changed, and the table's definition and maps, which every write changes): each must be
    // unchanged from its read to its check, and read first this is only a moment. The pages
    // taken from an earlier check follow.
    const bool fresh = checkPages(
        [this](std::uint32_t page) { return page >= fromAssumed_.size() || !fromAssumed_[page]; });
    const bool assumed = checkPages(
        [this](std::uint32_t page) { return page < fromAssumed_.size() && fromAssumed_[page]; });
    return fresh && assumed;
}

template <typename Include> bool PageSource::checkPages(Include include) {
    std::vector<std::uint8_t> run;
    bool unchanged = true;
    auto wanted = [&](std::uint32_t page) {
        return seen_[page] != 0 && include(page);
    };
    for (std::uint32_t first = 0; first < seen_.size();) {
        if (!wanted(first)) {
            ++first;
            continue;
        }
        // A run of pages handed out, read again in one go.
        std::uint32_t end = first + 1;
        while (end < seen_.size() && wanted(end) && end - first < kReadAheadPages)
            ++end;
        run.resize(static_cast<std::size_t>(end - first) * pageSize_);
        const std::size_t got =
            readAt(static_cast<std::uint64_t>(first) * pageSize_, run.data(), run.size());
        for (std::uint32_t page = first; page < end; ++page) {
            const std::size_t at = static_cast<std::size_t>(page - first) * pageSize_;
            if (at + pageSize_ > got) {
                unchanged = false; // cut short since
                changed_.push_back(page);
                continue;
            }
            checked_[page] = pageDigest(run.data() + at, pageSize_);
            if (checked_[page] != seen_[page]) {
                unchanged = false;
                changed_.push_back(page);
            }
        }
        first = end;
    }
    return unchanged;
}

} // namespace jet::detail
