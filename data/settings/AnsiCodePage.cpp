/*
 * Converts between bytes and text one character at a time through the jet table, so both
 * directions keep the length and position of every character.
 */
#include "data/settings/AnsiCodePage.h"

#include "data/jet/Windows1252.h"

QString decodeWindows1252(const QByteArray& bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i)
        text[i] = QChar(jet::windows1252Char(static_cast<quint8>(bytes[i])));
    return text;
}

bool encodeWindows1252(const QString& text, QByteArray& out) {
    out.resize(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const int byte = jet::windows1252Byte(text[i].unicode());
        // A negative result marks a character without a byte; earlier bytes are already in `out`.
        if (byte < 0)
            return false;
        out[i] = static_cast<char>(byte);
    }
    return true;
}
