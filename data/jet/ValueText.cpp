/*
 * Writes GUIDs, decimals and currency amounts as text. Both number formats bring their magnitude
 * into four 32-bit words, least significant first, and share one routine that makes the digits by
 * repeated division, so no value passes through floating point.
 */
#include "data/jet/ValueText.h"

#include <algorithm>
#include <cstdint>

namespace jet::detail {
namespace {

void appendHex(std::string& out, std::uint8_t byte) {
    static const char digits[] = "0123456789ABCDEF";
    out.push_back(digits[byte >> 4]);
    out.push_back(digits[byte & 0x0F]);
}

// Writes the digits of `magnitude` (base 2^32 words, least significant first) and inserts
// the decimal point `scale` digits from the right.
void appendScaled(std::string& out, std::uint32_t words[4], unsigned scale, bool negative) {
    // A 128-bit magnitude has at most 39 digits, and callers keep `scale` at 38 or less, so 48
    // places are enough. The division below leaves `words` at zero.
    char digits[48];
    int count = 0;
    auto nonZero = [&] {
        return words[0] | words[1] | words[2] | words[3];
    };
    while (nonZero() && count < 48) {
        std::uint64_t remainder = 0;
        // Long division by ten from the top word down. The remainder stays below 10, so each
        // quotient fits in 32 bits; the last remainder is the next digit, lowest first.
        for (int w = 3; w >= 0; --w) {
            const std::uint64_t current = (remainder << 32) | words[w];
            words[w] = static_cast<std::uint32_t>(current / 10);
            remainder = current % 10;
        }
        digits[count++] = static_cast<char>('0' + remainder);
    }
    const bool zero = count == 0;
    // Pads until a digit stands before the point: magnitude 5 with scale 4 becomes 0.0005.
    while (count <= static_cast<int>(scale) && count < 48)
        digits[count++] = '0';
    // Zero gets no minus sign, even when the stored sign is set.
    if (negative && !zero)
        out.push_back('-');
    for (int i = count - 1; i >= 0; --i) {
        out.push_back(digits[i]);
        if (i == static_cast<int>(scale) && i != 0)
            out.push_back('.');
    }
}

} // namespace

void formatGuid(ByteView b, std::string& out) {
    b.require(0, 16);
    out.clear();
    out.push_back('{');
    // The first three groups are stored low byte first, so bytes 78 56 34 12 print as 12345678;
    // the last two groups keep their stored order.
    for (int i : {3, 2, 1, 0})
        appendHex(out, b.data()[i]);
    out.push_back('-');
    for (int i : {5, 4})
        appendHex(out, b.data()[i]);
    out.push_back('-');
    for (int i : {7, 6})
        appendHex(out, b.data()[i]);
    out.push_back('-');
    for (int i : {8, 9})
        appendHex(out, b.data()[i]);
    out.push_back('-');
    for (int i = 10; i < 16; ++i)
        appendHex(out, b.data()[i]);
    out.push_back('}');
}

void formatDecimal(ByteView b, unsigned scale, std::string& out) {
    b.require(0, 17);
    out.clear();
    std::uint32_t words[4];
    // Reverses the word order: words[0] comes from offset 13, words[3] from offset 1.
    for (int w = 0; w < 4; ++w)
        words[w] = b.u32(1 + 12 - 4 * w);
    appendScaled(out, words, std::min(scale, 38u), (b.u8(0) & 0x80) != 0);
}

void formatMoney(std::int64_t amount, std::string& out) {
    out.clear();
    const bool negative = amount < 0;
    // Negating after the cast to unsigned also works for the lowest int64, whose magnitude 2^63
    // has no signed form.
    const std::uint64_t magnitude =
        negative ? ~static_cast<std::uint64_t>(amount) + 1 : static_cast<std::uint64_t>(amount);
    std::uint32_t words[4] = {static_cast<std::uint32_t>(magnitude),
                              static_cast<std::uint32_t>(magnitude >> 32), 0, 0};
    appendScaled(out, words, 4, negative);
}

} // namespace jet::detail
