/*
 * Boils a run of bytes down to one 64-bit number, so that two states of a page can be compared
 * without keeping the bytes. Input of 32 bytes or more runs through four accumulators side by
 * side, which are then folded into one; shorter input starts from the seed alone. The leftover
 * bytes and a last mix follow. Nothing is kept between calls, and the result depends only on the
 * bytes, their count and the seed.
 */
#include "data/jet/PageTrace.h"

#include <cstring>

namespace jet {
namespace {

constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;
constexpr std::uint64_t kPrime3 = 0x165667B19E3779F9ull;
constexpr std::uint64_t kPrime4 = 0x85EBCA77C2B2AE63ull;
constexpr std::uint64_t kPrime5 = 0x27D4EB2F165667C5ull;

// `r` must lie between 1 and 63: at 0 the right shift would be by 64 bits, which is undefined.
inline std::uint64_t rotl(std::uint64_t x, int r) {
    return (x << r) | (x >> (64 - r));
}

// Eight bytes as a little-endian number.
inline std::uint64_t load64(const std::uint8_t* p) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::uint64_t v; // one load, where the byte loop below would not always become one
    std::memcpy(&v, p, sizeof v);
    return v;
#else
    std::uint64_t v = 0;
    for (int k = 7; k >= 0; --k)
        v = (v << 8) | p[k];
    return v;
#endif
}

inline std::uint64_t round(std::uint64_t acc, std::uint64_t input) {
    acc += input * kPrime2;
    return rotl(acc, 31) * kPrime1;
}

inline std::uint64_t merge(std::uint64_t acc, std::uint64_t value) {
    acc ^= round(0, value);
    return acc * kPrime1 + kPrime4;
}

} // namespace

// XXH64's construction: four lanes over 32-byte stripes, then the tail and a final mix.
std::uint64_t digestBytes(const std::uint8_t* p, std::size_t size, std::uint64_t seed) {
    const std::uint8_t* const end = p + size;
    std::uint64_t h;
    if (size >= 32) {
        std::uint64_t v1 = seed + kPrime1 + kPrime2, v2 = seed + kPrime2, v3 = seed,
                      v4 = seed - kPrime1;
        // With 77 bytes this takes two stripes (64 bytes), the eight-byte loop below one step, and
        // the byte loop the last 5.
        for (; p + 32 <= end; p += 32) {
            v1 = round(v1, load64(p));
            v2 = round(v2, load64(p + 8));
            v3 = round(v3, load64(p + 16));
            v4 = round(v4, load64(p + 24));
        }
        h = rotl(v1, 1) + rotl(v2, 7) + rotl(v3, 12) + rotl(v4, 18);
        h = merge(merge(merge(merge(h, v1), v2), v3), v4);
    } else {
        h = seed + kPrime5;
    }
    // The length goes into the state too, so inputs of different sizes part here even before their
    // tails are mixed.
    h += static_cast<std::uint64_t>(size);
    for (; p + 8 <= end; p += 8)
        h = rotl(h ^ round(0, load64(p)), 27) * kPrime1 + kPrime4;
    for (; p < end; ++p)
        h = rotl(h ^ (*p * kPrime5), 11) * kPrime1;
    h ^= h >> 33;
    h *= kPrime2;
    h ^= h >> 29;
    h *= kPrime3;
    return h ^ (h >> 32);
}

} // namespace jet
