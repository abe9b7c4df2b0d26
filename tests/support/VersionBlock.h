// A version resource made in memory, in the form loadVersionResource gives on this platform: on
// Windows a VS_VERSIONINFO block as the system's version functions read it, elsewhere the
// embedded table form. For tests that feed the about box or the reader values of their own.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtEndian>

namespace versionBlockDetail {

inline void pad4(QByteArray& bytes) {
    while (bytes.size() % 4 != 0)
        bytes += '\0';
}

inline void putWord(QByteArray& bytes, int at, int value) {
    qToLittleEndian<quint16>(static_cast<quint16>(value), bytes.data() + at);
}

inline QByteArray utf16z(const QString& text) {
    QByteArray bytes(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return bytes + QByteArray(2, '\0');
}

// One node of the resource: length, value length, type, key, then its value and children, each
// on a 4-byte boundary. `valueLength` counts bytes for binary values, characters for texts.
inline QByteArray node(const QString& key, const QByteArray& value, int valueLength, int type,
                       const QList<QByteArray>& children = {}) {
    QByteArray bytes(6, '\0');
    bytes += utf16z(key);
    pad4(bytes);
    bytes += value;
    for (const QByteArray& child : children) {
        pad4(bytes);
        bytes += child;
    }
    putWord(bytes, 0, bytes.size());
    putWord(bytes, 2, valueLength);
    putWord(bytes, 4, type);
    return bytes;
}

} // namespace versionBlockDetail

// One string table named `table` (such as "040904E4") holding the name/value pairs.
inline QByteArray versionBlock(const QString& table, const QStringList& namesAndValues) {
#ifdef Q_OS_WIN
    using namespace versionBlockDetail;
    QList<QByteArray> strings;
    for (int i = 0; i + 1 < namesAndValues.size(); i += 2) {
        const QString& value = namesAndValues.at(i + 1);
        strings << node(namesAndValues.at(i), utf16z(value), value.size() + 1, 1);
    }
    const QByteArray stringTable = node(table, {}, 0, 1, strings);
    const QByteArray stringFileInfo =
        node(QStringLiteral("StringFileInfo"), {}, 0, 1, {stringTable});
    QByteArray fixed(52, '\0'); // VS_FIXEDFILEINFO: its signature and structure version
    qToLittleEndian<quint32>(0xFEEF04BDu, fixed.data());
    qToLittleEndian<quint32>(0x00010000u, fixed.data() + 4);
    return node(QStringLiteral("VS_VERSION_INFO"), fixed, fixed.size(), 0, {stringFileInfo});
#else
    QByteArray block = table.toUtf8() + '\0';
    for (const QString& text : namesAndValues)
        block += text.toUtf8() + '\0';
    return block + '\0' + '\0';
#endif
}
