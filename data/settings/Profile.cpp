#include "data/settings/Profile.h"

#include "data/error/AppError.h"
#include "data/settings/DiskSync.h"
#include "data/settings/ProfileEncoding.h"
#include "data/settings/ProfileText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

QString fullPath(const QString& fileName) {
    return QDir::toNativeSeparators(
        QDir::isAbsolutePath(fileName) ? fileName : QDir::current().absoluteFilePath(fileName));
}

[[noreturn]] void failWrite(const QString& fileName) {
    throw AppError(QStringLiteral("Unable to write to %1").arg(fullPath(fileName)));
}

// A file nobody may write to, as Windows sees a read-only file; also for an administrator,
// whom the system itself would let through.
bool isReadOnly(const QFileInfo& info) {
    const auto anyWrite =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    return !info.isWritable() || (info.permissions() & anyWrite) == 0;
}

// The default as the Windows functions give it back: without its trailing blanks, then cut.
QString returnedDefault(const QString& defaultValue) {
    qsizetype end = defaultValue.size();
    while (end > 0 && defaultValue[end - 1] == QLatin1Char(' '))
        --end;
    return defaultValue.left(std::min<qsizetype>(end, kProfileValueMaxLength));
}

// Writes `bytes` over the open file from its start, cuts the file to their length and hands it
// to the disk.
bool overwrite(QFile& file, const QByteArray& bytes) {
    return file.seek(0) && file.write(bytes) == bytes.size() && file.resize(bytes.size()) &&
           syncToDisk(file);
}

} // namespace

QString readProfileString(const QString& section, const QString& key, const QString& defaultValue,
                          const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return returnedDefault(defaultValue);
    const ProfileContent profile = decode_profile(file.readAll());
    QString value;
    if (!ProfileText(profile.text).find(section, key, value))
        return returnedDefault(defaultValue);
    if (value.size() >= 2 && value.front() == value.back() &&
        (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')))
        value = value.mid(1, value.size() - 2);
    return value.left(kProfileValueMaxLength);
}

void writeProfileString(const QString& section, const QString& key, const QString& value,
                        const QString& fileName) {
    const QFileInfo info(fileName);
    const bool existed = info.exists();
    if (existed && (info.isDir() || isReadOnly(info)))
        failWrite(fileName);

    // The file is read and written back through one handle, in place: it keeps its owner,
    // group, permissions and links, and the write needs nothing else in the folder, which may
    // take no new files.
    QFile file(fileName);
    const QIODevice::OpenMode how = QIODevice::ReadWrite | QIODevice::Unbuffered |
                                    (existed ? QIODevice::ExistingOnly : QIODevice::NewOnly);
    if (!file.open(how))
        failWrite(fileName);
    const QByteArray old = existed ? file.readAll() : QByteArray();
    if (file.error() != QFileDevice::NoError)
        failWrite(fileName);

    const ProfileContent profile = decode_profile(old);
    ProfileText text(profile.text);
    text.set(section, key, value);
    if (overwrite(file, encode_profile(text.toString(), profile.encoding)))
        return;

    // Never left half written: the old text goes back, and a file this write created goes.
    if (existed)
        overwrite(file, old);
    else
        file.remove();
    failWrite(fileName);
}
