// Turns stored texts into UTF-8: Jet 4 / ACE UCS-2, plain or in Access's compressed form,
// and Jet 3 single-byte texts in a Windows code page.
#pragma once

#include "data/jet/ByteView.h"

#include <cstdint>
#include <string>

namespace jet::detail {

void appendUtf8(std::string& out, char32_t codePoint);

// UCS-2 little-endian, or the compressed form that starts with FF FE. Replaces `out`.
void decodeUcs2Text(ByteView bytes, std::string& out);

// A single-byte text in the given Windows code page (1250, 1251 and 1252 are known;
// any other is read as 1252). Replaces `out`.
void decodeCodePageText(ByteView bytes, std::uint16_t codePage, std::string& out);

// Simple case folding for comparing names: ASCII, Latin-1, Latin Extended-A, Greek and
// Cyrillic letters are lowered; invalid UTF-8 bytes are kept as they are.
std::string foldCase(const std::string& utf8);

} // namespace jet::detail
