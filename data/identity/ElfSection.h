// Reads one named section of an ELF file (32 or 64 bit, either byte order) without loading the
// whole file. Malformed files read as "no such section".
#pragma once

#include <QByteArray>
#include <QString>

// Largest section readElfSection hands out; anything bigger is treated as absent.
constexpr qint64 kElfSectionMaxSize = 1 << 20;

// The bytes of the first section called `name`, or an empty block when the file is missing, is
// no ELF file, has no such section or is damaged.
QByteArray readElfSection(const QString& path, const QByteArray& name);
