#include "data/files/FileRewrite.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>

namespace {

// Bytes copied at a time.
constexpr qint64 kCopyChunk = 1 << 20;

IoResult refused(const QString& reason, const QString& path) {
    return {false, false, reason, path};
}

// A file nobody may write to, as Windows sees a read-only file; also for an administrator,
// whom the system itself would let through. A file that others may write but this user may
// not is refused by the system when it is opened.
bool isReadOnly(const QFileInfo& info) {
    const auto anyWrite =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    return (info.permissions() & anyWrite) == 0;
}

} // namespace

FileContent FileContent::of(const QByteArray& bytes) {
    return {bytes.size(), [bytes](qint64 offset, char* data, qint64 length) {
                std::copy_n(bytes.constData() + offset, length, data);
                return IoResult();
            }};
}

FileContent FileContent::of(RawFile& file) {
    return {file.size(), [&file](qint64 offset, char* data, qint64 length) {
                return file.readAt(offset, data, length);
            }};
}

IoResult copyContent(const FileContent& from, RawFile& to, qint64 length) {
    QByteArray buffer(static_cast<qsizetype>(std::min(length, kCopyChunk)), Qt::Uninitialized);
    for (qint64 offset = 0; offset < length;) {
        const qint64 n = std::min(length - offset, kCopyChunk);
        IoResult result = from.read(offset, buffer.data(), n);
        if (result)
            result = to.writeAt(offset, buffer.constData(), n);
        if (!result)
            return result;
        offset += n;
    }
    return {};
}

FileRewrite::FileRewrite(const QString& path) : path_(path), file_(path) {}

IoResult FileRewrite::open() {
    const QFileInfo info(path_);
    existed_ = info.exists();
    if (existed_ && info.isDir())
        return refused(QStringLiteral("it is a folder"), path_);
    if (existed_ && !info.isFile())
        return refused(QStringLiteral("it is not a plain file"), path_);
    if (existed_ && isReadOnly(info))
        return refused(QStringLiteral("the file is read-only"), path_);
    // One handle reads and writes the file where it is; nothing else in the folder is needed,
    // which may take no new files.
    const QIODevice::OpenMode how = QIODevice::ReadWrite | QIODevice::Unbuffered |
                                    (existed_ ? QIODevice::ExistingOnly : QIODevice::NewOnly);
    if (!file_.open(how))
        return refused(file_.errorString(), path_);
    raw_.emplace(file_, existed_ ? file_.size() : 0);
    return {};
}

IoResult FileRewrite::readAll(QByteArray& out) {
    out = QByteArray(static_cast<qsizetype>(raw_->size()), Qt::Uninitialized);
    return raw_->readAt(0, out.data(), out.size());
}

IoResult FileRewrite::replace(const FileContent& content, const FileContent* old, bool* restored) {
    if (restored)
        *restored = true;
    RawFile& raw = *raw_;
    const qint64 oldSize = raw.size();

    // What goes back when the writing fails: the caller's copy, else one made now.
    QTemporaryFile backupFile(QDir::temp().filePath(QStringLiteral("korvel-XXXXXX.old")));
    std::optional<RawFile> backupRaw;
    FileContent backup = FileContent::of(QByteArray());
    if (old) {
        backup = *old;
    } else if (existed_ && oldSize > 0) {
        if (!backupFile.open())
            return refused(backupFile.errorString(), backupFile.fileTemplate());
        backupRaw.emplace(backupFile, 0);
        const IoResult copied = copyContent(FileContent::of(raw), *backupRaw, oldSize);
        if (!copied)
            return copied;
        backup = FileContent::of(*backupRaw);
    }

    IoResult result = raw.reserve(std::max(oldSize, content.size));
    if (result)
        result = copyContent(content, raw, content.size);
    if (result)
        result = raw.resize(content.size);
    if (result)
        result = raw.sync();
    if (result)
        return result;

    if (!existed_) {
        file_.remove();
        return result;
    }
    IoResult back = copyContent(backup, raw, oldSize);
    if (back)
        back = raw.resize(oldSize);
    if (back)
        back = raw.sync();
    if (restored)
        *restored = static_cast<bool>(back);
    return result;
}
