// Text comparison and Date/Time values of the log engine, without a database.
#include "data/jet/JetTypes.h"
#include "data/logdb/AccessDates.h"
#include "data/logdb/TextFold.h"
#include "data/logdb/TextOrder.h"

#include <QCollator>
#include <QScopeGuard>
#include <QtTest>

#include <sqlite3.h>

using namespace logdb;

// Checks how the log engine compares text, orders it by language and turns Access day numbers into
// dates. Each slot pairs with a function of the same name ending in _data, and Qt Test runs the
// slot once for each row. The LIKE rows run twice, directly through likeMatch on folded text and
// again through SQL, so both roads must give one answer. The ordering tests change the
// process-wide default locale and put it back through a scope guard, because a failing QCOMPARE
// leaves the function at once. Database tests use an in-memory SQLite connection of their own.
class TestTextAndDates : public QObject {
    Q_OBJECT
private slots:
    void like_data();
    void like();
    void likeInSql_data();
    void likeInSql();
    void compare_data();
    void compare();
    void malformedUtf8IsReadWithoutOverrun();
    void ranksFollowTheLocaleOrder_data();
    void ranksFollowTheLocaleOrder();
    void storedOrderWhateverTheLocale_data();
    void storedOrderWhateverTheLocale();
    void collationsOfStoredOrdersInSql_data();
    void collationsOfStoredOrdersInSql();
    void accessDatesOnOneLine_data();
    void accessDatesOnOneLine();
    void dateTimeFormatHasFourDigitYearAndSeconds_data();
    void dateTimeFormatHasFourDigitYearAndSeconds();
    void midnightShowsTheDateAlone_data();
    void midnightShowsTheDateAlone();
};

