/*
 * Does the same work on Windows handles: opens a disk file shared with writers, reads it at
 * explicit offsets and compares the file its path names now with the one opened. Paths and
 * messages are UTF-8 outside and UTF-16 towards the system, converted at the edge. Calls that may
 * hang run through `callFileSystem` with their own copies of path and handle, so the shared handle
 * closes only when the last of them is done.
 */
#include "data/jet/ReadOnlyFile.h"

#include "data/jet/JetTypes.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace jet::detail {

namespace {

std::wstring widePath(const std::string& utf8) {
    // The first call only measures, the second converts. As the size is passed explicitly, the
    // length counts no terminating zero; an empty path gives length 0 and an empty string.
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                        length);
    return wide;
}

// The system's own words for an error, in UTF-8 and without the trailing line break.
std::string systemMessage(DWORD code) {
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address through the
    // pointer argument, hence the cast; `LocalFree` below gives it back. IGNORE_INSERTS leaves
    // placeholders such as %1 as they are, since no arguments are passed for them.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message;
    if (length > 0) {
        const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr,
                                              0, nullptr, nullptr);
        message.resize(static_cast<std::size_t>(bytes));
        WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), message.data(), bytes,
                            nullptr, nullptr);
    }
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.'))
        message.pop_back();
    // A code the system has no text for is still reported by number, such as "error 1234".
    return message.empty() ? "error " + std::to_string(code) : message;
}

struct Opened {
    std::shared_ptr<ReadOnlyFile::Handle> handle;
    FileIdentity identity;
};

} // namespace

// Defined ahead of `openFile`, since `make_shared` there needs the complete type, while `Opened`
// above gets by with the declaration in the class.
struct ReadOnlyFile::Handle {
    HANDLE file = INVALID_HANDLE_VALUE;
    ~Handle() {
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
    }
};

namespace {

Opened openFile(const std::string& path) {
    // Shared for reading, writing and deleting, so the program that keeps the log is never
    // stopped by the viewer having it open.
    auto handle = std::make_shared<ReadOnlyFile::Handle>();
    handle->file = CreateFileW(widePath(path).c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle->file == INVALID_HANDLE_VALUE) {
        // Taken before the next system call, which may overwrite the thread's last error.
        const DWORD code = GetLastError();
        // A folder cannot be opened this way; say what it is rather than "access denied".
        const DWORD attributes = GetFileAttributesW(widePath(path).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            throw OpenError(path + ": not a regular file");
        throw OpenError(path + ": cannot open the file: " + systemMessage(code));
    }
    // Pipes and character devices can be opened by name too, but cannot be read by position like a
    // file.
    if (GetFileType(handle->file) != FILE_TYPE_DISK)
        throw OpenError(path + ": not a regular file");
    Opened opened;
    BY_HANDLE_FILE_INFORMATION info{};
    // A file system that cannot answer does not fail the open: the identity keeps its initial
    // value, and `stillAtItsPath` allows for that.
    if (GetFileInformationByHandle(handle->file, &info)) {
        opened.identity.volume = static_cast<std::uint64_t>(info.dwVolumeSerialNumber) + 1;
        // The index comes in two halves: high 1 and low 5 make 0x100000005. The high half is
        // widened before the shift, which would otherwise push it out of 32 bits.
        opened.identity.index =
            (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    }
    opened.handle = std::move(handle);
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
        // Opened for no access at all, only to ask which file the path names now.
        const HANDLE file = CreateFileW(
            widePath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return false;
        BY_HANDLE_FILE_INFORMATION info{};
        const bool known = GetFileInformationByHandle(file, &info) != 0;
        CloseHandle(file);
        // When the path's present file cannot be queried the answer is false; when only the
        // identity from the open is missing it is true.
        if (!known || !identity.known())
            return known; // nothing to compare: taken as the same file
        return static_cast<std::uint64_t>(info.dwVolumeSerialNumber) + 1 == identity.volume &&
               ((static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow) ==
                   identity.index;
    });
}

ReadOnlyFile::~ReadOnlyFile() {
    releaseFile(wait_, std::move(handle_));
}

std::uint64_t ReadOnlyFile::size() const {
    return callFileSystem<std::uint64_t>(wait_, [handle = handle_]() -> std::uint64_t {
        LARGE_INTEGER size{};
        if (!GetFileSizeEx(handle->file, &size))
            return 0;
        return static_cast<std::uint64_t>(size.QuadPart);
    });
}

std::size_t ReadOnlyFile::readAt(std::uint64_t offset, std::uint8_t* into,
                                 std::size_t length) const {
    const auto read = [path = path_, handle = handle_, offset](std::uint8_t* to,
                                                               std::size_t count) {
        std::size_t done = 0;
        while (done < count) {
            const std::uint64_t at = offset + done;
            // The position travels with each call, so no read depends on where an earlier one left
            // the handle. It is split in two: 0x100002000 becomes Offset 0x2000 and OffsetHigh 1.
            OVERLAPPED position{};
            position.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
            position.OffsetHigh = static_cast<DWORD>(at >> 32);
            // `ReadFile` counts in 32 bits, so a call asks for 1 GiB at most; a larger request
            // goes round the loop again.
            const DWORD want = static_cast<DWORD>(std::min<std::size_t>(count - done, 1u << 30));
            DWORD got = 0;
            if (!ReadFile(handle->file, to + done, want, &got, &position)) {
                const DWORD code = GetLastError();
                // A read that starts at or past the end reports this code when a position is
                // given. It ends the loop like a count of 0 and the bytes so far are returned.
                if (code == ERROR_HANDLE_EOF)
                    break;
                throw Error(path + ": read error: " + systemMessage(code));
            }
            if (got == 0)
                break;
            done += got;
        }
        return done;
    };
    // Without a stop function nobody can give the read up, so it goes straight into the caller's
    // memory and saves a buffer and a copy.
    if (!wait_.stop)
        return read(into, length);
    // A read given up on may still write its bytes: into a buffer of its own, not the caller's.
    auto buffer = std::make_shared<std::vector<std::uint8_t>>(length);
    const std::size_t got = callFileSystem<std::size_t>(
        wait_, [read, buffer] { return read(buffer->data(), buffer->size()); });
    std::memcpy(into, buffer->data(), got);
    return got;
}

} // namespace jet::detail
