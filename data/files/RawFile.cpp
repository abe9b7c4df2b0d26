#include "data/files/RawFile.h"

#include <QFileDevice>

#include <algorithm>

RawFile::RawFile(QFileDevice& file, qint64 size) : file_(file), size_(size) {}

IoResult RawFile::failed(int code) const {
    return {false, systemDiskFull(code), qt_error_string(code), file_.fileName()};
}

IoResult RawFile::readAt(qint64 offset, char* data, qint64 length) {
    while (length > 0) {
        qint64 read = 0;
        if (const int code = systemReadAt(offset, data, length, read))
            return failed(code);
        if (read == 0)
            return {false, false, QStringLiteral("the file ended early"), file_.fileName()};
        offset += read;
        data += read;
        length -= read;
    }
    return {};
}

IoResult RawFile::writeAt(qint64 offset, const char* data, qint64 length) {
    if (const int code = systemWriteAt(offset, data, length))
        return failed(code);
    size_ = std::max(size_, offset + length);
    return {};
}

IoResult RawFile::reserve(qint64 size) {
    if (size <= size_)
        return {};
    if (const int code = systemReserve(size))
        return failed(code);
    size_ = size;
    return {};
}

IoResult RawFile::resize(qint64 size) {
    if (const int code = systemResize(size))
        return failed(code);
    size_ = size;
    return {};
}

IoResult RawFile::sync() {
    if (const int code = systemSync())
        return failed(code);
    return {};
}