void TestTextAndDates::like_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("escape");
    QTest::addColumn<bool>("match");
    // The escape column is empty where the pattern has no escape character; both tests then leave
    // it out of the call.
    QTest::newRow("anywhere") << "%an%"
                              << "Jane Doe"
                              << "" << true;
    QTest::newRow("case ascii") << "%AN%"
                                << "jane"
                                << "" << true;
    QTest::newRow("umlaut folds") << "%müller%"
                                  << "Hans MÜLLER"
                                  << "" << true;
    QTest::newRow("polish L folds") << "ł%"
                                    << "Łukasz"
                                    << "" << true;
    // The capital sigma of the text folds to the small one in the pattern, so the run of letters
    // needs no spelling of its own in capitals.
    QTest::newRow("greek") << "%σ%"
                           << "ΟΔΥΣΣΕΥΣ"
                           << "" << true;
    QTest::newRow("no match") << "%xyz%"
                              << "Jane"
                              << "" << false;
    // The ä takes two bytes in UTF-8 but is one character, so the underscore has to count code
    // points and not bytes.
    QTest::newRow("underscore is one char") << "J_ne"
                                            << "Jäne"
                                            << "" << true;
    QTest::newRow("underscore not zero") << "Ja_ne"
                                         << "Jane"
                                         << "" << false;
    QTest::newRow("anchored start") << "an%"
                                    << "Jane"
                                    << "" << false;
    QTest::newRow("anchored end") << "%an"
                                  << "Jane"
                                  << "" << false;
    // The last percent first tries to end right after the b at index 2, finds Y where c is wanted,
    // and must grow over "YaZbQ" until the c at index 8 fits.
    QTest::newRow("backtracking") << "%a%b%c"
                                  << "aXbYaZbQc"
                                  << "" << true;
    // Without a final c every length of the last percent fails, and the search must end with false
    // rather than run past the text.
    QTest::newRow("backtracking fails") << "%a%b%c"
                                        << "aXbYaZbQ"
                                        << "" << false;
    QTest::newRow("only percent") << "%"
                                  << ""
                                  << "" << true;
    QTest::newRow("double percent") << "%%"
                                    << "abc"
                                    << "" << true;
    QTest::newRow("empty pattern, empty text") << ""
                                               << ""
                                               << "" << true;
    QTest::newRow("empty pattern, text") << ""
                                         << "a"
                                         << "" << false;
    // The first percent and the last are wildcards; the one after the exclamation mark is a plain
    // character, so "5%" must stand somewhere in the text.
    QTest::newRow("percent literal via escape") << "%5!%%"
                                                << "is 5% off"
                                                << "!" << true;
    QTest::newRow("escaped percent is not a wildcard") << "5!%"
                                                       << "50"
                                                       << "!" << false;
    QTest::newRow("escaped underscore") << "a!_b"
                                        << "a_b"
                                        << "!" << true;
    QTest::newRow("escaped underscore literal") << "a!_b"
                                                << "axb"
                                                << "!" << false;
    QTest::newRow("apostrophe") << "%it's%"
                                << "it's here"
                                << "" << true;
    // ASCII on one side only: letters whose folding crosses into ASCII.
    QTest::newRow("ascii pattern, kelvin sign text") << "%k%"
                                                     << "\u212A"
                                                     << "" << true;
    // Only the pattern is non-ASCII here. U+212A folds to a plain k, so a shortcut taken because
    // the text is ASCII would still have to fold the pattern first.
    QTest::newRow("kelvin sign pattern, ascii text") << "%\u212A%"
                                                     << "Kilo"
                                                     << "" << true;
    // The underscore takes the long s, two bytes but one character, and the small s then meets the
    // capital S. Counting bytes would leave one over and fail.
    QTest::newRow("ascii pattern, long s text") << "ma_s"
                                                << "maſS"
                                                << "" << true;
    // The first three characters agree, yet the pattern is used up while ä is left in the text.
    // LIKE must cover the whole text, so this is no match.
    QTest::newRow("ascii pattern, non-ascii at the end") << "abc"
                                                         << "abcä"
                                                         << "" << false;
    QTest::newRow("ascii pattern, ascii text longer") << "ab_"
                                                      << "abcd"
                                                      << "" << false;
    // Access's character lists.
    const auto row = [](const char* name, const char* pattern, const char* text, bool match,
                        const char* escape = "") {
        QTest::newRow(name) << QString::fromUtf8(pattern) << QString::fromUtf8(text)
                            << QString::fromUtf8(escape) << match;
    };
    // The list stands for exactly one character: after the run "SN-00001" it takes 0, 1 or 2,
    // which covers the serials ending in 10, 11 and 12.
    row("range finds its serials", "SN-00001[0-2]", "SN-000012", true);
    row("range leaves the rest", "SN-00001[0-2]", "SN-000013", false);
    row("range inside runs", "%SN-00001[0-2]%", "old SN-000010 b", true);
    row("list", "[abc]x", "bx", true);
    row("list, not listed", "[abc]x", "dx", false);
    row("list takes one character", "[abc]", "ab", false);
    // Text and pattern are both folded before matching, so B is looked up as b and lies between a
    // and c; the next row folds the ends of the range instead.
    row("range ignores case, upper text", "[a-c]%", "Bob", true);
    row("range ignores case, upper range", "[A-C]%", "bob", true);
    row("two ranges and a letter", "[a-cx-z_]", "y", true);
    row("two ranges, between them", "[a-cx-z]", "m", false);
    row("negated range", "[!a-z]%", "9 lives", true);
    row("negated range ignores case", "[!a-z]%", "Zed", false);
    // A negated list still uses up one character. The text ends after x, so there is nothing for
    // it to take.
    row("negated list needs a character", "x[!a]", "x", false);
    // An opening bracket inside a list is an ordinary member, which makes "[[]" the way to ask for
    // the bracket itself.
    row("literal opening bracket", "[[]%", "[draft]", true);
    row("literal opening bracket, other text", "[[]%", "draft", false);
    // The first closing bracket ends the list at once, so "[]" is empty and takes nothing. The
    // second one is then a literal, and the pattern reads as "a]".
    row("closing bracket after an empty list", "a[]]", "a]", true);
    row("closing bracket outside a list", "%]", "x]", true);
    row("percent in a list is literal", "5[%]", "5%", true);
    row("percent in a list is no run", "5[%]", "50", false);
    row("underscore in a list is literal", "a[_]b", "a_b", true);
    row("underscore in a list is no wildcard", "a[_]b", "axb", false);
    row("star in a list is literal", "[*]", "*", true);
    // A dash forms a range only between two characters. At either end of the list, or right after
    // the exclamation mark, it is listed as itself.
    row("dash first", "[-a]", "-", true);
    row("dash last", "[a-]", "-", true);
    row("dash last, the letter", "[a-]", "a", true);
    row("dash listed, other text", "[-a]", "b", false);
    row("negated dash", "[!-]", "-", false);
    // The exclamation mark negates only as the first character of a list; here it is a second
    // member beside a.
    row("exclamation mark later is literal", "[a!]", "!", true);
    // An empty list matches the empty string, so "a[]b" is the same as "ab" and leaves no room for
    // a character in between.
    row("empty list matches nothing", "a[]b", "ab", true);
    row("empty list takes no character", "a[]b", "axb", false);
    // Nothing is excluded, so one character of whatever kind fits; the next row shows that it is
    // still required.
    row("negated empty list: any one", "[!]", "x", true);
    row("negated empty list needs one", "[!]", "", false);
    // With no closing bracket to be found there is no list, and the bracket is compared as a plain
    // character.
    row("unclosed bracket is literal", "ab[", "ab[", true);
    row("unclosed bracket, other text", "ab[", "abc", false);
    row("unclosed bracket after a list", "[a][b", "a[b", true);
    // The ends of a range are not swapped: no character is both at least z and at most a. Negated,
    // the same empty range lets m through.
    row("reversed range matches nothing", "[z-a]", "m", false);
    row("negated reversed range matches all", "[!z-a]", "m", true);
    // The a at index 1 is in the list but x follows it, so the percent has to move on to the b at
    // index 3, where c comes next.
    row("backtracking over lists", "%[ab]c", "xaxbc", true);
    row("backtracking over lists fails", "%[ab]c", "xaxbd", false);
    row("non-ASCII list ignores case", "[ä]pfel", "ÄPFEL", true);
    // Ö folds to ö, U+00F6, which lies between U+00E0 and U+00FE. The ends are compared by code
    // point, not by a language's alphabet.
    row("non-ASCII range ignores case", "[à-þ]%", "Öre", true);
    // O folds to o, U+006F, which is below U+00E0; being outside the range, it is taken by the
    // negated list.
    row("non-ASCII negated range", "[!à-þ]%", "Ore", true);
    // The escape makes the opening bracket literal, so no list begins and the later closing
    // bracket is literal as well.
    row("escaped bracket", "a![b]", "a[b]", true, "!");
    row("escaped bracket is no list", "a![b]", "ab", false, "!");
    row("list after an escape", "!%[0-9]", "%5", true, "!");
}

