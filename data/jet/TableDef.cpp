/*
 * Turns a table's definition pages into one TableDef. The page chain is first joined into a single
 * buffer, so the parser can address counts, column entries and names by offset without minding
 * page borders. Behind the fixed block and the index entries lie the column entries, all of one
 * size, and then the column names in the same order, each with its length in front. One loop reads
 * both areas side by side, and only afterwards are the columns put in number order.
 */
#include "data/jet/TableDef.h"

#include "data/jet/DataPage.h"
#include "data/jet/TextDecoder.h"

#include <algorithm>
#include <unordered_set>

namespace jet::detail {
namespace {

// No real definition comes near this; it bounds what a looping chain can make us read.
constexpr std::size_t kMaxDefinitionPages = 256;

// Follows the chain from `first` and returns the joined bytes. The first page keeps its 8-byte
// header, so offsets in the layout count from the start of that page; later pages lose theirs, so
// the content runs on without a gap. Two pages of 4096 bytes give 4096 + 4088 = 8184 bytes. A
// `first` of 0 yields an empty buffer.
std::vector<std::uint8_t> readDefinitionPages(PageSource& source, std::uint32_t first) {
    std::vector<std::uint8_t> bytes;
    std::unordered_set<std::uint32_t> seen;
    PageBuffer page;
    for (std::uint32_t next = first; next != 0;) {
        if (!seen.insert(next).second)
            throwFormatError("the table definition's page chain loops at page " +
                             std::to_string(next));
        // The current page is already in the set, so 256 pages pass and the 257th is refused
        // before it is loaded.
        if (seen.size() > kMaxDefinitionPages)
            throwFormatError("the table definition spans too many pages");
        source.load(next, page);
        if (page.type() != kTableDefPageType)
            throwFormatError("page " + std::to_string(next) + " is not a table definition page");
        if (bytes.empty())
            bytes.insert(bytes.end(), page.bytes.begin(), page.bytes.end());
        else
            bytes.insert(bytes.end(), page.bytes.begin() + 8, page.bytes.end());
        // The link must be taken before the next load refills the buffer; 0 ends the chain.
        next = page.view().u32(4);
    }
    return bytes;
}

// A negative size from fixedValueSize means the type alone does not settle the width, so the size
// declared in the column entry is used.
std::uint16_t fixedSizeOf(std::uint8_t type, std::uint16_t declared) {
    const int size = fixedValueSize(type);
    return size >= 0 ? static_cast<std::uint16_t>(size) : declared;
}

} // namespace

TableInfo TableDef::info() const {
    TableInfo info;
    info.name = name;
    info.rowCount = rowCount;
    info.columns.reserve(columns.size());
    for (const ColumnDef& c : columns)
        info.columns.push_back(c.column);
    return info;
}

TableDef readTableDef(PageSource& source, const Layout& layout, std::uint32_t page,
                      const std::string& name) {
    const std::vector<std::uint8_t> bytes = readDefinitionPages(source, page);
    const ByteView tdef(bytes.data(), bytes.size());

    TableDef def;
    def.name = name;
    def.page = page;
    def.rowCount = tdef.u32(layout.tdefRowCount);
    def.varColumnSlots = tdef.u16(layout.tdefVarColumns);
    const std::uint16_t columnCount = tdef.u16(layout.tdefColumnCount);
    const std::uint32_t realIndexCount = tdef.u32(layout.tdefRealIndexCount);
    def.usageMap = tdef.u32(layout.tdefUsageMap);

    // Dividing here instead of multiplying keeps a huge count from overflowing; once past this
    // check, the product below is at most the buffer's size.
    if (realIndexCount > bytes.size() / layout.realIndexEntrySize)
        throwFormatError("the table definition claims " + std::to_string(realIndexCount) +
                         " indexes, more than it can hold");
    const std::size_t entries = layout.tdefBlockEnd + realIndexCount * layout.realIndexEntrySize;
    // The room for all column entries is checked before the vector is sized by a count taken from
    // the file.
    tdef.require(entries, std::size_t(columnCount) * layout.columnEntrySize);
    std::size_t namePos = entries + std::size_t(columnCount) * layout.columnEntrySize;

    def.columns.resize(columnCount);
    for (std::uint16_t i = 0; i < columnCount; ++i) {
        const ByteView entry =
            tdef.sub(entries + i * layout.columnEntrySize, layout.columnEntrySize);
        ColumnDef& c = def.columns[i];
        c.column.type = entry.u8(0);
        c.number = entry.u16(layout.columnNumber);
        c.varIndex = entry.u16(layout.columnVarIndex);
        const std::uint8_t flags = entry.u8(layout.columnFlags);
        c.fixed = (flags & kColumnFixedFlag) != 0;
        // Jet 3 sets 0x40 on ordinary columns too; it means an automatic GUID only on a GUID.
        c.column.autoNumber =
            (flags & kColumnAutoLongFlag) != 0 ||
            ((flags & kColumnAutoGuidFlag) != 0 && c.column.type == std::uint8_t(ColumnType::Guid));
        c.fixedOffset = entry.u16(layout.columnFixedOffset);
        c.column.size = entry.u16(layout.columnSize);
        c.fixedSize = fixedSizeOf(c.column.type, c.column.size);
        if (c.column.type == static_cast<std::uint8_t>(ColumnType::Numeric)) {
            c.column.precision = entry.u8(layout.columnMisc);
            c.column.scale = entry.u8(layout.columnMisc + 1);
        }
        const bool textual = c.column.type == static_cast<std::uint8_t>(ColumnType::Text) ||
                             c.column.type == static_cast<std::uint8_t>(ColumnType::Memo);
        if (textual) {
            const std::uint16_t own = entry.u16(layout.columnSortOrder);
            // A column without a sort order of its own (0) takes the one of the file's layout.
            c.column.sortOrder = own != 0 ? own : layout.sortOrder;
        }
        if (layout.jet3) {
            const std::uint16_t misc = entry.u16(layout.columnMisc);
            c.codePage = textual && misc != 0 ? misc : layout.codePage;
        }

        std::size_t nameLength;
        if (layout.columnNameLengthSize == 1) {
            nameLength = tdef.u8(namePos);
            namePos += 1;
        } else {
            nameLength = tdef.u16(namePos);
            namePos += 2;
        }
        // Names vary in length, so the place of each one is known only after the names before it
        // have been stepped over.
        const ByteView nameBytes = tdef.sub(namePos, nameLength);
        namePos += nameLength;
        if (layout.jet3)
            decodeCodePageText(nameBytes, layout.codePage, c.column.name);
        else
            decodeUcs2Text(nameBytes, c.column.name);
    }
    // Sorting has to wait until here, because names are matched to entries by their order in the
    // file. Columns with equal numbers keep that order.
    std::stable_sort(def.columns.begin(), def.columns.end(),
                     [](const ColumnDef& a, const ColumnDef& b) { return a.number < b.number; });
    return def;
}

} // namespace jet::detail
