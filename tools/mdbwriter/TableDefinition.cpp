/*
 * Decides where each column of a table lives in a row, turns that into a definition block, and
 * writes the block across chained pages or reads it back. layoutTable does the checks and gives
 * out the offsets, buildDefinition makes a byte stream from its result, and definitionPageCount
 * tells how many pages writeDefinition needs for it. The stream leaves room for a page header that
 * writeDefinition fills in. readDefinition runs the stored columns through layoutTable again and
 * accepts the block only if their places come out the same.
 */
#include "tools/mdbwriter/TableDefinition.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace mdbwriter {

namespace {

using jet::ColumnType;

constexpr std::uint8_t flagFixed = 0x01;
constexpr std::uint8_t flagUpdatable = 0x02;
constexpr std::uint8_t flagAutoLong = 0x04;
constexpr std::uint8_t extFlagCompressed = 0x01;
constexpr std::size_t maxNameLength = 64;
constexpr std::size_t maxColumns = 255;
constexpr std::uint32_t maxDefinitionPages = 64;

// Bytes a fixed column takes in the row; 0 for variable-length types.
std::uint16_t fixedSizeOf(ColumnType type) {
    return static_cast<std::uint16_t>(
        std::max(0, jet::fixedValueSize(static_cast<std::uint8_t>(type))));
}

// Also the gate for column types: one that is not listed ends in an exception, both when a table
// is laid out and when one is read back.
bool isFixed(ColumnType type) {
    switch (type) {
    case ColumnType::Text:
    case ColumnType::Memo:
    case ColumnType::Ole:
    case ColumnType::Binary:
        return false;
    case ColumnType::Bool:
    case ColumnType::Byte:
    case ColumnType::Int:
    case ColumnType::Long:
    case ColumnType::Money:
    case ColumnType::Float:
    case ColumnType::Double:
    case ColumnType::DateTime:
    case ColumnType::Guid:
    case ColumnType::Numeric:
        return true;
    default:
        throw WriteError("column type " + jet::columnTypeName(static_cast<std::uint8_t>(type)) +
                         " cannot be written to a Jet 4 file");
    }
}

std::string lower(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The limit counts UTF-16 units, the form in which names are stored, not UTF-8 bytes.
void checkName(const std::string& name, const std::string& what) {
    const std::u16string wide = utf16FromUtf8(name);
    if (wide.empty() || wide.size() > maxNameLength)
        throw WriteError(what + " \"" + name + "\" must have 1 to 64 characters");
}

} // namespace

// Places the columns in the order given. For Long, Text, Yes/No and Double, the three fixed ones
// get offsets 0, 4 and 4, since Yes/No takes no room, and the fixed area is 12 bytes; Text gets
// variable index 0. If this placement changes, tables stored under the former one fail the
// comparison in readDefinition.
TableLayout layoutTable(const TableDef& def, bool compressText, std::uint16_t sortOrder,
                        bool system) {
    checkName(def.name, "table name");
    if (def.columns.empty() || def.columns.size() > maxColumns)
        throw WriteError("table \"" + def.name + "\" must have 1 to 255 columns");
    TableLayout layout;
    layout.name = def.name;
    layout.system = system;
    std::set<std::string> names;
    std::uint32_t fixedArea = 0;
    for (std::size_t k = 0; k < def.columns.size(); ++k) {
        const ColumnDef& c = def.columns[k];
        checkName(c.name, "column name");
        if (!names.insert(lower(c.name)).second)
            throw WriteError("table \"" + def.name + "\" has two columns named \"" + c.name + "\"");
        ColumnLayout col;
        col.def = c;
        col.number = static_cast<std::uint16_t>(k);
        col.fixed = isFixed(c.type);
        if (c.autoNumber) {
            if (c.type != ColumnType::Long)
                throw WriteError("autonumber column \"" + c.name + "\" must be a Long Integer");
            if (layout.autoNumberColumn >= 0)
                throw WriteError("table \"" + def.name + "\" has more than one autonumber column");
            layout.autoNumberColumn = static_cast<int>(k);
        }
        if (col.fixed) {
            col.fixedOffset = static_cast<std::uint16_t>(fixedArea);
            col.fixedSize = fixedSizeOf(c.type);
            fixedArea += col.fixedSize;
            col.storedLength = c.type == ColumnType::Bool ? 1 : col.fixedSize;
            if (c.type == ColumnType::Numeric &&
                (c.precision < 1 || c.precision > 28 || c.scale > c.precision))
                throw WriteError("decimal column \"" + c.name +
                                 "\" needs 1-28 digits of precision and a scale within them");
        } else {
            // Counts variable columns only, in column order, which is the order in which encodeRow
            // collects a row's offsets.
            col.varIndex = layout.varCount++;
            if (c.type == ColumnType::Text) {
                if (c.size > 255)
                    throw WriteError("text column \"" + c.name +
                                     "\" may hold at most 255 characters");
                // A size of 0 stands for the full 255. The stored length is in bytes, two per
                // character, so 50 characters are kept as 100 and halved again on reading.
                col.def.size = c.size == 0 ? 255 : c.size;
                col.storedLength = static_cast<std::uint16_t>(2 * col.def.size);
            } else if (c.type == ColumnType::Binary) {
                if (c.size == 0 || c.size > 255)
                    throw WriteError("binary column \"" + c.name +
                                     "\" needs a size of 1 to 255 bytes");
                col.storedLength = c.size;
            }
            const bool textual = c.type == ColumnType::Text || c.type == ColumnType::Memo;
            col.compressed = compressText && textual;
            col.sortOrder = textual ? sortOrder : 0;
        }
        layout.columns.push_back(col);
    }
    if (fixedArea > 2000)
        throw WriteError("table \"" + def.name + "\" has too many fixed-size columns for a row");
    layout.fixedAreaSize = static_cast<std::uint16_t>(fixedArea);
    return layout;
}

// The stream is 63 header bytes, a 25-byte entry per column, then the names, each after its length
// in bytes. Two columns named Id and Name take 63 + 50 + 6 + 10 = 129 bytes, and 129 goes in at
// byte 8. Bytes 2 to 7 stay zero here, because they belong to the header of the first page.
Bytes buildDefinition(const TableLayout& layout, const DefinitionState& state) {
    Bytes b(tdef::columnsStart, 0);
    b[0] = 0x02;
    b[1] = 0x01;
    put32(&b[12], tdef::structureTag);
    put32(&b[tdef::rowCount], state.rowCount);
    put32(&b[tdef::autoNumber], static_cast<std::uint32_t>(state.lastAutoNumber));
    b[tdef::autoNumberFlag] = layout.autoNumberColumn >= 0 ? 0x01 : 0x00;
    b[tdef::tableType] = layout.system ? 0x53 : 0x4E;
    const auto count = static_cast<std::uint32_t>(layout.columns.size());
    put16(&b[tdef::maxColumns], count);
    put16(&b[tdef::varColumns], layout.varCount);
    put16(&b[tdef::columnCount], count);
    put32(&b[tdef::indexCount], 0);
    put32(&b[tdef::realIndexCount], 0);
    put32(&b[tdef::usedPages], state.usedPagesMap);
    put32(&b[tdef::freePages], state.freePagesMap);

    for (const ColumnLayout& col : layout.columns) {
        std::uint8_t e[tdef::columnEntrySize] = {};
        e[0] = static_cast<std::uint8_t>(col.def.type);
        put32(&e[1], tdef::structureTag);
        put16(&e[5], col.number);
        put16(&e[7], col.fixed ? 0 : col.varIndex);
        put16(&e[9], col.number);
        // Bytes 11 and 12 depend on the type: precision and scale for a decimal, the sort order
        // for a text. A reader has to look at the type first.
        if (col.def.type == ColumnType::Numeric) {
            e[11] = col.def.precision;
            e[12] = col.def.scale;
        } else if (col.def.type == ColumnType::Text || col.def.type == ColumnType::Memo) {
            put16(&e[11], col.sortOrder);
        }
        // An autonumber column gets 0x07, another fixed column 0x03 and a variable one 0x02.
        e[15] = static_cast<std::uint8_t>(flagUpdatable | (col.fixed ? flagFixed : 0) |
                                          (col.def.autoNumber ? flagAutoLong : 0));
        e[16] = col.compressed ? extFlagCompressed : 0;
        put16(&e[21], col.fixedOffset);
        put16(&e[23], col.storedLength);
        b.insert(b.end(), e, e + sizeof e);
    }
    // Names come after all the entries, so the column count is needed to find the first one. They
    // must keep the order of the entries, as nothing else ties a name to its column.
    for (const ColumnLayout& col : layout.columns) {
        const std::u16string name = utf16FromUtf8(col.def.name);
        const std::size_t at = b.size();
        b.resize(at + 2 + 2 * name.size());
        put16(&b[at], static_cast<std::uint32_t>(2 * name.size()));
        for (std::size_t k = 0; k < name.size(); ++k)
            put16(&b[at + 2 + 2 * k], name[k]);
    }
    put32(&b[8], static_cast<std::uint32_t>(b.size()));
    return b;
}

// The first page takes pageSize bytes of the stream, each later one pageSize - 8, and the division
// rounds up. With 4096-byte pages, 4096 bytes need 1 page, 4097 to 8184 need 2, and 8185 need 3.
std::uint32_t definitionPageCount(std::size_t streamLength) {
    if (streamLength <= pageSize)
        return 1;
    const std::size_t more = streamLength - pageSize;
    return static_cast<std::uint32_t>(1 + (more + pageSize - 9) / (pageSize - 8));
}

void writeDefinition(PageFile& file, const std::vector<std::uint32_t>& pages, const Bytes& stream) {
    std::size_t pos = 0;
    for (std::size_t k = 0; k < pages.size(); ++k) {
        Page page(pageSize, 0);
        std::size_t used;
        // The first page takes the stream from byte 0, header included, while the others build
        // their own 8-byte header and put the stream behind it.
        if (k == 0) {
            used = std::min(stream.size(), pageSize);
            std::copy(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(used),
                      page.begin());
            pos = used;
        } else {
            page[0] = 0x02;
            page[1] = 0x01;
            const std::size_t chunk = std::min(stream.size() - pos, pageSize - 8);
            std::copy(stream.begin() + static_cast<std::ptrdiff_t>(pos),
                      stream.begin() + static_cast<std::ptrdiff_t>(pos + chunk), page.begin() + 8);
            pos += chunk;
            used = 8 + chunk;
        }
        // On the first page these two writes replace the zeros buildDefinition left. Bytes 2 and 3
        // get the unused space, bytes 4 to 7 the next page, and 0 ends the chain.
        put16(&page[2], static_cast<std::uint32_t>(pageSize - used));
        put32(&page[4], k + 1 < pages.size() ? pages[k + 1] : 0);
        file.write(pages[k], page);
    }
    if (pos != stream.size())
        throw WriteError("internal error: table definition does not fit its pages");
}

StoredDefinition readDefinition(PageFile& file, std::uint32_t firstPage, const std::string& name) {
    const std::string where = file.path() + ": table \"" + name + "\": ";
    StoredDefinition out;
    Bytes b;
    for (std::uint32_t next = firstPage; next != 0;) {
        // The page limit also stops a chain that loops back on itself.
        if (out.pages.size() >= maxDefinitionPages || next >= file.pageCount())
            throw WriteError(where + "broken table definition chain");
        const Page page = file.read(next);
        if (page[0] != 0x02)
            throw WriteError(where + "page " + std::to_string(next) + " is not a table definition");
        out.pages.push_back(next);
        // Only the first page keeps its 8 header bytes, which brings the later bytes back to the
        // offsets they had in the stream.
        b.insert(b.end(), page.begin() + (b.empty() ? 0 : 8), page.end());
        next = get32(&page[4]);
    }
    if (get32(&b[12]) != tdef::structureTag || get32(&b[tdef::realIndexCount]) != 0)
        throw WriteError(where + "not a table definition written by this writer");
    out.state.rowCount = get32(&b[tdef::rowCount]);
    // The cast through a signed 32-bit type brings back a negative number, which was stored as its
    // low 32 bits.
    out.state.lastAutoNumber = static_cast<std::int32_t>(get32(&b[tdef::autoNumber]));
    out.state.usedPagesMap = get32(&b[tdef::usedPages]);
    out.state.freePagesMap = get32(&b[tdef::freePages]);
    const std::size_t count = get16(&b[tdef::columnCount]);
    if (count == 0 || tdef::columnsStart + count * tdef::columnEntrySize > b.size())
        throw WriteError(where + "truncated table definition");
    std::size_t names = tdef::columnsStart + count * tdef::columnEntrySize;
    TableDef def;
    def.name = name;
    std::vector<bool> compressed;
    std::vector<std::uint16_t> sortOrders;
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint8_t* e = &b[tdef::columnsStart + k * tdef::columnEntrySize];
        if (names + 2 > b.size())
            throw WriteError(where + "truncated table definition");
        const std::size_t length = get16(&b[names]);
        if (names + 2 + length > b.size())
            throw WriteError(where + "truncated table definition");
        std::u16string wide;
        for (std::size_t n = 0; n + 1 < length; n += 2)
            wide.push_back(static_cast<char16_t>(get16(&b[names + 2 + n])));
        names += 2 + length;
        ColumnDef c;
        c.name = utf8FromUtf16(wide);
        c.type = static_cast<ColumnType>(e[0]);
        c.autoNumber = (e[15] & flagAutoLong) != 0;
        if (c.type == ColumnType::Text)
            c.size = static_cast<std::uint16_t>(get16(&e[23]) / 2);
        else if (c.type == ColumnType::Binary)
            c.size = get16(&e[23]);
        else if (c.type == ColumnType::Numeric)
            c.precision = e[11], c.scale = e[12];
        compressed.push_back((e[16] & extFlagCompressed) != 0);
        const bool textual = c.type == ColumnType::Text || c.type == ColumnType::Memo;
        sortOrders.push_back(textual ? static_cast<std::uint16_t>(get16(&e[11])) : 0);
        def.columns.push_back(c);
    }
    // Lays the columns out afresh so the result can be compared with the stored places.
    // Compression and sort order cannot be derived from the column descriptions, so neutral values
    // go in and the stored ones replace them below.
    out.layout = layoutTable(def, false, 0, b[tdef::tableType] == 0x53);
    for (std::size_t k = 0; k < count; ++k) {
        ColumnLayout& col = out.layout.columns[k];
        const std::uint8_t* e = &b[tdef::columnsStart + k * tdef::columnEntrySize];
        col.compressed = compressed[k];
        col.sortOrder = sortOrders[k];
        // Rows are encoded from the computed layout, so a differing place would put values where
        // the stored definition does not say.
        if (get16(&e[5]) != col.number || get16(&e[21]) != col.fixedOffset ||
            (!col.fixed && get16(&e[7]) != col.varIndex))
            throw WriteError(where + "column layout not written by this writer");
    }
    return out;
}

} // namespace mdbwriter
