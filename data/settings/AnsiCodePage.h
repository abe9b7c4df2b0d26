// Profile files without a byte-order mark are kept in Windows-1252, the ANSI code page: its
// table is the Access reader's (data/jet/Windows1252.h).
#pragma once

#include <QByteArray>
#include <QString>

// Every byte maps to one character; the five bytes that Windows-1252 leaves undefined map to the
// control characters of the same number, as Windows does, so any file decodes and encodes back
// byte for byte.
QString decodeWindows1252(const QByteArray& bytes);

// False, leaving `out` unspecified, when the text holds a character that Windows-1252 lacks.
bool encodeWindows1252(const QString& text, QByteArray& out);
