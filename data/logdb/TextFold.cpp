#include "data/logdb/TextFold.h"

#include "data/logdb/TextOrder.h"

#include <QChar>

#include <cstdint>
#include <memory>
#include <vector>

namespace logdb {
namespace {

// Decodes one UTF-8 code point at s[i] and advances i. A malformed sequence yields its first
// byte, so no input is ever skipped or read past its end.
inline char32_t nextCodePoint(const unsigned char* s, std::size_t n, std::size_t& i) {
    const unsigned char c = s[i];
    if (c < 0x80) {
        ++i;
        return c;
    }
    int extra = 0;
    char32_t cp = 0;
    if ((c & 0xE0) == 0xC0) {
        extra = 1;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        cp = c & 0x07;
    } else {
        ++i;
        return c;
    }
    if (i + extra >= n) {
        ++i;
        return c;
    }
    for (int k = 1; k <= extra; ++k) {
        const unsigned char cc = s[i + k];
        if ((cc & 0xC0) != 0x80) {
            ++i;
            return c;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    i += extra + 1;
    return cp;
}

// ASCII letters folded by table: the common case costs one load.
struct AsciiFold {
    unsigned char to[128];
    constexpr AsciiFold() : to() {
        for (int c = 0; c < 128; ++c)
            to[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
};
constexpr AsciiFold kAscii;

inline char32_t fold(char32_t c) {
    if (c < 0x80)
        return kAscii.to[c];
    return QChar::toCaseFolded(c);
}

bool isAscii(std::string_view s) {
    unsigned char any = 0;
    for (char c : s)
        any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

// LIKE over any pattern and text representation: `pattern[p]` and `textAt(t)` give folded
// code points. Greedy match that backtracks only to the last "%": enough for "%" and "_".
template <typename Pattern, typename TextAt>
bool likeImpl(const Pattern& pattern, std::size_t np, std::size_t nt, TextAt textAt,
              char32_t escape) {
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    std::size_t p = 0, t = 0;
    std::size_t starP = none, starT = 0;
    while (t < nt) {
        if (p < np) {
            const char32_t pc = pattern[p];
            if (pc == U'%' && pc != escape) {
                while (p < np && char32_t(pattern[p]) == U'%' && escape != U'%')
                    ++p;
                starP = p;
                starT = t;
                continue;
            }
            if (pc == U'_' && pc != escape) {
                ++p;
                ++t;
                continue;
            }
            std::size_t lit = p;
            if (escape != 0 && pc == escape && p + 1 < np)
                lit = p + 1;
            if (char32_t(pattern[lit]) == textAt(t)) {
                p = lit + 1;
                ++t;
                continue;
            }
        }
        if (starP == none)
            return false;
        p = starP;
        t = ++starT;
    }
    while (p < np && char32_t(pattern[p]) == U'%' && escape != U'%')
        ++p;
    return p == np;
}

inline char32_t nextFolded(const unsigned char* s, std::size_t n, std::size_t& i) {
    return fold(nextCodePoint(s, n, i));
}

void deletePattern(void* p) {
    delete static_cast<LikePattern*>(p);
}

std::string_view textOf(sqlite3_value* v) {
    const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return t ? std::string_view(t, static_cast<std::size_t>(sqlite3_value_bytes(v)))
             : std::string_view();
}

void likeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    for (int k = 0; k < argc; ++k) {
        if (sqlite3_value_type(argv[k]) == SQLITE_NULL)
            return; // NULL result, as the built-in LIKE gives
    }
    char32_t escape = 0;
    if (argc == 3) {
        const std::u32string e = foldText(textOf(argv[2]));
        if (e.size() != 1) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = e[0];
    }
    // The pattern is folded once per statement and kept by SQLite between rows.
    const std::string_view patternText = textOf(argv[0]);
    const auto* pattern = static_cast<const LikePattern*>(sqlite3_get_auxdata(ctx, 0));
    std::unique_ptr<LikePattern> fresh;
    if (!pattern || pattern->source() != patternText || pattern->escape() != escape) {
        fresh = std::make_unique<LikePattern>(patternText, escape);
        pattern = fresh.get();
    }
    sqlite3_result_int(ctx, pattern->matches(textOf(argv[1])) ? 1 : 0);
    if (fresh)
        sqlite3_set_auxdata(ctx, 0, fresh.release(), deletePattern);
}

int collate(void* order, int na, const void* a, int nb, const void* b) {
    return static_cast<const TextOrder*>(order)->compare(
        std::string_view(static_cast<const char*>(a), static_cast<std::size_t>(na)),
        std::string_view(static_cast<const char*>(b), static_cast<std::size_t>(nb)));
}

void deleteOrder(void* order) {
    delete static_cast<TextOrder*>(order);
}

} // namespace

LikePattern::LikePattern(std::string_view pattern, char32_t escape)
    : source_(pattern), folded_(foldText(pattern)), ascii_(isAscii(pattern)), escape_(escape) {
    if (ascii_) {
        for (char32_t c : folded_)
            foldedAscii_.push_back(static_cast<char>(c));
    }
}

bool LikePattern::matches(std::string_view t) const {
    const auto* s = reinterpret_cast<const unsigned char*>(t.data());
    if (ascii_ && escape_ < 0x80 && isAscii(t)) {
        // Bytes folded by table as they are compared; no decoding.
        return likeImpl(
            foldedAscii_, foldedAscii_.size(), t.size(),
            [s](std::size_t i) { return char32_t(kAscii.to[s[i]]); }, escape_);
    }
    thread_local std::u32string text;
    text.clear();
    for (std::size_t i = 0; i < t.size();)
        text.push_back(nextFolded(s, t.size(), i));
    return likeMatch(folded_, text, escape_);
}

std::u32string foldText(std::string_view utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    for (std::size_t i = 0; i < utf8.size();)
        out.push_back(nextFolded(s, utf8.size(), i));
    return out;
}

int compareNoCase(std::string_view a, std::string_view b) {
    const auto* sa = reinterpret_cast<const unsigned char*>(a.data());
    const auto* sb = reinterpret_cast<const unsigned char*>(b.data());
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        char32_t ca, cb;
        if (sa[i] < 0x80 && sb[j] < 0x80) {
            ca = fold(sa[i++]);
            cb = fold(sb[j++]);
        } else {
            ca = nextFolded(sa, a.size(), i);
            cb = nextFolded(sb, b.size(), j);
        }
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

bool likeMatch(std::u32string_view pattern, std::u32string_view text, char32_t escape) {
    return likeImpl(
        pattern, pattern.size(), text.size(), [text](std::size_t i) { return text[i]; }, escape);
}

int installTextFunctions(sqlite3* db) {
    // SQLite owns the order once the collation is registered.
    auto order = std::make_unique<TextOrder>();
    int rc = sqlite3_create_collation_v2(db, kNoCaseCollation, SQLITE_UTF8, order.get(), collate,
                                         deleteOrder);
    if (rc == SQLITE_OK)
        order.release();
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "like", 2, flags, nullptr, likeFunction, nullptr,
                                        nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "like", 3, flags, nullptr, likeFunction, nullptr,
                                        nullptr, nullptr);
    return rc;
}

} // namespace logdb
