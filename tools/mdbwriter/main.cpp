// mdbwriter: writes Jet 4 .mdb files holding a GageCheckOut log, for tests, benchmarks and
// the demo database.
#include "tools/mdbwriter/GageCheckOut.h"
#include "tools/mdbwriter/MdbWriter.h"
#include "tools/mdbwriter/RowsFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// The defaults in parentheses are plain text, not read from the option structs, so a changed
// default has to be changed here as well.
const char usage[] =
    "usage: mdbwriter create FILE --rows N --seed S [--deleted K] [--moved K] [--plain-text]\n"
    "                        [--extra-columns] [--nasty-texts] [--sort-order ID]\n"
    "                        [--from ROWSFILE] [SHAPE]\n"
    "       mdbwriter append FILE --rows N --seed S [--deleted K] [--moved K] [--nasty-texts]\n"
    "                        [--from ROWSFILE] [SHAPE]\n"
    "Writes a GageCheckOut table with N live rows generated from seed S (or the rows of\n"
    "ROWSFILE), K further rows left deleted and K of the live rows moved to overflow pages.\n"
    "--sort-order ID: the order Access sorts the file's texts in, as a Windows locale id\n"
    "(1033, the default: Access's \"General\" order; 1053: Swedish/Finnish; 0: none named).\n"
    "SHAPE, the shape of the generated log:\n"
    "  --serials N      distinct serial numbers (gages) the entries draw from (400)\n"
    "  --users N        distinct users (20)\n"
    "  --name-length N  users' names lengthened to at least N characters (up to 50)\n"
    "  --non-ascii P    P percent of the users have names with non-ASCII letters (0)\n"
    "  --open P         P percent of the entries are not checked in yet (3)\n";

// What the command line asked for. rowsGiven tells an explicit "--rows 0", which is allowed, from
// a missing --rows, which is refused unless --from names a file.
struct Arguments {
    std::string command, file, from;
    mdbwriter::GageOptions gage;
    bool rowsGiven = false, plainText = false;
    std::uint16_t sortOrder = 1033;
};

// Accepts the text only when strtoull consumed all of it: "12x" leaves *end set and "" has no
// first character. errno is cleared first because strtoull sets it on overflow but does not reset
// it on success. The '-' test is needed because strtoull takes "-1" and wraps it round to the
// largest value.
std::uint64_t number(const char* option, const char* text) {
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(text, &end, 10);
    if (!*text || *end || errno != 0 || text[0] == '-')
        throw mdbwriter::WriteError(std::string(option) + " needs a whole number, not \"" + text +
                                    "\"");
    return v;
}

// For counts the generator draws from, where an empty set would leave nothing to choose.
std::uint64_t atLeastOne(const char* option, const char* text) {
    const std::uint64_t v = number(option, text);
    if (v == 0)
        throw mdbwriter::WriteError(std::string(option) + " needs at least 1");
    return v;
}

// The limit also keeps the callers' narrowing casts lossless: --sort-order is capped at 0xFFFF
// before it becomes 16 bits wide.
std::uint64_t upTo(const char* option, const char* text, std::uint64_t most) {
    const std::uint64_t v = number(option, text);
    if (v > most)
        throw mdbwriter::WriteError(std::string(option) + " takes at most " + std::to_string(most));
    return v;
}

