// Small helpers shared by the column store, the loader and the result model.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace logdb {

// A double kept in a 64-bit cell, and back, bit for bit.
inline std::int64_t bitsOf(double d) {
    std::int64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

inline double doubleOf(std::int64_t bits) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// An SQL identifier in double quotes, inner quotes doubled.
inline std::string quoteIdentifier(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

} // namespace logdb
