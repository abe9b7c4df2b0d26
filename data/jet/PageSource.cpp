#include "data/jet/PageSource.h"

#include <algorithm>

namespace jet::detail {

PageSource::PageSource(const std::string& path)
    : path_(path), file_(path), fileSize_(file_.size()) {}

std::uint32_t PageSource::pageCount() const {
    const std::uint64_t pages = fileSize_ / pageSize_;
    return pages > 0xFFFFFFFEu ? 0xFFFFFFFEu : static_cast<std::uint32_t>(pages);
}

void PageSource::refreshSize() {
    if (const std::uint64_t size = file_.size(); size != 0)
        fileSize_ = size;
}

namespace {

constexpr std::uint32_t kReadAheadPages = 64;

} // namespace

bool PageSource::fromReadAhead(std::uint32_t number, PageBuffer& page) const {
    if (number < aheadFirst_ || number - aheadFirst_ >= aheadPages_)
        return false;
    const std::size_t at = static_cast<std::size_t>(number - aheadFirst_) * pageSize_;
    page.bytes.assign(ahead_.begin() + static_cast<std::ptrdiff_t>(at),
                      ahead_.begin() + static_cast<std::ptrdiff_t>(at + pageSize_));
    page.number = number;
    return true;
}

void PageSource::load(std::uint32_t number, PageBuffer& page) {
    if (page.number == number && page.bytes.size() == pageSize_)
        return;
    page.number = PageBuffer::kNone;
    const bool next = lastLoaded_ != PageBuffer::kNone && number == lastLoaded_ + 1;
    lastLoaded_ = number;
    if (fromReadAhead(number, page))
        return;
    if (next && number < pageCount()) {
        const std::uint32_t pages = std::min(kReadAheadPages, pageCount() - number);
        ahead_.resize(static_cast<std::size_t>(pages) * pageSize_);
        const std::size_t got =
            readAt(static_cast<std::uint64_t>(number) * pageSize_, ahead_.data(), ahead_.size());
        aheadFirst_ = number;
        aheadPages_ = static_cast<std::uint32_t>(got / pageSize_);
        if (fromReadAhead(number, page))
            return;
    }
    if (number >= pageCount()) {
        refreshSize(); // the file may have grown since it was opened
        if (number >= pageCount())
            throwFormatError("page " + std::to_string(number) +
                             " lies beyond the end of the file (" + std::to_string(pageCount()) +
                             " pages)");
    }
    page.bytes.resize(pageSize_);
    const std::uint64_t offset = static_cast<std::uint64_t>(number) * pageSize_;
    if (readAt(offset, page.bytes.data(), pageSize_) != pageSize_)
        throwFormatError("page " + std::to_string(number) + " is cut short");
    page.number = number;
}

} // namespace jet::detail
