#include "data/jet/PageSource.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace jet::detail {

PageSource::PageSource(const std::string& path) : path_(path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0)
        throw Error(path + ": cannot open the file: " + std::strerror(errno));
    struct stat info {};
    if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        throw Error(path + ": not a regular file");
    }
    fileSize_ = static_cast<std::uint64_t>(info.st_size);
}

PageSource::~PageSource() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::size_t PageSource::readAt(std::uint64_t offset, std::uint8_t* into, std::size_t length) const {
    std::size_t done = 0;
    while (done < length) {
        const ssize_t got =
            ::pread(fd_, into + done, length - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw Error(path_ + ": read error: " + std::strerror(errno));
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

std::uint32_t PageSource::pageCount() const {
    const std::uint64_t pages = fileSize_ / pageSize_;
    return pages > 0xFFFFFFFEu ? 0xFFFFFFFEu : static_cast<std::uint32_t>(pages);
}

void PageSource::refreshSize() {
    struct stat info {};
    if (::fstat(fd_, &info) == 0)
        fileSize_ = static_cast<std::uint64_t>(info.st_size);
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