// likeMatch gets both sides already folded and does the wildcards on code points. Folding only one
// of them would fail the rows that differ in letter case.
void TestTextAndDates::like() {
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QFETCH(QString, escape);
    QFETCH(bool, match);
    const std::u32string p = foldText(pattern.toStdString());
    const std::u32string t = foldText(text.toStdString());
    // Zero is passed when there is no escape character. Going through UCS-4 takes a whole code
    // point, where the first UTF-16 unit could be half of one.
    const char32_t e = escape.isEmpty() ? 0 : escape.toUcs4().at(0);
    QCOMPARE(likeMatch(p, t, e), match);
}

void TestTextAndDates::likeInSql_data() {
    // Sharing the rows keeps the two roads in step: a case added for likeMatch is asked of SQL
    // too.
    like_data();
}

// The same cases through SQL, where texts and patterns of plain ASCII take a shorter road.
void TestTextAndDates::likeInSql() {
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QFETCH(QString, escape);
    QFETCH(bool, match);
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(":memory:", &db), SQLITE_OK);
    // SQLite's own LIKE ignores case for ASCII letters alone and knows no character lists, so the
    // umlaut and bracket rows pass only if this call has replaced it.
    QCOMPARE(installTextFunctions(db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    // SQLite calls LIKE with two arguments, or with three when ESCAPE is given, and looks these up
    // as separate functions. Both forms have to be replaced, and the rows reach both.
    const char* sql = escape.isEmpty() ? "SELECT ?2 LIKE ?1" : "SELECT ?2 LIKE ?1 ESCAPE ?3";
    QCOMPARE(sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr), SQLITE_OK);
    const QByteArray p = pattern.toUtf8(), t = text.toUtf8(), e = escape.toUtf8();
    sqlite3_bind_text(stmt, 1, p.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 2, t.constData(), -1, SQLITE_TRANSIENT);
    // The shorter statement has no third parameter, so it is bound only where the SQL names one.
    if (!escape.isEmpty())
        sqlite3_bind_text(stmt, 3, e.constData(), -1, SQLITE_TRANSIENT);
    // The results are taken and the statement and connection closed before anything is compared,
    // as a failed comparison would return and leave them open.
    const int rc = sqlite3_step(stmt);
    const int got = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    QCOMPARE(rc, SQLITE_ROW);
    QCOMPARE(got != 0, match);
}

