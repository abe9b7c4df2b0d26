// The dump program's JSON: exact texts for money and decimals, dates to the second, null
// apart from the empty text, and strings escaped so every line stays valid JSON.
#include "tools/mdbdump/JsonRows.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// Lets a jet::Value be held in a QVariant, as the columns of test data require.
Q_DECLARE_METATYPE(jet::Value)

namespace {

// Sets the text and the bytes from the same argument; the kind decides which member the writer
// looks at.
jet::Value make(jet::Value::Kind kind, std::int64_t i = 0, double d = 0,
                std::string_view text = {}) {
    jet::Value v;
    v.kind = kind;
    v.i = i;
    v.d = d;
    v.text = text;
    v.bytes = text;
    return v;
}

} // namespace

// Works on values and columns made by hand, so no database file is needed.
class TestJetDump : public QObject {
    Q_OBJECT

private slots:
    void values_data() {
        using K = jet::Value::Kind;
        QTest::addColumn<jet::Value>("value");
        QTest::addColumn<QString>("json");
        QTest::newRow("null") << make(K::Null) << "null";
        QTest::newRow("empty text is not null") << make(K::Text, 0, 0, "") << "\"\"";
        QTest::newRow("yes") << make(K::Bool, 1) << "true";
        QTest::newRow("negative long") << make(K::Int, -2147483648LL) << "-2147483648";
        // This is 2 to the power 53 plus 1, which a double cannot hold. Written by way of a double
        // it would end in 2.
        QTest::newRow("large number") << make(K::Int, 9007199254740993LL) << "9007199254740993";
        // Money is a whole number of ten-thousandths: -123456789 stands for -12345.6789. It is
        // written as a quoted string to keep every digit.
        QTest::newRow("currency") << make(K::Money, -123456789) << "\"-12345.6789\"";
        QTest::newRow("currency below one") << make(K::Money, 5) << "\"0.0005\"";
        // The smallest 64-bit integer has no positive counterpart, so dropping the sign by
        // negating it would overflow.
        QTest::newRow("currency extremes")
            << make(K::Money, INT64_MIN) << "\"-922337203685477.5808\"";
        QTest::newRow("double shortest form") << make(K::Double, 0, 0.1) << "0.1";
        // The whole part counts days from 1899-12-30 and the fraction is the time of day, counted
        // forwards even for negative dates: -1 is the 29th and .25 is six o'clock.
        QTest::newRow("date before 1899-12-30")
            << make(K::DateTime, 0, -1.25) << "\"1899-12-29T06:00:00\"";
        QTest::newRow("date out of range keeps its number") << make(K::DateTime, 0, 1e9) << "1e+09";
        QTest::newRow("quotes, backslash, controls")
            << make(K::Text, 0, 0, "a\"b\\c\nd\x01") << "\"a\\\"b\\\\c\\nd\\u0001\"";
        QTest::newRow("UTF-8 passes through") << make(K::Text, 0, 0, "Müller") << "\"Müller\"";
        // The length is given because the first byte is zero and would otherwise end the text at
        // once.
        QTest::newRow("bytes as hex")
            << make(K::Bytes, 0, 0, std::string_view("\x00\xFF", 2)) << "\"00ff\"";
    }
    void values() {
        QFETCH(jet::Value, value);
        QFETCH(QString, json);
        std::string out;
        mdbdump::appendJsonValue(out, value);
        QCOMPARE(QString::fromStdString(out), json);
    }

    void rowIsOneValidJsonObject() {
        jet::TableInfo table;
        // Columns and values are matched by position, so there must be one column for each of the
        // three values. The quoted name checks that keys are escaped too.
        table.columns = {{"Name \"quoted\""}, {"Time"}, {"Missing"}};
        const jet::Value values[] = {make(jet::Value::Kind::Text, 0, 0, "x\ty"),
                                     make(jet::Value::Kind::DateTime, 0, 36526.5),
                                     make(jet::Value::Kind::Null)};
        std::string out;
        mdbdump::appendJsonRow(out, table, values, 3);
        QVERIFY(out.back() == '\n');
        QJsonParseError error;
        const QJsonObject row =
            QJsonDocument::fromJson(QByteArray::fromStdString(out), &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(row.value("Name \"quoted\"").toString(), QStringLiteral("x\ty"));
        QCOMPARE(row.value("Time").toString(), QStringLiteral("2000-01-01T12:00:00"));
        // An absent key would give an undefined value, for which isNull() is false, so this also
        // proves that null columns are written out.
        QVERIFY(row.value("Missing").isNull());
    }

    void columnDescriptions() {
        // The size is in bytes. Jet 4 counts two per character, so 100 gives Text(50), while in
        // Jet 3 a size of 50 gives the same.
        jet::Column text{"SerialNumber", std::uint8_t(jet::ColumnType::Text), 100};
        QCOMPARE(mdbdump::columnDescription(text, jet::Format::Jet4), std::string("Text(50)"));
        text.size = 50;
        QCOMPARE(mdbdump::columnDescription(text, jet::Format::Jet3), std::string("Text(50)"));
        jet::Column id{"ID", std::uint8_t(jet::ColumnType::Long), 4, 0, 0, true};
        QCOMPARE(mdbdump::columnDescription(id, jet::Format::Jet4),
                 std::string("Long Integer AutoNumber"));
        // The 18 and 4 appear in the description as precision and scale; the size 17 does not.
        jet::Column dec{"Tolerance", std::uint8_t(jet::ColumnType::Numeric), 17, 18, 4};
        QCOMPARE(mdbdump::columnDescription(dec, jet::Format::Ace12), std::string("Decimal(18,4)"));
    }
};

QTEST_GUILESS_MAIN(TestJetDump)
#include "tst_jet_dump.moc"
