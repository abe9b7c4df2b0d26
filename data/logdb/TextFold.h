// Text comparison as Access does it: without regard to letter case, for every letter that
// Unicode gives a case folding (so "MÜLLER" equals "müller" and "Łukasz" sorts with
// "łukasz"). Installed on a SQLite connection as the collation of text columns and as LIKE.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace logdb {

// Name of the collation that text columns are declared with.
inline constexpr const char* kNoCaseCollation = "KORVEL_NOCASE";

// Case-folded code points of UTF-8 text (invalid bytes count as one code point each).
std::u32string foldText(std::string_view utf8);

// <0, 0, >0 comparing the case-folded texts code point by code point.
int compareNoCase(std::string_view a, std::string_view b);

// SQL LIKE: "%" any run, "_" any one character, `escape` (0 for none) makes the next pattern
// character literal. Both arguments already case-folded.
bool likeMatch(std::u32string_view pattern, std::u32string_view text, char32_t escape);

// Registers the collation and replaces like(X,Y) and like(X,Y,E) on the connection.
// Returns a SQLite result code.
int installTextFunctions(sqlite3* db);

} // namespace logdb
