/*
 * Turns a tab-separated text file into rows that the writer can pull one at a time. The
 * RowsFileSource constructor does all the parsing: the first line that is neither empty nor a
 * comment maps file columns to table columns, and each later one becomes a Row and a RowState.
 * parseCell picks the parser by column type, and what the parsers throw gains the file and line on
 * its way out. next then only copies from memory, so a bad line stops the work before any row is
 * handed over.
 */
#include "tools/mdbwriter/RowsFile.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>

namespace mdbwriter {

namespace {

using jet::ColumnType;

std::string lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Starts with one empty field, so there is always at least one, and neighbouring or trailing tabs
// give empty fields: "a", tab, tab, "b" makes three.
std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> out(1);
    for (char c : line) {
        if (c == '\t')
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

std::string unescape(const std::string& s) {
    std::string out;
    for (std::size_t k = 0; k < s.size(); ++k) {
        // A lone backslash at the very end has nothing to escape and is kept as it is.
        if (s[k] != '\\' || k + 1 == s.size()) {
            out += s[k];
            continue;
        }
        const char c = s[++k];
        if (c == 't')
            out += '\t';
        else if (c == 'n')
            out += '\n';
        else if (c == '\\')
            out += '\\';
        else
            throw WriteError(std::string("unknown escape \\") + c);
    }
    return out;
}

std::int64_t parseInteger(const std::string& s) {
    // strtoll reports overflow only through errno, which it never clears on success, so an older
    // error would otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(s.c_str(), &end, 10);
    if (s.empty() || *end != '\0' || errno != 0)
        throw WriteError("not a whole number: \"" + s + "\"");
    return v;
}

double parseReal(const std::string& s) {
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    // strtod accepts "inf" and "nan" and turns overflow into infinity; the finite test rejects
    // them all.
    if (s.empty() || *end != '\0' || !std::isfinite(v))
        throw WriteError("not a number: \"" + s + "\"");
    return v;
}

// Works in whole digits to avoid binary rounding. "-12.5" collects 125 with one decimal, is padded
// three times to 125000 and returned as -125000.
std::int64_t parseMoney(const std::string& s) {
    std::size_t k = 0;
    const bool negative = !s.empty() && s[0] == '-';
    if (!s.empty() && (s[0] == '-' || s[0] == '+'))
        ++k;
    std::int64_t units = 0;
    // -1 means no decimal point seen yet; from 0 up it counts the digits after it. A second point
    // therefore reaches the digit test and is refused.
    int decimals = -1;
    bool any = false;
    for (; k < s.size(); ++k) {
        if (s[k] == '.' && decimals < 0) {
            decimals = 0;
            continue;
        }
        // A fifth decimal is an error, not rounded away.
        if (!std::isdigit(static_cast<unsigned char>(s[k])) || decimals == 4 ||
            units > 92233720368547LL)
            throw WriteError("not a currency amount (at most four decimals): \"" + s + "\"");
        units = units * 10 + (s[k] - '0');
        any = true;
        if (decimals >= 0)
            ++decimals;
    }
    if (!any)
        throw WriteError("not a currency amount: \"" + s + "\"");
    for (int d = decimals < 0 ? 0 : decimals; d < 4; ++d)
        units *= 10;
    return negative ? -units : units;
}

double parseDateTime(const std::string& s) {
    jet::DateTimeParts p;
    char sep = 0;
    char rest = 0;
    // The count of converted items tells the forms apart: 3 is a date alone, 7 a date with full
    // time. The last %c catches trailing text, which makes it 8, and a time without seconds stops
    // at 6; both are refused.
    const int n = std::sscanf(s.c_str(), "%d-%d-%d%c%d:%d:%d%c", &p.year, &p.month, &p.day, &sep,
                              &p.hour, &p.minute, &p.second, &rest);
    if (!(n == 3 || (n == 7 && (sep == ' ' || sep == 'T'))))
        throw WriteError("not a date/time (YYYY-MM-DD HH:MM:SS): \"" + s + "\"");
    try {
        return jet::makeDateTime(p);
    } catch (const jet::Error&) {
        // Rethrown as WriteError because the constructor adds the file and line to that type only.
        throw WriteError("not a valid date/time in years 100 to 9999: \"" + s + "\"");
    }
}

std::string parseHex(const std::string& s) {
    if (s.size() % 2 != 0)
        throw WriteError("hex bytes need an even number of digits");
    std::string out;
    for (std::size_t k = 0; k < s.size(); k += 2) {
        // Both digits are checked first because stoi would also take a sign or a space, as in
        // "+5". "4A6F" gives the two bytes 0x4A and 0x6F.
        if (!std::isxdigit(static_cast<unsigned char>(s[k])) ||
            !std::isxdigit(static_cast<unsigned char>(s[k + 1])))
            throw WriteError("not hex bytes: \"" + s + "\"");
        out += static_cast<char>(std::stoi(s.substr(k, 2), nullptr, 16));
    }
    return out;
}

RowState parseState(const std::string& s) {
    const std::string v = lower(s);
    // An empty @state field counts as live, so only the unusual rows need a word there.
    if (v == "live" || v.empty())
        return RowState::Live;
    if (v == "deleted")
        return RowState::Deleted;
    if (v == "moved")
        return RowState::Moved;
    throw WriteError("@state must be live, deleted or moved, not \"" + s + "\"");
}

} // namespace

Cell parseCell(const ColumnDef& column, const std::string& raw) {
    // Tested before unescaping, since unescape rejects \N. Text that really is \N is written with
    // a doubled backslash. An empty field is not null: it gives empty text, or an error for number
    // columns.
    if (raw == "\\N")
        return Cell::null();
    const std::string s = unescape(raw);
    switch (column.type) {
    case ColumnType::Text:
    case ColumnType::Memo:
        return Cell::text(s);
    case ColumnType::Bool: {
        const std::string v = lower(s);
        if (v == "1" || v == "true" || v == "yes")
            return Cell::boolean(true);
        if (v == "0" || v == "false" || v == "no")
            return Cell::boolean(false);
        throw WriteError("not a Yes/No value: \"" + s + "\"");
    }
    case ColumnType::Byte:
    case ColumnType::Int:
    case ColumnType::Long:
        return Cell::integer(parseInteger(s));
    case ColumnType::Money:
        return Cell::money(parseMoney(s));
    case ColumnType::Float:
    case ColumnType::Double:
        return Cell::real(parseReal(s));
    case ColumnType::DateTime:
        return Cell::dateTime(parseDateTime(s));
    case ColumnType::Numeric:
        // Decimal and Replication ID values are passed on as text, with no check of their form
        // here.
        return Cell::decimal(s);
    case ColumnType::Guid:
        return Cell::guid(s);
    case ColumnType::Ole:
    case ColumnType::Binary:
        return Cell::bytes(parseHex(s));
    default:
        throw WriteError("column \"" + column.name + "\" has a type the rows file cannot give");
    }
}

RowsFileSource::RowsFileSource(const std::string& path, const TableDef& table) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw WriteError(path + ": cannot open the rows file");
    std::string line;
    std::vector<int> target; // table column per file column; -1: @state
    std::size_t lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        // The file is opened in binary mode, so the carriage return of a Windows line ending is
        // still there and would otherwise stick to the last field.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const std::string where = path + ":" + std::to_string(lineNumber) + ": ";
        const std::vector<std::string> fields = splitTabs(line);
        // An empty target means the column line is still to come; splitTabs never returns an empty
        // list, so this branch runs once.
        if (target.empty()) {
            std::map<std::string, int> index;
            for (std::size_t k = 0; k < table.columns.size(); ++k)
                index[lower(table.columns[k].name)] = static_cast<int>(k);
            for (const std::string& name : fields) {
                // Matched exactly, while column names are compared without regard to letter case.
                if (name == "@state") {
                    target.push_back(-1);
                    continue;
                }
                const auto it = index.find(lower(name));
                if (it == index.end())
                    throw WriteError(where + "table \"" + table.name + "\" has no column \"" +
                                     name + "\"");
                target.push_back(it->second);
            }
            continue;
        }
        // Each row must give as many fields as the column line, so an empty last value still needs
        // its tab.
        if (fields.size() != target.size())
            throw WriteError(where + "expected " + std::to_string(target.size()) +
                             " values, found " + std::to_string(fields.size()));
        // Cells start as null, which is what columns the file does not name keep.
        Row row(table.columns.size());
        RowState state = RowState::Live;
        for (std::size_t k = 0; k < fields.size(); ++k) {
            try {
                if (target[k] < 0)
                    state = parseState(fields[k]);
                else
                    row[static_cast<std::size_t>(target[k])] =
                        parseCell(table.columns[static_cast<std::size_t>(target[k])], fields[k]);
            } catch (const WriteError& e) {
                throw WriteError(where + e.what());
            }
        }
        rows_.push_back(std::move(row));
        states_.push_back(state);
    }
    // Reached with an empty file or one of comments alone; a column line without rows is fine and
    // yields no rows.
    if (target.empty())
        throw WriteError(path + ": the rows file has no line naming its columns");
}

bool RowsFileSource::next(Row& row, RowState& state) {
    if (pos_ >= rows_.size())
        return false;
    row = rows_[pos_];
    // Both lists grow together in the constructor, so one position serves for the two.
    state = states_[pos_];
    ++pos_;
    return true;
}

} // namespace mdbwriter
