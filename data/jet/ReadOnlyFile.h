// A file opened for reading only, shared with writers: the program that keeps the log may
// go on writing, renaming or deleting it while it is open here. Reads are positional, so
// one handle serves any order of pages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace jet::detail {

class ReadOnlyFile {
public:
    // `path` is UTF-8. Throws jet::Error naming the file when it cannot be opened or is not
    // a regular file.
    explicit ReadOnlyFile(const std::string& path);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // The file's size now; 0 when the system cannot tell.
    std::uint64_t size() const;

    // Reads up to `length` bytes at `offset`; fewer only at the end of the file. Throws
    // jet::Error on a read error.
    std::size_t readAt(std::uint64_t offset, std::uint8_t* into, std::size_t length) const;

private:
    std::string path_;
    std::intptr_t handle_; // a descriptor, or a Windows HANDLE
};

} // namespace jet::detail
