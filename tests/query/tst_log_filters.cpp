// The filters that narrow the log beyond the text on SerialNumber or GageUser: the text on any
// column (dates as spans of time), the whole value, entries still out, the check-out days.
// Their query texts, the words the status line uses for them, and the dates a text names.
#include "data/logdb/AccessDates.h"
#include "view/DateSpanText.h"
#include "view/QueryBuilder.h"
#include "view/StillOutMark.h"

#include <QtTest>

namespace {

// The builder's inputs as plain members, which a test may change at any time before it asks for a
// text. The sort column is fixed at -1, meaning none, so the query texts here are ordered by ID.
struct FakeInputs : QueryInputs {
    QString filter;
    QString field = QStringLiteral("SerialNumber");
    bool whole = false;
    bool stillOut = false;
    QDate from;
    QDate to;
    int gridSortColumn() const override { return -1; }
    QString filterText() const override { return filter; }
    QString filterField() const override { return field; }
    bool wholeValue() const override { return whole; }
    bool stillOutOnly() const override { return stillOut; }
    QDate checkedOutFrom() const override { return from; }
    QDate checkedOutTo() const override { return to; }
};

// Gives the number a query text should hold for a moment of a UTC day. The texts are compared
// character by character, so the digits matter: 17 significant ones let a double be read back
// unchanged.
QString days(int y, int m, int d, int seconds = 0) {
    const QDateTime at(QDate(y, m, d), QTime(0, 0).addSecs(seconds), Qt::UTC);
    return QString::number(logdb::linearFromDateTime(at), 'g', 17);
}

// Builds the expected ends of a span in UTC, so the time zone and clock changes of the machine
// running the tests cannot shift them.
QDateTime utc(int y, int m, int d, int h = 0, int min = 0, int s = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min, s), Qt::UTC);
}

} // namespace

