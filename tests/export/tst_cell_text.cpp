// The cells of text that copy and export write: values, quoting and records.
#include "data/export/CellText.h"

#include <QtTest>

#include <limits>

namespace {

// Builds the date in UTC. Qt's own ISO text for a UTC time ends in "Z", so the rows built with
// this, such as 2024-03-05T14:30:07, also prove that no zone mark is written.
QDateTime at(int y, int mo, int d, int h, int mi, int s) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

} // namespace

// Qt Test runs each private slot as a test and feeds it from the slot of the same name plus
// "_data", once per row. A new table therefore needs both names to match. The tests share no
// state: each one starts with its own empty output string.
class TestCellText : public QObject {
    Q_OBJECT

private slots:
    // One value each: its text alone, its field in a tab-separated record and in a CSV record.
    void values_data() {
        // The columns must be added before the first row, and each row streams its values in this
        // order. QFETCH looks a column up by name and checks its type, so a rename or a new type
        // has to be made in both slots.
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tsv");
        QTest::addColumn<QString>("csv");
        QTest::newRow("plain text") << QVariant(QStringLiteral("SN-001")) << "SN-001"
                                    << "SN-001"
                                    << "SN-001";
        QTest::newRow("non-ASCII")
            << QVariant(QStringLiteral("Łukasz Øre 山田 Émile")) << "Łukasz Øre 山田 Émile"
            << "Łukasz Øre 山田 Émile"
            << "Łukasz Øre 山田 Émile";
        QTest::newRow("outside the BMP")
            << QVariant(QStringLiteral("gage \U0001F4CF")) << "gage \U0001F4CF"
            << "gage \U0001F4CF"
            << "gage \U0001F4CF";
        // A double quote forces quoting in both forms: the field is wrapped in quotes and each
        // quote inside is doubled. The apostrophe in O'Neil is left alone.
        QTest::newRow("double quotes")
            << QVariant(QStringLiteral("Bob \"Gage\" O'Neil")) << "Bob \"Gage\" O'Neil"
            << "\"Bob \"\"Gage\"\" O'Neil\""
            << "\"Bob \"\"Gage\"\" O'Neil\"";
        // The three quotes at the start are the opening quote and then the doubled one from the
        // text.
        QTest::newRow("leading quote") << QVariant(QStringLiteral("\"x")) << "\"x"
                                       << "\"\"\"x\""
                                       << "\"\"\"x\"";
        // Only the separator of the form being written forces quotes, so the comma matters in CSV
        // and not between tabs. The next row shows the reverse for a tab.
        QTest::newRow("comma") << QVariant(QStringLiteral("Smith, Ann")) << "Smith, Ann"
                               << "Smith, Ann"
                               << "\"Smith, Ann\"";
        QTest::newRow("tab") << QVariant(QStringLiteral("a\tb")) << "a\tb"
                             << "\"a\tb\""
                             << "a\tb";
        QTest::newRow("LF") << QVariant(QStringLiteral("line 1\nline 2")) << "line 1\nline 2"
                            << "\"line 1\nline 2\""
                            << "\"line 1\nline 2\"";
        QTest::newRow("CR LF") << QVariant(QStringLiteral("a\r\nb")) << "a\r\nb"
                               << "\"a\r\nb\""
                               << "\"a\r\nb\"";
        // A CR without an LF still counts as a line break and is quoted, because some readers
        // would end the record there.
        QTest::newRow("lone CR") << QVariant(QStringLiteral("a\rb")) << "a\rb"
                                 << "\"a\rb\""
                                 << "\"a\rb\"";
        QTest::newRow("spaces kept") << QVariant(QStringLiteral("  pad  ")) << "  pad  "
                                     << "  pad  "
                                     << "  pad  ";
        // The variant holds a string, though an empty one, so it is not NULL. CSV keeps the two
        // apart by writing "" here and nothing for NULL; in the tab-separated form both are
        // nothing.
        QTest::newRow("empty text") << QVariant(QString()) << ""
                                    << ""
                                    << "\"\"";
        QTest::newRow("NULL") << QVariant() << ""
                              << ""
                              << "";
        // This variant has the string type but no value. It must be written as NULL, so the type
        // alone cannot decide between nothing and "".
        QTest::newRow("NULL string") << QVariant(QMetaType(QMetaType::QString)) << ""
                                     << ""
                                     << "";
        QTest::newRow("date and time")
            << QVariant(at(2024, 3, 5, 14, 30, 7)) << "2024-03-05T14:30:07"
            << "2024-03-05T14:30:07"
            << "2024-03-05T14:30:07";
        QTest::newRow("midnight") << QVariant(at(1999, 12, 31, 0, 0, 0)) << "1999-12-31T00:00:00"
                                  << "1999-12-31T00:00:00"
                                  << "1999-12-31T00:00:00";
        // The year is padded to four digits: 100 becomes 0100.
        QTest::newRow("Access's first year")
            << QVariant(at(100, 1, 1, 0, 0, 0)) << "0100-01-01T00:00:00"
            << "0100-01-01T00:00:00"
            << "0100-01-01T00:00:00";
        QTest::newRow("Access's last second")
            << QVariant(at(9999, 12, 31, 23, 59, 59)) << "9999-12-31T23:59:59"
            << "9999-12-31T23:59:59"
            << "9999-12-31T23:59:59";
        // The clock time is written as it stands, with no offset and no shift to UTC, so the
        // expected text doesn't depend on the zone of the machine running the test.
        QTest::newRow("local time, no zone")
            << QVariant(QDateTime(QDate(2024, 7, 1), QTime(8, 5, 0), Qt::LocalTime))
            << "2024-07-01T08:05:00"
            << "2024-07-01T08:05:00"
            << "2024-07-01T08:05:00";
        // The variant itself holds a QDateTime, yet an invalid one has no text and gives an
        // unquoted empty field, like NULL.
        QTest::newRow("invalid date") << QVariant(QDateTime()) << ""
                                      << ""
                                      << "";
        QTest::newRow("whole number") << QVariant(qlonglong(-1234567890123)) << "-1234567890123"
                                      << "-1234567890123"
                                      << "-1234567890123";
        QTest::newRow("zero") << QVariant(qlonglong(0)) << "0"
                              << "0"
                              << "0";
        // 2147483648 is one more than a signed 32-bit integer can hold, so a conversion through
        // int would change it.
        QTest::newRow("past 32 bits") << QVariant(qlonglong(2147483648LL)) << "2147483648"
                                      << "2147483648"
                                      << "2147483648";
        // The lowest value has no positive counterpart in 64 bits, so code that negated it before
        // printing would overflow.
        QTest::newRow("lowest whole number")
            << QVariant(std::numeric_limits<qlonglong>::min()) << "-9223372036854775808"
            << "-9223372036854775808"
            << "-9223372036854775808";
        QTest::newRow("highest whole number")
            << QVariant(std::numeric_limits<qlonglong>::max()) << "9223372036854775807"
            << "9223372036854775807"
            << "9223372036854775807";
        QTest::newRow("int") << QVariant(40) << "40"
                             << "40"
                             << "40";
        QTest::newRow("fraction with a point") << QVariant(1234.5) << "1234.5"
                                               << "1234.5"
                                               << "1234.5";
        // 0.1 has no exact binary form. The text must be the short one, not a long expansion such
        // as 0.10000000000000001.
        QTest::newRow("fraction, shortest") << QVariant(0.1) << "0.1"
                                            << "0.1"
                                            << "0.1";
        QTest::newRow("yes") << QVariant(true) << "True"
                             << "True"
                             << "True";
        QTest::newRow("no") << QVariant(false) << "False"
                            << "False"
                            << "False";
        // The length is given so that exactly two bytes are taken. Each byte becomes two lowercase
        // hex digits, which keeps the leading zero of 01.
        QTest::newRow("binary") << QVariant(QByteArray("\x01\xAB", 2)) << "0x01ab"
                                << "0x01ab"
                                << "0x01ab";
    }

