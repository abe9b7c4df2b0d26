/*
 * Turns single values into the bytes a column stores and, for text, back again. Text goes from
 * UTF-8 to UTF-16 code units first, and appendJetText then picks the stored form after measuring
 * it; decodeJetText tells the forms apart by their first two bytes alone. Decimals and GUIDs are
 * parsed from text and written at fixed offsets into a buffer the caller provides. The functions
 * share no state, and the encoders throw WriteError on input they cannot represent.
 */
#include "tools/mdbwriter/ValueEncoding.h"

#include "tools/mdbwriter/MdbWriter.h"

#include <algorithm>
#include <cctype>

namespace mdbwriter {

// The lead byte decides how many continuation bytes follow and the smallest code point that form
// may carry. C3 A9, for instance, leaves 0x03 with one byte to come, and (0x03 << 6) | 0x29 gives
// U+00E9. Empty input gives an empty result.
std::u16string utf16FromUtf8(const std::string& utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    while (p < end) {
        std::uint32_t c = *p++;
        int extra = 0;
        std::uint32_t min = 0;
        if (c < 0x80) {
        } else if ((c & 0xE0) == 0xC0) {
            c &= 0x1F, extra = 1, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            c &= 0x0F, extra = 2, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            c &= 0x07, extra = 3, min = 0x10000;
        } else {
            throw WriteError("text is not valid UTF-8");
        }
        for (int k = 0; k < extra; ++k) {
            if (p >= end || (*p & 0xC0) != 0x80)
                throw WriteError("text is not valid UTF-8");
            c = (c << 6) | (*p++ & 0x3F);
        }
        // Refuses overlong forms (C0 80 would decode to 0, below the two-byte minimum 0x80), lone
        // surrogates, and values past U+10FFFF, which four bytes can still spell.
        if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            throw WriteError("text is not valid UTF-8");
        if (c >= 0x10000) {
            // A surrogate pair carries 20 bits, ten in each half: U+1F600 becomes 0xF600, split
            // into D83D and DE00.
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

std::string utf8FromUtf16(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t k = 0; k < text.size(); ++k) {
        std::uint32_t c = text[k];
        // Only a high surrogate directly followed by a low one is joined, and ++k then consumes
        // the second unit. An unpaired surrogate does not throw; it takes the three-byte branch.
        if (c >= 0xD800 && c < 0xDC00 && k + 1 < text.size() && text[k + 1] >= 0xDC00 &&
            text[k + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++k] - 0xDC00);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

namespace {

// In compressed form a 0x00 byte switches modes, so no character may have a low byte of 0.
bool compressible(const std::u16string& text) {
    // The high byte needs no test: the reader takes it together with its low byte, so the 0x00 in
    // 41 00 is not mistaken for a switch. U+0100, stored 00 01, would be.
    for (char16_t c : text)
        if ((c & 0xFF) == 0)
            return false;
    return true;
}

// The text must have passed compressible. "A" followed by U+044F gives FF FE 41 00 4F 04: mark,
// one narrow byte, switch, one wide pair.
void appendCompressed(Bytes& out, const std::u16string& text, bool startCompressed) {
    out.push_back(0xFF);
    out.push_back(0xFE);
    bool compressed = true;
    if (!startCompressed) {
        out.push_back(0x00);
        compressed = false;
    }
    for (char16_t c : text) {
        // With startCompressed false this stays false for every character, so the switch written
        // above is the only one and the rest is plain pairs.
        const bool narrow = c < 0x100 && startCompressed;
        if (narrow != compressed) {
            out.push_back(0x00);
            compressed = narrow;
        }
        out.push_back(static_cast<std::uint8_t>(c & 0xFF));
        if (!narrow)
            out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
}

// Counts what appendCompressed writes when it starts compressed, the two mark bytes included; the
// two loops must switch modes at the same characters.
std::size_t compressedSize(const std::u16string& text) {
    std::size_t size = 2;
    bool compressed = true;
    for (char16_t c : text) {
        const bool narrow = c < 0x100;
        if (narrow != compressed) {
            ++size;
            compressed = narrow;
        }
        size += narrow ? 1 : 2;
    }
    return size;
}

} // namespace

void appendJetText(Bytes& out, const std::u16string& text, bool compress) {
    const bool canCompress = compressible(text);
    // A tie goes to plain text: "ab" takes 4 bytes either way, while "abc" takes 5 against 6.
    // Empty text is never shorter compressed, so nothing at all is appended for it.
    if (compress && canCompress && compressedSize(text) < 2 * text.size()) {
        appendCompressed(out, text, true);
        return;
    }
    if (!text.empty() && text[0] == 0xFEFF) {
        // Plain UTF-16 starting with U+FEFF reads as the compression mark; say it in the
        // compressed form, switched straight to two bytes per character.
        if (!canCompress)
            throw WriteError("a text starting with U+FEFF cannot be stored with this content");
        appendCompressed(out, text, false);
        return;
    }
    for (char16_t c : text) {
        out.push_back(static_cast<std::uint8_t>(c & 0xFF));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
}

std::u16string decodeJetText(const std::uint8_t* data, std::size_t length) {
    std::u16string out;
    if (length >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
        bool compressed = true;
        for (std::size_t k = 2; k < length;) {
            // Tested before the mode, because at a character boundary a zero byte is a switch in
            // both modes. Switches add no character to the result.
            if (data[k] == 0) {
                compressed = !compressed;
                ++k;
            } else if (compressed) {
                out.push_back(data[k++]);
            } else if (k + 1 < length) {
                out.push_back(static_cast<char16_t>(data[k] | (data[k + 1] << 8)));
                k += 2;
            } else {
                break;
            }
        }
        return out;
    }
    // An odd last byte is left out, since it is only half a code unit.
    for (std::size_t k = 0; k + 1 < length; k += 2)
        out.push_back(static_cast<char16_t>(data[k] | (data[k + 1] << 8)));
    return out;
}

// Gathers the digits into one integer scaled by 10^scale, then stores a sign byte and 16 bytes of
// magnitude. "-12.34" at scale 2 becomes 1234 (0x04D2): out[0] is 0x80, out[13] is D2, out[14] is
// 04 and the rest are 0. The 128 bits hold any number of 38 digits.
void encodeDecimal(std::uint8_t* out, const std::string& text, int precision, int scale) {
    __extension__ typedef unsigned __int128 Wide;
    std::size_t k = 0;
    bool negative = false;
    if (k < text.size() && (text[k] == '-' || text[k] == '+'))
        negative = text[k++] == '-';
    Wide value = 0;
    int intDigits = 0, fracDigits = 0;
    bool point = false, any = false;
    for (; k < text.size(); ++k) {
        const char c = text[k];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (!std::isdigit(static_cast<unsigned char>(c)))
            throw WriteError("not a decimal number: \"" + text + "\"");
        any = true;
        if (point) {
            // Zeros past the scale are dropped, so "1.500" fits scale 1. fracDigits goes on
            // counting them, which is why the padding below caps it at scale.
            if (++fracDigits > scale) {
                if (c != '0')
                    throw WriteError("\"" + text + "\" has more decimals than the column's scale");
                continue;
            }
        } else if (intDigits > 0 || c != '0') {
            ++intDigits;
        }
        // With precision 5 and scale 2, three digits may stand before the point: "123.45" fits,
        // "1234" does not, even without decimals.
        if (intDigits > precision - scale)
            throw WriteError("\"" + text + "\" does not fit the column's precision");
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    // Catches "", "-" and "."; "5." passes, as does ".5" where the scale allows a decimal.
    if (!any)
        throw WriteError("not a decimal number: \"" + text + "\"");
    // Supplies the decimals the text left out: "5" at scale 2 becomes 500.
    for (int f = std::min(fracDigits, scale); f < scale; ++f)
        value *= 10;
    // Negative zero is stored as plain zero, so "-0.00" and "0" give the same bytes.
    out[0] = negative && value != 0 ? 0x80 : 0x00;
    // Four little-endian 32 bit words, the most significant first.
    for (int word = 0; word < 4; ++word) {
        const auto w = static_cast<std::uint32_t>(value >> (32 * (3 - word)));
        for (int b = 0; b < 4; ++b)
            out[1 + 4 * word + b] = static_cast<std::uint8_t>(w >> (8 * b));
    }
}

// Braces and hyphens are skipped wherever they stand; only the 32 hex digits count.
void encodeGuid(std::uint8_t* out, const std::string& text) {
    std::string hex;
    for (char c : text) {
        if (c == '{' || c == '}' || c == '-')
            continue;
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            throw WriteError("not a GUID: \"" + text + "\"");
        hex += c;
    }
    if (hex.size() != 32)
        throw WriteError("not a GUID: \"" + text + "\"");
    std::uint8_t raw[16];
    for (int k = 0; k < 16; ++k)
        raw[k] = static_cast<std::uint8_t>(std::stoi(hex.substr(2 * k, 2), nullptr, 16));
    // The first three groups are stored little-endian, the last two as written.
    const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    // {00112233-4455-6677-8899-AABBCCDDEEFF} is stored as 33 22 11 00 55 44 77 66 88 99 AA BB CC
    // DD EE FF.
    for (int k = 0; k < 16; ++k)
        out[k] = raw[order[k]];
}

} // namespace mdbwriter