// Qt Test runs the private slots by name: a slot ending in _data fills a table first, then the
// slot without that ending runs once for each row. Renaming one of a pair therefore means renaming
// both.
class TestLogFilters : public QObject {
    Q_OBJECT

private slots:
    // Each row's where text is set between the fixed start of the query and its order part, and
    // its words are what the status line should say for the same inputs.
    void queryTexts_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<bool>("stillOut");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("words");
        // A default QDate is invalid and stands for an end of the check-out days that is left
        // open.
        const QDate none;
        QTest::newRow("original filter unchanged")
            << "GageUser"
            << "an" << false << false << none << none << "where GageUser LIKE '%an%'"
            << "GageUser containing \"an\"";
        QTest::newRow("whole value")
            << "GageUser"
            << "Kim" << true << false << none << none << "where GageUser LIKE 'Kim'"
            << "GageUser equal to \"Kim\"";
        // A star still works as a wildcard with the whole value asked for, but no percent sign is
        // added around the text: SN-1* becomes SN-1%, not %SN-1%. The words say "matching" instead
        // of "equal to" for that reason.
        QTest::newRow("whole value keeps its stars")
            << "SerialNumber"
            << "SN-1*" << true << false << none << none << "where SerialNumber LIKE 'SN-1%'"
            << "SerialNumber matching \"SN-1*\"";
        QTest::newRow("whole value quoted")
            << "GageUser"
            << "o'x" << true << false << none << none << "where GageUser LIKE 'o''x'"
            << "GageUser equal to \"o'x\"";
        // The words call this column Log ID, while the query keeps its field name ID.
        QTest::newRow("numbers as text")
            << "ID"
            << "12" << false << false << none << none << "where ID LIKE '%12%'"
            << "Log ID containing \"12\"";
        QTest::newRow("GageID whole")
            << "GageID"
            << "7" << true << false << none << none << "where GageID LIKE '7'"
            << "GageID equal to \"7\"";
        // A date becomes a half-open range: from the start of March 14 up to, but not including,
        // the start of March 15. Every time of that day matches and midnight of the next does not.
        QTest::newRow("a day of a date column")
            << "CheckInTime"
            << "2025-03-14" << false << false << none << none
            << "where (CheckInTime >= " + days(2025, 3, 14) + " and CheckInTime < " +
                   days(2025, 3, 15) + ")"
            << "CheckInTime on \"2025-03-14\"";
        // The whole-value choice changes nothing on a date column. The month's end also crosses
        // the year here, from 2024-12 to the start of 2025-01.
        QTest::newRow("a month, whole value alike")
            << "CheckOutTime"
            << "2024-12" << true << false << none << none
            << "where (CheckOutTime >= " + days(2024, 12, 1) + " and CheckOutTime < " +
                   days(2025, 1, 1) + ")"
            << "CheckOutTime on \"2024-12\"";
        // The condition "where 0" is false for every entry, so an unfinished date gives an empty
        // result, not the whole log.
        QTest::newRow("a text that names no date matches nothing")
            << "CheckOutTime"
            << "2025-0" << false << false << none << none << "where 0"
            << "CheckOutTime on \"2025-0\"";
        QTest::newRow("still out alone")
            << "GageUser"
            << "" << false << true << none << none << "where CheckInTime IS NULL"
            << "still out";
        // The last day counts in full: "to March 31" becomes "before April 1", so a check-out on
        // the afternoon of the 31st is still found.
        QTest::newRow("days from and to, both whole days")
            << "GageUser"
            << "" << false << false << QDate(2025, 3, 1) << QDate(2025, 3, 31)
            << "where CheckOutTime >= " + days(2025, 3, 1) + " and CheckOutTime < " +
                   days(2025, 4, 1)
            << "checked out from 3/1/2025 to 3/31/2025";
        // A lone star in the filter adds no condition, just like an empty filter, so only the
        // check-out day remains.
        QTest::newRow("from only")
            << "GageUser"
            << "*" << false << false << QDate(2025, 3, 1) << none
            << "where CheckOutTime >= " + days(2025, 3, 1) << "checked out from 3/1/2025";
        QTest::newRow("to only") << "GageUser"
                                 << "" << false << false << none << QDate(2025, 3, 1)
                                 << "where CheckOutTime < " + days(2025, 3, 2)
                                 << "checked out up to 3/1/2025";
        // Equal days still span 24 hours in the query, and the words shorten to "on" instead of
        // repeating the date.
        QTest::newRow("one day") << "GageUser"
                                 << "" << false << false << QDate(2025, 3, 1) << QDate(2025, 3, 1)
                                 << "where CheckOutTime >= " + days(2025, 3, 1) +
                                        " and CheckOutTime < " + days(2025, 3, 2)
                                 << "checked out on 3/1/2025";
        // Fixes the order of the conditions: filter text, still out, check-out days. The query
        // joins them with "and", the words with commas.
        QTest::newRow("all combined")
            << "GageUser"
            << "Łu" << false << true << QDate(2025, 1, 1) << QDate(2025, 6, 30)
            << "where GageUser LIKE '%Łu%' and CheckInTime IS NULL and CheckOutTime >= " +
                   days(2025, 1, 1) + " and CheckOutTime < " + days(2025, 7, 1)
            << "GageUser containing \"Łu\", still out, checked out from 1/1/2025 to 6/30/2025";
        // With an empty filter the whole-value choice has nothing to act on, so neither the query
        // nor the words mention it.
        QTest::newRow("nothing") << "GageUser"
                                 << "" << true << false << none << none << ""
                                 << "";
    }
    void queryTexts() {
        QFETCH(QString, field);
        QFETCH(QString, filter);
        QFETCH(bool, whole);
        QFETCH(bool, stillOut);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, where);
        QFETCH(QString, words);
        FakeInputs inputs;
        inputs.field = field;
        inputs.filter = filter;
        inputs.whole = whole;
        inputs.stillOut = stillOut;
        inputs.from = from;
        inputs.to = to;
        LogQueryBuilder builder(inputs);
        // A new builder starts with empty directions. Without this reset the order part would lack
        // the DESC expected below.
        builder.resetSortDirections();
        QCOMPARE(builder.queryText(LogQueryBuilder::DirectionChange::Keep),
                 "select * from gagecheckout " + where + " order by ID DESC");
        // The locale is fixed because the words contain dates, whose form would otherwise follow
        // the machine's settings.
        QCOMPARE(builder.conditionsInWords(QLocale(QLocale::English, QLocale::UnitedStates)),
                 words);
    }

    // A date text is usable on a date field only when it names a date; any text is on others.
    void usableFilterTexts() {
        FakeInputs inputs;
        // The builder is made once and the inputs change afterwards, so this also requires it to
        // read them anew at each call.
        const LogQueryBuilder builder(inputs);
        inputs.field = QStringLiteral("CheckOutTime");
        // The empty text and the lone star are usable although they name no date, since they set
        // no condition.
        for (const char* text : {"", "*", "2025", "2025-03-14"}) {
            inputs.filter = QString::fromUtf8(text);
            QVERIFY2(builder.filterTextUsable(), text);
        }
        inputs.filter = QStringLiteral("Kim");
        QVERIFY(!builder.filterTextUsable());
        inputs.field = QStringLiteral("GageUser");
        QVERIFY(builder.filterTextUsable());
    }

    // How long an entry still out has been out, against fixed clocks, and when it is overdue.
    void stillOutMarks_data() {
        // The entry is checked out at 45000.0 in every row, so the days out are now minus 45000.
        QTest::addColumn<double>("now");
        QTest::addColumn<int>("limit");
        QTest::addColumn<double>("shown"); // the days the text gives
        QTest::addColumn<bool>("overdue");
        QTest::newRow("hours") << 45000.3 << 30 << 0.3 << false;
        // 3.46 days are shown as 3.4: the tenths are cut, where rounding would give 3.5.
        QTest::newRow("days, tenths cut") << 45003.46 << 30 << 3.4 << false;
        QTest::newRow("the limit itself") << 45030.0 << 30 << 30.0 << false;
        // 0.001 of a day is about 86 seconds. The text still shows 30.0, yet the entry is overdue,
        // so the limit must be compared with the uncut number of days.
        QTest::newRow("a minute past it") << 45030.001 << 30 << 30.0 << true;
        QTest::newRow("long overdue") << 45400.0 << 30 << 400.0 << true;
        QTest::newRow("a short limit") << 45002.0 << 1 << 2.0 << true;
        // A negative time out is shown as 0.0, not as -0.5.
        QTest::newRow("a clock behind the log") << 44999.5 << 30 << 0.0 << false;
    }
    void stillOutMarks() {
        QFETCH(double, now);
        QFETCH(int, limit);
        QFETCH(double, shown);
        QFETCH(bool, overdue);
        const StillOutMark mark = stillOutMark(45000.0, now, limit);
        // The decimal sign follows the default locale, so the expected number is formatted with
        // that locale too.
        const QString out = QStringLiteral("out %1 days").arg(QLocale().toString(shown, 'f', 1));
        QCOMPARE(mark.text, overdue ? QStringLiteral("OVERDUE \u00B7 ") + out : out);
        QCOMPARE(mark.overdue, overdue);
    }

    // The end is the first moment after the span, and the span is as long as the text is precise:
    // a year, a month, a day, a minute or a second.
    void dateSpans_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("first");
        QTest::addColumn<QDateTime>("end");
        QTest::newRow("year") << "en_US"
                              << "2025" << utc(2025, 1, 1) << utc(2026, 1, 1);
        QTest::newRow("month") << "en_US"
                               << " 2025-03 " << utc(2025, 3, 1) << utc(2025, 4, 1);
        QTest::newRow("December") << "de_DE"
                                  << "2024-12" << utc(2024, 12, 1) << utc(2025, 1, 1);
        // The ISO form is read under any of the locales tried here, and its month may have a
        // single digit.
        QTest::newRow("ISO day") << "de_DE"
                                 << "2025-3-14" << utc(2025, 3, 14) << utc(2025, 3, 15);
        QTest::newRow("leap day") << "en_US"
                                  << "2024-02-29" << utc(2024, 2, 29) << utc(2024, 3, 1);
        QTest::newRow("to the minute")
            << "en_US"
            << "2025-03-14 9:05" << utc(2025, 3, 14, 9, 5) << utc(2025, 3, 14, 9, 6);
        QTest::newRow("to the second")
            << "en_US"
            << "2025-03-14 09:05:07" << utc(2025, 3, 14, 9, 5, 7) << utc(2025, 3, 14, 9, 5, 8);
        QTest::newRow("US short date") << "en_US"
                                       << "3/14/2025" << utc(2025, 3, 14) << utc(2025, 3, 15);
        QTest::newRow("German short date") << "de_DE"
                                           << "14.03.2025" << utc(2025, 3, 14) << utc(2025, 3, 15);
        QTest::newRow("German date and time")
            << "de_DE"
            << "14.03.2025 17:30" << utc(2025, 3, 14, 17, 30) << utc(2025, 3, 14, 17, 31);
        // An invalid first moment tells the test that the text should give no span at all.
        const QDateTime none;
        QTest::newRow("no month 13") << "en_US"
                                     << "2025-13" << none << none;
        QTest::newRow("no February 30") << "en_US"
                                        << "2025-02-30" << none << none;
        // The order of day and month comes from the locale alone; 14 is no month in the US form,
        // and the parts are not swapped to make it fit.
        QTest::newRow("day first under US") << "en_US"
                                            << "14/3/2025" << none << none;
        QTest::newRow("a name") << "en_US"
                                << "Kim" << none << none;
        QTest::newRow("part of a year") << "en_US"
                                        << "202" << none << none;
        QTest::newRow("empty") << "en_US"
                               << "  " << none << none;
    }
    void dateSpans() {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(QDateTime, first);
        QFETCH(QDateTime, end);
        const std::optional<DateSpan> span = parseDateSpan(text, QLocale(locale));
        QCOMPARE(span.has_value(), first.isValid());
        // A text without a date ends here, because reading the empty optional below would be
        // undefined behaviour.
        if (!span)
            return;
        QCOMPARE(span->first, first);
        QCOMPARE(span->end, end);
    }
};

// Runs the tests without creating an application object. The moc file is included after it because
// the Q_OBJECT class is defined in this source file.
QTEST_APPLESS_MAIN(TestLogFilters)
#include "tst_log_filters.moc"
