#include "data/settings/Profile.h"

#include "data/error/AppError.h"
#include "data/settings/AnsiCodePage.h"
#include "data/settings/DiskSync.h"
#include "data/settings/ProfileText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

const QByteArray kUtf16Mark = QByteArrayLiteral("\xFF\xFE");

struct ProfileFile {
    QString text;
    bool utf16 = false;
};

QString decodeUtf16LittleEndian(const QByteArray& bytes, qsizetype from) {
    QString text;
    text.reserve((bytes.size() - from) / 2);
    for (qsizetype i = from; i + 1 < bytes.size(); i += 2) {
        const auto low = static_cast<quint8>(bytes[i]);
        const auto high = static_cast<quint8>(bytes[i + 1]);
        text.append(QChar(static_cast<char16_t>(low | (high << 8))));
    }
    return text;
}

QByteArray encodeUtf16LittleEndian(const QString& text) {
    QByteArray bytes = kUtf16Mark;
    bytes.reserve(2 + text.size() * 2);
    for (const QChar c : text) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

ProfileFile decode(const QByteArray& bytes) {
    if (bytes.startsWith(kUtf16Mark))
        return {decodeUtf16LittleEndian(bytes, kUtf16Mark.size()), true};
    return {decodeWindows1252(bytes), false};
}

// UTF-16 files stay UTF-16; an ANSI file whose new text the code page cannot hold becomes
// UTF-16 too, which the Windows profile functions read and write just as well.
QByteArray encode(const ProfileFile& file) {
    QByteArray ansi;
    if (!file.utf16 && encodeWindows1252(file.text, ansi))
        return ansi;
    return encodeUtf16LittleEndian(file.text);
}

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
    const ProfileFile profile = decode(file.readAll());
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

    ProfileFile profile = decode(old);
    ProfileText text(profile.text);
    text.set(section, key, value);
    profile.text = text.toString();
    if (overwrite(file, encode(profile)))
        return;

    // Never left half written: the old text goes back, and a file this write created goes.
    if (existed)
        overwrite(file, old);
    else
        file.remove();
    failWrite(fileName);
}
