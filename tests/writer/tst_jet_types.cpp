// Date/Time helpers and type names of the Access format, shared by the reader, the writer and
// the log engine.
#include "data/jet/JetTypes.h"

#include <QtTest>

// Qt Test pairs the slots by name: isoDateTime_data() fills a table, then isoDateTime() runs once
// for each row and fetches that row's columns. A test without a _data partner runs once.
class TestJetTypes : public QObject {
    Q_OBJECT

private slots:
    void isoDateTime_data();
    void isoDateTime();
    void makeDateTime_data();
    void makeDateTime();
    void roundTripOverTheWholeRange();
    void laterTimesAreLargerNumbers();
    void refusesValuesOutsideTheRange_data();
    void refusesValuesOutsideTheRange();
    void refusesInvalidParts_data();
    void refusesInvalidParts();
    void columnTypeName_data();
    void columnTypeName();
};

void TestJetTypes::isoDateTime_data() {
    QTest::addColumn<double>("days");
    QTest::addColumn<QString>("iso");
    QTest::newRow("epoch") << 0.0 << "1899-12-30T00:00:00";
    QTest::newRow("noon on the epoch") << 0.5 << "1899-12-30T12:00:00";
    QTest::newRow("1900-01-01") << 2.0 << "1900-01-01T00:00:00";
    // Access, unlike spreadsheets, has no 29 February 1900.
    QTest::newRow("1900-02-28") << 60.0 << "1900-02-28T00:00:00";
    QTest::newRow("1900-03-01") << 61.0 << "1900-03-01T00:00:00";
    QTest::newRow("leap day 2000") << 36585.0 << "2000-02-29T00:00:00";
    // 07:29:31 is 26971 seconds, and 26971 / 86400 has no exact binary form. The split therefore
    // has to round to the nearest second, since cutting off could give 07:29:30.
    QTest::newRow("a log time") << 42430.0 + (7 * 3600 + 29 * 60 + 31) / 86400.0
                                << "2016-03-01T07:29:31";
    // Before the epoch the integer part counts back and the fraction still counts forward.
    QTest::newRow("day before epoch") << -1.0 << "1899-12-29T00:00:00";
    QTest::newRow("-1.25 is 06:00 of the day before") << -1.25 << "1899-12-29T06:00:00";
    // The integer part of -0.25 is zero, so the day is the epoch itself and the fraction adds six
    // hours. -0.25 and 0.25 thus name the same moment, which makes the mapping from number to time
    // not one to one.
    QTest::newRow("-0.25 is 06:00 of the epoch") << -0.25 << "1899-12-30T06:00:00";
    QTest::newRow("-2.75 is 18:00 two days before") << -2.75 << "1899-12-28T18:00:00";
    QTest::newRow("1800-07-04 12:00") << -36338.5 << "1800-07-04T12:00:00";
    QTest::newRow("first day") << -657434.0 << "0100-01-01T00:00:00";
    // The fraction counts forward from a negative day, so the last second of the first day is
    // about -657434.99999, below the number for its midnight. A lower limit of -657434.0 on the
    // raw value would wrongly refuse it.
    QTest::newRow("first day, last second") << -657434.0 - 86399 / 86400.0 << "0100-01-01T23:59:59";
    QTest::newRow("last day") << 2958465.0 << "9999-12-31T00:00:00";
    QTest::newRow("last second") << 2958465.0 + 86399 / 86400.0 << "9999-12-31T23:59:59";
    QTest::newRow("rounds up to the second") << 1.0 + 0.6 / 86400.0 << "1899-12-31T00:00:01";
    // 86399.7 seconds round to 86400, a full day. The carry has to move the date from 15 to 16
    // March, not produce an hour of 24.
    QTest::newRow("rounds up into the next day")
        << 45000.0 + 86399.7 / 86400.0 << "2023-03-16T00:00:00";
    // Day -2 is 28 December. The carry goes to day -1, towards zero, although the stored number
    // lies close to -3.
    QTest::newRow("rounds up into the next day before the epoch")
        << -2.0 - 86399.7 / 86400.0 << "1899-12-29T00:00:00";
}

void TestJetTypes::isoDateTime() {
    QFETCH(double, days);
    QFETCH(QString, iso);
    QCOMPARE(QString::fromStdString(jet::isoDateTime(days)), iso);
}

// The reverse of isoDateTime_data(). The times are quarters of a day, so the expected doubles are
// exact.
void TestJetTypes::makeDateTime_data() {
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<double>("days");
    QTest::newRow("epoch") << 1899 << 12 << 30 << 0 << 0.0;
    QTest::newRow("06:00 the day before") << 1899 << 12 << 29 << 6 * 3600 << -1.25;
    QTest::newRow("18:00 two days before") << 1899 << 12 << 28 << 18 * 3600 << -2.75;
    QTest::newRow("first day") << 100 << 1 << 1 << 0 << -657434.0;
    QTest::newRow("last day") << 9999 << 12 << 31 << 0 << 2958465.0;
    QTest::newRow("noon 2000-01-01") << 2000 << 1 << 1 << 12 * 3600 << 36526.5;
}

void TestJetTypes::makeDateTime() {
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(int, seconds);
    QFETCH(double, days);
    // Splits the second of the day into clock parts: 64800 becomes 18, 0 and 0.
    const jet::DateTimeParts parts{year,        month, day, seconds / 3600, seconds / 60 % 60,
                                   seconds % 60};
    QCOMPARE(jet::makeDateTime(parts), days);
}

