// The query builder and the pattern matching behind the filter, on arbitrary input:
// - the query text is one read-only statement over gagecheckout, or one SQLite refuses;
//   never a second statement or a write, whatever the filter text;
// - a filter text without wildcards finds an entry that contains it;
// - LIKE agrees with a plain dynamic-programming matcher, and the case-blind comparison
//   agrees with comparing the folded texts.
#include "data/logdb/TextFold.h"
#include "view/QueryBuilder.h"

#include <QString>

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fail(const char* what, const QString& detail = QString()) {
    std::fprintf(stderr, "query property broken: %s %s\n", what, qPrintable(detail.left(300)));
    std::abort();
}

class Inputs : public QueryInputs {
public:
    int column = -1;
    QString text, field;
    int gridSortColumn() const override { return column; }
    QString filterText() const override { return text; }
    QString filterField() const override { return field; }
};

// Allows reading gagecheckout and calling LIKE; refuses everything else.
int onlyReads(void*, int action, const char* a, const char*, const char*, const char*) {
    switch (action) {
    case SQLITE_SELECT:
        return SQLITE_OK;
    case SQLITE_READ:
        return a && sqlite3_stricmp(a, "gagecheckout") == 0 ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_FUNCTION:
        return SQLITE_OK;
    default:
        return SQLITE_DENY;
    }
}

sqlite3* database() {
    static sqlite3* db = [] {
        sqlite3* d = nullptr;
        if (sqlite3_open(":memory:", &d) != SQLITE_OK ||
            logdb::installTextFunctions(d) != SQLITE_OK ||
            sqlite3_exec(d,
                         "create table gagecheckout (SerialNumber text collate KORVEL_NOCASE, "
                         "GageUser text collate KORVEL_NOCASE, CheckOutTime real, CheckInTime "
                         "real, GageID integer, ID integer primary key, DaysOut real)",
                         nullptr, nullptr, nullptr) != SQLITE_OK)
            fail("cannot set up the database:", QString::fromUtf8(sqlite3_errmsg(d)));
        return d;
    }();
    return db;
}

// Runs the builder's text against one entry whose filter fields hold `stored`; returns the
// number of rows, or -1 when SQLite refuses the text.
int runQuery(const QString& sql, const QString& stored) {
    sqlite3* db = database();
    sqlite3_exec(db, "delete from gagecheckout", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "insert into gagecheckout (SerialNumber, GageUser, CheckOutTime, "
                       "CheckInTime, GageID, ID) values (?1, ?1, 1.5, null, 7, 1)",
                       -1, &insert, nullptr);
    const QByteArray storedUtf8 = stored.toUtf8();
    sqlite3_bind_text(insert, 1, storedUtf8.constData(), static_cast<int>(storedUtf8.size()),
                      SQLITE_TRANSIENT);
    if (sqlite3_step(insert) != SQLITE_DONE)
        fail("cannot store the entry");
    sqlite3_finalize(insert);

    const QByteArray utf8 = sql.toUtf8();
    sqlite3_set_authorizer(db, onlyReads, nullptr);
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    const int rc =
        sqlite3_prepare_v2(db, utf8.constData(), static_cast<int>(utf8.size()), &stmt, &tail);
    sqlite3_set_authorizer(db, nullptr, nullptr);
    if (rc != SQLITE_OK || !stmt) {
        sqlite3_finalize(stmt);
        return -1;
    }
    for (const char* p = tail; p && *p; ++p)
        if (*p != ' ' && *p != '\t' && *p != '\n' && *p != '\r')
            fail("the query text holds more than one statement:", sql);
    if (!sqlite3_stmt_readonly(stmt))
        fail("the query text is not read-only:", sql);
    int rows = 0;
    int step;
    while ((step = sqlite3_step(stmt)) == SQLITE_ROW)
        ++rows;
    sqlite3_finalize(stmt);
    if (step != SQLITE_DONE)
        return -1;
    return rows;
}

