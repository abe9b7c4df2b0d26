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

} // namespace

// A folded LIKE pattern as steps, each matching a run of text or one character.
struct LikeSteps {
    enum Kind : std::uint8_t { Literal, AnyOne, AnyRun, List };
    struct Step {
        Kind kind;
        bool negated;               // List: matches a character in none of its ranges
        char32_t literal;           // Literal
        std::uint32_t first, count; // List: its ranges in `ranges`
    };
    std::vector<Step> steps;
    std::vector<std::pair<char32_t, char32_t>> ranges; // inclusive; a single character is a
                                                       // range of one

    bool listHas(const Step& step, char32_t c) const {
        for (std::uint32_t k = step.first; k < step.first + step.count; ++k) {
            if (c >= ranges[k].first && c <= ranges[k].second)
                return !step.negated;
        }
        return step.negated;
    }
};

namespace {

// Parses a character list whose "[" is at pattern[open]: "[abc]", "[a-z]", "[!a-z]"; a "-"
// first or last stands for itself, and "]" ends the list, so "[[]" is a literal "[". Returns
// the index after its "]", or `open` when the list has no "]" (then "[" is a literal).
std::size_t parseList(std::u32string_view pattern, std::size_t open, LikeSteps& out) {
    std::size_t at = open + 1;
    const bool negated = at < pattern.size() && pattern[at] == U'!';
    if (negated)
        ++at;
    const std::size_t close = pattern.find(U']', at);
    if (close == std::u32string_view::npos)
        return open;
    const auto first = static_cast<std::uint32_t>(out.ranges.size());
    while (at < close) {
        if (at + 2 < close && pattern[at + 1] == U'-') {
            out.ranges.emplace_back(pattern[at], pattern[at + 2]);
            at += 3;
        } else {
            out.ranges.emplace_back(pattern[at], pattern[at]);
            ++at;
        }
    }
    const auto count = static_cast<std::uint32_t>(out.ranges.size()) - first;
    if (count == 0 && !negated)
        return close + 1; // "[]" matches the empty text: no step
    if (count == 0)
        out.steps.push_back({LikeSteps::AnyOne, false, 0, 0, 0}); // "[!]": any one character
    else
        out.steps.push_back({LikeSteps::List, negated, 0, first, count});
    return close + 1;
}

// "%" any run, "_" any one character, "[...]" one character of a list, `escape` (0 for none)
// makes the next character literal; an escape at the very end stands for itself. Inside a
// list every character but "]" is literal.
LikeSteps compileLike(std::u32string_view pattern, char32_t escape) {
    LikeSteps out;
    out.steps.reserve(pattern.size());
    std::size_t p = 0;
    while (p < pattern.size()) {
        const char32_t c = pattern[p];
        if (escape != 0 && c == escape && p + 1 < pattern.size()) {
            out.steps.push_back({LikeSteps::Literal, false, pattern[p + 1], 0, 0});
            p += 2;
            continue;
        }
        if (c == U'%' && c != escape) {
            if (out.steps.empty() || out.steps.back().kind != LikeSteps::AnyRun)
                out.steps.push_back({LikeSteps::AnyRun, false, 0, 0, 0});
            ++p;
            continue;
        }
        if (c == U'_' && c != escape) {
            out.steps.push_back({LikeSteps::AnyOne, false, 0, 0, 0});
            ++p;
            continue;
        }
        if (c == U'[' && c != escape) {
            const std::size_t next = parseList(pattern, p, out);
            if (next != p) {
                p = next;
                continue;
            }
        }
        out.steps.push_back({LikeSteps::Literal, false, c, 0, 0});
        ++p;
    }
    return out;
}

// LIKE over any text representation: `textAt(t)` gives folded code points. Each step but "%"
// takes one character, so a greedy match that backtracks only to the last "%" is enough.
template <typename TextAt> bool matchSteps(const LikeSteps& like, std::size_t nt, TextAt textAt) {
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    const std::size_t np = like.steps.size();
    std::size_t p = 0, t = 0;
    std::size_t starP = none, starT = 0;
    while (t < nt) {
        if (p < np) {
            const LikeSteps::Step& step = like.steps[p];
            if (step.kind == LikeSteps::AnyRun) {
                starP = ++p;
                starT = t;
                continue;
            }
            const char32_t c = textAt(t);
            const bool one =
                step.kind == LikeSteps::AnyOne ||
                (step.kind == LikeSteps::Literal ? step.literal == c : like.listHas(step, c));
            if (one) {
                ++p;
                ++t;
                continue;
            }
        }
        if (starP == none)
            return false;
        p = starP;
        t = ++starT;
    }
    while (p < np && like.steps[p].kind == LikeSteps::AnyRun)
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

// Called by SQLite for a collation it does not know yet. Each connection gets an order of its
// own: a connection is used by one thread at a time, as a collator must be.
void addCollation(void*, sqlite3* db, int, const char* name) {
    std::uint16_t sortOrder = 0;
    if (!name || !isNoCaseCollation(name, sortOrder))
        return;
    auto order = std::make_unique<TextOrder>(TextOrder::localeNameFor(sortOrder));
    // SQLite owns the order once the collation is registered.
    if (sqlite3_create_collation_v2(db, name, SQLITE_UTF8, order.get(), collate, deleteOrder) ==
        SQLITE_OK)
        order.release();
}

} // namespace

LikePattern::LikePattern(std::string_view pattern, char32_t escape)
    : source_(pattern),
      steps_(std::make_shared<const LikeSteps>(compileLike(foldText(pattern), escape))),
      escape_(escape) {}

bool LikePattern::matches(std::string_view t) const {
    const auto* s = reinterpret_cast<const unsigned char*>(t.data());
    if (isAscii(t)) {
        // Bytes folded by table as they are compared; no decoding.
        return matchSteps(*steps_, t.size(),
                          [s](std::size_t i) { return char32_t(kAscii.to[s[i]]); });
    }
    thread_local std::u32string text;
    text.clear();
    for (std::size_t i = 0; i < t.size();)
        text.push_back(nextFolded(s, t.size(), i));
    return matchSteps(*steps_, text.size(), [](std::size_t i) { return text[i]; });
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
    return matchSteps(compileLike(pattern, escape), text.size(),
                      [text](std::size_t i) { return text[i]; });
}

std::string noCaseCollation(std::uint16_t sortOrder) {
    std::string name = kNoCaseCollation;
    if (sortOrder != 0)
        name += "_" + std::to_string(sortOrder);
    return name;
}

bool isNoCaseCollation(std::string_view name, std::uint16_t& sortOrder) {
    const std::string_view base = kNoCaseCollation;
    if (name.size() < base.size() ||
        sqlite3_strnicmp(name.data(), base.data(), static_cast<int>(base.size())) != 0)
        return false;
    const std::string_view id = name.substr(base.size());
    if (id.empty()) {
        sortOrder = 0;
        return true;
    }
    // "_" and the id as noCaseCollation writes it: no sign, no leading zero, at most 65535.
    if (id.size() < 2 || id.size() > 6 || id[0] != '_' || id[1] == '0')
        return false;
    std::uint32_t value = 0;
    for (const char c : id.substr(1)) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (value > 0xFFFF)
        return false;
    sortOrder = static_cast<std::uint16_t>(value);
    return true;
}

int installTextFunctions(sqlite3* db) {
    int rc = sqlite3_collation_needed(db, nullptr, addCollation);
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