// The sign column is the expected order of a against b, reduced to -1, 0 or 1.
void TestTextAndDates::compare_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("sign");
    QTest::newRow("ascii case") << "BOB"
                                << "bob" << 0;
    QTest::newRow("umlaut case") << "MÜLLER"
                                 << "müller" << 0;
    QTest::newRow("polish case") << "Łukasz"
                                 << "łukasz" << 0;
    // By raw bytes B (0x42) would come before a (0x61); folding makes it a against b, so adam is
    // first.
    QTest::newRow("order ascii") << "adam"
                                 << "Bob" << -1;
    QTest::newRow("prefix first") << "an"
                                  << "Anna" << -1;
    QTest::newRow("longer after") << "Anna"
                                  << "an" << 1;
    // Past ASCII the order is by folded code point, z being U+007A and ł U+0142. It follows no
    // language; TextOrder does that.
    QTest::newRow("non-ascii after ascii") << "Zed"
                                           << "Łukasz" << -1;
    QTest::newRow("empty first") << ""
                                 << "a" << -1;
    // The shared run "ab" is ASCII on both sides, then z meets ä, U+00E4. The switch from bytes to
    // code points must happen at that character.
    QTest::newRow("differs where ascii meets non-ascii") << "abz"
                                                         << "abÄ" << -1;
    // The two runs differ only in case, and so do the letters after them, so the texts must come
    // out equal and not merely close.
    QTest::newRow("non-ascii after an equal ascii run") << "ABä"
                                                        << "abÄ" << 0;
    QTest::newRow("equal prefix, non-ascii tail longer") << "abcä"
                                                         << "ABC" << 1;
    QTest::newRow("kelvin sign is k") << "\u212Aa"
                                      << "KA" << 0;
    // The long s equals S, so the decision falls to a against b. Compared as bytes, 0xC5 against
    // 0x53 would have given the opposite sign.
    QTest::newRow("long s is s, then a later difference") << "ſa"
                                                          << "Sb" << -1;
}

// Only the sign of the result counts, not its size. Asking again with the texts exchanged makes
// sure the order is antisymmetric, which sorting depends on.
void TestTextAndDates::compare() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, sign);
    const int got = compareNoCase(a.toStdString(), b.toStdString());
    QCOMPARE((got > 0) - (got < 0), sign);
    const int back = compareNoCase(b.toStdString(), a.toStdString());
    QCOMPARE((back > 0) - (back < 0), -sign);
}

void TestTextAndDates::malformedUtf8IsReadWithoutOverrun() {
    // A lead byte promising three more bytes at the very end of the text.
    const std::string cut("ab\xF0\x9F", 4);
    // The two broken bytes yield one unit each, so "ab" and its tail make four. Nothing is
    // dropped, and no third or fourth byte is looked for.
    QCOMPARE(foldText(cut).size(), std::size_t(4));
    QVERIFY(compareNoCase(cut, std::string("AB\xF0\x9F", 4)) == 0);
    // The broken tail still counts as text, so the longer string sorts after its own prefix.
    QVERIFY(compareNoCase(cut, "ab") > 0);
}

