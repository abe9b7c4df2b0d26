#include "data/jet/JetReader.h"

#include "data/jet/Catalog.h"
#include "data/jet/FileFormat.h"
#include "data/jet/PageSource.h"
#include "data/jet/TableDef.h"
#include "data/jet/TableWalker.h"
#include "data/jet/TextDecoder.h"
#include "data/jet/ValueText.h"

#include <map>

namespace jet {
namespace {

using namespace detail;

class AccessDatabase : public Database {
public:
    AccessDatabase(const std::string& path, const FileWait& wait) : source_(path, wait) {
        guard("", [&] {
            layout_ = detectLayout(source_);
            catalog_ = readCatalog(source_, layout_);
        });
    }

    Format format() const override { return layout_.format; }
    std::uint16_t sortOrder() const override { return layout_.sortOrder; }
    const std::string& path() const override { return source_.path(); }
    FileIdentity identity() const override { return source_.identity(); }
    bool unchangedSinceRead() override { return source_.pagesUnchanged(); }
    bool stillAtItsPath() override { return source_.stillAtItsPath(); }
    std::vector<std::uint64_t> checkedPages() const override { return source_.checkedDigests(); }
    std::vector<std::uint32_t> changedPages() const override { return source_.changedPages(); }
    void assumePages(std::vector<std::uint64_t> digests) override {
        source_.assume(std::move(digests));
    }

    std::vector<std::string> tableNames() override {
        std::vector<std::string> names;
        for (const CatalogEntry& e : catalog_)
            if (e.isUserTable())
                names.push_back(e.name);
        return names;
    }

    TableInfo table(const std::string& name) override { return definition(name).info(); }

    void readRows(const std::string& name, RowVisitor& visitor) override {
        walk(name, visitor, nullptr, nullptr, nullptr);
    }

    bool readNewestRows(const std::string& name, RowVisitor& visitor,
                        std::uint64_t enough) override {
        const TableDef& def = definition(name);
        guard(def.name, [&] {
            TableWalker walker(source_, layout_, def);
            walker.walkNewest(visitor, enough);
        });
        return true;
    }

    void readRowsTraced(const std::string& name, const TableTrace* earlier, TableTrace& trace,
                        PageVisitor& visitor) override {
        trace = TableTrace();
        walk(name, visitor, earlier, &trace, &visitor);
    }

private:
    void walk(const std::string& name, RowVisitor& visitor, const TableTrace* earlier,
              TableTrace* trace, PageVisitor* keeper) {
        const TableDef& def = definition(name);
        std::uint64_t rows = 0;
        bool stopped = false;
        guard(def.name, [&] {
            TableWalker walker(source_, layout_, def);
            rows = walker.walk(visitor, stopped, earlier, trace, keeper);
        });
        if (!stopped && rows != def.rowCount)
            throw Error(path() + ": table '" + def.name + "': read " + std::to_string(rows) +
                        " rows, but its definition counts " + std::to_string(def.rowCount));
    }

    template <typename F> void guard(const std::string& table, F&& work) {
        try {
            work();
        } catch (const FormatError& e) {
            std::string where = path() + ": ";
            if (!table.empty())
                where += "table '" + table + "': ";
            throw Error(where + e.what());
        }
    }

    const CatalogEntry& entry(const std::string& name) const {
        const CatalogEntry* folded = nullptr;
        const std::string wanted = foldCase(name);
        for (const CatalogEntry& e : catalog_) {
            if (!e.isUserTable())
                continue;
            if (e.name == name)
                return e;
            if (!folded && foldCase(e.name) == wanted)
                folded = &e;
        }
        if (!folded)
            throw Error(path() + ": there is no table named '" + name + "'");
        return *folded;
    }

    const TableDef& definition(const std::string& name) {
        const CatalogEntry& e = entry(name);
        auto found = definitions_.find(e.definitionPage);
        if (found == definitions_.end()) {
            TableDef def;
            guard(e.name, [&] { def = readTableDef(source_, layout_, e.definitionPage, e.name); });
            found = definitions_.emplace(e.definitionPage, std::move(def)).first;
        }
        return found->second;
    }

    PageSource source_;
    Layout layout_;
    std::vector<CatalogEntry> catalog_;
    std::map<std::uint32_t, TableDef> definitions_;
};

} // namespace

std::unique_ptr<Database> Database::open(const std::string& path, const FileWait& wait) {
    return std::make_unique<AccessDatabase>(path, wait);
}

std::string moneyText(std::int64_t amount) {
    std::string text;
    detail::formatMoney(amount, text);
    return text;
}

} // namespace jet
