/*
 * Makes up repeatable rows of a gage check-out log: the table definition, the cells, and which
 * rows are to be deleted or moved. GageRowGenerator walks through the positions, taking the state
 * from gageRowState and the cells from gageRow. A row depends only on the options and its ID, so a
 * test can generate it again and compare. Within a row all draws come from one Random in a fixed
 * order, so a draw added in the middle changes the values after it. The order of the cells must
 * match the columns in gageCheckOutTable.
 */
#include "tools/mdbwriter/GageCheckOut.h"

#include "tools/mdbwriter/ValueEncoding.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <iterator>
#include <string>

namespace mdbwriter {

namespace {

using jet::ColumnType;

// Scrambles the bits of a number. Overflow wraps as intended for unsigned values, and each step
// can be undone, so two different inputs never give the same result.
std::uint64_t mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// A small generator for one row; seeded by the file's seed and the row's ID.
class Random {
public:
    // The same seed and stream always give the same sequence. The stream is scrambled too, so that
    // rows with neighbouring IDs do not look alike.
    Random(std::uint64_t seed, std::uint64_t stream)
        : state_(mix(seed) ^ mix(stream * 0x2545F4914F6CDD1Dull)) {}
    std::uint64_t next() { return state_ = mix(state_); }
    // Gives 0 to n - 1. n must not be 0, which is why callers with a configurable count raise it
    // to at least 1.
    std::uint64_t below(std::uint64_t n) { return next() % n; }

private:
    std::uint64_t state_;
};

const char* const users[] = {
    "Anna Berg",  "Tom Hale",     "R. Ortiz",     "Mei Lin",    "J. Novak",
    "Sara Kim",   "Dave Price",   "Ines Duarte",  "K. Patel",   "Lars Eklund",
    "Ruth Owens", "Ben Carter",   "Olga Ivanova", "Pete Moss",  "Nina Roth",
    "A. Schmidt", "Hugo Lambert", "Chris Young",  "Maya Singh", "Frank Lutz",
};
// Users of logs shaped otherwise: a first and a family name each.
const char* const firstNames[] = {
    "Anna",  "Tom",  "Rosa",  "Mei",  "Jan",   "Sara", "Dave",  "Ines",
    "Kiran", "Lars", "Ruth",  "Ben",  "Olga",  "Pete", "Nina",  "Hugo",
    "Chris", "Maya", "Frank", "Alan", "Diana", "Ivan", "Grace", "Omar",
};
// The list lengths matter to gageUserName: the number of first names plus one must share no factor
// with the number of family names. Here that is 25 and 24, and for the non-ASCII lists 17 and 16.
const char* const lastNames[] = {
    "Berg",  "Hale",   "Ortiz", "Lin",    "Novak",  "Kim",    "Price",   "Duarte",
    "Patel", "Eklund", "Owens", "Carter", "Moss",   "Roth",   "Schmidt", "Lambert",
    "Young", "Singh",  "Lutz",  "Hansen", "Brandt", "Morgan", "Quinn",   "Ivanova",
};
const char* const nonAsciiFirstNames[] = {
    "Ādolfs", "Émile", "Łukasz", "Øre",  "Jürgen", "Zoë",   "Søren", "José",
    "Åsa",    "Žofie", "Ólafur", "Þóra", "Ülkü",   "Chloé", "Ísak",  "伟",
};
const char* const nonAsciiLastNames[] = {
    "Müller",   "Wróbel",  "Ødegård", "Núñez", "Ōta",      "Dvořák", "Ivanović", "Şahin",
    "Ångström", "Lefèvre", "Ærø",     "Čapek", "Großmann", "Kovač",  "Ébert",    "陈",
};
// Must equal the size of "GageUser" in gageCheckOutTable; counted in UTF-16 units.
constexpr std::size_t kNameColumnSize = 50;

const char* const nastyUsers[] = {
    "Jürgen Müller", "Łukasz Wróbel", "O'Brien",       "D'Angelo, Sam", "Zoë Ångström",
    "José Ñúñez",    "陈伟",          "Āsa Ōta",       "50% Rework",    "user_01",
    "*Night Shift*", "Dvořák",        "Søren Ødegård", "Ωmega Team",    "tab\there",
};
const char* const nastySerials[] = {"AB_12",   "100%", "X*Y-7",  "O'Neil-01",
                                    "ÜB-4711", "Ⅻ-9",  "a_b%c*d"};
// The serial functions pick with a fixed `gage % 8`, and addExtras picks a note with a fixed
// below(6), so these numbers must change with the lists.
const char* const prefixes[] = {"MIC", "CAL", "GB", "TW", "PG", "HG", "RG", "TH"};
const char* const notes[] = {"returned clean",           "battery low",  "needs recalibration",
                             "dropped once, checked ok", "case missing", "ok"};

constexpr std::int64_t secondsPerDay = 86400;
constexpr std::int64_t entryGapSeconds = 50 * 60; // one entry every 50 minutes on average

// Turns seconds since day 0 into a date value: whole days plus the fraction of the day, so noon on
// day 42430 is 42430.5. Meant for times from day 0 on.
double accessDays(std::int64_t seconds) {
    return static_cast<double>(seconds / secondsPerDay) +
           static_cast<double>(seconds % secondsPerDay) / secondsPerDay;
}

// The attribute lets the compiler check the arguments against the format string.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
    char buf[256];
    va_list args;
    va_start(args, fmt);
    // Longer results would be cut at 255 characters; a GUID, for one, takes 38.
    std::vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    return buf;
}

// Depends only on the seed and the gage, not on the row, so a gage keeps its serial number through
// the whole log. The four digits are random, so two gages can get the same one.
std::string serialOf(std::uint64_t seed, std::int64_t gage) {
    Random r(seed ^ 0x5E71A1ull, static_cast<std::uint64_t>(gage));
    return format("%s-%04u-%c", prefixes[gage % 8], static_cast<unsigned>(r.below(10000)),
                  static_cast<char>('A' + r.below(6)));
}

// The serial number of gage `gage` of a log with `serials` gages: its number keeps it apart.
std::string numberedSerial(std::uint64_t seed, std::int64_t gage, std::uint64_t serials) {
    Random r(seed ^ 0x5E71A1ull, static_cast<std::uint64_t>(gage));
    // At least four digits, more when the count needs them: gage 37 of 1000 starts "HG-0037-", of
    // 20000 "HG-00037-".
    const int width = std::max(4, static_cast<int>(std::to_string(serials).size()));
    return format("%s-%0*lld-%c", prefixes[gage % 8], width, static_cast<long long>(gage),
                  static_cast<char>('A' + r.below(6)));
}

// `piece` repeated to exactly `chars` UTF-16 characters.
std::string repeatText(const std::string& piece, std::size_t chars) {
    const std::u16string unit = utf16FromUtf8(piece);
    std::u16string out;
    // `piece` must not be empty when `chars` is above 0, or this loop would not end.
    while (out.size() < chars)
        out += unit;
    out.resize(chars);
    if (!out.empty() && out.back() >= 0xD800 && out.back() < 0xDC00)
        out.back() = u'.'; // never cut a surrogate pair in two
    return utf8FromUtf16(out);
}

// Appends the ten extra cells in the order in which gageCheckOutTable adds their columns.
void addExtras(Row& row, Random& r, std::int64_t id, bool nasty) {
    row.push_back(Cell::boolean(r.below(2) == 1));
    row.push_back(r.below(10) == 0 ? Cell::null()
                                   : Cell::integer(static_cast<std::int64_t>(r.below(256))));
    row.push_back(Cell::integer(static_cast<std::int16_t>(r.next())));
    // Counts ten-thousandths in steps of 25, so amounts run from -2500.0000 to 2500.0000 in steps
    // of 0.0025.
    row.push_back(Cell::money((static_cast<std::int64_t>(r.below(2000001)) - 1000000) * 25));
    // Eighths from -250 to 250 are exact in a four-byte float, so nothing is lost when the value
    // is stored; the sixteenths below are likewise exact in a double.
    row.push_back(Cell::real((static_cast<double>(r.below(4001)) - 2000) / 8));
    row.push_back(r.below(10) == 0
                      ? Cell::null()
                      : Cell::real((static_cast<double>(r.below(200001)) - 100000) / 16));
    const std::uint64_t whole = r.below(1000000), frac = r.below(10000);
    row.push_back(Cell::decimal(format("%s%llu.%04llu", r.below(3) == 0 ? "-" : "",
                                       static_cast<unsigned long long>(whole),
                                       static_cast<unsigned long long>(frac))));
    // Memo: inline, on one LVAL page, or on a chain of pages.
    const std::string note = std::string(notes[r.below(6)]) + (nasty ? " – Müller's gage" : "");
    // The first match wins: ID 77 gets a null although 7 divides it too, and ID 679 (7 * 97) gets
    // the 5000 characters.
    if (id % 11 == 0)
        row.push_back(Cell::null());
    else if (id % 97 == 0)
        row.push_back(
            Cell::text(repeatText("Long history of gage " + std::to_string(id) + ". ", 5000)));
    else if (id % 31 == 0)
        row.push_back(Cell::text(repeatText(note + "; ", 2000)));
    else if (id % 7 == 0)
        row.push_back(Cell::text(repeatText(note + "; ", 600)));
    else
        row.push_back(Cell::text(note));
    // OLE: inline, one page, or a chain.
    std::size_t oleSize = 16 + r.below(64);
    if (id % 89 == 0)
        oleSize = 9000;
    else if (id % 29 == 0)
        oleSize = 3000;
    // The random bytes are drawn only when they are stored. This shifts the draws for the GUID,
    // but no other row, as each has its own Random.
    if (id % 13 == 0) {
        row.push_back(Cell::null());
    } else {
        std::string bytes(oleSize, '\0');
        for (char& b : bytes)
            b = static_cast<char>(r.next() & 0xFF);
        row.push_back(Cell::bytes(std::move(bytes)));
    }
    // The first 16 hex digits come from `a`, the last 16 from `b`.
    const std::uint64_t a = r.next(), b = r.next();
    row.push_back(Cell::guid(format(
        "{%08llX-%04llX-%04llX-%04llX-%012llX}", static_cast<unsigned long long>(a >> 32),
        static_cast<unsigned long long>((a >> 16) & 0xFFFF),
        static_cast<unsigned long long>(a & 0xFFFF), static_cast<unsigned long long>(b >> 48),
        static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFull))));
}