    void values() {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QFETCH(QString, tsv);
        QFETCH(QString, csv);
        QCOMPARE(celltext::cellText(value), text);
        QString record;
        celltext::appendTsvRecord(record, {value});
        QCOMPARE(record, tsv + QStringLiteral("\r\n"));
        // The append functions add to the end of the string, so without this the CSV check would
        // still see the tab-separated record in front.
        record.clear();
        celltext::appendCsvRecord(record, {value});
        QCOMPARE(record, csv + QStringLiteral("\r\n"));
    }

    // A text that a spreadsheet would run as a formula: a leading apostrophe in CSV, unless it
    // is a plain number; the tab-separated text (the clipboard) keeps it exactly.
    void formulaTextsInCsv_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("csv");
        QTest::newRow("=") << "=1+2"
                           << "'=1+2";
        QTest::newRow("+") << "+1-2"
                           << "'+1-2";
        QTest::newRow("-") << "-2+3"
                           << "'-2+3";
        QTest::newRow("@") << "@SUM(A1:A9)"
                           << "'@SUM(A1:A9)";
        QTest::newRow("a command") << "=cmd|' /C calc'!A0"
                                   << "'=cmd|' /C calc'!A0";
        // The apostrophe goes in before the quoting, so it ends up inside the quotes, next to the
        // equals sign. The other way round it would stand before the opening quote and the field
        // would no longer read as quoted.
        QTest::newRow("quotes inside, then quoted")
            << "=HYPERLINK(\"http://x\",\"y\")"
            << "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\"";
        QTest::newRow("comma inside, then quoted") << "=A1,B1"
                                                   << "\"'=A1,B1\"";
        // A leading tab counts as risky too. It gets the apostrophe but no quotes, since a tab is
        // not the separator in CSV; the CR in the next row needs both.
        QTest::newRow("tab first") << "\t=1+2"
                                   << "'\t=1+2";
        QTest::newRow("CR first, then quoted") << "\r=1+2"
                                               << "\"'\r=1+2\"";
        QTest::newRow("a lone minus") << "-"
                                      << "'-";
        QTest::newRow("a lone plus") << "+"
                                     << "'+";
        // A plain number needs at least one digit, so a sign with only a point is still treated as
        // a formula.
        QTest::newRow("sign and point only") << "-."
                                             << "'-.";
        QTest::newRow("exponent without digits") << "-1e"
                                                 << "'-1e";
        QTest::newRow("serial after a dash") << "-SN-001"
                                             << "'-SN-001";
        // From here on the texts stay unchanged: first signed texts that are complete numbers,
        // then two whose first character is not a risky one.
        QTest::newRow("negative number") << "-5"
                                         << "-5";
        QTest::newRow("signed fraction") << "+3.25"
                                         << "+3.25";
        QTest::newRow("fraction without leading digit") << "-.5"
                                                        << "-.5";
        QTest::newRow("exponent") << "-1.5E+3"
                                  << "-1.5E+3";
        QTest::newRow("digits with leading zeros") << "-00012"
                                                   << "-00012";
        QTest::newRow("risky character later") << "SN=1"
                                               << "SN=1";
        // Only the very first character is looked at; leading blanks are not skipped.
        QTest::newRow("blank first") << " =1"
                                     << " =1";
    }

    void formulaTextsInCsv() {
        QFETCH(QString, text);
        QFETCH(QString, csv);
        QString record;
        // The second value is a real number, not text. Its minus sign must not bring an
        // apostrophe, so each record ends in a bare -7.
        celltext::appendCsvRecord(record, {text, qlonglong(-7)});
        QCOMPARE(record, csv + QStringLiteral(",-7\r\n"));
        QCOMPARE(celltext::cellText(text), text);
        record.clear();
        celltext::appendTsvRecord(record, {text});
        // The expected field comes from quotedField, which may add quotes for a tab, CR or double
        // quote. An apostrophe added to the tab-separated form would make this fail.
        QCOMPARE(record, celltext::quotedField(text, u'\t') + QStringLiteral("\r\n"));
    }

    // A whole record: separators between the fields only, CR LF after the last one, and an
    // empty value at either end still takes its place.
    void records_data() {
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QString>("tsv");
        QTest::addColumn<QString>("csv");
        const QVariant null;
        const QVariant empty = QString();
        // Six values give five separators, and the NULL in fourth place shows as two separators in
        // a row. The name is quoted in the tab-separated form because of its double quotes, not
        // its comma.
        QTest::newRow("log entry") << QVariantList{QStringLiteral("SN-001"),
                                                   QStringLiteral("Zoë, \"Z\""),
                                                   at(2024, 1, 2, 6, 0, 0),
                                                   null,
                                                   qlonglong(10),
                                                   qlonglong(2)}
                                   << "SN-001\t\"Zoë, \"\"Z\"\"\"\t2024-01-02T06:00:00\t\t10\t2\r\n"
                                   << "SN-001,\"Zoë, \"\"Z\"\"\",2024-01-02T06:00:00,,10,2\r\n";
        QTest::newRow("empty at both ends")
            << QVariantList{null, QStringLiteral("x"), empty} << "\tx\t\r\n"
            << ",x,\"\"\r\n";
        QTest::newRow("one NULL") << QVariantList{null} << "\r\n"
                                  << "\r\n";
        // A record without values is still ended, so it looks the same as a record with a single
        // NULL.
        QTest::newRow("no columns") << QVariantList{} << "\r\n"
                                    << "\r\n";
    }

    void records() {
        QFETCH(QVariantList, values);
        QFETCH(QString, tsv);
        QFETCH(QString, csv);
        QString out;
        celltext::appendTsvRecord(out, values);
        QCOMPARE(out, tsv);
        out.clear();
        celltext::appendCsvRecord(out, values);
        QCOMPARE(out, csv);
    }

    // Titles are quoted by the same rule; an empty title is nothing in both forms.
    void headers() {
        // The last title is empty, so both expected lines end in a separator before the CR LF. In
        // CSV it is not written as "", unlike an empty text value in a record.
        const QStringList titles{QStringLiteral("SerialNumber"), QStringLiteral("Log ID"),
                                 QStringLiteral("a,b"), QStringLiteral("tab\there"), QString()};
        QString out;
        celltext::appendTsvHeader(out, titles);
        QCOMPARE(out, QStringLiteral("SerialNumber\tLog ID\ta,b\t\"tab\there\"\t\r\n"));
        out.clear();
        celltext::appendCsvHeader(out, titles);
        QCOMPARE(out, QStringLiteral("SerialNumber,Log ID,\"a,b\",tab\there,\r\n"));
    }

    void quotedFieldBySeparator() {
        QCOMPARE(celltext::quotedField(QStringLiteral("a;b"), u';'), QStringLiteral("\"a;b\""));
        QCOMPARE(celltext::quotedField(QStringLiteral("a,b"), u';'), QStringLiteral("a,b"));
        // quotedField leaves an empty text bare even for a comma, so the "" of an empty CSV value
        // has to come from appendCsvRecord.
        QCOMPARE(celltext::quotedField(QString(), u','), QString());
    }
};

// Supplies main() with a core application only, so the tests need no display. The moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCellText)
#include "tst_cell_text.moc"
