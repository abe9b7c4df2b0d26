/*
 * Reads and writes single values of a profile file. Both directions decode the whole file and
 * leave finding or changing the entry to ProfileText; a write then encodes the text again and
 * replaces the content through FileRewrite. Nothing is kept between calls, so each one goes back
 * to the file.
 */
#include "data/settings/Profile.h"

#include "data/error/AppError.h"
#include "data/files/FileRewrite.h"
#include "data/settings/ProfileEncoding.h"
#include "data/settings/ProfileText.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace {

QString fullPath(const QString& fileName) {
    return QDir::toNativeSeparators(
        QDir::isAbsolutePath(fileName) ? fileName : QDir::current().absoluteFilePath(fileName));
}

[[noreturn]] void failWrite(const QString& fileName) {
    throw AppError(QStringLiteral("Unable to write to %1").arg(fullPath(fileName)));
}

// The default as the Windows functions give it back: without its trailing blanks, then cut.
QString returnedDefault(const QString& defaultValue) {
    // Blanks go before the cut, so a blank that the cut itself leaves at the end stays: 2046
    // letters, a blank and a letter come back as 2047 characters ending in the blank.
    qsizetype end = defaultValue.size();
    while (end > 0 && defaultValue[end - 1] == QLatin1Char(' '))
        --end;
    return defaultValue.left(std::min<qsizetype>(end, kProfileValueMaxLength));
}

} // namespace

QString readProfileString(const QString& section, const QString& key, const QString& defaultValue,
                          const QString& fileName) {
    QString value;
    return readProfileValue(section, key, fileName, value) ? value : returnedDefault(defaultValue);
}

bool readProfileValue(const QString& section, const QString& key, const QString& fileName,
                      QString& value) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const ProfileContent profile = decodeProfile(file.readAll());
    // A local result keeps the caller's `value` untouched when the key is not found.
    QString found;
    if (!ProfileText(profile.text).find(section, key, found))
        return false;
    // The size check keeps a lone quote character as it is. Quotes come off before the cut, so
    // they do not count towards the limit, and only the outer pair goes: ''a'' reads as 'a'.
    if (found.size() >= 2 && found.front() == found.back() &&
        (found.front() == QLatin1Char('"') || found.front() == QLatin1Char('\'')))
        found = found.mid(1, found.size() - 2);
    value = found.left(kProfileValueMaxLength);
    return true;
}

void writeProfileString(const QString& section, const QString& key, const QString& value,
                        const QString& fileName) {
    // Read and written back in place, all or nothing (FileRewrite.h).
    FileRewrite file(fileName);
    QByteArray old;
    if (!file.open() || !file.readAll(old))
        failWrite(fileName);
    const ProfileContent profile = decodeProfile(old);
    ProfileText text(profile.text);
    text.set(section, key, value);
    const FileContent oldContent = FileContent::of(old);
    // Passing on the encoding found when decoding keeps the file in its own form where the text
    // allows it.
    if (!file.replace(FileContent::of(encodeProfile(text.toString(), profile.encoding)),
                      &oldContent))
        failWrite(fileName);
}
