// The table of profile-file cases: files, operations and what each must give. Shared by the
// module's own tests and the Windows test that runs the same table through the system's
// profile functions.
#pragma once

#include "data/settings/Profile.h"

#include <QByteArray>
#include <QString>
#include <QTest>

namespace profileCases {

// Fills Qt Test tables with cases for reading, defaulting and writing a profile key. Each of the
// three row functions declares its columns first and then streams rows, whose values must follow
// in the same order and type. File contents are exact bytes, since line ends and encoding are part
// of what is checked: raw() takes a literal by its array length without the closing zero, and
// utf16File() builds the two-byte form. The test that uses a table must itself turn "<no file>"
// into an absent file.
template <int N> QByteArray raw(const char (&text)[N]) {
    return QByteArray(text, N - 1);
}

inline QByteArray utf16File(const QString& text) {
    // The byte-order mark comes first, then each unit with its low byte first: U+03A9 becomes A9
    // 03. A character beyond 16 bits is already two units in the QString and goes out as both.
    QByteArray bytes("\xFF\xFE");
    for (const QChar c : text) {
        bytes += char(c.unicode() & 0xFF);
        bytes += char(c.unicode() >> 8);
    }
    return bytes;
}

// The 3000-character value: a run of digits, so any cut shows where it happened.
inline QString longValue() {
    // The digit at position p is p % 10, so a cut to 2047 characters ends in 6; one character less
    // would end in 5, one more in 7.
    QString value;
    for (int i = 0; value.size() < 3000; ++i)
        value += QString::number(i % 10);
    return value;
}

// Columns file, section, key, expected; the default is "dflt". A file "<no file>" means none.
inline void addProfileReadRows() {
    QTest::addColumn<QByteArray>("file"); // "<no file>": none
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected"); // the default is "dflt"

    // The same key stands in an earlier section with another value, so a reader that ignored
    // sections would give "other".
    const QByteArray korvel = "; settings\r\n[Other]\r\nKey=other\r\n\r\n[Korvel]\r\nKey=value\r\n";
    QTest::newRow("plain") << korvel << "Korvel"
                           << "Key"
                           << "value";
    // The type is spelt out because Qt Test stores a plain literal as a QString, which does not
    // fit the file column.
    QTest::newRow("missing file") << QByteArray("<no file>") << "Korvel"
                                  << "Key"
                                  << "dflt";
    QTest::newRow("empty file") << QByteArray() << "Korvel"
                                << "Key"
                                << "dflt";
    QTest::newRow("missing section") << korvel << "Nothing"
                                     << "Key"
                                     << "dflt";
    QTest::newRow("missing key") << korvel << "Korvel"
                                 << "Nokey"
                                 << "dflt";
    // The search has to stop at the next section header, although B does exist further down.
    QTest::newRow("key only in another section")
        << QByteArray("[Korvel]\r\nA=1\r\n[Other]\r\nB=2\r\n") << "Korvel"
        << "B"
        << "dflt";
    QTest::newRow("names ignore case")
        << QByteArray("[kORVEL]\r\ncheckeddatabase=x.mdb\r\n") << "Korvel"
        << "CheckedDatabase"
        << "x.mdb";
    // Blanks go inside the brackets, around the key and around the value, but the one within "two
    // words" stays.
    QTest::newRow("blanks around names and value")
        << QByteArray("  [ Korvel ]  \r\n  Key  =  two words  \r\n") << "Korvel"
        << "Key"
        << "two words";
    // The default is for a key that is absent; one with nothing after '=' has a value, the empty
    // text.
    QTest::newRow("empty value is not the default")
        << QByteArray("[Korvel]\r\nKey=\r\n") << "Korvel"
        << "Key"
        << "";
    // The first '=' ends the key, and later ones belong to the value.
    QTest::newRow("value holding '='") << QByteArray("[Korvel]\r\nKey=a=b\r\n") << "Korvel"
                                       << "Key"
                                       << "a=b";
    QTest::newRow("double quotes removed")
        << QByteArray("[Korvel]\r\nKey=\"C:\\a b\\x.mdb\"\r\n") << "Korvel"
        << "Key"
        << "C:\\a b\\x.mdb";
    QTest::newRow("single quotes removed") << QByteArray("[Korvel]\r\nKey='quoted'\r\n") << "Korvel"
                                           << "Key"
                                           << "quoted";
    QTest::newRow("only one pair removed")
        << QByteArray("[Korvel]\r\nKey=\"\"x\"\"\r\n") << "Korvel"
        << "Key"
        << "\"x\"";
    // A pair needs the same quote character at both ends.
    QTest::newRow("unmatched quotes stay") << QByteArray("[Korvel]\r\nKey='x\"\r\n") << "Korvel"
                                           << "Key"
                                           << "'x\"";
    // A lone quote is both first and last character, so a test of the two ends alone would wrongly
    // take it for a pair.
    QTest::newRow("a lone quote stays") << QByteArray("[Korvel]\r\nKey=\"\r\n") << "Korvel"
                                        << "Key"
                                        << "\"";
    // The first match wins on both levels: 1, not the 2 of the repeated key or the 3 of the
    // repeated section.
    QTest::newRow("first of two sections and keys")
        << QByteArray("[Korvel]\r\nKey=1\r\nKey=2\r\n[Korvel]\r\nKey=3\r\n") << "Korvel"
        << "Key"
        << "1";
    QTest::newRow("comment line is no key")
        << QByteArray("[Korvel]\r\n;Key=commented\r\n") << "Korvel"
        << "Key"
        << "dflt";
    QTest::newRow("LF line ends") << QByteArray("[Korvel]\nA=1\nKey=lf\n") << "Korvel"
                                  << "Key"
                                  << "lf";
    QTest::newRow("CR line ends") << QByteArray("[Other]\rKey=other\r[Korvel]\rA=1\rKey=cr\r")
                                  << "Korvel"
                                  << "Key"
                                  << "cr";
    // Line ends are recognised one at a time, not chosen once for the file; otherwise A would
    // swallow the Key line.
    QTest::newRow("lone CR inside a CR LF file")
        << QByteArray("[Korvel]\r\nA=1\rKey=mixed\r\nB=2\r\n") << "Korvel"
        << "Key"
        << "mixed";
    // CR CR LF reads as a lone CR and then a CR LF. The empty line between is skipped, and no CR
    // may stick to the value.
    QTest::newRow("CR LF after a lone CR: an empty line between")
        << QByteArray("[Korvel]\r\r\nKey=crcrlf\r\r\n") << "Korvel"
        << "Key"
        << "crcrlf";
    QTest::newRow("LF CR: two line ends") << QByteArray("[Korvel]\n\rKey=lfcr\n\r") << "Korvel"
                                          << "Key"
                                          << "lfcr";
    QTest::newRow("last line without line end") << QByteArray("[Korvel]\r\nKey=end") << "Korvel"
                                                << "Key"
                                                << "end";
    // Byte E9 is U+00E9 and 80 is the euro sign U+20AC. Byte 81 has no character in that code page
    // and is expected as U+0081.
    QTest::newRow("Windows-1252") << raw("[Korvel]\r\nKey=caf\xe9 \x80 \x81\r\n") << "Korvel"
                                  << "Key" << QStringLiteral("caf\u00e9 \u20ac \u0081");
    // The last character lies beyond 16 bits, so both halves of its surrogate pair must come
    // through.
    QTest::newRow("UTF-16 with byte-order mark")
        << utf16File(QStringLiteral("[Korvel]\r\nKey=\u03a9 \u6f22\u5b57 \U0001F600\r\n"))
        << "Korvel"
        << "Key" << QStringLiteral("\u03a9 \u6f22\u5b57 \U0001F600");
    QTest::newRow("long value cut to 2047")
        << QByteArray("[Korvel]\r\nKey=" + longValue().toLatin1() + "\r\n") << "Korvel"
        << "Key" << longValue().left(2047);
    // With the cut first, the closing quote would be lost, and the opening one would stay in front
    // of 2046 digits.
    QTest::newRow("long quoted value: quotes go, then the cut")
        << QByteArray("[Korvel]\r\nKey='" + longValue().toLatin1() + "'\r\n") << "Korvel"
        << "Key" << longValue().left(2047);
}

// Columns file, defaultValue, expected: reads of the key "Key" in the section "Korvel".
inline void addProfileDefaultRows() {
    QTest::addColumn<QByteArray>("file"); // "<no file>": none
    QTest::addColumn<QString>("defaultValue");
    QTest::addColumn<QString>("expected");

    // The section is there but the key is not, so the default is what comes back.
    const QByteArray other = "[Korvel]\r\nOther=1\r\n";
    QTest::newRow("trailing blanks go") << other << "1,0 "
                                        << "1,0";
    // Only the blanks at the end of a default go, whereas a stored value loses those in front too.
    QTest::newRow("leading and inner blanks stay") << other << "  a b  "
                                                   << "  a b";
    QTest::newRow("only blanks") << other << "   "
                                 << "";
    QTest::newRow("missing file") << QByteArray("<no file>") << "x  "
                                  << "x";
    QTest::newRow("missing section") << QByteArray("[Other]\r\nKey=1\r\n") << "x  "
                                     << "x";
    // The default is three characters over the limit, ten of them blanks. A cut alone would leave
    // seven blanks at the end.
    QTest::newRow("long default: blanks go before the cut")
        << other << longValue().left(kProfileValueMaxLength - 7) + QString(10, QLatin1Char(' '))
        << longValue().left(kProfileValueMaxLength - 7);
    QTest::newRow("long default: cut after the blanks go")
        << other << longValue() + "   " << longValue().left(kProfileValueMaxLength);
    QTest::newRow("a stored value is not the default")
        << QByteArray("[Korvel]\r\nKey=v\r\n") << "x  "
        << "v";
}

// Columns file, key, value, expected: the file after writing the key in the section "Korvel".
inline void addProfileWriteRows() {
    QTest::addColumn<QByteArray>("file"); // "<no file>": none
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("expected");

    // The expected files are made from copies of this one by replace(), so all other bytes must
    // come back unchanged. The replaced pieces each occur once in it, which matters because
    // replace() changes every match; the Key line of [Other] has another value for that reason.
    const QByteArray mixed = "; head comment\r\n"
                             "[Other]\r\n"
                             "Key=keep\r\n"
                             "\r\n"
                             "[Korvel]\r\n"
                             "  A = 1 \r\n"
                             "; inside\r\n"
                             "Key=old\r\n"
                             "B=2\r\n"
                             "\r\n"
                             "[Last]\r\n"
                             "Z=9";
    QTest::newRow("new file") << QByteArray("<no file>") << "Key"
                              << "v" << QByteArray("[Korvel]\r\nKey=v\r\n");
    QTest::newRow("replaced where it stands")
        << mixed << "Key"
        << "new" << QByteArray(mixed).replace("Key=old\r\n", "Key=new\r\n");
    // The new line goes after B=2 and before the empty line, which stays in front of [Last].
    QTest::newRow("key added after the section's last entry")
        << mixed << "C"
        << "3" << QByteArray(mixed).replace("B=2\r\n", "B=2\r\nC=3\r\n");
    // Asking for "a" finds "  A = 1 ". The text up to and including '=' is kept, and all after it,
    // blanks too, is replaced: "  A =x".
    QTest::newRow("key spelt as in the file, text before '=' kept")
        << mixed << "a"
        << "x" << QByteArray(mixed).replace("  A = 1 \r\n", "  A =x\r\n");
    // The last line first gets the line end it lacks, or the new header would run on from "Z=9".
    QTest::newRow("section added at the end, last line ended")
        << QByteArray("[Other]\r\nZ=9") << "Key"
        << "v" << QByteArray("[Other]\r\nZ=9\r\n[Korvel]\r\nKey=v\r\n");
    QTest::newRow("section name matched without case")
        << QByteArray("[KORVEL]\r\nkey=old\r\n") << "Key"
        << "v" << QByteArray("[KORVEL]\r\nkey=v\r\n");
    // The added line ends in CR LF even here, while the others keep LF. It stands before the empty
    // line, hence "\r\n\n" after v.
    QTest::newRow("LF lines of others stay LF")
        << QByteArray("[Korvel]\nA=1\n\n[X]\nY=2\n") << "Key"
        << "v" << QByteArray("[Korvel]\nA=1\nKey=v\r\n\n[X]\nY=2\n");
    QTest::newRow("CR lines stay CR, key added after them")
        << QByteArray("[Korvel]\rCheckedDatabase=/srv/log.mdb\r") << "ColumnStates"
        << "6#1" << QByteArray("[Korvel]\rCheckedDatabase=/srv/log.mdb\rColumnStates=6#1\r\n");
    // A replaced line keeps its own line end, unlike an added one, and the last line stays without
    // any.
    QTest::newRow("CR file: replaced where it stands")
        << QByteArray("[Korvel]\rKey=old\rB=2\r[X]\rY=3") << "Key"
        << "new" << QByteArray("[Korvel]\rKey=new\rB=2\r[X]\rY=3");
    QTest::newRow("lone CR inside a CR LF file: replaced where it stands")
        << QByteArray("[Korvel]\r\nA=1\rKey=old\r\nB=2\r\n") << "Key"
        << "new" << QByteArray("[Korvel]\r\nA=1\rKey=new\r\nB=2\r\n");
    // With no entry to follow, the key goes right below the header, not at the end of the file.
    QTest::newRow("empty section gets its first key")
        << QByteArray("[Korvel]\r\n[X]\r\n") << "Key"
        << "v" << QByteArray("[Korvel]\r\nKey=v\r\n[X]\r\n");
    // Quotes are not doubled or dropped on writing. A read takes one pair off, so this value would
    // come back without them.
    QTest::newRow("quotes written as given")
        << QByteArray("<no file>") << "Key"
        << "\"a b\"" << QByteArray("[Korvel]\r\nKey=\"a b\"\r\n");
    // The new value fits the code page, so it is written in single bytes, the euro sign as 80, and
    // the old E9 stays as it is.
    QTest::newRow("Windows-1252 text stays Windows-1252")
        << raw("[Korvel]\r\nOld=\xe9\r\n") << "Key" << QStringLiteral("caf\u00e9 \u20ac")
        << raw("[Korvel]\r\nOld=\xe9\r\nKey=caf\xe9 \x80\r\n");
    // The new value would fit a one-byte encoding, but the encoding the file already has decides.
    QTest::newRow("UTF-16 file stays UTF-16")
        << utf16File(QStringLiteral("[Korvel]\r\nKey=\u03a9\r\n")) << "Key"
        << "plain" << utf16File(QStringLiteral("[Korvel]\r\nKey=plain\r\n"));
    // One character outside the code page converts the whole file: the old text must be decoded
    // first, so that byte E9 in the comment becomes the unit 00E9, and a byte-order mark goes in
    // front.
    QTest::newRow("text outside Windows-1252 turns the file into UTF-16")
        << raw("; caf\xe9\r\n[Korvel]\r\nA=1\r\n") << "Key"
        << QStringLiteral("/data/\u0417\u0430\u043c\u0435\u0440\u044b.mdb")
        << utf16File(QStringLiteral("; "
                                    "caf\u00e9\r\n[Korvel]\r\nA=1\r\nKey=/data/"
                                    "\u0417\u0430\u043c\u0435\u0440\u044b.mdb\r\n"));
    QTest::newRow("new file with text outside Windows-1252")
        << QByteArray("<no file>") << "Key" << QStringLiteral("\u6f22")
        << utf16File(QStringLiteral("[Korvel]\r\nKey=\u6f22\r\n"));
}

} // namespace profileCases
