#include "data/settings/Profile.h"

#include "app/AppError.h"
#include "data/settings/AnsiCodePage.h"
#include "data/settings/ProfileText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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
    return {decode_windows1252(bytes), false};
}

// UTF-16 files stay UTF-16; an ANSI file whose new text the code page cannot hold becomes
// UTF-16 too, which the Windows profile functions read and write just as well.
QByteArray encode(const ProfileFile& file) {
    QByteArray ansi;
    if (!file.utf16 && encode_windows1252(file.text, ansi))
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

} // namespace

QString read_profile_string(const QString& section, const QString& key, const QString& defaultValue,
                            const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return defaultValue.left(kProfileValueMaxLength);
    const ProfileFile profile = decode(file.readAll());
    QString value;
    if (!ProfileText(profile.text).find(section, key, value))
        return defaultValue.left(kProfileValueMaxLength);
    if (value.size() >= 2 && value.front() == value.back() &&
        (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')))
        value = value.mid(1, value.size() - 2);
    return value.left(kProfileValueMaxLength);
}

void write_profile_string(const QString& section, const QString& key, const QString& value,
                          const QString& fileName) {
    ProfileFile profile;
    const QFileInfo info(fileName);
    if (info.exists()) {
        if (info.isDir() || isReadOnly(info))
            failWrite(fileName);
        QFile current(fileName);
        if (!current.open(QIODevice::ReadOnly))
            failWrite(fileName);
        profile = decode(current.readAll());
        if (current.error() != QFileDevice::NoError)
            failWrite(fileName);
    }

    ProfileText text(profile.text);
    text.set(section, key, value);
    profile.text = text.toString();
    const QByteArray bytes = encode(profile);

    // Written beside the file and then put in its place, so it is never left half written.
    QSaveFile out(fileName);
    if (!out.open(QIODevice::WriteOnly))
        failWrite(fileName);
    if (out.write(bytes) != bytes.size()) {
        out.cancelWriting();
        failWrite(fileName);
    }
    if (!out.commit())
        failWrite(fileName);
}