// The command and file have fixed places and options follow in any order; when one is repeated,
// the last value wins. Checks that span several options wait until the loop has seen them all.
Arguments parse(int argc, char** argv) {
    if (argc < 3)
        throw mdbwriter::WriteError("missing command or file");
    Arguments a;
    a.command = argv[1];
    a.file = argv[2];
    if (a.command != "create" && a.command != "append")
        throw mdbwriter::WriteError("unknown command \"" + a.command + "\"");
    for (int k = 3; k < argc; ++k) {
        const std::string opt = argv[k];
        // Moves k on to the option's value, so the loop's own ++k then steps past it. A branch
        // must call it exactly once, and only when its option takes a value.
        auto value = [&]() -> const char* {
            if (k + 1 >= argc)
                throw mdbwriter::WriteError(opt + " needs a value");
            return argv[++k];
        };
        if (opt == "--rows") {
            a.gage.rows = number("--rows", value());
            a.rowsGiven = true;
        } else if (opt == "--seed") {
            a.gage.seed = number("--seed", value());
        } else if (opt == "--deleted") {
            a.gage.deleted = number("--deleted", value());
        } else if (opt == "--moved") {
            // Options that apply only to a new file test the command too, so with append they fall
            // through to the "unknown option" error.
            a.gage.moved = number("--moved", value());
        } else if (opt == "--plain-text" && a.command == "create") {
            a.plainText = true;
        } else if (opt == "--extra-columns" && a.command == "create") {
            a.gage.extraColumns = true;
        } else if (opt == "--sort-order" && a.command == "create") {
            a.sortOrder = static_cast<std::uint16_t>(upTo("--sort-order", value(), 0xFFFF));
        } else if (opt == "--nasty-texts") {
            a.gage.nastyTexts = true;
        } else if (opt == "--serials") {
            a.gage.shape.serials = atLeastOne("--serials", value());
        } else if (opt == "--users") {
            a.gage.shape.users = atLeastOne("--users", value());
        } else if (opt == "--name-length") {
            a.gage.shape.nameLength = static_cast<unsigned>(upTo("--name-length", value(), 50));
        } else if (opt == "--non-ascii") {
            a.gage.shape.nonAsciiPercent = static_cast<unsigned>(upTo("--non-ascii", value(), 100));
        } else if (opt == "--open") {
            a.gage.shape.openPercent = static_cast<unsigned>(upTo("--open", value(), 100));
        } else if (opt == "--from") {
            a.from = value();
        } else {
            throw mdbwriter::WriteError("unknown option \"" + opt + "\"");
        }
    }
    if (!a.rowsGiven && a.from.empty())
        throw mdbwriter::WriteError("give --rows N or --from ROWSFILE");
    // With --from the number of rows is not known until the file is read, so the check applies to
    // generated rows only.
    if (a.gage.moved > a.gage.rows && a.from.empty())
        throw mdbwriter::WriteError("--moved cannot exceed --rows");
    return a;
}

// Rows of a hand-made file, with --deleted/--moved spread over them like generated ones.
class SpreadStates : public mdbwriter::RowSource {
public:
    // Keeps a reference to the rows, which must outlive this object, but its own copy of the
    // options, because the row count in it is replaced.
    SpreadStates(mdbwriter::RowsFileSource& rows, const mdbwriter::GageOptions& gage)
        : rows_(rows), gage_(gage) {
        // In the options, rows means live rows, with the deleted ones on top, while a file's size
        // covers both. Ten rows with --deleted 3 leave 7 live. The counts are unsigned, so a
        // larger --deleted gives 0 instead of wrapping round.
        gage_.rows = rows.size() >= gage.deleted ? rows.size() - gage.deleted : 0;
    }
    void start(std::int64_t next) override { rows_.start(next); }
    bool next(mdbwriter::Row& row, mdbwriter::RowState& state) override {
        if (!rows_.next(row, state))
            return false;
        // A state other than Live that came with the row is kept. Without --deleted and --moved,
        // live rows pass through unchanged too.
        if (state == mdbwriter::RowState::Live && (gage_.deleted || gage_.moved))
            state = mdbwriter::gageRowState(gage_, position_);
        // Counts every row handed out, also those whose state was kept, so the position matches
        // the row's place in the file.
        ++position_;
        return true;
    }

private:
    mdbwriter::RowsFileSource& rows_;
    mdbwriter::GageOptions gage_;
    std::uint64_t position_ = 0;
};

// The casts give printf the exact types its conversions expect, whatever type the 64-bit counts
// have on the platform.
void report(const std::string& file, const mdbwriter::TableStats& s) {
    std::printf("%s: %s: %llu rows, %llu deleted, %llu moved; %u data pages, %u long-value pages, "
                "%s usage map; last ID %lld\n",
                file.c_str(), s.name.c_str(), static_cast<unsigned long long>(s.liveRows),
                static_cast<unsigned long long>(s.deletedRows),
                static_cast<unsigned long long>(s.movedRows), s.dataPages, s.longValuePages,
                s.referenceUsageMap ? "reference" : "inline",
                static_cast<long long>(s.lastAutoNumber));
}

