/*
 * Carries out the file operations with POSIX calls on the descriptor of file_. Offsets go straight
 * to pread and pwrite, so the descriptor's own position is neither used nor moved. Reads, writes
 * and truncation are repeated when a signal interrupts them, and errors come back as errno values
 * for the caller to turn into a result.
 */
#include "data/files/RawFile.h"

#include <QFileDevice>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

int RawFile::systemReadAt(qint64 offset, char* data, qint64 length, qint64& read) {
    ssize_t n;
    do {
        n = ::pread(file_.handle(), data, size_t(length), off_t(offset));
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return errno;
    // This may be less than length, and is 0 at the end of the file; readAt loops for the rest.
    read = n;
    return 0;
}

int RawFile::systemWriteAt(qint64 offset, const char* data, qint64 length) {
    while (length > 0) {
        const ssize_t n = ::pwrite(file_.handle(), data, size_t(length), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        // A count of zero sets no errno, so EIO is returned in its place; going on would repeat
        // the same call without progress.
        if (n == 0)
            return EIO;
        offset += n;
        data += n;
        length -= n;
    }
    return 0;
}

int RawFile::systemReserve(qint64 size) {
    // posix_fallocate returns its error number instead of setting errno.
    const int code = ::posix_fallocate(file_.handle(), 0, off_t(size));
    // A file system that cannot take room in advance: its writes will tell.
    if (code == EOPNOTSUPP || code == EINVAL || code == ENODEV || code == ESPIPE)
        return 0;
    return code;
}

int RawFile::systemResize(qint64 size) {
    int result;
    do {
        result = ::ftruncate(file_.handle(), off_t(size));
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

int RawFile::systemSync() {
    return ::fsync(file_.handle()) == 0 ? 0 : errno;
}

bool RawFile::systemDiskFull(int code) {
    return code == ENOSPC || code == EDQUOT;
}

int RawFile::systemDiskFullCode() {
    return ENOSPC;
}
