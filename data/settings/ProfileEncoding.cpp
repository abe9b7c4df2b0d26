#include "data/settings/ProfileEncoding.h"

#include "data/settings/AnsiCodePage.h"

namespace {

const QByteArray kUtf8Mark = QByteArrayLiteral("\xEF\xBB\xBF");
const QByteArray kLittleEndianMark = QByteArrayLiteral("\xFF\xFE");
const QByteArray kBigEndianMark = QByteArrayLiteral("\xFE\xFF");

// Code unit by code unit, so that any unit (a lone surrogate too) comes back as it was; an odd
// last byte is no unit and is dropped.
QString decodeUtf16(const QByteArray& bytes, qsizetype from, bool bigEndian) {
    QString text;
    text.reserve((bytes.size() - from) / 2);
    for (qsizetype i = from; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<quint8>(bytes[i]);
        const auto second = static_cast<quint8>(bytes[i + 1]);
        text.append(QChar(
            static_cast<char16_t>(bigEndian ? (first << 8) | second : first | (second << 8))));
    }
    return text;
}

QByteArray encodeUtf16(const QString& text, bool bigEndian, bool mark) {
    QByteArray bytes;
    if (mark)
        bytes = bigEndian ? kBigEndianMark : kLittleEndianMark;
    bytes.reserve(bytes.size() + text.size() * 2);
    for (const QChar c : text) {
        const auto low = static_cast<char>(c.unicode() & 0xFF);
        const auto high = static_cast<char>(c.unicode() >> 8);
        bytes.append(bigEndian ? high : low);
        bytes.append(bigEndian ? low : high);
    }
    return bytes;
}

// UTF-16 without a mark: an INI file's names and most values are ASCII, whose code units
// have a zero high byte, so one of the two byte positions holds many NULs and the other
// (nearly) none. Windows-1252 text holds no NULs at all.
ProfileEncoding::Form unmarkedForm(const QByteArray& bytes) {
    qsizetype evenZeros = 0, oddZeros = 0;
    const qsizetype units = bytes.size() / 2;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        evenZeros += bytes[i] == '\0';
        oddZeros += bytes[i + 1] == '\0';
    }
    const auto oneSided = [units](qsizetype zeros, qsizetype otherZeros) {
        return zeros * 4 >= units && otherZeros * 8 < zeros;
    };
    if (units > 0 && oneSided(oddZeros, evenZeros))
        return ProfileEncoding::Utf16LittleEndian;
    if (units > 0 && oneSided(evenZeros, oddZeros))
        return ProfileEncoding::Utf16BigEndian;
    return ProfileEncoding::Ansi;
}

} // namespace

ProfileContent decodeProfile(const QByteArray& bytes) {
    if (bytes.startsWith(kUtf8Mark))
        return {QString::fromUtf8(bytes.mid(kUtf8Mark.size())), {ProfileEncoding::Utf8, true}};
    if (bytes.startsWith(kLittleEndianMark))
        return {decodeUtf16(bytes, kLittleEndianMark.size(), false),
                {ProfileEncoding::Utf16LittleEndian, true}};
    if (bytes.startsWith(kBigEndianMark))
        return {decodeUtf16(bytes, kBigEndianMark.size(), true),
                {ProfileEncoding::Utf16BigEndian, true}};
    switch (unmarkedForm(bytes)) {
    case ProfileEncoding::Utf16LittleEndian:
        return {decodeUtf16(bytes, 0, false), {ProfileEncoding::Utf16LittleEndian, false}};
    case ProfileEncoding::Utf16BigEndian:
        return {decodeUtf16(bytes, 0, true), {ProfileEncoding::Utf16BigEndian, false}};
    default:
        return {decodeWindows1252(bytes), {ProfileEncoding::Ansi, false}};
    }
}

QByteArray encodeProfile(const QString& text, const ProfileEncoding& encoding) {
    switch (encoding.form) {
    case ProfileEncoding::Utf8:
        return (encoding.mark ? kUtf8Mark : QByteArray()) + text.toUtf8();
    case ProfileEncoding::Utf16LittleEndian:
        return encodeUtf16(text, false, encoding.mark);
    case ProfileEncoding::Utf16BigEndian:
        return encodeUtf16(text, true, encoding.mark);
    case ProfileEncoding::Ansi:
        break;
    }
    QByteArray ansi;
    if (encodeWindows1252(text, ansi))
        return ansi;
    return encodeUtf16(text, false, true);
}