// Ends both append errors, the one on the file's kind and the one on its table, so they state the
// same limit.
const char appendsOnly[] =
    "mdbwriter appends only to Jet 4 (Access 2000-2003) .mdb logs that it wrote itself";

// Says plainly which kind of file it is when mdbwriter cannot append to it: another Access
// format, or no Access file at all.
void checkAppendable(const std::string& path) {
    // The deleter closes the file on every way out, the throws below included.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                         &std::fclose);
    if (!file)
        throw mdbwriter::WriteError(path + ": cannot open: " + std::strerror(errno));
    // Just long enough to reach the format byte at 0x14; the 15-character format name starts at
    // offset 4.
    unsigned char header[0x15] = {};
    // A shorter file matches neither name and is therefore reported as no Access file.
    const bool whole = std::fread(header, 1, sizeof header, file.get()) == sizeof header;
    const auto says = [&](const char* text) {
        return whole && std::memcmp(header + 4, text, 15) == 0;
    };
    std::string kind;
    // The name is settled before the format byte is looked at, since that byte is judged only in a
    // Jet file. kind stays empty just for a Jet file with 0x01 there, and that one passes.
    if (says("Standard ACE DB"))
        kind = "an Access 2007 or later (.accdb) file";
    else if (!says("Standard Jet DB"))
        kind = "not an Access file";
    else if (header[0x14] == 0x00)
        kind = "an Access 97 (Jet 3) file";
    else if (header[0x14] != 0x01)
        kind = "an Access file of a later format than Jet 4";
    if (!kind.empty())
        throw mdbwriter::WriteError(path + " is " + kind + "; " + appendsOnly);
}

// The table to append to. A Jet 4 file that Access wrote has a catalog and tables laid out in
// ways the writer does not write (indexes among them, which it could not keep up to date).
mdbwriter::TableDef appendTarget(const std::string& path) {
    // Stands outside the try block because its message already ends with the appendsOnly text,
    // which the handler would add a second time.
    checkAppendable(path);
    try {
        return mdbwriter::readTableDefinition(path, "GageCheckOut");
    } catch (const mdbwriter::WriteError& e) {
        throw mdbwriter::WriteError(std::string(e.what()) + "\n" + appendsOnly + ".");
    }
}

// The table's definition comes from the code for create and from the file itself for append; from
// there on both take the same path to a row source.
int run(const Arguments& a) {
    mdbwriter::WriteOptions options;
    options.compressText = !a.plainText;
    options.sortOrder = a.sortOrder;
    mdbwriter::TableDef table = a.command == "create"
                                    ? mdbwriter::gageCheckOutTable(a.gage.extraColumns)
                                    : appendTarget(a.file);
    mdbwriter::GageOptions gage = a.gage;
    // Taken from the table and not from the command line: append does not accept --extra-columns,
    // yet its generated rows must fill the columns the file has.
    gage.extraColumns = table.columns.size() > mdbwriter::gageCheckOutTable(false).columns.size();
    // Declared before source, which may refer to it, so that it is destroyed after it.
    std::unique_ptr<mdbwriter::RowsFileSource> fileRows;
    std::unique_ptr<mdbwriter::RowSource> source;
    if (!a.from.empty()) {
        fileRows = std::make_unique<mdbwriter::RowsFileSource>(a.from, table);
        source = std::make_unique<SpreadStates>(*fileRows, gage);
    } else {
        source = std::make_unique<mdbwriter::GageRowGenerator>(gage);
    }
    if (a.command == "create") {
        // One table goes in, so the first statistics are the ones to report.
        const auto stats = mdbwriter::createDatabase(a.file, {{table, source.get()}}, options);
        report(a.file, stats.front());
    } else {
        report(a.file, mdbwriter::appendRows(a.file, table.name, *source, options));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Handled before parse, which would refuse a lone --help as a missing file.
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(usage, stdout);
        return 0;
    }
    try {
        return run(parse(argc, argv));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mdbwriter: %s\n", e.what());
        // The full usage text follows only when the command or file is missing; other errors print
        // just their message, so it is not scrolled away.
        if (argc < 3)
            std::fputs(usage, stderr);
        return 1;
    }
}