void TestTextAndDates::ranksFollowTheLocaleOrder_data() {
    QTest::addColumn<QString>("locale");
    // Danish sorts "aa" after "z", Czech "ch" after "h"; "C" stands for a neutral order.
    for (const char* name : {"en_US", "de_DE", "da_DK", "cs_CZ", "sv_SE", "C"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// Checks three things for every pair: the ranks agree with compare, exchanging the texts flips the
// sign, and, off Windows, QCollator gives the same order.
void TestTextAndDates::ranksFollowTheLocaleOrder() {
    QFETCH(QString, locale);
    const QLocale before;
    QLocale::setDefault(QLocale(locale));
    // Installed right after the change, so the earlier default returns even when a check below
    // ends the function early; otherwise later rows and tests would run under this locale.
    const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
    const TextOrder order;

    const QString longText = QString(300, QLatin1Char('x'));
    const QString ideographs = QString::fromUtf8("漢字").repeated(150);
    std::vector<std::string> texts = {
        "", "a", "A", "b", "z", "aa", "Aa", "ab", "å", "Å", "ä", "c", "ch", "CH", "h", "i", "cote",
        "côte", "coté", "côté", "COTE", "Emile", "Émile", "Łukasz", "lukas", "Zoë", "zoe", "straße",
        "STRASSE", "1", "10", "9", "-", "a-b", "ab\xF0\x9F",
        // Keys far longer than their texts, and keys alike for hundreds of bytes.
        ideographs.toStdString(), (ideographs + QLatin1Char('a')).toStdString(),
        longText.toStdString(), (longText + QLatin1Char('a')).toStdString(),
        (longText + QLatin1Char('B')).toStdString(), (longText + QLatin1Char('b')).toStdString(),
        longText.toUpper().toStdString()};
    // Runs of 1 to 40 letters in both cases: the two of one length must share a rank, and each
    // longer run must come after the shorter ones.
    for (int n = 1; n <= 40; ++n) {
        texts.emplace_back(static_cast<std::size_t>(n), 'x');
        texts.emplace_back(static_cast<std::size_t>(n), 'X');
    }
    // The views point into the strings of texts, so nothing may be added to that vector from here
    // on; growing it could move the strings.
    const std::vector<std::string_view> views(texts.begin(), texts.end());
    // ranks[i] belongs to texts[i]; the input keeps its order, and texts that compare equal get
    // the same number.
    const std::vector<std::uint32_t> ranks = order.ranks(views);
    QCOMPARE(ranks.size(), texts.size());

#ifndef Q_OS_WIN
    // The order QCollator gives, which ICU's collator set up by hand must keep.
    QCollator collator(QLocale().language() == QLocale::C
                           ? QLocale(QLocale::English, QLocale::UnitedStates)
                           : QLocale());
    // Without this "a" and "A" would differ for the collator while TextOrder ranks them alike.
    collator.setCaseSensitivity(Qt::CaseInsensitive);
#endif
    // Compares instead of subtracting, because ranks are unsigned: 0 minus 1 would wrap to a large
    // positive number.
    const auto sign = [](auto a, auto b) {
        return (a > b) - (a < b);
    };
    for (std::size_t i = 0; i < texts.size(); ++i) {
        for (std::size_t j = 0; j < texts.size(); ++j) {
            const int c = order.compare(texts[i], texts[j]);
            // Names the pair in the failure message, cut to 20 bytes since some texts run to
            // hundreds.
            const QByteArray pair = QByteArray::fromStdString(texts[i]).left(20) + " vs " +
                                    QByteArray::fromStdString(texts[j]).left(20);
            QVERIFY2(c == sign(ranks[i], ranks[j]), pair.constData());
            QVERIFY2(c == -order.compare(texts[j], texts[i]), pair.constData());
#ifndef Q_OS_WIN
            // The collator promises only a sign, whereas compare must return exactly -1, 0 or 1,
            // so its answer is normalised first.
            const int expected = collator.compare(QString::fromStdString(texts[i]),
                                                  QString::fromStdString(texts[j]));
            QVERIFY2(c == sign(expected, 0), pair.constData());
#endif
        }
    }
    // The ranks run from 0 without a gap.
    std::vector<std::uint32_t> used(ranks);
    // Sorting comes first because unique removes only neighbours that are equal.
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    // Ranks 0, 1, 1, 2 reduce to 0, 1, 2, and 2 + 1 equals the three values left. With 1 missing,
    // 0 and 2 would give 3 against 2.
    QCOMPARE(used.back() + 1, static_cast<std::uint32_t>(used.size()));
}

void TestTextAndDates::storedOrderWhateverTheLocale_data() {
    QTest::addColumn<int>("sortOrder"); // a Windows locale id, as an Access file names it
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("expected");
    // Here Ä and Å sort as A and Ø as O, so the second letters decide: d, r, s and then l, r, z.
    const QStringList general = {"Adam", "Ärla", "Åsa", "Ole", "Øre", "Oz", "Zulu"};
    // The same names where Å, Ä and Ø are letters after Z, in that order.
    const QStringList swedish = {"Adam", "Ole", "Oz", "Zulu", "Åsa", "Ärla", "Øre"};
    QTest::newRow("General in Sweden") << 1033 << "sv_SE" << general;
    QTest::newRow("General, C locale") << 1033 << "C" << general;
    QTest::newRow("Swedish in the US") << 1053 << "en_US" << swedish;
    QTest::newRow("Swedish, C locale") << 1053 << "C" << swedish;
    QTest::newRow("Finnish in the US") << 1035 << "en_US" << swedish;
    // Zero names no order, so the list depends on the default locale alone; this row and the next
    // differ in nothing else.
    QTest::newRow("none: the user's (Sweden)") << 0 << "sv_SE" << swedish;
    QTest::newRow("none: the user's (US)") << 0 << "en_US" << general;
    QTest::newRow("unknown: the user's") << 0x7FFF << "sv_SE" << swedish;
    QTest::newRow("no language: the user's") << 0x0400 << "sv_SE" << swedish;
}

void TestTextAndDates::storedOrderWhateverTheLocale() {
    QFETCH(int, sortOrder);
    QFETCH(QString, locale);
    QFETCH(QStringList, expected);
    const QLocale before;
    QLocale::setDefault(QLocale(locale));
    const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
    std::vector<std::string> texts;
    // The names go in backwards, so an order that merely numbered its input would not pass.
    for (auto it = expected.rbegin(); it != expected.rend(); ++it)
        texts.push_back(it->toStdString());
    const std::vector<std::string_view> views(texts.begin(), texts.end());
    const auto order = TextOrder::forSortOrder(static_cast<std::uint16_t>(sortOrder));
    const std::vector<std::uint32_t> ranks = order->ranks(views);
    QStringList sorted(expected.size());
    for (std::size_t k = 0; k < texts.size(); ++k) {
        // Guards the index below: a rank beyond the list would write outside it.
        QVERIFY(ranks[k] < std::uint32_t(sorted.size()));
        // Each name goes to the slot its rank gives, for example Zulu to slot 6 in the general
        // order. Two names sharing a rank would leave a slot empty and fail the comparison.
        sorted[int(ranks[k])] = QString::fromStdString(texts[k]);
    }
    QCOMPARE(sorted, expected);
    // One order per locale: the same again, its collator open already.
    QCOMPARE(TextOrder::forSortOrder(static_cast<std::uint16_t>(sortOrder)), order);
}

void TestTextAndDates::collationsOfStoredOrdersInSql_data() {
    QTest::addColumn<QString>("collation");
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("sign"); // 2: no such collation
    QTest::newRow("General") << "KORVEL_NOCASE_1033"
                             << "Øre"
                             << "Zulu" << -1;
    QTest::newRow("Swedish") << "KORVEL_NOCASE_1053"
                             << "Øre"
                             << "Zulu" << 1;
    // SQLite treats collation names without regard to case, so the number must also be found
    // behind a mark in small letters.
    QTest::newRow("any letter case") << "korvel_nocase_1053"
                                     << "Øre"
                                     << "Zulu" << 1;
    QTest::newRow("Swedish, case ignored") << "KORVEL_NOCASE_1053"
                                           << "ÅSA"
                                           << "åsa" << 0;
    // Without a number the collation follows the default locale, which the test sets to US
    // English.
    QTest::newRow("the user's (US)") << "KORVEL_NOCASE"
                                     << "Øre"
                                     << "Zulu" << -1;
    // An id has one spelling: a number with a leading zero is refused, although its value is that
    // of a known order.
    QTest::newRow("leading zero") << "KORVEL_NOCASE_01053"
                                  << "a"
                                  << "b" << 2;
    // 66589 is 65536 + 1053. Cut down to 16 bits it would pass for Swedish, so the range must be
    // checked before the value is narrowed.
    QTest::newRow("beyond 16 bits") << "KORVEL_NOCASE_66589"
                                    << "a"
                                    << "b" << 2;
    QTest::newRow("no id after the mark") << "KORVEL_NOCASE_"
                                          << "a"
                                          << "b" << 2;
    QTest::newRow("another name") << "KORVEL_NOCASEX"
                                  << "a"
                                  << "b" << 2;
}

// The collation a text column is declared with, made by the connection when it is first named.
void TestTextAndDates::collationsOfStoredOrdersInSql() {
    QFETCH(QString, collation);
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, sign);
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(":memory:", &db), SQLITE_OK);
    // Guards run in reverse order of their making, so the statement guard below acts before this
    // one. sqlite3_close refuses a connection that still has open statements.
    const auto closeDb = qScopeGuard([&] { sqlite3_close(db); });
    QCOMPARE(installTextFunctions(db), SQLITE_OK);
    // Gives 1, 0 or -1 from two comparisons in SQL. A collation name cannot be bound as a
    // parameter, so it is written into the text.
    const QByteArray sql = "SELECT (?1 > ?2 COLLATE " + collation.toUtf8() +
                           ") - (?1 < ?2 COLLATE " + collation.toUtf8() + ")";
    sqlite3_stmt* stmt = nullptr;
    // Collations are looked up while the statement is prepared, so an unknown name fails here and
    // not at the first step.
    const int prepared = sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr);
    const auto finalize = qScopeGuard([&] { sqlite3_finalize(stmt); });
    if (sign == 2) {
        QCOMPARE(prepared, SQLITE_ERROR);
        QVERIFY(QByteArray(sqlite3_errmsg(db)).contains("no such collation sequence"));
        return;
    }
    QCOMPARE(prepared, SQLITE_OK);
    const QByteArray ua = a.toUtf8(), ub = b.toUtf8();
    sqlite3_bind_text(stmt, 1, ua.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 2, ub.constData(), -1, SQLITE_TRANSIENT);
    QCOMPARE(sqlite3_step(stmt), SQLITE_ROW);
    QCOMPARE(sqlite3_column_int(stmt, 0), sign);
}

