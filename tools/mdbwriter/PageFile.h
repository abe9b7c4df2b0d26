// Fixed-size pages of a Jet 4 file on disk, little-endian helpers and a builder for pages
// that hold rows behind a row-offset table (data, LVAL and usage-map pages).
#pragma once

#include "tools/mdbwriter/MdbWriter.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mdbwriter {

constexpr std::size_t pageSize = 4096;
constexpr std::size_t rowTableOffset = 14;  // data page: row count at 12, offsets from 14
constexpr std::size_t maxRowsPerPage = 255; // a row pointer keeps the row number in one byte
constexpr std::uint16_t rowDeletedFlag = 0x8000;
constexpr std::uint16_t rowPointerFlag = 0x4000;
constexpr std::uint16_t rowOffsetMask = 0x1FFF;

using Page = std::vector<std::uint8_t>;

inline void put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void put32(std::uint8_t* p, std::uint32_t v) {
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}
inline void put64(std::uint8_t* p, std::uint64_t v) {
    put32(p, static_cast<std::uint32_t>(v));
    put32(p + 4, static_cast<std::uint32_t>(v >> 32));
}
inline std::uint16_t get16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t get32(const std::uint8_t* p) {
    return get16(p) | (static_cast<std::uint32_t>(get16(p + 2)) << 16);
}

// A page/row pointer: row number in the low byte, page number above it.
inline std::uint32_t pageRow(std::uint32_t page, std::uint32_t row) {
    return (page << 8) | row;
}

// The file, opened for writing pages at any position. Closes itself.
class PageFile {
public:
    enum class Mode { Create, Update, Read };
    PageFile(const std::string& path, Mode mode);
    PageFile(const PageFile&) = delete;
    PageFile& operator=(const PageFile&) = delete;

    const std::string& path() const { return path_; }
    std::uint32_t pageCount() const { return pageCount_; }
    // Hands out the next page number at the end of the file.
    std::uint32_t allocate() { return pageCount_++; }
    void write(std::uint32_t pageNumber, const Page& page);
    // Told the number of each page written from now on.
    void onWrite(std::function<void(std::uint32_t page)> written) { written_ = std::move(written); }
    Page read(std::uint32_t pageNumber);
    void close(); // flushes; throws on a failed write

private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::string path_;
    std::unique_ptr<std::FILE, Closer> file_;
    std::uint32_t pageCount_ = 0;
    std::function<void(std::uint32_t)> written_;
};

// Fills one page whose rows grow down from the end of the page behind a table of offsets.
class RowPage {
public:
    RowPage() : page_(pageSize, 0) {}
    // A data page owned by the table whose definition is at `owner`, or an LVAL page.
    void startData(std::uint32_t pageNumber, std::uint32_t owner);
    void startLongValues(std::uint32_t pageNumber);
    bool open() const { return open_; }
    std::uint32_t number() const { return number_; }
    std::size_t rows() const { return rows_; }
    bool fits(std::size_t length) const {
        return open_ && rows_ < maxRowsPerPage && rowTableOffset + 2 * (rows_ + 1) + length <= top_;
    }
    // Adds a row (it must fit) and returns its row number.
    std::uint32_t add(const std::uint8_t* data, std::size_t length, std::uint16_t flags = 0);
    // Writes the free space and row count and hands the finished page out.
    const Page& finish();

    static constexpr std::size_t maxRowLength = pageSize - rowTableOffset - 2;

private:
    Page page_;
    std::uint32_t number_ = 0;
    std::size_t rows_ = 0;
    std::size_t top_ = pageSize;
    bool open_ = false;
};

} // namespace mdbwriter
