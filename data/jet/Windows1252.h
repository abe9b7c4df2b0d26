// Windows-1252, the ANSI code page of Western Windows systems: Jet 3 files keep their texts
// in it, and so do profile (INI) files without a byte-order mark.
#pragma once

#include <cstdint>

namespace jet {

// The character of a byte. Every byte has one: the five bytes that Windows-1252 leaves
// undefined give the control characters of the same number, as Windows does, so that any
// text decodes and encodes back byte for byte.
char16_t windows1252Char(std::uint8_t byte);

// The byte of a character, or -1 when Windows-1252 has none for it.
int windows1252Byte(char16_t c);

} // namespace jet
