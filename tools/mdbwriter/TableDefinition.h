// The table-definition (TDEF) pages of a Jet 4 file: where each column lives in a row, and
// the definition block itself, written across as many pages as it needs and read back.
#pragma once

#include "tools/mdbwriter/MdbWriter.h"
#include "tools/mdbwriter/PageFile.h"
#include "tools/mdbwriter/ValueEncoding.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mdbwriter {

struct ColumnLayout {
    ColumnDef def;
    std::uint16_t number = 0;       // column number: bit in the null mask
    bool fixed = false;             // stored in the fixed area (else in the variable area)
    std::uint16_t fixedOffset = 0;  // from the start of the fixed area
    std::uint16_t fixedSize = 0;    // bytes in the fixed area (0 for Yes/No: it lives in the mask)
    std::uint16_t varIndex = 0;     // entry in the row's variable-offset table
    std::uint16_t storedLength = 0; // the column length kept in the definition
    bool compressed = false;        // Text/Memo stored with Unicode compression
    std::uint16_t sortOrder = 0;    // Text/Memo: the order of texts kept with the column
};

struct TableLayout {
    std::string name;
    bool system = false;
    std::vector<ColumnLayout> columns;
    std::uint16_t varCount = 0;
    std::uint16_t fixedAreaSize = 0;
    int autoNumberColumn = -1;
};

// Checks the description and places every column, Text and Memo columns with the order of
// texts `sortOrder`. Throws WriteError on a bad description.
TableLayout layoutTable(const TableDef& def, bool compressText, std::uint16_t sortOrder,
                        bool system = false);

struct DefinitionState {
    std::uint32_t rowCount = 0;
    std::int64_t lastAutoNumber = 0; // the last number the autonumber column handed out
    std::uint32_t usedPagesMap = 0;  // page/row of the usage map row
    std::uint32_t freePagesMap = 0;  // page/row of the free-space map row
};

// The definition as one byte stream: the first page whole, later pages from their byte 8.
Bytes buildDefinition(const TableLayout& layout, const DefinitionState& state);
std::uint32_t definitionPageCount(std::size_t streamLength);
// Writes the stream onto `pages` (definitionPageCount of them), chaining them.
void writeDefinition(PageFile& file, const std::vector<std::uint32_t>& pages, const Bytes& stream);

struct StoredDefinition {
    TableLayout layout;
    DefinitionState state;
    std::vector<std::uint32_t> pages;
};
// Reads a definition this writer wrote; throws WriteError when it is anything else.
StoredDefinition readDefinition(PageFile& file, std::uint32_t firstPage, const std::string& name);

// Offsets in the definition block.
namespace tdef {
constexpr std::size_t rowCount = 16;
constexpr std::size_t autoNumber = 20;
constexpr std::size_t autoNumberFlag = 24;
constexpr std::size_t tableType = 40;
constexpr std::size_t maxColumns = 41;
constexpr std::size_t varColumns = 43;
constexpr std::size_t columnCount = 45;
constexpr std::size_t indexCount = 47;
constexpr std::size_t realIndexCount = 51;
constexpr std::size_t usedPages = 55;
constexpr std::size_t freePages = 59;
constexpr std::size_t columnsStart = 63;
constexpr std::size_t columnEntrySize = 25;
constexpr std::uint32_t structureTag = 1625;
} // namespace tdef

} // namespace mdbwriter
