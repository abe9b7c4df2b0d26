// An open file read and written through its own handle at given places, each operation with
// the system's own reason when it fails and a full disk told apart, so that a caller can say
// plainly why a file could not be written. The ground of FileRewrite.
#pragma once

#include <QString>
#include <QtGlobal>

class QFileDevice;

// How an operation on a file ended.
struct IoResult {
    bool ok = true;
    bool diskFull = false; // no room left on the disk (or in the user's quota) for the file
    QString reason;        // the system's text, when not ok
    QString path;          // the file it happened to, when not ok

    explicit operator bool() const { return ok; }
};

class RawFile {
public:
    // `file` is open; `size` is its size now. The size is followed from there on, so every
    // write knows how far it makes the file grow.
    RawFile(QFileDevice& file, qint64 size);

    qint64 size() const { return size_; }

    // Exactly `length` bytes from `offset`; a file that ends before them is a failure.
    IoResult readAt(qint64 offset, char* data, qint64 length);
    IoResult writeAt(qint64 offset, const char* data, qint64 length);
    IoResult append(const char* data, qint64 length) { return writeAt(size_, data, length); }
    // Takes room on the disk for the file to hold `size` bytes, so that no write within them
    // can find the disk full later (where the file system keeps each file's blocks in place);
    // the file may then be that long, and keeps its content. Where the system cannot take room
    // in advance this does nothing, and a write finds out instead.
    IoResult reserve(qint64 size);
    IoResult resize(qint64 size);
    // Hands what was written to the disk; a write the system could not complete shows here.
    IoResult sync();

private:
    IoResult failed(int code) const;
    // The operations of the system, in RawFile_unix.cpp and RawFile_win.cpp. Each returns 0
    // or the system's error number (errno, or a Windows error code).
    int systemReadAt(qint64 offset, char* data, qint64 length, qint64& read);
    int systemWriteAt(qint64 offset, const char* data, qint64 length);
    int systemReserve(qint64 size);
    int systemResize(qint64 size);
    int systemSync();
    static bool systemDiskFull(int code);
    static int systemDiskFullCode();

    // A write or a reservation that makes the file `end` bytes long, within the room a test
    // left for its folder.
    bool roomFor(qint64 end) const;
    void grownTo(qint64 end);

    QFileDevice& file_;
    qint64 size_;
};

// For tests: the files in `folder` (and below it) find only `bytes` more bytes of room on
// their disk, as if it were nearly full, until this is called with a negative number. Writes
// within a file's present size need no room; cutting a file shorter gives room back.
void simulateDiskRoom(const QString& folder, qint64 bytes);