// Spreads `hits` evenly over `total` positions by marking each one where the rounded-down share
// goes up. With 20 hits in 420, positions 20, 41 and so on up to 419 are marked. The count is
// exact as long as `hits` is not above `total`.
bool spreadHit(std::uint64_t position, std::uint64_t hits, std::uint64_t total) {
    return total > 0 && (position + 1) * hits / total > position * hits / total;
}

} // namespace

TableDef gageCheckOutTable(bool extraColumns) {
    // These six columns come first with or without the extras, so the ID is always cell 5.
    TableDef def{"GageCheckOut",
                 {{"SerialNumber", ColumnType::Text, 50},
                  {"GageUser", ColumnType::Text, 50},
                  {"CheckOutTime", ColumnType::DateTime},
                  {"CheckInTime", ColumnType::DateTime},
                  {"GageID", ColumnType::Long},
                  {"ID", ColumnType::Long, 0, true}}};
    if (extraColumns) {
        def.columns.push_back({"Calibrated", ColumnType::Bool});
        def.columns.push_back({"Station", ColumnType::Byte});
        def.columns.push_back({"Shift", ColumnType::Int});
        def.columns.push_back({"Fee", ColumnType::Money});
        def.columns.push_back({"Temperature", ColumnType::Float});
        def.columns.push_back({"Reading", ColumnType::Double});
        def.columns.push_back({"Deviation", ColumnType::Numeric, 0, false, 18, 4});
        def.columns.push_back({"Notes", ColumnType::Memo});
        def.columns.push_back({"Photo", ColumnType::Ole});
        def.columns.push_back({"RowGuid", ColumnType::Guid});
    }
    return def;
}

