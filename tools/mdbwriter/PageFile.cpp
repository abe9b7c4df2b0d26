/*
 * Reads and writes whole 4096-byte pages at byte offset page number times page size, and builds
 * row-holding pages in memory. A RowPage is begun with startData or startLongValues, takes rows
 * through add while fits allows, and is sealed by finish, whose page can then be written. Every
 * I/O failure becomes a WriteError carrying the path and the system's reason.
 */
#include "tools/mdbwriter/PageFile.h"

#include <cerrno>
#include <sys/types.h>

namespace mdbwriter {

namespace {

std::string systemError(const std::string& what, const std::string& path) {
    return path + ": " + what + ": " + std::strerror(errno);
}

} // namespace

PageFile::PageFile(const std::string& path, Mode mode) : path_(path) {
    const char* how = mode == Mode::Create ? "w+b" : mode == Mode::Update ? "r+b" : "rb";
    file_.reset(std::fopen(path.c_str(), how));
    if (!file_)
        throw WriteError(systemError("cannot open", path));
    if (mode != Mode::Create) {
        if (fseeko(file_.get(), 0, SEEK_END) != 0)
            throw WriteError(systemError("cannot read", path));
        const off_t size = ftello(file_.get());
        if (size < 0)
            throw WriteError(systemError("cannot read", path));
        // A partial last page or fewer than four pages is refused, so 16384 bytes is the smallest
        // size accepted and gives a page count of 4.
        if (size % static_cast<off_t>(pageSize) != 0 || size < static_cast<off_t>(4 * pageSize))
            throw WriteError(path + ": not a Jet 4 file written by this writer (odd size)");
        pageCount_ = static_cast<std::uint32_t>(size / static_cast<off_t>(pageSize));
    }
}

void PageFile::write(std::uint32_t pageNumber, const Page& page) {
    if (fseeko(file_.get(), static_cast<off_t>(pageNumber) * static_cast<off_t>(pageSize),
               SEEK_SET) != 0 ||
        std::fwrite(page.data(), 1, pageSize, file_.get()) != pageSize)
        throw WriteError(systemError("cannot write", path_));
    // Pages taken from allocate are counted already; this covers a write to a number beyond the
    // count.
    if (pageNumber >= pageCount_)
        pageCount_ = pageNumber + 1;
    if (written_)
        written_(pageNumber);
}

Page PageFile::read(std::uint32_t pageNumber) {
    if (pageNumber >= pageCount_)
        throw WriteError(path_ + ": page " + std::to_string(pageNumber) +
                         " is past the end of the file");
    Page page(pageSize);
    if (fseeko(file_.get(), static_cast<off_t>(pageNumber) * static_cast<off_t>(pageSize),
               SEEK_SET) != 0 ||
        std::fread(page.data(), 1, pageSize, file_.get()) != pageSize)
        throw WriteError(systemError("cannot read", path_));
    return page;
}

void PageFile::close() {
    if (!file_)
        return;
    // Flushing first brings out errors of buffered writes. Ownership is released before fclose, so
    // the handle is not closed a second time when this throws.
    const bool ok = std::fflush(file_.get()) == 0;
    std::FILE* f = file_.release();
    if (std::fclose(f) != 0 || !ok)
        throw WriteError(systemError("cannot write", path_));
}

void RowPage::startData(std::uint32_t pageNumber, std::uint32_t owner) {
    std::fill(page_.begin(), page_.end(), 0);
    page_[0] = 0x01;
    page_[1] = 0x01;
    put32(&page_[4], owner);
    number_ = pageNumber;
    rows_ = 0;
    top_ = pageSize;
    open_ = true;
}

void RowPage::startLongValues(std::uint32_t pageNumber) {
    startData(pageNumber, 0);
    // LVAL takes the four bytes where a data page keeps its owner, so it must follow startData,
    // which clears the page.
    std::memcpy(&page_[4], "LVAL", 4);
}

// Rows grow down while their entries grow up from byte 14. On a fresh page a 100-byte row moves
// top_ from 4096 to 3996, stores 3996 at byte 14 and returns 0. Offsets stay below 0x2000, so the
// flag bits can share the entry.
std::uint32_t RowPage::add(const std::uint8_t* data, std::size_t length, std::uint16_t flags) {
    top_ -= length;
    std::memcpy(&page_[top_], data, length);
    put16(&page_[rowTableOffset + 2 * rows_], static_cast<std::uint32_t>(top_) | flags);
    return static_cast<std::uint32_t>(rows_++);
}

const Page& RowPage::finish() {
    // Free space is the gap between the last entry and the lowest row: with that one row, 3996 -
    // 14 - 2 = 3980.
    put16(&page_[2], static_cast<std::uint32_t>(top_ - rowTableOffset - 2 * rows_));
    put16(&page_[12], static_cast<std::uint32_t>(rows_));
    open_ = false;
    return page_;
}

} // namespace mdbwriter
