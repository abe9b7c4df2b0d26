/*
 * Converts stored text to UTF-8 and folds the case of UTF-8 strings. Two-byte text, plain or
 * compressed, goes unit by unit through a helper that joins surrogate pairs, while code page text
 * is looked up byte by byte; outside the ASCII shortcuts both end in appendUtf8. Malformed
 * two-byte input does not raise an error: unpaired surrogates become U+FFFD and an odd last byte
 * is dropped. Case folding decodes each character, maps it through a small set of ranges and
 * encodes it again.
 */
#include "data/jet/TextDecoder.h"

#include "data/jet/Windows1252.h"

namespace jet::detail {
namespace {

// Upper halves (bytes 0x80-0xFF) of Windows code pages 1250 and 1251; unused bytes are
// U+FFFD. Code page 1252 has a table of its own (Windows1252.h).
const char16_t kCp1250[128] = {
    0x20AC, 0xFFFD, 0x201A, 0xFFFD, 0x201E, 0x2026, 0x2020, 0x2021, 0xFFFD, 0x2030, 0x0160, 0x2039,
    0x015A, 0x0164, 0x017D, 0x0179, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141,
    0x00A4, 0x0104, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB,
    0x013D, 0x02DD, 0x013E, 0x017C, 0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3,
    0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, 0x010D, 0x00E9, 0x0119, 0x00EB,
    0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};
const char16_t kCp1251[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039,
    0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408,
    0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB,
    0x0458, 0x0405, 0x0455, 0x0457, 0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423,
    0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B,
    0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// The upper half of a code page's table, or null for 1252 and any other code page.
const char16_t* upperHalf(std::uint16_t codePage) {
    // Null makes decodeCodePageText fall back to windows1252Char, so an unknown code page is read
    // as 1252.
    switch (codePage) {
    case 1250:
        return kCp1250;
    case 1251:
        return kCp1251;
    default:
        return nullptr;
    }
}

// Adds one UTF-16 unit, holding back a high surrogate in `pendingHigh` until the next call shows
// whether its partner follows. D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. The
// caller starts with 0 and must deal with a value left over at the end.
inline void appendUcs2Unit(std::string& out, char16_t unit, char16_t& pendingHigh) {
    if (pendingHigh != 0) {
        const char16_t high = pendingHigh;
        pendingHigh = 0;
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            appendUtf8(out, 0x10000 + ((char32_t(high) - 0xD800) << 10) + (unit - 0xDC00));
            return;
        }
        // The held surrogate found no partner and is replaced; the current unit is still handled
        // below, so it is not lost and may itself start a new pair.
        appendUtf8(out, 0xFFFD);
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        pendingHigh = unit;
        return;
    }
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
        appendUtf8(out, 0xFFFD);
        return;
    }
    if (unit < 0x80)
        out.push_back(static_cast<char>(unit));
    else
        appendUtf8(out, unit);
}

} // namespace

// Writes one to four bytes depending on the size of `c`; U+20AC becomes E2 82 AC. Surrogates are
// not checked for here, which is why appendUcs2Unit joins or replaces them beforehand.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Replaces `out` with the decoded text. The bytes FF FE in front mark the compressed form;
// anything else is plain little-endian units. For example FF FE 41 00 29 04 00 42 gives A, a
// switch to two bytes, U+0429, a switch back, and B.
void decodeUcs2Text(ByteView bytes, std::string& out) {
    out.clear();
    const std::uint8_t* p = bytes.data();
    const std::size_t n = bytes.size();
    char16_t pendingHigh = 0;
    if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
        // Compressed: one byte per character while compressed, two otherwise; a zero byte
        // switches between the two modes.
        bool compressed = true;
        std::size_t i = 2;
        while (i < n) {
            // In two-byte mode only the first byte of a unit is tested, so 41 00 is read there as
            // the letter A and its zero does not switch modes.
            if (p[i] == 0) {
                compressed = !compressed;
                ++i;
            } else if (compressed) {
                // Most compressed texts are ASCII: those bytes are their own UTF-8, taken over
                // a run at a time.
                if (pendingHigh == 0 && p[i] < 0x80) {
                    std::size_t end = i + 1;
                    while (end < n && p[end] != 0 && p[end] < 0x80)
                        ++end;
                    out.append(reinterpret_cast<const char*>(p + i), end - i);
                    i = end;
                } else {
                    // A single byte stands for the character of the same number, so E9 is U+00E9.
                    // ASCII bytes also come this way while a high surrogate is held, so that its
                    // U+FFFD lands in front of them.
                    appendUcs2Unit(out, p[i], pendingHigh);
                    ++i;
                }
            } else if (i + 1 < n) {
                appendUcs2Unit(out, static_cast<char16_t>(p[i] | (p[i + 1] << 8)), pendingHigh);
                i += 2;
            } else {
                // One byte is left where two are needed; it is dropped, and leaving the loop is
                // what ends it, since `i` would not move.
                break;
            }
        }
    } else {
        for (std::size_t i = 0; i + 1 < n; i += 2)
            appendUcs2Unit(out, static_cast<char16_t>(p[i] | (p[i + 1] << 8)), pendingHigh);
    }
    // The text ended right after a high surrogate, which can no longer find a partner.
    if (pendingHigh != 0)
        appendUtf8(out, 0xFFFD);
}

