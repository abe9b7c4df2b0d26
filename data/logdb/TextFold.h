// Text comparison as Access does it: without regard to letter case, for every letter that
// Unicode gives a case folding (so "MÜLLER" equals "müller" and "ŁUKASZ" matches "łukasz").
// Installed on a SQLite connection as LIKE, and with a locale's order (TextOrder) as the
// collation of text columns.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace logdb {

// Name of the collation that text columns are declared with when their file names no order
// for them: the user's locale's order.
inline constexpr const char* kNoCaseCollation = "KORVEL_NOCASE";

// Name of the collation of text columns whose file names the order `sortOrder` for them, a
// Windows locale id (TextOrder::localeNameFor): kNoCaseCollation for none (0), else that name,
// "_" and the id ("KORVEL_NOCASE_1053").
std::string noCaseCollation(std::uint16_t sortOrder);
// Whether `name` is a name noCaseCollation gives (letter case aside), and the order it names.
bool isNoCaseCollation(std::string_view name, std::uint16_t& sortOrder);

// Case-folded code points of UTF-8 text (invalid bytes count as one code point each).
std::u32string foldText(std::string_view utf8);

// <0, 0, >0 comparing the case-folded texts code point by code point.
int compareNoCase(std::string_view a, std::string_view b);

// SQL LIKE with Access's character lists: "%" any run, "_" any one character, "[abc]" one of
// the listed characters, "[a-z]" one in the range, "[!a-z]" one not in the list; "-" first or
// last in a list and every other character but "]" stand for themselves, so "[[]", "[%]" and
// "[_]" match those characters; "[]" matches the empty text; a "[" without a "]" after it is
// literal. `escape` (0 for none) makes the next pattern character literal. Both arguments
// already case-folded, so lists and ranges match without regard to case too.
bool likeMatch(std::u32string_view pattern, std::u32string_view text, char32_t escape);

struct LikeSteps;

// One LIKE pattern, folded and parsed once, matched against any number of texts exactly as
// the SQL function like(pattern, text) does.
class LikePattern {
public:
    LikePattern(std::string_view pattern, char32_t escape);
    bool matches(std::string_view utf8) const;
    const std::string& source() const { return source_; }
    char32_t escape() const { return escape_; }

private:
    std::string source_;
    std::shared_ptr<const LikeSteps> steps_;
    char32_t escape_ = 0;
};

// Makes the collations of noCaseCollation known to the connection (each made when a statement
// first needs it) and replaces like(X,Y) and like(X,Y,E) on it.
// Returns a SQLite result code.
int installTextFunctions(sqlite3* db);

} // namespace logdb
