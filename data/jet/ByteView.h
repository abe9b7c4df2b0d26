// Bounds-checked little-endian reads over a block of bytes (a page, a row, a field).
// Every read of file data goes through here, so a bad offset becomes a FormatError.
#pragma once

#include "data/jet/JetTypes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace jet::detail {

// A fault in the file's structure. The message says what is wrong; the database adds the
// file name (and the table) before it reaches the caller as a jet::Error.
class FormatError : public Error {
public:
    using Error::Error;
};

[[noreturn]] void throwFormatError(const std::string& what);

class ByteView {
public:
    ByteView() = default;
    ByteView(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    bool fits(std::size_t offset, std::size_t length) const {
        return offset <= size_ && length <= size_ - offset;
    }
    void require(std::size_t offset, std::size_t length) const {
        if (!fits(offset, length))
            outOfRange(offset, length);
    }

    std::uint8_t u8(std::size_t offset) const {
        require(offset, 1);
        return data_[offset];
    }
    std::uint16_t u16(std::size_t offset) const {
        require(offset, 2);
        return static_cast<std::uint16_t>(data_[offset] | (data_[offset + 1] << 8));
    }
    std::uint32_t u32(std::size_t offset) const {
        require(offset, 4);
        return static_cast<std::uint32_t>(data_[offset]) |
               (static_cast<std::uint32_t>(data_[offset + 1]) << 8) |
               (static_cast<std::uint32_t>(data_[offset + 2]) << 16) |
               (static_cast<std::uint32_t>(data_[offset + 3]) << 24);
    }
    std::uint64_t u64(std::size_t offset) const {
        return u32(offset) | (static_cast<std::uint64_t>(u32(offset + 4)) << 32);
    }
    double f64(std::size_t offset) const {
        const std::uint64_t bits = u64(offset);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    float f32(std::size_t offset) const {
        const std::uint32_t bits = u32(offset);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    ByteView sub(std::size_t offset, std::size_t length) const {
        require(offset, length);
        return ByteView(data_ + offset, length);
    }

private:
    [[noreturn]] void outOfRange(std::size_t offset, std::size_t length) const;

    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace jet::detail
