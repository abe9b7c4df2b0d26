// A table definition (TDEF): its counts, usage map and columns, read from one page or a
// chain of pages.
#pragma once

#include "data/jet/FileFormat.h"
#include "data/jet/PageSource.h"

#include <cstdint>
#include <string>
#include <vector>

namespace jet::detail {

constexpr std::uint8_t kColumnFixedFlag = 0x01;
constexpr std::uint8_t kColumnAutoLongFlag = 0x04;
constexpr std::uint8_t kColumnAutoGuidFlag = 0x40;

struct ColumnDef {
    Column column;
    std::uint16_t number = 0;      // position in a row's null mask, deleted columns counted
    std::uint16_t varIndex = 0;    // slot in a row's variable-column table
    std::uint16_t fixedOffset = 0; // offset in a row's fixed area
    std::uint16_t fixedSize = 0;   // bytes the value takes in the fixed area
    std::uint16_t codePage = 0;    // Jet 3 texts
    bool fixed = false;
};

struct TableDef {
    std::string name;
    std::uint32_t page = 0; // first TDEF page
    std::uint32_t rowCount = 0;
    std::uint16_t varColumnSlots = 0;
    std::uint32_t usageMap = 0;     // row pointer: page << 8 | row
    std::vector<ColumnDef> columns; // in column-number order

    TableInfo info() const;
};

TableDef readTableDef(PageSource& source, const Layout& layout, std::uint32_t page,
                      const std::string& name);

} // namespace jet::detail
