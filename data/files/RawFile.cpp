/*
 * Puts a size check and error reporting round the system calls of the platform. An operation that
 * can lengthen the file asks roomFor first, makes the system call, and calls grownTo only after
 * success, so a refused or failed call leaves size_ and the simulated room as they were. The
 * simulated room is a single static value that the RawFile objects of the process share.
 */
#include "data/files/RawFile.h"

#include <QDir>
#include <QFileDevice>
#include <QFileInfo>

#include <algorithm>

namespace {

// The room a test left for the files of one folder; a negative number: none is simulated.
struct SimulatedRoom {
    QString folder;
    qint64 bytes = -1;
};

SimulatedRoom& simulatedRoom() {
    static SimulatedRoom room;
    return room;
}

bool simulatedFor(const QFileDevice& file) {
    const SimulatedRoom& room = simulatedRoom();
    // The added slash keeps sibling folders out: for the folder /tmp/a, /tmp/a/x matches and
    // /tmp/ab/x does not.
    return room.bytes >= 0 &&
           QFileInfo(file.fileName()).absoluteFilePath().startsWith(room.folder + QLatin1Char('/'));
}

} // namespace

void simulateDiskRoom(const QString& folder, qint64 bytes) {
    simulatedRoom() = {QDir(folder).absolutePath(), bytes};
}

RawFile::RawFile(QFileDevice& file, qint64 size) : file_(file), size_(size) {}

IoResult RawFile::failed(int code) const {
    return {false, systemDiskFull(code), qt_error_string(code), file_.fileName()};
}

bool RawFile::roomFor(qint64 end) const {
    // With size_ 100 and 20 bytes of simulated room, an end of 120 passes and 121 is refused.
    return end <= size_ || !simulatedFor(file_) || end - size_ <= simulatedRoom().bytes;
}

void RawFile::grownTo(qint64 end) {
    // This needs the old size_, so it comes before the assignment. Shrinking from 100 to 60
    // subtracts -40, which gives 40 bytes back.
    if (simulatedFor(file_))
        simulatedRoom().bytes -= end - size_;
    size_ = end;
}

IoResult RawFile::readAt(qint64 offset, char* data, qint64 length) {
    while (length > 0) {
        qint64 read = 0;
        if (const int code = systemReadAt(offset, data, length, read))
            return failed(code);
        // No error and no bytes means the end of the file; without this return the loop would
        // never finish.
        if (read == 0)
            return {false, false, QStringLiteral("the file ended early"), file_.fileName()};
        offset += read;
        data += read;
        length -= read;
    }
    return {};
}

IoResult RawFile::writeAt(qint64 offset, const char* data, qint64 length) {
    // Overwriting inside the file is no growth: at size 100, 10 bytes at offset 50 keep the end at
    // 100, while at offset 95 they move it to 105.
    const qint64 end = std::max(size_, offset + length);
    if (!roomFor(end))
        return failed(systemDiskFullCode());
    if (const int code = systemWriteAt(offset, data, length))
        return failed(code);
    grownTo(end);
    return {};
}

IoResult RawFile::reserve(qint64 size) {
    // A smaller size must stop here: grownTo would lower size_, and a systemReserve that sets the
    // end of the file would cut content off.
    if (size <= size_)
        return {};
    if (!roomFor(size))
        return failed(systemDiskFullCode());
    if (const int code = systemReserve(size))
        return failed(code);
    grownTo(size);
    return {};
}

IoResult RawFile::resize(qint64 size) {
    if (size > size_ && !roomFor(size))
        return failed(systemDiskFullCode());
    if (const int code = systemResize(size))
        return failed(code);
    grownTo(size);
    return {};
}

IoResult RawFile::sync() {
    if (const int code = systemSync())
        return failed(code);
    return {};
}