// A shorthand for callers that need only these settings; the log keeps its default shape.
Row gageRow(std::uint64_t seed, std::int64_t id, bool extraColumns, bool nastyTexts) {
    GageOptions options;
    options.seed = seed;
    options.extraColumns = extraColumns;
    options.nastyTexts = nastyTexts;
    return gageRow(options, id);
}

std::string gageUserName(const GageOptions& options, std::uint64_t index) {
    const LogShape& shape = options.shape;
    if (shape.classic())
        return users[index % (sizeof users / sizeof *users)];
    // Decided by the seed and the index alone, so a user has the same name in every row.
    const bool nonAscii = mix(options.seed ^ 0xA5C11ull ^ mix(index)) % 100 < shape.nonAsciiPercent;
    const char* const* firsts = nonAscii ? nonAsciiFirstNames : firstNames;
    const char* const* lasts = nonAscii ? nonAsciiLastNames : lastNames;
    const std::uint64_t nf = nonAscii ? std::size(nonAsciiFirstNames) : std::size(firstNames);
    const std::uint64_t nl = nonAscii ? std::size(nonAsciiLastNames) : std::size(lastNames);
    // (index % nf, (index / nf + index) % nl) differs for every index below nf * nl, since
    // nf + 1 and nl have no common factor; beyond that a number tells the names apart.
    const std::uint64_t last = (index / nf + index) % nl;
    std::string name = std::string(firsts[index % nf]) + " " + lasts[last];
    if (index >= nf * nl)
        name += " " + std::to_string(index / (nf * nl) + 1);
    // Longer names: further family names, then cut to the column's size.
    std::u16string wide = utf16FromUtf8(name);
    // nameLength is a minimum: at 15, "Anna Berg" grows to "Anna Berg-Kim-Owens". Steps of 5 share
    // no factor with 24 or 16, so every family name is used before one repeats.
    for (std::uint64_t k = 1; wide.size() < shape.nameLength; ++k)
        wide += u'-' + utf16FromUtf8(lasts[(last + 5 * k) % nl]);
    if (wide.size() > kNameColumnSize)
        wide.resize(kNameColumnSize);
    if (!wide.empty() && wide.back() >= 0xD800 && wide.back() < 0xDC00)
        wide.back() = u'.';
    return utf8FromUtf16(wide);
}

