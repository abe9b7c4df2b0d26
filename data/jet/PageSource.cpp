#include "data/jet/PageSource.h"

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

void PageSource::load(std::uint32_t number, PageBuffer& page) {
    if (page.number == number && page.bytes.size() == pageSize_)
        return;
    page.number = PageBuffer::kNone;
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
