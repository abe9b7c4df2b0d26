/*
 * Maps between bytes and characters through one table for 0x80 to 0x9F, used forwards by index and
 * backwards by search.
 */
#include "data/jet/Windows1252.h"

namespace jet {
namespace {

// Bytes 0x80..0x9F; the others equal their Latin-1 code points.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

char16_t windows1252Char(std::uint8_t byte) {
    return (byte >= 0x80 && byte < 0xA0) ? kHighControls[byte - 0x80] : char16_t(byte);
}

int windows1252Byte(char16_t c) {
    // Characters 0x80 to 0x9F must go through the table: U+0081 is found there, but U+0080 gives
    // -1 because byte 0x80 is the euro sign.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (int k = 0; k < 32; ++k) {
        if (kHighControls[k] == c)
            return 0x80 + k;
    }
    return -1;
}

} // namespace jet
