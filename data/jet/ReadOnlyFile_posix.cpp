#include "data/jet/ReadOnlyFile.h"

#include "data/jet/JetTypes.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace jet::detail {

ReadOnlyFile::ReadOnlyFile(const std::string& path) : path_(path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw Error(path + ": cannot open the file: " + std::strerror(errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw Error(path + ": not a regular file");
    }
    handle_ = fd;
}

ReadOnlyFile::~ReadOnlyFile() {
    ::close(static_cast<int>(handle_));
}

std::uint64_t ReadOnlyFile::size() const {
    struct stat info {};
    if (::fstat(static_cast<int>(handle_), &info) != 0)
        return 0;
    return static_cast<std::uint64_t>(info.st_size);
}

std::size_t ReadOnlyFile::readAt(std::uint64_t offset, std::uint8_t* into,
                                 std::size_t length) const {
    std::size_t done = 0;
    while (done < length) {
        const ssize_t got = ::pread(static_cast<int>(handle_), into + done, length - done,
                                    static_cast<off_t>(offset + done));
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

} // namespace jet::detail