// In Access's values the whole part counts days from 30 December 1899 and the fraction is the time
// of day, counted forward even when the number is negative.
void TestTextAndDates::accessDatesOnOneLine_data() {
    QTest::addColumn<double>("access");
    QTest::addColumn<QDateTime>("expected");
    const auto at = [](int y, int m, int d, int h, int mi, int s) {
        return QDateTime(QDate(y, m, d), QTime(h, mi, s), Qt::UTC);
    };
    QTest::newRow("epoch") << 0.0 << at(1899, 12, 30, 0, 0, 0);
    QTest::newRow("epoch noon") << 0.5 << at(1899, 12, 30, 12, 0, 0);
    QTest::newRow("day before, midnight") << -1.0 << at(1899, 12, 29, 0, 0, 0);
    // The quarter is 06:00 on the day before the epoch, not six hours further back. On one line
    // that is -1 + 0.25 = -0.75.
    QTest::newRow("day before, 06:00") << -1.25 << at(1899, 12, 29, 6, 0, 0);
    QTest::newRow("day before, 18:00") << -1.75 << at(1899, 12, 29, 18, 0, 0);
    QTest::newRow("first day of Access") << -657434.0 << at(100, 1, 1, 0, 0, 0);
    QTest::newRow("last second of Access")
        << 2958465.0 + 86399.0 / 86400.0 << at(9999, 12, 31, 23, 59, 59);
    // The time adds up to 46800 + 300 + 7 = 47107 seconds, divided by the 86400 of a day.
    QTest::newRow("a log time") << 45000.0 + (13 * 3600 + 5 * 60 + 7) / 86400.0
                                << at(2023, 3, 15, 13, 5, 7);
}