Row gageRow(const GageOptions& options, std::int64_t id) {
    const LogShape& shape = options.shape;
    const std::uint64_t seed = options.seed;
    Random r(seed, static_cast<std::uint64_t>(id));
    const auto gage =
        static_cast<std::int64_t>(1 + r.below(std::max<std::uint64_t>(shape.serials, 1)));
    // 2016-03-01 07:00:00, then one entry every 50 minutes or so.
    const std::int64_t base = 42430LL * secondsPerDay + 7 * 3600;
    // The random part stays below 40 minutes and the gap is 50, so check-out times always rise
    // with the ID.
    const std::int64_t out =
        base + (id - 1) * entryGapSeconds + static_cast<std::int64_t>(r.below(40 * 60));
    // 70 of 100 loans last from 20 minutes to 8 hours, 25 last one to three days and the rest
    // three to nine days.
    std::int64_t duration;
    const std::uint64_t kind = r.below(100);
    if (kind < 70)
        duration = 20 * 60 + static_cast<std::int64_t>(r.below(460 * 60));
    else if (kind < 95)
        duration = secondsPerDay + static_cast<std::int64_t>(r.below(2 * secondsPerDay));
    else
        duration = 3 * secondsPerDay + static_cast<std::int64_t>(r.below(6 * secondsPerDay));
    // Drawn for every row, so another openPercent changes only which check-in times are null.
    const bool stillOut = r.below(100) < shape.openPercent;

    Cell serial = Cell::text(shape.serials == 400 ? serialOf(seed, gage)
                                                  : numberedSerial(seed, gage, shape.serials));
    Cell user = Cell::text(gageUserName(options, r.below(std::max<std::uint64_t>(shape.users, 1))));
    // Drawn even when nastyTexts is off, so the draws for the extra columns stay the same either
    // way.
    const std::uint64_t pick = r.next();
    if (options.nastyTexts) {
        // The remainder decides whether to replace the name and the quotient which one to take: a
        // pick of 35 gives entry 7, "Āsa Ōta".
        if (pick % 5 == 0)
            user = Cell::text(nastyUsers[(pick / 5) % (sizeof nastyUsers / sizeof *nastyUsers)]);
        else if (pick % 23 == 1)
            user = Cell::null();
        else if (pick % 23 == 2)
            user = Cell::text("");
        if (pick % 7 == 3)
            serial =
                Cell::text(nastySerials[(pick / 7) % (sizeof nastySerials / sizeof *nastySerials)]);
        else if (pick % 29 == 4)
            serial = Cell::text("");
    }
    Row row{std::move(serial),
            std::move(user),
            Cell::dateTime(accessDays(out)),
            stillOut ? Cell::null() : Cell::dateTime(accessDays(out + duration)),
            Cell::integer(gage),
            Cell::integer(id)};
    if (options.extraColumns)
        addExtras(row, r, id, options.nastyTexts);
    return row;
}

// `position` counts all written rows from 0, deleted ones included.
RowState gageRowState(const GageOptions& options, std::uint64_t position) {
    const std::uint64_t total = options.rows + options.deleted;
    if (spreadHit(position, options.deleted, total))
        return RowState::Deleted;
    // Takes off the deleted rows that lie before this one, so that moved rows are spread over the
    // live ones only. With 400 rows and 20 deleted, position 21 is live row 20.
    const std::uint64_t live = position - (total ? position * options.deleted / total : 0);
    return spreadHit(live, options.moved, options.rows) ? RowState::Moved : RowState::Live;
}

GageRowGenerator::GageRowGenerator(const GageOptions& options) : options_(options) {
    // spreadHit can mark a position only once, so a larger number could not be reached.
    if (options.moved > options.rows)
        throw WriteError("cannot move more rows than there are");
}

bool GageRowGenerator::next(Row& row, RowState& state) {
    if (position_ >= options_.rows + options_.deleted)
        return false;
    state = gageRowState(options_, position_++);
    // Deleted rows use up an ID as well, so the live rows of such a file have gaps in their
    // numbers.
    row = gageRow(options_, nextId_++);
    return true;
}

} // namespace mdbwriter
