// A file's whole content written anew where the file is, through its own handle: an existing
// file keeps its owner, group, permissions, links and identity, and is written wherever the
// file itself may be written, whatever its folder allows. A write is all or nothing: room for
// the new content is taken on the disk before any byte of the old one is touched, and when
// the writing fails all the same the old content is put back (a file the write created is
// removed), so a file is never left with part of its new content. The settings file and the
// exported entries are written this way.
#pragma once

#include "data/files/RawFile.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <functional>
#include <optional>

// Bytes to write, read from any place.
struct FileContent {
    qint64 size = 0;
    std::function<IoResult(qint64 offset, char* data, qint64 length)> read;

    static FileContent of(const QByteArray& bytes);
    static FileContent of(RawFile& file);
};

class FileRewrite {
public:
    explicit FileRewrite(const QString& path);

    // Opens the file at `path` (a link is followed to its target) to read and write it, or
    // creates it when there is none. Refused: a folder or anything else that is not a plain
    // file, and a file nobody may write to (as Windows sees a read-only file, so also for an
    // administrator, whom the system itself would let through).
    IoResult open();
    bool existed() const { return existed_; }

    // The content the file has now.
    IoResult readAll(QByteArray& out);

    // Replaces the content with `content`. When that fails the file is left as it was: an
    // existing one gets its old content back, from `old` when the caller has it at hand, else
    // from a copy made first in the system's temporary folder; a file that open() created is
    // removed. `restored` tells whether the old content is back.
    IoResult replace(const FileContent& content, const FileContent* old = nullptr,
                     bool* restored = nullptr);

private:
    QString path_;
    QFile file_;
    std::optional<RawFile> raw_;
    bool existed_ = false;
};

// Copies `length` bytes of `from`, from its start, to `to` at its start.
IoResult copyContent(const FileContent& from, RawFile& to, qint64 length);
