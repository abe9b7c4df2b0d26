// A file opened for reading only, shared with writers: the program that keeps the log may
// go on writing, renaming or deleting it while it is open here. Reads are positional, so
// one handle serves any order of pages. Every call on the file goes through a FileWait, so a
// file that stops answering holds nobody who asked the read to stop.
#pragma once

#include "data/jet/FileWait.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace jet::detail {

class ReadOnlyFile {
public:
    // `path` is UTF-8. Throws jet::OpenError naming the file when it cannot be opened or is not
    // a regular file, jet::Stopped when `wait` is stopped first.
    explicit ReadOnlyFile(const std::string& path, const FileWait& wait = {});
    // Closes the file (where a close that does not return holds nobody).
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // The file's size now; 0 when the system cannot tell.
    std::uint64_t size() const;

    // Reads up to `length` bytes at `offset`; fewer only at the end of the file. Throws
    // jet::Error on a read error.
    std::size_t readAt(std::uint64_t offset, std::uint8_t* into, std::size_t length) const;

    // Which file this is, whatever its name now.
    const FileIdentity& identity() const { return identity_; }
    // Whether the path it was opened by still names this file (not one put in its place, and
    // it is not gone).
    bool stillAtItsPath() const;

    // The system's handle of an open file; it closes the file when the last owner lets go
    // (a call given up on may still be using it).
    struct Handle;

private:
    std::string path_;
    FileWait wait_;
    std::shared_ptr<Handle> handle_;
    FileIdentity identity_;
};

} // namespace jet::detail