// Goes from Access's number to the linear one and on to the date, then back along both ways. For
// -1.25 the linear value is -0.75, and accessFromLinear must restore the -1.25.
void TestTextAndDates::accessDatesOnOneLine() {
    QFETCH(double, access);
    QFETCH(QDateTime, expected);
    const double linear = jet::linearFromAccess(access);
    QCOMPARE(dateTimeFromLinear(linear), expected);
    QCOMPARE(jet::accessFromLinear(linear), access);
    // The tolerance is in days: 1e-6 is about 0.09 s, wide enough for rounding but well below one
    // second.
    QVERIFY(qAbs(linearFromDateTime(expected) - linear) < 1e-6);
}

void TestTextAndDates::dateTimeFormatHasFourDigitYearAndSeconds_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expected"); // empty: only the year and the seconds are checked
    QTest::newRow("C") << "C"
                       << "";
    QTest::newRow("en_US") << "en_US"
                           << "";
    QTest::newRow("de_DE") << "de_DE"
                           << "13.03.2023 14:05:09";
    QTest::newRow("year 100") << "de_DE"
                              << "";
}

void TestTextAndDates::dateTimeFormatHasFourDigitYearAndSeconds() {
    QFETCH(QString, locale);
    QFETCH(QString, expected);
    const QLocale l(locale);
    // The row's name selects the date, so renaming that row would quietly test 2023 instead.
    const bool farPast = QString::fromLatin1(QTest::currentDataTag()) == QLatin1String("year 100");
    const QDate day = farPast ? QDate(100, 1, 1) : QDate(2023, 3, 13);
    const double linear = linearFromDateTime(QDateTime(day, QTime(14, 5, 9), Qt::UTC));
    const QString text = formatDateTime(linear, l);
    QVERIFY2(text.contains(farPast ? QLatin1String("0100") : QLatin1String("2023")),
             qPrintable(text));
    // The hour is left out because it reads 14 or 2 depending on the locale; minutes and seconds
    // do not change.
    QVERIFY2(text.contains(QLatin1String(":05:09")), qPrintable(text));
    if (!expected.isEmpty())
        QCOMPARE(text, expected);
}

