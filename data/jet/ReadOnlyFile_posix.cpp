/*
 * Opens a regular file by POSIX calls, reads it at given offsets and tells whether its path still
 * names it. Opening, sizing, path checks and stoppable reads go through `callFileSystem` as
 * closures that own copies of what they use, because a call given up on may outlive the object
 * that began it. Descriptor ownership is therefore shared, and the destructor hands its share to
 * `releaseFile`.
 */
#include "data/jet/ReadOnlyFile.h"

#include "data/jet/JetTypes.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace jet::detail {

struct ReadOnlyFile::Handle {
    int fd = -1;
    ~Handle() {
        if (fd >= 0)
            ::close(fd);
    }
};

namespace {

struct Opened {
    std::shared_ptr<ReadOnlyFile::Handle> handle;
    FileIdentity identity;
};

Opened openFile(const std::string& path) {
    // Without waiting for a writer: a FIFO in the file's place would hold a plain open until one
    // comes. What is not a regular file is refused right after.
    auto handle = std::make_shared<ReadOnlyFile::Handle>();
    handle->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (handle->fd < 0)
        throw OpenError(path + ": cannot open the file: " + std::strerror(errno));
    struct stat info {};
    if (::fstat(handle->fd, &info) != 0 || !S_ISREG(info.st_mode))
        throw OpenError(path + ": not a regular file");
    // The flag was wanted for the open alone. A failure here is let pass, as the file is known to
    // be a regular one by now.
    const int flags = ::fcntl(handle->fd, F_GETFL);
    if (flags != -1)
        ::fcntl(handle->fd, F_SETFL, flags & ~O_NONBLOCK);
    Opened opened;
    opened.handle = std::move(handle);
    // One is added so that device number 0 still gives a volume other than 0; `stillAtItsPath`
    // must add the same.
    opened.identity.volume = static_cast<std::uint64_t>(info.st_dev) + 1;
    opened.identity.index = static_cast<std::uint64_t>(info.st_ino);
    return opened;
}

} // namespace

ReadOnlyFile::ReadOnlyFile(const std::string& path, const FileWait& wait)
    : path_(path), wait_(wait) {
    Opened opened = callFileSystem<Opened>(wait_, [path] { return openFile(path); });
    handle_ = std::move(opened.handle);
    identity_ = opened.identity;
}

bool ReadOnlyFile::stillAtItsPath() const {
    return callFileSystem<bool>(wait_, [path = path_, identity = identity_] {
        // The path is looked up afresh, so a file renamed away or replaced by another gives false,
        // and so does any failure of `stat`.
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 &&
               static_cast<std::uint64_t>(info.st_dev) + 1 == identity.volume &&
               static_cast<std::uint64_t>(info.st_ino) == identity.index;
    });
}

ReadOnlyFile::~ReadOnlyFile() {
    releaseFile(wait_, std::move(handle_));
}

std::uint64_t ReadOnlyFile::size() const {
    return callFileSystem<std::uint64_t>(wait_, [handle = handle_]() -> std::uint64_t {
        struct stat info {};
        if (::fstat(handle->fd, &info) != 0)
            return 0;
        return static_cast<std::uint64_t>(info.st_size);
    });
}

std::size_t ReadOnlyFile::readAt(std::uint64_t offset, std::uint8_t* into,
                                 std::size_t length) const {
    const auto read = [path = path_, handle = handle_, offset](std::uint8_t* to,
                                                               std::size_t count) {
        // `pread` may return less than asked, so it is repeated until the count is met or it
        // returns 0 at the end of the file. Asking 8192 bytes with 5000 left gives 5000.
        std::size_t done = 0;
        while (done < count) {
            const ssize_t got =
                ::pread(handle->fd, to + done, count - done, static_cast<off_t>(offset + done));
            if (got < 0) {
                // A signal broke the call off before it read anything: the same position is asked
                // again.
                if (errno == EINTR)
                    continue;
                throw Error(path + ": read error: " + std::strerror(errno));
            }
            if (got == 0)
                break;
            done += static_cast<std::size_t>(got);
        }
        return done;
    };
    if (!wait_.stop)
        return read(into, length);
    // A read given up on may still write its bytes: into a buffer of its own, not the caller's.
    auto buffer = std::make_shared<std::vector<std::uint8_t>>(length);
    const std::size_t got = callFileSystem<std::size_t>(
        wait_, [read, buffer] { return read(buffer->data(), buffer->size()); });
    // Reached only once the call has come back, so the caller's memory is written by this thread
    // alone, and only for the bytes really read.
    std::memcpy(into, buffer->data(), got);
    return got;
}

} // namespace jet::detail
