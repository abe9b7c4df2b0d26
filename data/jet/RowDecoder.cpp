/*
 * Turns the raw bytes of one table row into one value per column. `decode` works from both ends of
 * the row: the column count and fixed data lie at the front, the null mask and the variable-column
 * table at the back. `readVarTable` checks that table first, so that the fields can then be cut
 * out by its offsets. `decodeValue` converts each field by its column's type and calls
 * `readLongValue` for memos and OLE data, which may lie on other pages. The buffers are reused
 * from row to row, so a result must be used before the next row is decoded.
 */
#include "data/jet/RowDecoder.h"

#include "data/jet/DataPage.h"
#include "data/jet/TextDecoder.h"
#include "data/jet/ValueText.h"

#include <unordered_set>

namespace jet::detail {
namespace {

// The first word of a long-value header holds the storage kind in its top two bits and the length
// in the other 30: 0x40000010 is 16 bytes in a single row elsewhere.
constexpr std::uint32_t kLongValueInline = 0x80000000u;
constexpr std::uint32_t kLongValueOnePage = 0x40000000u;
constexpr std::uint32_t kLongValueTypeMask = 0xC0000000u;
constexpr std::uint32_t kLongValueLengthMask = 0x3FFFFFFFu;
constexpr std::size_t kLongValueHeader = 12;

bool isType(const ColumnDef& c, ColumnType type) {
    return c.column.type == static_cast<std::uint8_t>(type);
}

} // namespace

RowDecoder::RowDecoder(PageSource& source, const Layout& layout, const TableDef& table)
    : source_(source), layout_(layout), table_(table), values_(table.columns.size()),
      texts_(table.columns.size()), longValues_(table.columns.size()) {}

// Finds where each variable column begins by reading backwards from the null mask: the column
// count, then the offsets from first to last. Fills `varOffsets_` with one entry more than there
// are columns, so that entry i + 1 is always the end of column i.
RowDecoder::VarTable RowDecoder::readVarTable(ByteView row, std::size_t nullMaskStart) {
    VarTable vt;
    const std::size_t base = layout_.rowColumnCountSize;
    if (table_.varColumnSlots == 0) {
        // Without variable columns there is no table to read, and the fixed data may reach up to
        // the null mask.
        vt.fixedEnd = nullMaskStart;
        vt.tableStart = nullMaskStart;
        return vt;
    }
    if (!layout_.jet3) {
        // Checked before the subtraction, which would wrap round on an unsigned value.
        if (nullMaskStart < base + 2)
            throwFormatError("a row is too short for its variable-column count");
        vt.count = row.u16(nullMaskStart - 2);
        const std::size_t entries = vt.count + 1; // the last entry is the end of the data
        if (nullMaskStart < base + 2 + entries * 2)
            throwFormatError("a row's variable-column table runs past its start");
        // With the null mask at 40 and 2 columns, the count is at 38, the three offsets at 36, 34
        // and 32, and the table starts at 32.
        vt.tableStart = nullMaskStart - 2 - entries * 2;
        varOffsets_.resize(entries);
        for (std::size_t i = 0; i < entries; ++i)
            varOffsets_[i] = row.u16(nullMaskStart - 4 - i * 2);
    } else {
        // Jet 3 keeps one-byte offsets; a jump table says where each 256-byte step begins.
        if (nullMaskStart < base + 1)
            throwFormatError("a row is too short for its variable-column count");
        vt.count = row.u8(nullMaskStart - 1);
        const std::size_t entries = vt.count + 1;
        std::size_t jumps = (row.size() - 1) / 256;
        if (nullMaskStart < base + 1 + jumps + entries)
            throwFormatError("a row's variable-column table runs past its start");
        // Backwards from the null mask lie the count, the jump bytes and then the offsets. With
        // the mask at 518, 2 jumps and 5 columns, the first offset is at 514 and the table starts
        // at 509. As 509 / 256 is 1, only one jump counts, but the filler still takes its byte, so
        // this position is worked out before `jumps` is lowered.
        const std::size_t firstEntry = nullMaskStart - 1 - jumps - 1;
        vt.tableStart = firstEntry + 1 - entries;
        // The jump count follows the row's length; the last jump may be an unused filler.
        if (jumps > 0 && (firstEntry - vt.count) / 256 < jumps)
            --jumps;
        varOffsets_.resize(entries);
        std::size_t used = 0;
        for (std::size_t i = 0; i < entries; ++i) {
            // A jump byte names the entry from which offsets are 256 higher. If it is 2, entry 2
            // with byte 10 means offset 266. Several jumps may name the same entry when one value
            // spans more than one step, hence the loop.
            while (used < jumps && i == row.u8(nullMaskStart - 2 - used))
                ++used;
            varOffsets_[i] = row.u8(firstEntry - i) + used * 256;
        }
    }
    vt.fixedEnd = varOffsets_[0];
    if (vt.fixedEnd < base || vt.fixedEnd > vt.tableStart)
        throwFormatError("a row's variable data starts outside the row");
    // Offsets that never fall and stay before the table let `decode` subtract neighbours without
    // wrapping and cut fields without further checks. Equal neighbours are allowed: an empty
    // value.
    for (std::size_t i = 1; i <= vt.count; ++i)
        if (varOffsets_[i] < varOffsets_[i - 1] || varOffsets_[i] > vt.tableStart)
            throwFormatError("a row's variable-column offsets are out of order");
    return vt;
}

// Returns one value per table column, in the table's order. The array belongs to the decoder and
// is overwritten by the next call.
const Value* RowDecoder::decode(ByteView row) {
    const std::size_t base = layout_.rowColumnCountSize;
    // The row's own count, not the table's, sets the size of the null mask: 9 columns need 2
    // bytes.
    const std::size_t rowColumns = base == 1 ? row.u8(0) : row.u16(0);
    const std::size_t nullMaskSize = (rowColumns + 7) / 8;
    if (row.size() < base + nullMaskSize)
        throwFormatError("a row is shorter than its null mask");
    const std::size_t nullMaskStart = row.size() - nullMaskSize;
    const std::uint8_t* nullMask = row.data() + nullMaskStart;
    const VarTable vt = readVarTable(row, nullMaskStart);

    for (std::size_t i = 0; i < table_.columns.size(); ++i) {
        const ColumnDef& c = table_.columns[i];
        Value& v = values_[i];
        // Cleared first, so a column skipped below does not keep the value of the row before.
        v = Value{};
        // A column added after the row was written is not in the row at all.
        const bool inRow = c.number < rowColumns;
        // A set bit means that a value is there. Column number 10 is bit 2 of byte 1.
        const bool present = inRow && (nullMask[c.number / 8] & (1u << (c.number % 8))) != 0;
        if (isType(c, ColumnType::Bool)) {
            // Yes/No lives in the null mask itself and is never null.
            v.kind = Value::Kind::Bool;
            v.i = present ? 1 : 0;
            continue;
        }
        if (!present)
            continue;
        if (c.fixed) {
            const std::size_t start = base + c.fixedOffset;
            // The start is compared first, so that the subtraction after it cannot wrap.
            if (start > vt.fixedEnd || c.fixedSize > vt.fixedEnd - start)
                throwFormatError("column '" + c.column.name +
                                 "' lies outside the row's fixed data");
            decodeValue(i, row.sub(start, c.fixedSize));
        } else {
            if (c.varIndex >= vt.count)
                continue; // the row predates the column
            const std::size_t start = varOffsets_[c.varIndex];
            decodeValue(i, row.sub(start, varOffsets_[c.varIndex + 1] - start));
        }
    }
    return values_.data();
}

void RowDecoder::decodeValue(std::size_t index, ByteView field) {
    const ColumnDef& c = table_.columns[index];
    Value& v = values_[index];
    std::string& text = texts_[index];
    // Sets a lower bound only: a longer field passes. Called ahead of each fixed-width read.
    auto need = [&](std::size_t size) {
        if (field.size() < size)
            throwFormatError("column '" + c.column.name + "' holds " +
                             std::to_string(field.size()) + " bytes, fewer than its type needs");
    };
    switch (static_cast<ColumnType>(c.column.type)) {
    case ColumnType::Byte:
        need(1);
        v.kind = Value::Kind::Int;
        v.i = field.u8(0);
        return;
    case ColumnType::Int:
        need(2);
        v.kind = Value::Kind::Int;
        // The narrowing cast brings back the sign: 0xFFFF becomes -1, not 65535.
        v.i = static_cast<std::int16_t>(field.u16(0));
        return;
    case ColumnType::Long:
    case ColumnType::Complex:
        need(4);
        v.kind = Value::Kind::Int;
        v.i = static_cast<std::int32_t>(field.u32(0));
        return;
    case ColumnType::BigInt:
        need(8);
        v.kind = Value::Kind::Int;
        v.i = static_cast<std::int64_t>(field.u64(0));
        return;
    case ColumnType::Money:
        need(8);
        v.kind = Value::Kind::Money;
        // Kept as the stored whole number; the Money kind tells the reader of the value that it is
        // a scaled amount.
        v.i = static_cast<std::int64_t>(field.u64(0));
        return;
    case ColumnType::Float:
        need(4);
        v.kind = Value::Kind::Double;
        v.d = field.f32(0);
        return;
    case ColumnType::Double:
        need(8);
        v.kind = Value::Kind::Double;
        v.d = field.f64(0);
        return;
    case ColumnType::DateTime:
        need(8);
        v.kind = Value::Kind::DateTime;
        v.d = field.f64(0);
        return;
    case ColumnType::Guid:
        need(16);
        formatGuid(field, text);
        v.kind = Value::Kind::Guid;
        v.text = text;
        return;
    case ColumnType::Numeric:
        need(17);
        // The scale comes from the column's definition, as it does not vary from row to row.
        formatDecimal(field, c.column.scale, text);
        v.kind = Value::Kind::Decimal;
        v.text = text;
        return;
    case ColumnType::Text:
        if (layout_.jet3)
            decodeCodePageText(field, c.codePage, text);
        else
            decodeUcs2Text(field, text);
        v.kind = Value::Kind::Text;
        v.text = text;
        return;
    case ColumnType::Memo: {
        const ByteView bytes = readLongValue(index, field);
        if (layout_.jet3)
            decodeCodePageText(bytes, c.codePage, text);
        else
            decodeUcs2Text(bytes, text);
        v.kind = Value::Kind::Text;
        v.text = text;
        return;
    }
    case ColumnType::Ole: {
        const ByteView bytes = readLongValue(index, field);
        v.kind = Value::Kind::Bytes;
        v.bytes = std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return;
    }
    default:
        // A type with no case of its own gives its raw bytes instead of failing the whole row.
        v.kind = Value::Kind::Bytes;
        v.bytes = std::string_view(reinterpret_cast<const char*>(field.data()), field.size());
        return;
    }
}

// Gives the bytes of a memo or OLE value. An inline value is a view into the row itself; any other
// is gathered in the column's own buffer, where it lasts until that column's next such value.
ByteView RowDecoder::readLongValue(std::size_t index, ByteView field) {
    const std::string& name = table_.columns[index].column.name;
    if (field.size() < kLongValueHeader)
        throwFormatError("column '" + name + "' has a long-value header of only " +
                         std::to_string(field.size()) + " bytes");
    const std::uint32_t word = field.u32(0);
    const std::size_t length = word & kLongValueLengthMask;
    const std::uint32_t type = word & kLongValueTypeMask;
    if (type == kLongValueInline) {
        if (length > field.size() - kLongValueHeader)
            throwFormatError("column '" + name + "': an inline long value runs past its field");
        return field.sub(kLongValueHeader, length);
    }
    // The length may claim up to 1 GiB, so it is held against the file's size before memory is
    // reserved for it.
    if (length > source_.fileSize())
        throwFormatError("column '" + name + "': a long value claims " + std::to_string(length) +
                         " bytes, more than the whole file");
    // The low byte is the row on the page, the rest the page number: 0x00012A03 is row 3 of page
    // 298.
    std::uint32_t pointer = field.u32(4);
    std::string& out = longValues_[index];
    out.clear();
    // The view returned lies in `longValuePage_`, which the next call may refill, so callers copy
    // the bytes out first. Each page is also noted in `touched_` when a list is set, repeats
    // included.
    auto loadRow = [&](std::uint32_t ptr) {
        source_.load(ptr >> 8, longValuePage_);
        if (touched_)
            touched_->push_back(ptr >> 8);
        if (longValuePage_.type() != kDataPageType)
            throwFormatError("column '" + name + "': page " + std::to_string(ptr >> 8) +
                             " holding a long value is not a data page");
        const RowSlot slot = pageRowSlot(layout_, longValuePage_.view(), ptr & 0xFF);
        return longValuePage_.view().sub(slot.start, slot.end - slot.start);
    };
    if (type == kLongValueOnePage) {
        const ByteView row = loadRow(pointer);
        if (length > row.size())
            throwFormatError("column '" + name + "': a long value is longer than its row");
        out.assign(reinterpret_cast<const char*>(row.data()), length);
    } else if (type == 0) {
        // A chain of rows, each starting with the pointer to the next.
        out.reserve(length);
        // Without this a chain that leads back to itself would repeat the same bytes until the
        // length was reached, and pass for a whole value.
        std::unordered_set<std::uint32_t> seen;
        while (out.size() < length) {
            if (pointer == 0)
                throwFormatError("column '" + name + "': a long-value chain ends after " +
                                 std::to_string(out.size()) + " of " + std::to_string(length) +
                                 " bytes");
            if (!seen.insert(pointer).second)
                throwFormatError("column '" + name + "': a long-value chain loops");
            const ByteView row = loadRow(pointer);
            if (row.size() <= 4)
                throwFormatError("column '" + name + "': an empty row in a long-value chain");
            // Read before the next `loadRow` replaces the page. The pointer of the row that
            // completes the value is never followed.
            pointer = row.u32(0);
            // The last row may hold more than is needed: for 5000 bytes in rows with 2000 each,
            // the third gives 1000.
            const std::size_t take = std::min(row.size() - 4, length - out.size());
            out.append(reinterpret_cast<const char*>(row.data()) + 4, take);
        }
    } else {
        // Both top bits set: no known way of storing a value.
        throwFormatError("column '" + name + "': unknown long-value type");
    }
    return ByteView(reinterpret_cast<const std::uint8_t*>(out.data()), out.size());
}

} // namespace jet::detail
