/*
 * Writes Jet 4 database files page by page, and appends to, edits and looks up tables in existing
 * ones. A new file is planned first: pages for every definition are set aside, rows are streamed
 * through a TableAppender, and only then are the usage maps, definitions and header written,
 * because they depend on what the rows produced. Work on an existing file starts from the catalog
 * at its fixed page, which leads to a table's definition, then to its usage map, then to its data
 * pages. New files are built under a temporary name and renamed, while appends and edits change
 * the file in place.
 */
#include "tools/mdbwriter/MdbWriter.h"

#include "data/jet/HeaderMask.h"
#include "tools/mdbwriter/PageFile.h"
#include "tools/mdbwriter/TableAppender.h"
#include "tools/mdbwriter/TableDefinition.h"
#include "tools/mdbwriter/UsageMap.h"
#include "tools/mdbwriter/ValueEncoding.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

namespace mdbwriter {

namespace {

using jet::ColumnType;

// Page 0 holds the header, page 1 the usage-map rows, page 2 the catalog's definition.
constexpr std::uint32_t mapPage = 1;
// A table's catalog Id is the number of its first definition page, so this constant also serves as
// the catalog's own Id and as the owner number on its data pages.
constexpr std::uint32_t catalogPage = 2;
// Each table takes two rows on the single map page, so 16 user tables and the catalog put 34 rows
// on it. Raising the limit needs room there.
constexpr std::size_t maxUserTables = 16;

constexpr std::size_t creationDateOffset = 0x72;
// The password area takes 40 bytes, 0x42 to 0x69, and so ends before the sort order at 0x6E.
constexpr std::size_t passwordOffset = 0x42;
constexpr std::size_t passwordLength = 40;
constexpr std::size_t sortOrderOffset = 0x6E;

// Containers have no definition page, so they get fixed IDs instead of page numbers.
constexpr std::int32_t databasesId = 0x0F000000;
constexpr std::int32_t tablesId = 0x0F000001;
constexpr std::int32_t relationshipsId = 0x0F000002;
// Lookups of user tables reject an entry with either of these two bits set, so the container flag,
// 0x80000000, is enough to hide an entry as well.
constexpr std::uint32_t systemFlags = 0x80000002u;
constexpr std::uint32_t containerFlags = 0x80000000u;
constexpr std::int64_t objectTable = 1;
constexpr std::int64_t objectContainer = 3;

// Files carry a fixed creation date so that the same input always gives the same bytes.
double creationDate() {
    return jet::makeDateTime({2020, 1, 6, 9, 30, 0});
}

Page headerPage(std::uint16_t sortOrder) {
    Page page(pageSize, 0);
    page[1] = 0x01;
    const char engine[] = "Standard Jet DB";
    // The length is 15: the terminating null is left out, and appendRows compares the same 15
    // bytes.
    std::memcpy(&page[4], engine, sizeof engine - 1);
    page[0x14] = 0x01; // Jet 4
    put16(&page[0x3C], 1252);
    // 0x3E, the page-encryption key, stays 0: pages are not encrypted.
    const double created = creationDate();
    // The date is stored as the bit pattern of the double, copied through an integer so that put64
    // can write it.
    std::uint64_t bits;
    std::memcpy(&bits, &created, 8);
    put64(&page[creationDateOffset], bits);
    // The password is stored masked with the creation date; an empty one is the mask itself.
    const auto mask = static_cast<std::uint32_t>(static_cast<std::int32_t>(std::floor(created)));
    // The mask is the whole-day part of the date; floor drops the 9:30 time of day. It is repeated
    // in all ten 4-byte words of the area.
    for (std::size_t k = 0; k < passwordLength; k += 4)
        put32(&page[passwordOffset + k], mask);
    put16(&page[sortOrderOffset], sortOrder);
    // Masking comes after all fields are set: a field inside the masked range that was filled in
    // later would be stored unmasked.
    jet::applyHeaderMask(&page[jet::kHeaderMaskStart], jet::kHeaderMaskLength);
    return page;
}

// The column order matters: catalogRow fills cells by position, while readCatalog finds its
// columns by name. Moving or inserting a column means changing the indexes there.
TableDef catalogDefinition() {
    return {"MSysObjects",
            {{"Id", ColumnType::Long},
             {"ParentId", ColumnType::Long},
             {"Name", ColumnType::Text, 255},
             {"Type", ColumnType::Int},
             {"DateCreate", ColumnType::DateTime},
             {"DateUpdate", ColumnType::DateTime},
             {"Owner", ColumnType::Binary, 255},
             {"Flags", ColumnType::Long},
             {"Database", ColumnType::Memo},
             {"Connect", ColumnType::Memo},
             {"ForeignName", ColumnType::Text, 255},
             {"RmtInfoShort", ColumnType::Binary, 255},
             {"RmtInfoLong", ColumnType::Ole},
             {"Lv", ColumnType::Ole},
             {"LvProp", ColumnType::Ole},
             {"LvModule", ColumnType::Ole},
             {"LvExtra", ColumnType::Ole}}};
}

// Builds one catalog row; the cells it does not name keep their default value. Both dates are the
// fixed creation date, which keeps the output reproducible.
Row catalogRow(std::int64_t id, std::int64_t parent, const std::string& name, std::int64_t type,
               std::uint32_t flags) {
    const Cell created = Cell::dateTime(creationDate());
    Row row(catalogDefinition().columns.size());
    row[0] = Cell::integer(id);
    row[1] = Cell::integer(parent);
    row[2] = Cell::text(name);
    row[3] = Cell::integer(type);
    row[4] = created;
    row[5] = created;
    // A Long is signed, so the flags go in as the same 32 bits: 0x80000002 becomes -2147483646,
    // and readCatalog casts it back.
    row[7] = Cell::integer(static_cast<std::int32_t>(flags));
    return row;
}

std::string lowerAscii(std::string s) {
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes of UTF-8 names can give where char is signed.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// What is known of a table between planning and writing. Layout, definition pages and map pointers
// are settled before any row is written; the map, counts and statistics are filled in by
// fillTable.
struct PlannedTable {
    TableLayout layout;
    std::vector<std::uint32_t> definitionPages;
    // Not owned. It stays null for the catalog, whose rows are passed to fillTable directly; a
    // user table without a source is written empty.
    RowSource* rows = nullptr;
    DefinitionState state;
    UsageMap map;
    TableStats stats;
};

// createDatabase relies on the order of allocation: the first three pages of a new file must be 0,
// 1 and 2, to agree with the fixed page constants.
std::vector<std::uint32_t> allocatePages(PageFile& file, std::uint32_t count) {
    std::vector<std::uint32_t> pages;
    for (std::uint32_t k = 0; k < count; ++k)
        pages.push_back(file.allocate());
    return pages;
}

// Writes a table's rows and records the results in `t`, but not its definition or map row, which
// createDatabase writes once all tables are filled. When `fixedRows` is given, `t.rows` is
// ignored.
void fillTable(PageFile& file, PlannedTable& t, const WriteOptions& options,
               const std::vector<Row>* fixedRows) {
    TableAppender appender(file, t.layout, t.definitionPages.front(), 0, options);
    if (fixedRows) {
        for (const Row& row : *fixedRows)
            appender.add(row, RowState::Live);
    } else if (t.rows) {
        appender.addAll(*t.rows);
    }
    // The counts and the page list are read only after finish, when the appender has nothing left
    // to write.
    appender.finish();
    // The definition keeps the row count in 32 bits, so a larger count is refused before the
    // narrowing cast below.
    if (appender.liveRows() > 0xFFFFFFFFull)
        throw WriteError("table \"" + t.layout.name + "\" has more rows than a file can count");
    t.map = buildUsageMap(file, appender.dataPages(), nullptr);
    t.state.rowCount = static_cast<std::uint32_t>(appender.liveRows());
    t.state.lastAutoNumber = appender.lastAutoNumber();
    t.stats.name = t.layout.name;
    t.stats.definitionPage = t.definitionPages.front();
    t.stats.definitionPages = static_cast<std::uint32_t>(t.definitionPages.size());
    t.stats.liveRows = appender.liveRows();
    t.stats.deletedRows = appender.deletedRows();
    t.stats.movedRows = appender.movedRows();
    t.stats.dataPages = static_cast<std::uint32_t>(appender.dataPages().size());
    t.stats.longValuePages = appender.longValuePages();
    t.stats.referenceUsageMap = t.map.reference;
    t.stats.lastAutoNumber = appender.lastAutoNumber();
}

// Removes the half-written file unless told the write succeeded.
class TempFile {
public:
    explicit TempFile(std::string path) : path_(std::move(path)) {}
    // Runs on every way out, exceptions included, so a failed createDatabase does not leave its
    // partial file behind.
    ~TempFile() {
        if (!kept_)
            std::remove(path_.c_str());
    }
    // A copy would remove the same path a second time, even after the original had been moved into
    // place.
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& path() const { return path_; }
    void moveTo(const std::string& target) {
        // Unlike std::rename on Windows, this replaces a file that is there already.
        std::error_code error;
        std::filesystem::rename(path_, target, error);
        if (error)
            throw WriteError(target + ": cannot replace the file: " + error.message());
        // Set only after a successful rename; when the rename fails, the exception leaves this
        // false and the destructor removes the partial file.
        kept_ = true;
    }

private:
    std::string path_;
    bool kept_ = false;
};

// Minimal reading of the writer's own rows: a fixed integer or a text of a live row.
struct RowView {
    // Points into a page held by the caller, which must outlive the view, as must the layout.
    const std::uint8_t* data;
    std::size_t length;
    const TableLayout& layout;

    // The row ends in a bitmap with one bit per column, where a set bit means a value is present.
    // The 17 catalog columns need (17 + 7) / 8 = 3 bytes, and column 10 is bit 2 of the second
    // byte.
    bool isNull(const ColumnLayout& col) const {
        const std::size_t maskLength = (layout.columns.size() + 7) / 8;
        const std::uint8_t* mask = data + length - maskLength;
        return (mask[col.number / 8] & (1u << (col.number % 8))) == 0;
    }
    // Fixed values start after the two bytes at the head of the row. Only 2-byte and 4-byte
    // columns are meant to be read this way; both are sign-extended. Check isNull first, as a null
    // column gives no meaningful number.
    std::int64_t integer(const ColumnLayout& col) const {
        const std::uint8_t* p = data + 2 + col.fixedOffset;
        if (col.fixedSize == 2)
            return static_cast<std::int16_t>(get16(p));
        return static_cast<std::int32_t>(get32(p));
    }
    std::string text(const ColumnLayout& col) const {
        const std::size_t maskLength = (layout.columns.size() + 7) / 8;
        const std::uint8_t* tail = data + length - maskLength - 2; // variable count
        // Offsets of variable columns run backwards from the count, and a value ends where the
        // next one starts. In a 100-byte row with a 3-byte bitmap the count is at 95, the start of
        // variable column 0 at 93 and its end at 91.
        const std::uint8_t* entry = tail - 2 * (col.varIndex + 1);
        const std::size_t from = get16(entry), to = get16(entry - 2);
        // Both offsets count from the start of the row. A pair that runs backwards or past the row
        // is refused before the text is decoded, since `to - from` would otherwise wrap around or
        // reach into other rows.
        if (from > to || to > length)
            throw WriteError("catalog row has a broken text offset");
        return utf8FromUtf16(decodeJetText(data + from, to - from));
    }
};

struct CatalogEntry {
    std::string name;
    // For a table this is the page number of its definition, which callers use to open it.
    std::uint32_t id = 0;
    std::int64_t type = 0;
    std::uint32_t flags = 0;
};

// The match is exact, case included. The result refers into `layout`, which must stay alive while
// it is used.
const ColumnLayout& columnNamed(const TableLayout& layout, const std::string& name) {
    for (const ColumnLayout& col : layout.columns)
        if (col.def.name == name)
            return col;
    throw WriteError("the catalog has no column " + name);
}

// Returns the data pages of a table. It also hands back the page that holds the usage map and the
// map's offset there, so that a caller adding pages can overwrite the map row and write the page
// back.
std::vector<std::uint32_t> tablePages(PageFile& file, const DefinitionState& state, UsageMap& map,
                                      Page& mapHolder, std::size_t& mapOffset) {
    // The pointer packs a page number above an 8-bit row number: 0x0102 is row 2 of page 1. Page 0
    // is the header, so it cannot hold a map.
    const std::uint32_t page = state.usedPagesMap >> 8;
    if (page == 0 || page >= file.pageCount())
        throw WriteError(file.path() + ": broken usage map pointer");
    mapHolder = file.read(page);
    std::size_t length = 0;
    mapOffset = locateRow(mapHolder, state.usedPagesMap & 0xFF, length);
    std::vector<std::uint32_t> pages;
    map = readUsageMap(file, &mapHolder[mapOffset], length, pages);
    // Page numbers are checked here once, so callers can read the listed pages without testing
    // each number again.
    for (std::uint32_t p : pages)
        if (p >= file.pageCount())
            throw WriteError(file.path() + ": usage map names a page past the end of the file");
    return pages;
}

std::vector<CatalogEntry> readCatalog(PageFile& file) {
    const StoredDefinition catalog = readDefinition(file, catalogPage, "MSysObjects");
    UsageMap map;
    Page holder;
    std::size_t offset = 0;
    const auto pages = tablePages(file, catalog.state, map, holder, offset);
    const ColumnLayout& id = columnNamed(catalog.layout, "Id");
    const ColumnLayout& name = columnNamed(catalog.layout, "Name");
    const ColumnLayout& type = columnNamed(catalog.layout, "Type");
    const ColumnLayout& flags = columnNamed(catalog.layout, "Flags");
    std::vector<CatalogEntry> entries;
    for (std::uint32_t number : pages) {
        const Page page = file.read(number);
        // A catalog page must be a data page that names the catalog as its owner. Anything else in
        // the map stops the read, whereas findRows skips such pages.
        if (page[0] != 0x01 || get32(&page[4]) != catalogPage)
            throw WriteError(file.path() + ": page " + std::to_string(number) +
                             " is not a catalog page");
        const std::size_t rows = get16(&page[12]);
        for (std::size_t r = 0; r < rows; ++r) {
            // The row table entry holds flags beside the row's offset. Deleted rows and rows that
            // are just pointers give no entry.
            if (get16(&page[rowTableOffset + 2 * r]) & (rowDeletedFlag | rowPointerFlag))
                continue;
            std::size_t length = 0;
            const std::size_t start = locateRow(page, static_cast<std::uint32_t>(r), length);
            const RowView row{&page[start], length, catalog.layout};
            if (length < 4 || row.isNull(id) || row.isNull(name))
                continue;
            // A null type or flags cell is read as 0. Type 0 is not a table, so an entry without a
            // type never matches a lookup.
            entries.push_back(
                {row.text(name), static_cast<std::uint32_t>(row.integer(id)),
                 row.isNull(type) ? 0 : row.integer(type),
                 static_cast<std::uint32_t>(row.isNull(flags) ? 0 : row.integer(flags))});
        }
    }
    return entries;
}

} // namespace

// The names are checked before any file is opened, so bad input leaves the disk untouched. An
// existing file at `path` is replaced only by the last step, after everything has been written.
std::vector<TableStats> createDatabase(const std::string& path,
                                       const std::vector<TableInput>& tables,
                                       const WriteOptions& options) {
    if (tables.size() > maxUserTables)
        throw WriteError("at most 16 tables can be written");
    std::vector<std::string> names;
    for (const TableInput& t : tables) {
        const std::string name = lowerAscii(t.def.name);
        // rfind with position 0 tests the prefix only, and the name is already in lower case, so
        // "MSysGages" is refused but "GageMSys" is allowed.
        if (name.rfind("msys", 0) == 0)
            throw WriteError("table name \"" + t.def.name + "\" is reserved for system tables");
        for (const std::string& other : names)
            if (other == name)
                throw WriteError("two tables are named \"" + t.def.name + "\"");
        names.push_back(name);
    }

    // Declared before `file` so that it is destroyed after it: on an error the page file goes away
    // first and the partial file is removed afterwards.
    TempFile temp(path + ".partial");
    PageFile file(temp.path(), PageFile::Mode::Create);
    allocatePages(file, 3); // header, usage maps, catalog definition

    // Index 0 is the catalog and input table k is at k + 1; the map rows below follow the same
    // numbering.
    std::vector<PlannedTable> planned(tables.size() + 1);
    planned[0].layout =
        layoutTable(catalogDefinition(), options.compressText, options.sortOrder, true);
    planned[0].definitionPages = {catalogPage};
    for (std::size_t k = 0; k < tables.size(); ++k) {
        PlannedTable& t = planned[k + 1];
        t.layout = layoutTable(tables[k].def, options.compressText,
                               options.columnSortOrder.value_or(options.sortOrder));
        t.rows = tables[k].rows;
        // Built with an empty state just to learn its size. The pages must be set aside now
        // because the catalog rows name them, although the row counts are not known until the
        // tables are filled.
        const Bytes probe = buildDefinition(t.layout, {});
        t.definitionPages = allocatePages(file, definitionPageCount(probe.size()));
    }
    for (std::size_t k = 0; k < planned.size(); ++k) {
        // Table k owns map rows 2k and 2k + 1, used pages first: the catalog has 0 and 1, the
        // first user table 2 and 3. The loop that adds the map rows must keep this order, or
        // tables would point at each other's maps.
        planned[k].state.usedPagesMap = pageRow(mapPage, static_cast<std::uint32_t>(2 * k));
        planned[k].state.freePagesMap = pageRow(mapPage, static_cast<std::uint32_t>(2 * k + 1));
    }
    // The catalog has just the one reserved page, so a longer definition would have nowhere to go.
    if (definitionPageCount(buildDefinition(planned[0].layout, {}).size()) != 1)
        throw WriteError("internal error: the catalog definition must fit one page");

    // "Databases" is its own parent and the root of the tree; the other containers lie under it,
    // and every table lies under "Tables".
    std::vector<Row> catalogRows = {
        catalogRow(databasesId, databasesId, "Databases", objectContainer, containerFlags),
        catalogRow(tablesId, databasesId, "Tables", objectContainer, containerFlags),
        catalogRow(relationshipsId, databasesId, "Relationships", objectContainer, containerFlags),
        catalogRow(catalogPage, tablesId, "MSysObjects", objectTable, systemFlags)};
    for (std::size_t k = 1; k < planned.size(); ++k)
        catalogRows.push_back(catalogRow(planned[k].definitionPages.front(), tablesId,
                                         planned[k].layout.name, objectTable, 0));
    fillTable(file, planned[0], options, &catalogRows);
    for (std::size_t k = 1; k < planned.size(); ++k)
        fillTable(file, planned[k], options, nullptr);

    RowPage maps;
    maps.startData(mapPage, 0);
    // One empty map serves for every table's free-pages row.
    const Bytes freeMap = emptyUsageMapRow();
    for (PlannedTable& t : planned) {
        maps.add(t.map.row.data(), t.map.row.size());
        maps.add(freeMap.data(), freeMap.size());
        // The state now has the final counts and the map pointers set during planning, which the
        // size probe lacked.
        writeDefinition(file, t.definitionPages, buildDefinition(t.layout, t.state));
    }
    file.write(mapPage, maps.finish());
    file.write(0, headerPage(options.sortOrder));
    // Closed before the rename, since Windows generally refuses to rename a file that is still
    // open.
    file.close();
    temp.moveTo(path);

    std::vector<TableStats> stats;
    // The catalog is left out, so the results line up with `tables` by index.
    for (std::size_t k = 1; k < planned.size(); ++k)
        stats.push_back(planned[k].stats);
    return stats;
}

namespace {

// The catalog entry of the user table `table` (the last one of that name, letters A to Z
// matched without regard to case). Throws WriteError when there is none.
const CatalogEntry& userTable(const std::vector<CatalogEntry>& catalog, const std::string& path,
                              const std::string& table) {
    const std::string wanted = lowerAscii(table);
    const CatalogEntry* found = nullptr;
    for (const CatalogEntry& e : catalog)
        if (e.type == objectTable && (e.flags & systemFlags) == 0 && lowerAscii(e.name) == wanted)
            found = &e;
    if (!found)
        throw WriteError(path + ": no table named \"" + table + "\"");
    // The result points into `catalog`, so the caller must keep that vector alive and unchanged.
    return *found;
}

} // namespace

// Adds rows on pages of their own, then extends the table's usage map and counts. The IDs continue
// from the last autonumber stored in the definition.
TableStats appendRows(const std::string& path, const std::string& table, RowSource& rows,
                      const WriteOptions& options) {
    PageFile file(path, PageFile::Mode::Update);
    // Set before the first write so that the callback can follow all of them.
    file.onWrite(options.pageWritten);
    const Page header = file.read(0);
    if (header[0] != 0x00 || header[0x14] != 0x01 ||
        std::memcmp(&header[4], "Standard Jet DB", 15) != 0)
        throw WriteError(path + ": not a Jet 4 file");

    const std::vector<CatalogEntry> catalog = readCatalog(file);
    const CatalogEntry* found = &userTable(catalog, path, table);
    // The Id is about to be used as a page number: 0 would be the header, and a number past the
    // end cannot be read.
    if (found->id == 0 || found->id >= file.pageCount())
        throw WriteError(path + ": the catalog entry of \"" + table + "\" is broken");

    StoredDefinition def = readDefinition(file, found->id, found->name);
    UsageMap oldMap;
    Page mapHolder;
    std::size_t mapOffset = 0;
    std::vector<std::uint32_t> pages = tablePages(file, def.state, oldMap, mapHolder, mapOffset);

    TableAppender appender(file, def.layout, found->id, def.state.lastAutoNumber, options);
    appender.addAll(rows);
    appender.finish();
    // The sum is taken in 64 bits and checked before the map and definition are touched; in 32
    // bits it could wrap and pass.
    const std::uint64_t total = def.state.rowCount + appender.liveRows();
    if (total > 0xFFFFFFFFull)
        throw WriteError("table \"" + found->name + "\" has more rows than a file can count");

    pages.insert(pages.end(), appender.dataPages().begin(), appender.dataPages().end());
    const UsageMap map = buildUsageMap(file, pages, &oldMap);
    // The map is overwritten where it lies, which keeps the definition's pointer valid. This
    // relies on the new map row being no longer than the old one, as more bytes would run into the
    // neighbouring row.
    std::copy(map.row.begin(), map.row.end(),
              mapHolder.begin() + static_cast<std::ptrdiff_t>(mapOffset));
    file.write(def.state.usedPagesMap >> 8, mapHolder);

    // The definition is written last: until then the file reads as it did before.
    def.state.rowCount = static_cast<std::uint32_t>(total);
    def.state.lastAutoNumber = appender.lastAutoNumber();
    writeDefinition(file, def.pages, buildDefinition(def.layout, def.state));
    file.close();

    TableStats stats;
    stats.name = found->name;
    stats.definitionPage = found->id;
    stats.definitionPages = static_cast<std::uint32_t>(def.pages.size());
    // Live rows and data pages are totals for the whole table, while the deleted, moved and
    // long-value figures cover this call alone.
    stats.liveRows = total;
    stats.deletedRows = appender.deletedRows();
    stats.movedRows = appender.movedRows();
    stats.dataPages = static_cast<std::uint32_t>(pages.size());
    stats.longValuePages = appender.longValuePages();
    stats.referenceUsageMap = map.reference;
    stats.lastAutoNumber = appender.lastAutoNumber();
    return stats;
}

namespace {

// Where a live row of a table lies: its home slot, and the slot its bytes are in (the same
// unless the home holds a pointer to an overflow page).
struct RowPlace {
    std::uint32_t homePage = 0, homeRow = 0;
    std::uint32_t dataPage = 0, dataRow = 0;
};

// Where the rows with the IDs `wanted` are (the others are not kept: a log of millions of rows
// is searched for a few).
std::map<std::int64_t, RowPlace> findRows(PageFile& file, const std::vector<std::uint32_t>& pages,
                                          std::uint32_t owner, std::size_t idOffset,
                                          const std::set<std::int64_t>& wanted) {
    std::map<std::int64_t, RowPlace> places;
    for (std::uint32_t number : pages) {
        const Page page = file.read(number);
        if (page[0] != 0x01 || get32(&page[4]) != owner)
            continue;
        const std::uint32_t count = get16(&page[12]);
        for (std::uint32_t row = 0; row < count; ++row) {
            const std::uint16_t entry = get16(&page[rowTableOffset + 2 * row]);
            // Overflow copies carry this flag too, so they are passed over here and reached
            // through the pointer in their home slot. That way a moved row is found once, under
            // its home.
            if (entry & rowDeletedFlag)
                continue;
            std::size_t length = 0;
            std::size_t at = locateRow(page, row, length);
            RowPlace place{number, row, number, row};
            // Declared outside the branch because `holder` may point to it until the ID has been
            // read.
            Page target;
            const Page* holder = &page;
            if (entry & rowPointerFlag) {
                // Same packing as the map pointer: 0x2A03 is row 3 of page 42.
                const std::uint32_t pointer = get32(&page[at]);
                place.dataPage = pointer >> 8;
                place.dataRow = pointer & 0xFF;
                target = file.read(place.dataPage);
                at = locateRow(target, place.dataRow, length);
                holder = &target;
            }
            // `idOffset` already includes the two bytes at the head of the row; the check keeps
            // the 4-byte read inside the row.
            if (length < idOffset + 4)
                throw WriteError(file.path() + ": a row is shorter than its ID column");
            const std::int64_t id = static_cast<std::int32_t>(get32(&(*holder)[at + idOffset]));
            // Should two live rows have the same ID, the one found last is kept.
            if (wanted.count(id))
                places[id] = place;
        }
    }
    return places;
}

// Puts `bytes` over row `row` of `page` when they take exactly its room: a row ends where the
// row before it starts, so a row of another length would change its neighbour.
bool putInPlace(Page& page, std::uint32_t row, const Bytes& bytes) {
    std::size_t length = 0;
    const std::size_t at = locateRow(page, row, length);
    if (bytes.size() != length)
        return false;
    std::copy(bytes.begin(), bytes.end(), page.begin() + static_cast<std::ptrdiff_t>(at));
    return true;
}

} // namespace

// Applies the edits in order, each seeing the results of those before it. A delete only flags the
// home slot, an update of unchanged length is written in place, and everything else goes to an
// overflow page. The home slot stays the row's fixed address throughout.
TableStats editRows(const std::string& path, const std::string& table,
                    const std::vector<RowEdit>& edits, const WriteOptions& options) {
    PageFile file(path, PageFile::Mode::Update);
    file.onWrite(options.pageWritten);
    const std::vector<CatalogEntry> catalog = readCatalog(file);
    const CatalogEntry* found = &userTable(catalog, path, table);
    StoredDefinition def = readDefinition(file, found->id, found->name);
    if (def.layout.autoNumberColumn < 0)
        throw WriteError(path + ": table \"" + found->name + "\" has no autonumber column");
    const ColumnLayout& idColumn =
        def.layout.columns[static_cast<std::size_t>(def.layout.autoNumberColumn)];
    UsageMap oldMap;
    Page mapHolder;
    std::size_t mapOffset = 0;
    std::vector<std::uint32_t> pages = tablePages(file, def.state, oldMap, mapHolder, mapOffset);
    std::set<std::int64_t> wanted;
    for (const RowEdit& edit : edits)
        wanted.insert(edit.id);
    std::map<std::int64_t, RowPlace> places =
        findRows(file, pages, found->id, 2 + idColumn.fixedOffset, wanted);

    // Used for turning values into row bytes, not for adding rows; placing the bytes is done here.
    TableAppender encoder(file, def.layout, found->id, def.state.lastAutoNumber, options);
    // The overflow page being filled stays in memory and is shared by successive edits. It is
    // written when full, when an edit needs to read it, and at the end.
    RowPage overflow;
    std::vector<std::uint32_t> added;
    TableStats stats;
    for (const RowEdit& edit : edits) {
        const auto at = places.find(edit.id);
        // This also catches an ID deleted by an earlier edit of the same call, as deleting drops
        // it from `places`.
        if (at == places.end())
            throw WriteError(path + ": no live row with ID " + std::to_string(edit.id));
        const RowPlace place = at->second;
        // A row moved by an earlier edit of this call: its page is written before it is read.
        if (overflow.open() && place.dataPage == overflow.number())
            file.write(overflow.number(), overflow.finish());
        // Read anew for each edit, since an earlier edit may have changed another row on the same
        // page.
        Page home = file.read(place.homePage);
        const std::size_t slot = rowTableOffset + 2 * place.homeRow;
        if (edit.kind == RowEdit::Kind::Delete) {
            // The row's bytes stay where they are, so its neighbours keep their bounds. An
            // overflow copy needs no change, as it is flagged already.
            put16(&home[slot], get16(&home[slot]) | rowDeletedFlag);
            file.write(place.homePage, home);
            places.erase(at);
            --def.state.rowCount;
            ++stats.deletedRows;
            continue;
        }
        Row values = edit.values;
        // The ID cell is forced to the edited row's ID, so an edit cannot renumber a row. A row
        // with a different number of cells is passed to the encoder as it is.
        if (values.size() == def.layout.columns.size())
            values[static_cast<std::size_t>(def.layout.autoNumberColumn)] = Cell::integer(edit.id);
        const Bytes& bytes = encoder.encode(values);
        if (edit.kind == RowEdit::Kind::Update) {
            // For a row already moved, the length is compared with its overflow copy, not with its
            // home slot, so a moved row can be updated in place too.
            Page data = place.dataPage == place.homePage ? home : file.read(place.dataPage);
            if (putInPlace(data, place.dataRow, bytes)) {
                file.write(place.dataPage, data);
                continue;
            }
        }
        // To an overflow page; the home slot becomes a pointer to it.
        if (!overflow.fits(bytes.size())) {
            if (overflow.open())
                file.write(overflow.number(), overflow.finish());
            overflow.startData(file.allocate(), found->id);
            added.push_back(overflow.number());
        }
        // The copy is flagged as deleted so that a scan of this page does not take it for a second
        // live row.
        const std::uint32_t target = overflow.add(bytes.data(), bytes.size(), rowDeletedFlag);
        std::size_t length = 0;
        const std::size_t start = locateRow(home, place.homeRow, length);
        if (length < 4)
            throw WriteError(path + ": a row has no room for a pointer");
        // Only the first four bytes of the old row are replaced. The slot keeps its offset and
        // room, so the rows next to it are unaffected, and a row moved before simply gets a new
        // pointer.
        put32(&home[start], pageRow(overflow.number(), target));
        put16(&home[slot], (get16(&home[slot]) & rowOffsetMask) | rowPointerFlag);
        file.write(place.homePage, home);
        // Keeps `places` current, so a later edit of the same ID works on the new copy.
        at->second.dataPage = overflow.number();
        at->second.dataRow = target;
        ++stats.movedRows;
    }
    if (overflow.open())
        file.write(overflow.number(), overflow.finish());
    encoder.finish(); // long values of the new rows
    // Deletes and in-place updates leave the set of pages as it was, so the map is rewritten only
    // when overflow pages were added.
    if (!added.empty()) {
        pages.insert(pages.end(), added.begin(), added.end());
        const UsageMap map = buildUsageMap(file, pages, &oldMap);
        std::copy(map.row.begin(), map.row.end(),
                  mapHolder.begin() + static_cast<std::ptrdiff_t>(mapOffset));
        file.write(def.state.usedPagesMap >> 8, mapHolder);
    }
    // Written even when no page was added, because deletes change the row count.
    writeDefinition(file, def.pages, buildDefinition(def.layout, def.state));
    file.close();
    stats.name = found->name;
    stats.definitionPage = found->id;
    stats.definitionPages = static_cast<std::uint32_t>(def.pages.size());
    stats.liveRows = def.state.rowCount;
    stats.dataPages = static_cast<std::uint32_t>(pages.size());
    stats.lastAutoNumber = def.state.lastAutoNumber;
    return stats;
}

// Opens the file for reading only and returns the column definitions in stored order. It takes the
// first matching entry whose Id is a usable page number, while userTable takes the last match.
TableDef readTableDefinition(const std::string& path, const std::string& table) {
    PageFile file(path, PageFile::Mode::Read);
    const std::string wanted = lowerAscii(table);
    for (const CatalogEntry& e : readCatalog(file))
        if (e.type == objectTable && (e.flags & systemFlags) == 0 && lowerAscii(e.name) == wanted &&
            e.id > 0 && e.id < file.pageCount()) {
            TableDef def;
            def.name = e.name;
            for (const ColumnLayout& col : readDefinition(file, e.id, e.name).layout.columns)
                def.columns.push_back(col.def);
            return def;
        }
    throw WriteError(path + ": no table named \"" + table + "\"");
}

} // namespace mdbwriter
