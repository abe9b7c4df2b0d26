#include "data/jet/Catalog.h"

#include "data/jet/TableDef.h"
#include "data/jet/TableWalker.h"
#include "data/jet/TextDecoder.h"

namespace jet::detail {
namespace {

constexpr std::uint32_t kCatalogPage = 2;
constexpr std::uint16_t kTableObject = 1;
constexpr std::uint32_t kSystemObjectFlags = 0x80000000u | 0x00000002u;

std::size_t findColumn(const TableDef& def, const char* name) {
    const std::string wanted = foldCase(name);
    for (std::size_t i = 0; i < def.columns.size(); ++i)
        if (foldCase(def.columns[i].column.name) == wanted)
            return i;
    throwFormatError(std::string("the catalog has no column ") + name);
}

class CatalogCollector : public RowVisitor {
public:
    CatalogCollector(const TableDef& def, std::vector<CatalogEntry>& out)
        : id_(findColumn(def, "Id")), name_(findColumn(def, "Name")),
          type_(findColumn(def, "Type")), flags_(findColumn(def, "Flags")), out_(out) {}

    bool row(const Value* values, std::size_t) override {
        const Value& name = values[name_];
        if (name.kind != Value::Kind::Text)
            return true;
        CatalogEntry entry;
        entry.name.assign(name.text);
        entry.definitionPage = static_cast<std::uint32_t>(values[id_].i) & 0x00FFFFFFu;
        entry.type = static_cast<std::uint16_t>(values[type_].i & 0x7F);
        entry.flags = static_cast<std::uint32_t>(values[flags_].i);
        out_.push_back(std::move(entry));
        return true;
    }

private:
    std::size_t id_, name_, type_, flags_;
    std::vector<CatalogEntry>& out_;
};

} // namespace

bool CatalogEntry::isUserTable() const {
    return type == kTableObject && (flags & kSystemObjectFlags) == 0;
}

std::vector<CatalogEntry> readCatalog(PageSource& source, const Layout& layout) {
    const TableDef def = readTableDef(source, layout, kCatalogPage, "MSysObjects");
    std::vector<CatalogEntry> entries;
    CatalogCollector collector(def, entries);
    TableWalker walker(source, layout, def);
    bool stopped = false;
    walker.walk(collector, stopped);
    return entries;
}

} // namespace jet::detail
