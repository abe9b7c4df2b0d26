/*
 * Turns rows into the stored row format and packs them onto pages taken from the page file. add
 * encodes a row into row_, puts the body of a moved row on an overflow page, then places the
 * result on the open data page. Long values leave the row during encoding, so they are stored
 * before the row itself has a place. Data, overflow and long-value pages stay open side by side,
 * and each is written once a row no longer fits. finish has to come last, or the pages still open
 * are lost.
 */
#include "tools/mdbwriter/TableAppender.h"

#include "tools/mdbwriter/ValueEncoding.h"

#include <cmath>
#include <limits>

namespace mdbwriter {

namespace {

using jet::ColumnType;
using Kind = Cell::Kind;

// The top byte of the length word holds these flags and the lower three hold the length: 5 bytes
// kept inline give 0x80000005. A chained value has neither flag.
constexpr std::uint32_t longValueInline = 0x80000000u;
constexpr std::uint32_t longValueOnePage = 0x40000000u;
constexpr std::size_t longValueHeader = 12;
constexpr std::size_t maxLongValue = 0xFFFFFF; // the length is read as three bytes
constexpr std::size_t chainChunk = RowPage::maxRowLength - 4;
constexpr std::size_t maxCompressedMemoChars = 1024;

[[noreturn]] void badValue(const ColumnLayout& col, const std::string& why) {
    throw WriteError("column \"" + col.def.name + "\": " + why);
}

void expectKind(const ColumnLayout& col, const Cell& cell, Kind kind, const char* what) {
    if (cell.kind != kind)
        badValue(col, std::string("expects ") + what);
}

} // namespace

TableAppender::TableAppender(PageFile& file, const TableLayout& layout,
                             std::uint32_t definitionPage, std::int64_t lastAutoNumber,
                             const WriteOptions& options)
    : file_(file), layout_(layout), definitionPage_(definitionPage), options_(options),
      lastAutoNumber_(lastAutoNumber) {}

void TableAppender::addAll(RowSource& source) {
    source.start(nextAutoNumber());
    Row row;
    RowState state = RowState::Live;
    while (source.next(row, state))
        add(row, state);
}

// Encoding comes first, so a refused row changes no row count and takes no slot on a data page,
// though long values stored before the error stay where they are. A deleted row is encoded in full
// too.
void TableAppender::add(const Row& row, RowState state) {
    encode(row);
    if (state == RowState::Moved) {
        if (!overflow_.fits(row_.size())) {
            flush(overflow_);
            startPage(overflow_);
        }
        // The body goes to the overflow page under the deleted flag, and row_ shrinks to a 4-byte
        // pointer to it. This has to happen before the data page is tested for room, since only
        // those 4 bytes go there.
        const std::uint32_t target = overflow_.add(row_.data(), row_.size(), rowDeletedFlag);
        std::uint8_t pointer[4];
        put32(pointer, pageRow(overflow_.number(), target));
        row_.assign(pointer, pointer + 4);
    }
    if (!data_.fits(row_.size())) {
        flush(data_);
        startPage(data_);
    }
    const std::uint16_t flags = state == RowState::Deleted ? rowDeletedFlag
                                : state == RowState::Moved ? rowPointerFlag
                                                           : 0;
    data_.add(row_.data(), row_.size(), flags);
    if (state == RowState::Deleted)
        ++deletedRows_;
    else
        ++liveRows_;
    // A moved row is counted as live as well, so movedRows_ is a part of liveRows_.
    if (state == RowState::Moved)
        ++movedRows_;
}

// The result refers to row_, so the next encode or add overwrites it. Cells match columns by
// position.
const Bytes& TableAppender::encode(const Row& row) {
    if (row.size() != layout_.columns.size())
        throw WriteError("table \"" + layout_.name + "\": a row has " + std::to_string(row.size()) +
                         " values for " + std::to_string(layout_.columns.size()) + " columns");
    encodeRow(row);
    // encodeRow checks the length after each column, but the offset table and the mask come after
    // that, so the full row is measured again.
    if (row_.size() > RowPage::maxRowLength)
        throw WriteError("table \"" + layout_.name + "\": a row is longer than a page can hold");
    return row_;
}

void TableAppender::finish() {
    flush(data_);
    flush(overflow_);
    if (longValues_.open()) {
        file_.write(longValues_.number(), longValues_.finish());
    }
}

// Data and overflow pages both go into dataPages_; long-value pages are only counted.
void TableAppender::startPage(RowPage& page) {
    const std::uint32_t number = file_.allocate();
    page.startData(number, definitionPage_);
    dataPages_.push_back(number);
}

void TableAppender::flush(RowPage& page) {
    if (page.open())
        file_.write(page.number(), page.finish());
}

// Builds the row front to back: the column count in 2 bytes, the fixed area, the variable values,
// their offset table, then the mask. With a 4-byte fixed area and two binary values of 3 and 2
// bytes, the values start at 6 and 9 and end at 11. The table then holds 11, 9, 6 and the count 2
// in 8 bytes, and one mask byte makes the row 20 bytes long.
void TableAppender::encodeRow(const Row& row) {
    const std::size_t columns = layout_.columns.size();
    const std::size_t fixedStart = 2;
    row_.assign(fixedStart + layout_.fixedAreaSize, 0);
    put16(row_.data(), static_cast<std::uint32_t>(columns));
    std::vector<std::uint8_t> mask((columns + 7) / 8, 0);
    varOffsets_.clear();

    for (std::size_t k = 0; k < columns; ++k) {
        const ColumnLayout& col = layout_.columns[k];
        const Cell* cell = &row[k];
        Cell numbered;
        // A null takes the next number, and a given number above the last one raises the counter:
        // after 7, a null becomes 8, a given 20 is kept, and the next null becomes 21. A given 5
        // is stored but leaves the counter alone.
        if (static_cast<int>(k) == layout_.autoNumberColumn) {
            if (cell->isNull()) {
                numbered = Cell::integer(++lastAutoNumber_);
                cell = &numbered;
            } else if (cell->kind == Kind::Int && cell->i > lastAutoNumber_) {
                lastAutoNumber_ = cell->i;
            }
        }
        bool present = !cell->isNull();
        if (col.def.type == ColumnType::Bool) {
            if (present)
                expectKind(col, *cell, Kind::Bool, "a Yes/No value");
            present = present && cell->i != 0; // the mask bit is the value itself
        }
        if (present)
            mask[k / 8] = static_cast<std::uint8_t>(mask[k / 8] | (1u << (k % 8)));
        if (col.fixed) {
            if (present && col.fixedSize > 0)
                encodeFixed(col, *cell, &row_[fixedStart + col.fixedOffset]);
        } else {
            // The offset is recorded for a null as well, which gives it zero length and keeps the
            // table at varCount entries. The mask bit is what tells a null from an empty value.
            varOffsets_.push_back(static_cast<std::uint16_t>(row_.size()));
            if (present)
                appendVariable(col, *cell);
        }
        // Tested in every round so that the next offset still fits the 16 bits it is cast to.
        if (row_.size() > RowPage::maxRowLength)
            throw WriteError("table \"" + layout_.name +
                             "\": a row is longer than a page can hold");
    }
    if (layout_.varCount > 0) {
        // End of the data, then the offsets last to first, then their count.
        const std::size_t end = row_.size();
        row_.resize(end + 2 * (layout_.varCount + 1) + 2);
        std::uint8_t* p = &row_[end];
        put16(p, static_cast<std::uint32_t>(end));
        p += 2;
        for (std::size_t v = varOffsets_.size(); v-- > 0; p += 2)
            put16(p, varOffsets_[v]);
        put16(p, layout_.varCount);
    }
    row_.insert(row_.end(), mask.begin(), mask.end());
}

void TableAppender::encodeFixed(const ColumnLayout& col, const Cell& cell, std::uint8_t* out) {
    switch (col.def.type) {
    case ColumnType::Byte:
    case ColumnType::Int:
    case ColumnType::Long: {
        expectKind(col, cell, Kind::Int, "a whole number");
        const std::int64_t lo = col.def.type == ColumnType::Byte ? 0
                                : col.def.type == ColumnType::Int
                                    ? -32768
                                    : std::numeric_limits<std::int32_t>::min();
        const std::int64_t hi = col.def.type == ColumnType::Byte ? 255
                                : col.def.type == ColumnType::Int
                                    ? 32767
                                    : std::numeric_limits<std::int32_t>::max();
        if (cell.i < lo || cell.i > hi)
            badValue(col, std::to_string(cell.i) + " is out of the column's range");
        // The cast keeps the two's complement bits, so -2 becomes 0xFFFFFFFE and an Int column
        // stores its low half, 0xFFFE.
        const auto v = static_cast<std::uint32_t>(cell.i);
        if (col.fixedSize == 1)
            out[0] = static_cast<std::uint8_t>(v);
        else if (col.fixedSize == 2)
            put16(out, v);
        else
            put32(out, v);
        break;
    }
    case ColumnType::Money:
        expectKind(col, cell, Kind::Money, "a currency amount");
        put64(out, static_cast<std::uint64_t>(cell.i));
        break;
    case ColumnType::Float: {
        expectKind(col, cell, Kind::Double, "a number");
        const auto f = static_cast<float>(cell.d);
        std::uint32_t bits;
        std::memcpy(&bits, &f, 4);
        put32(out, bits);
        break;
    }
    case ColumnType::Double:
    case ColumnType::DateTime: {
        if (col.def.type == ColumnType::DateTime)
            expectKind(col, cell, Kind::DateTime, "a date/time");
        else
            expectKind(col, cell, Kind::Double, "a number");
        if (!std::isfinite(cell.d))
            badValue(col, "a value must be finite");
        std::uint64_t bits;
        std::memcpy(&bits, &cell.d, 8);
        put64(out, bits);
        break;
    }
    case ColumnType::Guid:
        expectKind(col, cell, Kind::Guid, "a GUID");
        encodeGuid(out, cell.s);
        break;
    case ColumnType::Numeric:
        expectKind(col, cell, Kind::Decimal, "a decimal text");
        encodeDecimal(out, cell.s, col.def.precision, col.def.scale);
        break;
    default:
        badValue(col, "internal error: not a fixed-size type");
    }
}

void TableAppender::appendVariable(const ColumnLayout& col, const Cell& cell) {
    switch (col.def.type) {
    case ColumnType::Text: {
        expectKind(col, cell, Kind::Text, "a text");
        const std::u16string text = utf16FromUtf8(cell.s);
        // The length is in UTF-16 units, so a character outside the basic plane uses up two of
        // them.
        if (text.size() > col.def.size)
            badValue(col, "\"" + cell.s + "\" is longer than " + std::to_string(col.def.size) +
                              " characters");
        appendJetText(row_, text, col.compressed);
        break;
    }
    case ColumnType::Binary:
        expectKind(col, cell, Kind::Bytes, "bytes");
        if (cell.s.size() > col.def.size)
            badValue(col, "a value is longer than the column");
        row_.insert(row_.end(), cell.s.begin(), cell.s.end());
        break;
    case ColumnType::Memo: {
        expectKind(col, cell, Kind::Text, "a text");
        const std::u16string text = utf16FromUtf8(cell.s);
        scratch_.clear();
        // Only memos of up to 1024 characters may be compressed.
        appendJetText(scratch_, text, col.compressed && text.size() <= maxCompressedMemoChars);
        appendLongValue(scratch_);
        break;
    }
    case ColumnType::Ole:
        expectKind(col, cell, Kind::Bytes, "bytes");
        scratch_.assign(cell.s.begin(), cell.s.end());
        appendLongValue(scratch_);
        break;
    default:
        badValue(col, "internal error: not a variable-length type");
    }
}

// Picks one of three forms by size. A short value follows its header inside the row, a middle one
// takes a single row on a long-value page, and a larger one is cut into a chain. The row gets a
// 12-byte header in each case, with its last 4 bytes zero. An empty value ends up inline whatever
// the limit is.
void TableAppender::appendLongValue(const Bytes& value) {
    if (value.size() > maxLongValue)
        throw WriteError("table \"" + layout_.name + "\": a long value is larger than 16 MB");
    std::uint8_t header[longValueHeader] = {};
    const auto length = static_cast<std::uint32_t>(value.size());
    if (value.size() <= options_.inlineLongValueLimit) {
        put32(header, length | longValueInline);
        row_.insert(row_.end(), header, header + longValueHeader);
        row_.insert(row_.end(), value.begin(), value.end());
        return;
    }
    if (value.size() <= RowPage::maxRowLength) {
        put32(header, length | longValueOnePage);
        put32(header + 4, storeLongValueRow(value.data(), value.size()));
    } else {
        // A chain: each piece starts with the pointer to the next; written last to first so
        // every piece knows where its successor went.
        std::uint32_t next = 0;
        Bytes piece;
        // Rounds up: a value 10 bytes over two chunks gives 3 pieces. The third, holding 10 bytes
        // behind a zero pointer, is stored first, then the second, then the first, whose address
        // goes into the header.
        const std::size_t pieces = (value.size() + chainChunk - 1) / chainChunk;
        for (std::size_t k = pieces; k-- > 0;) {
            const std::size_t from = k * chainChunk;
            const std::size_t to = std::min(value.size(), from + chainChunk);
            piece.resize(4 + to - from);
            put32(piece.data(), next);
            std::copy(value.begin() + static_cast<std::ptrdiff_t>(from),
                      value.begin() + static_cast<std::ptrdiff_t>(to), piece.begin() + 4);
            next = storeLongValueRow(piece.data(), piece.size());
        }
        put32(header, length);
        put32(header + 4, next);
    }
    row_.insert(row_.end(), header, header + longValueHeader);
}

std::uint32_t TableAppender::storeLongValueRow(const std::uint8_t* data, std::size_t length) {
    if (!longValues_.fits(length)) {
        if (longValues_.open())
            file_.write(longValues_.number(), longValues_.finish());
        longValues_.startLongValues(file_.allocate());
        ++longValuePages_;
    }
    return pageRow(longValues_.number(), longValues_.add(data, length));
}

} // namespace mdbwriter
