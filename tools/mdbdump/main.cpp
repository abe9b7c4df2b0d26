// mdbdump FILE          lists the user tables, one per line
// mdbdump FILE TABLE    prints the table's columns ("name<TAB>type"), an empty line, then
//                       one JSON object per row
#include "tools/mdbdump/JsonRows.h"

#include <cstdio>
#include <exception>

namespace {

// Gathers rows as text and writes them to standard output in blocks. It holds only a reference to
// the table, which must outlive the printer.
class JsonPrinter : public jet::RowVisitor {
public:
    explicit JsonPrinter(const jet::TableInfo& table) : table_(table) { out_.reserve(1 << 16); }
    ~JsonPrinter() override { flush(); }

    bool row(const jet::Value* values, std::size_t count) override {
        mdbdump::appendJsonRow(out_, table_, values, count);
        // The buffer reserves 64 KiB and is emptied once it passes 32 KiB, so a row of up to 32
        // KiB fits without growing it.
        if (out_.size() > (1 << 15))
            flush();
        return true;
    }
    void flush() {
        std::fwrite(out_.data(), 1, out_.size(), stdout);
        out_.clear();
    }

private:
    const jet::TableInfo& table_;
    std::string out_;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: mdbdump FILE [TABLE]\n");
        // Exit code 2 means wrong usage, 1 an error while reading.
        return 2;
    }
    try {
        const auto db = jet::Database::open(argv[1]);
        if (argc == 2) {
            for (const std::string& name : db->tableNames())
                std::printf("%s\n", name.c_str());
            return 0;
        }
        const jet::TableInfo table = db->table(argv[2]);
        for (const jet::Column& column : table.columns)
            std::printf("%s\t%s\n", column.name.c_str(),
                        mdbdump::columnDescription(column, db->format()).c_str());
        std::printf("\n");
        JsonPrinter printer(table);
        try {
            db->readRows(table.name, printer);
        } catch (...) {
            // Rows read before the error are still printed. flush empties the buffer, so the
            // destructor does not print them twice.
            printer.flush();
            throw;
        }
        printer.flush();
        return 0;
    } catch (const std::exception& e) {
        // Standard output is buffered; this puts the rows ahead of the error message when both go
        // to the same place.
        std::fflush(stdout);
        std::fprintf(stderr, "mdbdump: %s\n", e.what());
        return 1;
    }
}
