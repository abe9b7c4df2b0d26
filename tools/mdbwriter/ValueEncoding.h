// How single values are stored in a Jet 4 file: texts (UTF-16, Jet 4 Unicode compression),
// decimals and GUIDs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mdbwriter {

using Bytes = std::vector<std::uint8_t>;

// UTF-8 to UTF-16 code units; throws WriteError on malformed UTF-8.
std::u16string utf16FromUtf8(const std::string& utf8);
std::string utf8FromUtf16(const std::u16string& text);

// Appends `text` as stored in a Jet 4 text column. With `compress`, uses Unicode compression
// (0xFF 0xFE, then one byte per character below U+0100, 0x00 switching modes) when that is
// shorter and unambiguous; otherwise plain UTF-16LE. Throws when the text cannot be stored
// unambiguously (plain text starting with U+FEFF that also holds a character ending in 0x00).
void appendJetText(Bytes& out, const std::u16string& text, bool compress);
// The reverse, for the writer's own reading of its files.
std::u16string decodeJetText(const std::uint8_t* data, std::size_t length);

// Decimal text ("-12.34", "5", "0.0001") to the 17 stored bytes for the given scale.
// Throws WriteError when the text is malformed or needs more than `precision` digits.
void encodeDecimal(std::uint8_t* out17, const std::string& text, int precision, int scale);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (braces optional) to its 16 stored bytes.
void encodeGuid(std::uint8_t* out16, const std::string& text);

} // namespace mdbwriter