void decodeCodePageText(ByteView bytes, std::uint16_t codePage, std::string& out) {
    out.clear();
    const char16_t* high = upperHalf(codePage);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::uint8_t b = bytes.data()[i];
        if (b < 0x80)
            out.push_back(static_cast<char>(b));
        else
            appendUtf8(out, high ? high[b - 0x80] : windows1252Char(b));
    }
}

namespace {

// Maps a capital to its small letter in ASCII, Latin-1, Latin Extended-A, basic Greek and
// Cyrillic; characters outside these ranges come back unchanged.
char32_t lower(char32_t c) {
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    // In these ranges the small letter lies 32 higher, as U+00C0 to U+00E0. U+00D7 is the
    // multiplication sign and U+03A2 is unassigned, so neither may be shifted.
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2))
        return c + 32;
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149) {
        // Latin Extended-A pairs upper/lower on even/odd, shifted by one in two runs.
        const bool shifted = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        // In the shifted runs the capital is the odd one: U+0141 gives U+0142, while outside them
        // U+0100 gives U+0101.
        if (shifted)
            return (c % 2 == 1) ? c + 1 : c;
        return (c % 2 == 0) ? c + 1 : c;
    }
    if (c >= 0x410 && c <= 0x42F)
        return c + 32;
    // These Cyrillic capitals lie 80 below their small letters, not 32: U+0401 gives U+0451.
    if (c >= 0x400 && c <= 0x40F)
        return c + 80;
    return c;
}

} // namespace

// Bytes that are not well-formed UTF-8 are copied as they are, one at a time, so the loop moves on
// for any input and such strings can still be compared.
std::string foldCase(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The lead byte gives the length of the sequence; 0 marks a byte that cannot start one,
        // such as a stray continuation byte.
        std::size_t len = b < 0x80         ? 1
                          : (b >> 5) == 6  ? 2
                          : (b >> 4) == 14 ? 3
                          : (b >> 3) == 30 ? 4
                                           : 0;
        // The length test also catches a sequence cut off by the end of the string, so the loop
        // below stays within it.
        if (len == 0 || i + len > s.size()) {
            out.push_back(s[i++]);
            continue;
        }
        // The mask strips the length bits from the lead byte: 0x1F for two bytes, 0x0F for three,
        // 0x07 for four.
        char32_t c = len == 1 ? b : b & (0x7F >> len);
        bool valid = true;
        for (std::size_t k = 1; k < len; ++k) {
            const auto cont = static_cast<unsigned char>(s[i + k]);
            valid = valid && (cont & 0xC0) == 0x80;
            c = (c << 6) | (cont & 0x3F);
        }
        // Only the lead byte is passed over, and the bytes after it are tried again as starts of
        // their own: in C3 41 the C3 is copied and the 41 still becomes a small a.
        if (!valid) {
            out.push_back(s[i++]);
            continue;
        }
        appendUtf8(out, lower(c));
        i += len;
    }
    return out;
}

} // namespace jet::detail