void TestJetTypes::roundTripOverTheWholeRange() {
    // Every 13th day-of-month across the range, at times near both ends of the day.
    int checked = 0;
    // The day 1 + (year + month) % 28 stays within 1 to 28, so it exists in every month: year 100
    // and month 1 give day 18.
    for (int year = 100; year <= 9999; year += 7) {
        for (int month = 1; month <= 12; month += 5) {
            // Midnight, one second later, noon and the last second. Rounding errors show at the
            // edges, where one second too many or too few changes the date.
            for (const int second : {0, 1, 43200, 86399}) {
                const jet::DateTimeParts p{
                    year,       month, 1 + (year + month) % 28, second / 3600, second / 60 % 60,
                    second % 60};
                const jet::DateTimeParts back = jet::splitDateTime(jet::makeDateTime(p));
                if (back.year != p.year || back.month != p.month || back.day != p.day ||
                    back.hour != p.hour || back.minute != p.minute || back.second != p.second)
                    QFAIL(qPrintable(QString("%1-%2-%3 second %4 did not survive a round trip")
                                         .arg(year)
                                         .arg(month)
                                         .arg(p.day)
                                         .arg(second)));
                ++checked;
            }
        }
    }
    // 1415 years, 3 months and 4 times make 16980 checks. The limit catches loops that were cut
    // short and would otherwise pass without testing much.
    QVERIFY(checked > 10000);
}

void TestJetTypes::laterTimesAreLargerNumbers() {
    // Access values in chronological order; the stored doubles are not (-1.25 < -1.0).
    const double chronological[] = {-657434.0, -2.5, -1.0,  -1.25,   -1.75,
                                    0.0,       0.25, 45000, 45000.5, 2958465.99998};
    // Comparing neighbours is enough, because a strict rise at each step orders the whole list.
    // Here -1.0, -1.25 and -1.75 are 00:00, 06:00 and 18:00 of the same day, so their raw order is
    // reversed.
    for (std::size_t k = 1; k < std::size(chronological); ++k)
        QVERIFY2(jet::linearFromAccess(chronological[k - 1]) <
                     jet::linearFromAccess(chronological[k]),
                 qPrintable(QString::number(chronological[k])));
}

void TestJetTypes::refusesValuesOutsideTheRange_data() {
    QTest::addColumn<double>("days");
    QTest::newRow("before year 100") << -657435.0;
    QTest::newRow("after year 9999") << 2958466.0;
    // The day itself is still valid, but 86399.8 seconds round up into year 10000. The range has
    // to hold after rounding too, not just for the raw value.
    QTest::newRow("rounds past year 9999") << 2958465.0 + 86399.8 / 86400.0;
    // NaN compares false with every limit, so a test of the form "below the first or above the
    // last" lets it through. Converting NaN, infinity or 1e300 to an integer is undefined in C++,
    // so the refusal has to come before that.
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
    QTest::newRow("huge") << 1e300;
}

void TestJetTypes::refusesValuesOutsideTheRange() {
    QFETCH(double, days);
    QVERIFY_THROWS_EXCEPTION(jet::Error, jet::splitDateTime(days));
    QVERIFY_THROWS_EXCEPTION(jet::Error, jet::isoDateTime(days));
}

void TestJetTypes::refusesInvalidParts_data() {
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("hour");
    // 1900 is divisible by 100 but not by 400, so it is no leap year. Accepting this date would
    // shift the later days by one.
    QTest::newRow("29 February 1900") << 1900 << 2 << 29 << 0;
    QTest::newRow("month 13") << 2020 << 13 << 1 << 0;
    QTest::newRow("day 0") << 2020 << 1 << 0 << 0;
    QTest::newRow("31 April") << 2020 << 4 << 31 << 0;
    QTest::newRow("hour 24") << 2020 << 1 << 1 << 24;
    // This row and the next are the days directly outside the range, 31 December 99 and 1 January
    // 10000.
    QTest::newRow("year 99") << 99 << 12 << 31 << 0;
    QTest::newRow("year 10000") << 10000 << 1 << 1 << 0;
}

void TestJetTypes::refusesInvalidParts() {
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(int, hour);
    QVERIFY_THROWS_EXCEPTION(jet::Error, jet::makeDateTime({year, month, day, hour, 0, 0}));
}

void TestJetTypes::columnTypeName_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("name");
    QTest::newRow("bool") << 0x01 << "Yes/No";
    QTest::newRow("long") << 0x04 << "Long Integer";
    QTest::newRow("money") << 0x05 << "Currency";
    QTest::newRow("date") << 0x08 << "Date/Time";
    QTest::newRow("text") << 0x0A << "Text";
    QTest::newRow("ole") << 0x0B << "OLE Object";
    QTest::newRow("memo") << 0x0C << "Memo";
    QTest::newRow("guid") << 0x0F << "Replication ID";
    QTest::newRow("decimal") << 0x10 << "Decimal";
    QTest::newRow("big int") << 0x13 << "Large Number";
    // Codes without a name show as two upper-case hex digits, padded with a zero: 0x0D, not 0xD.
    QTest::newRow("unknown") << 0x0D << "Type 0x0D";
    QTest::newRow("unknown high") << 0xFE << "Type 0xFE";
}

void TestJetTypes::columnTypeName() {
    QFETCH(int, code);
    QFETCH(QString, name);
    QCOMPARE(QString::fromStdString(jet::columnTypeName(static_cast<std::uint8_t>(code))), name);
}

QTEST_GUILESS_MAIN(TestJetTypes)
#include "tst_jet_types.moc"