// LIKE by dynamic programming, with the rules of logdb::likeMatch: the escape makes the next
// character literal, one at the very end stands for itself; "[...]" is one character of a
// list ("!" first negates it, "a-z" is a range, "-" first or last is itself), "[]" matches
// the empty text, and a "[" with no "]" after it is literal.
bool referenceLike(const std::u32string& p, const std::u32string& t, char32_t escape) {
    struct Token {
        enum { Any, One, Literal, List, Empty } kind;
        char32_t c;
        bool negated;
        std::vector<std::pair<char32_t, char32_t>> ranges;
    };
    std::vector<Token> tokens;
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (escape != 0 && p[i] == escape && i + 1 < p.size()) {
            tokens.push_back({Token::Literal, p[++i], false, {}});
            continue;
        }
        if (p[i] == U'%' && escape != U'%') {
            tokens.push_back({Token::Any, 0, false, {}});
            continue;
        }
        if (p[i] == U'_' && escape != U'_') {
            tokens.push_back({Token::One, 0, false, {}});
            continue;
        }
        if (p[i] == U'[' && escape != U'[') {
            std::size_t j = i + 1;
            const bool negated = j < p.size() && p[j] == U'!';
            if (negated)
                ++j;
            const std::size_t close = p.find(U']', j);
            if (close != std::u32string::npos) {
                Token list{Token::List, 0, negated, {}};
                for (; j < close; ++j) {
                    if (j + 2 < close && p[j + 1] == U'-') {
                        list.ranges.emplace_back(p[j], p[j + 2]);
                        j += 2;
                    } else {
                        list.ranges.emplace_back(p[j], p[j]);
                    }
                }
                if (list.ranges.empty())
                    list.kind = negated ? Token::One : Token::Empty;
                tokens.push_back(list);
                i = close;
                continue;
            }
        }
        tokens.push_back({Token::Literal, p[i], false, {}});
    }
    const auto takes = [](const Token& token, char32_t c) {
        if (token.kind == Token::One)
            return true;
        if (token.kind == Token::Literal)
            return c == token.c;
        bool listed = false;
        for (const auto& [low, high] : token.ranges)
            listed = listed || (c >= low && c <= high);
        return listed != token.negated;
    };
    // can[j]: the first i tokens match the first j characters.
    std::vector<char> can(t.size() + 1, 0), next(t.size() + 1, 0);
    can[0] = 1;
    for (const Token& token : tokens) {
        if (token.kind == Token::Empty)
            continue;
        std::fill(next.begin(), next.end(), 0);
        for (std::size_t j = 0; j <= t.size(); ++j) {
            if (token.kind == Token::Any)
                next[j] = can[j] || (j > 0 && next[j - 1]);
            else if (j > 0 && can[j - 1])
                next[j] = takes(token, t[j - 1]);
        }
        can.swap(next);
    }
    return can[t.size()] != 0;
}

int sign(int v) {
    return (v > 0) - (v < 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4)
        return 0;
    const std::string rest(reinterpret_cast<const char*>(data) + 4, size - 4);

    // Pattern matching on the raw bytes, split in two at the first 0xFF.
    const std::size_t cut = rest.find('\xFF');
    const std::string a = rest.substr(0, cut);
    const std::string b = cut == std::string::npos ? std::string() : rest.substr(cut + 1);
    if (a.size() <= 256 && b.size() <= 256) {
        const std::u32string pa = logdb::foldText(a), tb = logdb::foldText(b);
        const char32_t escape = (data[3] & 3) == 0 ? U'\\' : (data[3] & 3) == 1 ? U'%' : 0;
        if (logdb::likeMatch(pa, tb, escape) != referenceLike(pa, tb, escape))
            fail("LIKE disagrees with the reference matcher", QString::fromStdString(rest));
        const int folded = pa == tb ? 0 : (pa < tb ? -1 : 1);
        if (sign(logdb::compareNoCase(a, b)) != folded)
            fail("the case-blind comparison disagrees with the folded texts");
    }

    // The builder.
    Inputs inputs;
    inputs.column = static_cast<int>(static_cast<std::int8_t>(data[0])) % 9;
    static const QString fields[] = {QStringLiteral("SerialNumber"), QStringLiteral("GageUser"),
                                     QString(), QStringLiteral("GageUser; drop table x")};
    inputs.field = fields[data[1] & 3];
    const int fromClick = data[2] % 4;
    inputs.text = QString::fromUtf8(rest.data(), static_cast<qsizetype>(rest.size()));
    LogQueryBuilder builder(inputs);
    builder.resetSortDirections();
    const QString sql = builder.queryText(static_cast<LogQueryBuilder::DirectionChange>(fromClick));
    if (!sql.startsWith(QLatin1String("select * from gagecheckout ")))
        fail("the query text does not start as it should:", sql);
    if (inputs.text.contains(QChar(0)))
        return 0; // SQLite ends a query text at a zero character
    const QString stored = QStringLiteral("x") + inputs.text + QStringLiteral("y");
    const int rows = runQuery(sql, stored);
    // "[" opens a character list, so a text holding one is a pattern too.
    const bool plain =
        !inputs.text.contains(QLatin1Char('*')) && !inputs.text.contains(QLatin1Char('%')) &&
        !inputs.text.contains(QLatin1Char('_')) && !inputs.text.contains(QLatin1Char('['));
    const bool wellFormed =
        !builder.selectedFilterField().isEmpty() && inputs.column < kLogColumnCount;
    if (wellFormed && rows < 0)
        fail("SQLite refuses a query with a chosen field:", sql);
    if (wellFormed && plain && rows != 1)
        fail("a filter without wildcards misses the entry holding it:", sql);
    return 0;
}
