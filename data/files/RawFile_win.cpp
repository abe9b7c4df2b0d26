#include "data/files/RawFile.h"

#include <QFileDevice>

#include <io.h>
#include <windows.h>

#include <algorithm>

namespace {

// ReadFile and WriteFile take at most a DWORD of bytes at once.
constexpr qint64 kMostAtOnce = 1 << 30;

// QFileDevice::handle() gives a C runtime descriptor over the file's own handle.
HANDLE handleOf(QFileDevice& file) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
}

bool moveTo(HANDLE handle, qint64 offset) {
    LARGE_INTEGER at;
    at.QuadPart = offset;
    return SetFilePointerEx(handle, at, nullptr, FILE_BEGIN) != 0;
}

int lastError() {
    return static_cast<int>(GetLastError());
}

} // namespace

int RawFile::systemReadAt(qint64 offset, char* data, qint64 length, qint64& read) {
    const HANDLE handle = handleOf(file_);
    DWORD got = 0;
    if (!moveTo(handle, offset) ||
        !ReadFile(handle, data, static_cast<DWORD>(std::min(length, kMostAtOnce)), &got, nullptr))
        return lastError();
    read = got;
    return 0;
}

int RawFile::systemWriteAt(qint64 offset, const char* data, qint64 length) {
    const HANDLE handle = handleOf(file_);
    if (!moveTo(handle, offset))
        return lastError();
    while (length > 0) {
        DWORD written = 0;
        if (!WriteFile(handle, data, static_cast<DWORD>(std::min(length, kMostAtOnce)), &written,
                       nullptr))
            return lastError();
        if (written == 0)
            return ERROR_WRITE_FAULT;
        data += written;
        length -= written;
    }
    return 0;
}

// Setting the end of the file further out takes its clusters at once (NTFS), or fails on a
// full disk.
int RawFile::systemReserve(qint64 size) {
    return systemResize(size);
}

int RawFile::systemResize(qint64 size) {
    const HANDLE handle = handleOf(file_);
    return moveTo(handle, size) && SetEndOfFile(handle) ? 0 : lastError();
}

int RawFile::systemSync() {
    return FlushFileBuffers(handleOf(file_)) ? 0 : lastError();
}

bool RawFile::systemDiskFull(int code) {
    return code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL;
}

int RawFile::systemDiskFullCode() {
    return ERROR_DISK_FULL;
}