void TestTextAndDates::midnightShowsTheDateAlone_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("linear");
    QTest::addColumn<QString>("expected");
    // Builds the day number from calendar parts in UTC, so no daylight saving shift can move a
    // midnight.
    const auto at = [](int y, int mo, int d, int h, int mi, int s) {
        return linearFromDateTime(QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC));
    };
    QTest::newRow("de_DE midnight") << "de_DE" << at(2020, 1, 1, 0, 0, 0) << "01.01.2020";
    QTest::newRow("de_DE a second after")
        << "de_DE" << at(2020, 1, 1, 0, 0, 1) << "01.01.2020 00:00:01";
    QTest::newRow("de_DE a second before")
        << "de_DE" << at(2019, 12, 31, 23, 59, 59) << "31.12.2019 23:59:59";
    QTest::newRow("en_US midnight") << "en_US" << at(2020, 1, 1, 0, 0, 0) << "1/1/2020";
    QTest::newRow("en_US noon") << "en_US" << at(2020, 1, 1, 12, 0, 0) << "1/1/2020 12:00:00 PM";
    // The number is 0 here, which must still be shown as a date and not be taken for an empty
    // value.
    QTest::newRow("day zero of Access") << "de_DE" << at(1899, 12, 30, 0, 0, 0) << "30.12.1899";
    // Below zero, too, a whole number is a midnight, so the time stays hidden.
    QTest::newRow("before day zero") << "de_DE" << at(1899, 12, 29, 0, 0, 0) << "29.12.1899";
    QTest::newRow("first day of Access") << "de_DE" << at(100, 1, 1, 0, 0, 0) << "01.01.0100";
    // Times are shown to the second: 0.3 s before midnight is midnight of the next day.
    QTest::newRow("rounded to midnight")
        << "de_DE" << at(2020, 1, 2, 0, 0, 0) - 0.3 / 86400.0 << "02.01.2020";
}

// As Access's general date format: a value whose time is midnight shows the date alone.
void TestTextAndDates::midnightShowsTheDateAlone() {
    QFETCH(QString, locale);
    QFETCH(double, linear);
    QFETCH(QString, expected);
    QCOMPARE(formatDateTime(linear, QLocale(locale)), expected);
}

// Needs no display: this main sets up a core application, which is enough for text and dates.
QTEST_GUILESS_MAIN(TestTextAndDates)
#include "tst_logdb_text.moc"
