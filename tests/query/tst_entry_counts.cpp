// Counting a result's entries per user and per gage: the counts against a plain reading of the
// same result through ResultModel::value, for stored rows, copied rows and both in one result;
// the longest time out on a fixed clock; a newer request dropping an older one's answer.
#include "tests/support/FakeSource.h"
#include "tests/support/QueryRun.h"

#include "data/logdb/AccessDates.h"
#include "data/logdb/LogEngine.h"
#include "data/query/EntryCounter.h"
#include "data/query/EntryCounts.h"
#include "data/query/ResultModel.h"

#include <QCollator>
#include <QtTest>

#include <map>
#include <memory>

using fake::Cell;
using logdb::EntryCounts;
using logdb::EntryGroup;

namespace {

// The clock of every count here: a quarter past six in the morning, day 45010.
constexpr double kNow = 45010.25;

std::vector<Cell> entry(Cell serial, Cell user, Cell out, Cell in, std::int64_t id) {
    return {std::move(serial), std::move(user),       std::move(out),
            std::move(in),     Cell::integer(id % 7), Cell::integer(id)};
}

// A small log with repeated users and gages, entries still out, null users, gages and
// check-out times, and an empty user apart from the null one.
fake::Table smallLog() {
    fake::Table t = fake::gageCheckOut();
    const Cell none = Cell::null();
    t.rows = {
        entry(Cell::text("G-1"), Cell::text("kim"), Cell::date(45000.0), Cell::date(45003.5), 1),
        entry(Cell::text("G-2"), Cell::text("kim"), Cell::date(45008.0), none, 2),
        entry(Cell::text("G-1"), Cell::text("lee"), Cell::date(45000.0), none, 3),
        entry(Cell::text("G-3"), none, Cell::date(45001.0), Cell::date(45001.25), 4),
        entry(Cell::text("G-3"), Cell::text(""), Cell::date(45002.0), Cell::date(45002.5), 5),
        entry(none, Cell::text("kim"), none, Cell::date(45004.0), 6),
        entry(Cell::text("G-2"), Cell::text("mo"), Cell::date(45005.0), Cell::date(45005.75), 7),
    };
    for (int id = 8; id <= 18; ++id)
        t.rows.push_back(entry(Cell::text("G-4"), Cell::text("lee"), Cell::date(45000 + id * 0.25),
                               Cell::date(45000.5 + id * 0.25), id));
    return t;
}

// A log of 20,000 entries whose first 10,000 serial numbers are all different and whose
// others repeat them: a result that copies its rows stops keeping each text once.
fake::Table repeatingLog() {
    fake::Table t = fake::gageCheckOut();
    for (int id = 1; id <= 20000; ++id) {
        const std::string serial = "S-" + std::to_string(id % 10000);
        const std::string user = "u" + std::to_string(id % 13);
        t.rows.push_back(fake::logRow(serial, user, 45000 + id % 50, id % 3 ? 45060 : 0, id, id));
    }
    return t;
}

struct Tally {
    qint64 entries = 0;
    qint64 stillOut = 0;
    bool timed = false;
    double longest = 0;
    // The entry with the highest ID: the other key's name ("(null)" for none), its check-out
    // and check-in ("-" for none).
    qint64 latestId = -1;
    QString latest;
};

Tally tally(qint64 entries, qint64 stillOut, bool timed, double longest) {
    Tally t;
    t.entries = entries;
    t.stillOut = stillOut;
    t.timed = timed;
    t.longest = longest;
    return t;
}

QString dayText(const QVariant& date) {
    return date.isNull() ? QStringLiteral("-")
                         : QString::number(logdb::linearFromDateTime(date.toDateTime()), 'f', 6);
}
using GroupKey = std::pair<bool, QString>; // null, name
using Tallies = std::map<GroupKey, Tally>;

// The counts read row by row through the model's typed values.
Tallies plainCounts(const logdb::ResultModel& model, const QString& field) {
    const int key = model.columnNamed(field);
    const int other =
        model.columnNamed(field == QLatin1String("GageUser") ? QStringLiteral("SerialNumber")
                                                             : QStringLiteral("GageUser"));
    const int idColumn = model.columnNamed(QStringLiteral("ID"));
    const int out = model.columnNamed(QStringLiteral("CheckOutTime"));
    const int in = model.columnNamed(QStringLiteral("CheckInTime"));
    Tallies tallies;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QVariant name = model.value(row, key);
        Tally& t = tallies[{name.isNull(), name.isNull() ? QString() : name.toString()}];
        ++t.entries;
        const QVariant checkIn = model.value(row, in);
        t.stillOut += checkIn.isNull() ? 1 : 0;
        const QVariant checkOut = model.value(row, out);
        const qint64 id = model.value(row, idColumn).toLongLong();
        if (id > t.latestId) {
            const QVariant otherName = model.value(row, other);
            t.latestId = id;
            t.latest = (otherName.isNull() ? QStringLiteral("(null)") : otherName.toString()) +
                       QLatin1Char(' ') + dayText(checkOut) + QLatin1Char(' ') + dayText(checkIn);
        }
        if (checkOut.isNull())
            continue;
        const double end =
            checkIn.isNull() ? kNow : logdb::linearFromDateTime(checkIn.toDateTime());
        const double days = end - logdb::linearFromDateTime(checkOut.toDateTime());
        t.longest = t.timed ? std::max(t.longest, days) : days;
        t.timed = true;
    }
    return tallies;
}

Tallies talliesOf(const std::vector<EntryGroup>& groups) {
    Tallies tallies;
    for (const EntryGroup& g : groups) {
        const GroupKey key{g.isNull, g.name};
        if (tallies.count(key))
            qFatal("group %s counted twice", qPrintable(g.name));
        Tally& t = tallies[key];
        t = tally(g.entries, g.stillOut, g.hasLongestOut, g.longestOutDays);
        if (g.hasLatest) {
            const auto day = [](bool has, double days) {
                return has ? QString::number(days, 'f', 6) : QStringLiteral("-");
            };
            t.latest = (g.latestOtherIsNull ? QStringLiteral("(null)") : g.latestOther) +
                       QLatin1Char(' ') + day(g.latestHasOut, g.latestOutDays) + QLatin1Char(' ') +
                       day(g.latestIsBack, g.latestInDays);
        }
    }
    return tallies;
}

// The tallies without their latest entries.
Tallies countsAlone(Tallies tallies) {
    for (auto& entry : tallies) {
        entry.second.latestId = -1;
        entry.second.latest.clear();
    }
    return tallies;
}

QString describe(const GroupKey& key, const Tally& t) {
    return QStringLiteral("%1%2: %3 entries, %4 out, longest %5, latest %6")
        .arg(key.first ? QStringLiteral("(null)") : QString(), key.second)
        .arg(t.entries)
        .arg(t.stillOut)
        .arg(t.timed ? QString::number(t.longest, 'f', 6) : QStringLiteral("none"), t.latest);
}

void compareTallies(const Tallies& got, const Tallies& expected) {
    QStringList gotText, expectedText;
    for (const auto& [key, t] : got)
        gotText << describe(key, t);
    for (const auto& [key, t] : expected)
        expectedText << describe(key, t);
    QCOMPARE(gotText, expectedText);
}

} // namespace

class TestEntryCounts : public QObject {
    Q_OBJECT

    fake::File file_;
    std::unique_ptr<logdb::LogEngine> engine_;

    void open(fake::Table log) {
        engine_.reset();
        file_ = fake::File();
        file_.tables.push_back(std::move(log));
        engine_ = std::make_unique<logdb::LogEngine>(QStringLiteral("/logs/CheckedOut.mdb"),
                                                     file_.access());
        engine_->connect();
    }

private slots:
    // Sorting by collation keys gives the order of nameBefore, which collates two names at a
    // time: letter case and accents as the locale has them, digits as numbers (C aside), exact
    // ties by the text; the null group first. The ranks number the result.
    void sortByNameKeepsTheCollatorsOrder_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("C") << QLocale::c();
        QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates);
        QTest::newRow("sv_SE") << QLocale(QLocale::Swedish, QLocale::Sweden);
        QTest::newRow("pl_PL") << QLocale(QLocale::Polish, QLocale::Poland);
    }
    void sortByNameKeepsTheCollatorsOrder() {
        QFETCH(QLocale, locale);
        const QLocale before;
        QLocale::setDefault(locale);
        const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
        std::vector<logdb::EntryGroup> groups;
        for (const char* name :
             {"SN-10", "sn-2", "SN-2", "Álvaro", "bob", "", "Bob", "alvaro", "SN-02", "Łukasz",
              "lukasz", "Zoë", "zoe", "10", "9", "a b", "Åsa", "ösa", "Ösa"}) {
            logdb::EntryGroup g;
            g.name = QString::fromUtf8(name);
            groups.push_back(g);
        }
        logdb::EntryGroup none;
        none.isNull = true;
        groups.insert(groups.begin() + 3, none);
        std::vector<logdb::EntryGroup> expected = groups;
        const QCollator collator = logdb::groupNameCollator();
        std::sort(expected.begin(), expected.end(),
                  [&](const auto& a, const auto& b) { return logdb::nameBefore(collator, a, b); });
        logdb::sortByName(groups);
        QStringList got, want;
        for (std::size_t k = 0; k < groups.size(); ++k) {
            got << (groups[k].isNull ? QStringLiteral("(none)") : groups[k].name);
            want << (expected[k].isNull ? QStringLiteral("(none)") : expected[k].name);
            QCOMPARE(groups[k].nameRank, static_cast<std::uint32_t>(k));
        }
        QCOMPARE(got, want);
        QCOMPARE(got.first(), QStringLiteral("(none)"));
        if (locale.language() != QLocale::C)
            QVERIFY(got.indexOf(QStringLiteral("SN-2")) < got.indexOf(QStringLiteral("SN-10")));
    }

    void countsMatchAPlainReading_data() {
        QTest::addColumn<bool>("repeating");
        QTest::addColumn<QString>("query");
        const QString all = QStringLiteral("select * from gagecheckout");
        // Every row copied: GageID is not the stored one.
        const QString copied = QStringLiteral(
            "select SerialNumber, GageUser, CheckOutTime, CheckInTime, GageID + 1000 as GageID, "
            "ID from gagecheckout");
        // Even IDs stored, odd IDs copied: the same users and gages met both ways.
        const QString mixed = QStringLiteral(
            "select SerialNumber, GageUser, CheckOutTime, CheckInTime, case when ID % 2 = 0 then "
            "GageID else GageID + 1000 end as GageID, ID from gagecheckout order by ID desc");
        QTest::newRow("stored rows") << false << all;
        QTest::newRow("stored rows, sorted by user")
            << false << all + QStringLiteral(" order by GageUser desc");
        QTest::newRow("filtered") << false << all + QStringLiteral(" where GageUser like 'k%'");
        QTest::newRow("copied rows") << false << copied;
        QTest::newRow("stored and copied rows") << false << mixed;
        QTest::newRow("no rows") << false << all + QStringLiteral(" where ID < 0");
        QTest::newRow("many gages, stored") << true << all;
        QTest::newRow("many gages, copied, repeats kept apart") << true << copied;
        QTest::newRow("many gages, stored and copied") << true << mixed;
    }

    void countsMatchAPlainReading() {
        QFETCH(bool, repeating);
        QFETCH(QString, query);
        open(repeating ? repeatingLog() : smallLog());
        logdb::ResultModel model;
        support::runToEnd(*engine_, model, query);
        const EntryCounts counts = logdb::countEntries(model.snapshot(), kNow);
        QCOMPARE(counts.entries, qint64(model.rowCount()));
        compareTallies(talliesOf(counts.users), plainCounts(model, QStringLiteral("GageUser")));
        compareTallies(talliesOf(counts.gages), plainCounts(model, QStringLiteral("SerialNumber")));
    }

    // The time out ends at the check-in, or at `now` while the entry is still out; an entry
    // without a check-out time has none.
    void longestOutOnAFixedClock() {
        open(smallLog());
        logdb::ResultModel model;
        support::runToEnd(*engine_, model, QStringLiteral("select * from gagecheckout"));
        const EntryCounts counts = logdb::countEntries(model.snapshot(), kNow);
        Tallies users;
        users[{false, QStringLiteral("kim")}] = tally(3, 1, true, 3.5);
        users[{false, QStringLiteral("lee")}] = tally(12, 1, true, 10.25);
        users[{false, QStringLiteral("mo")}] = tally(1, 0, true, 0.75);
        users[{false, QString()}] = tally(1, 0, true, 0.5);
        users[{true, QString()}] = tally(1, 0, true, 0.25);
        compareTallies(countsAlone(talliesOf(counts.users)), users);
        Tallies gages;
        gages[{false, QStringLiteral("G-1")}] = tally(2, 1, true, 10.25);
        gages[{false, QStringLiteral("G-2")}] = tally(2, 1, true, 2.25);
        gages[{false, QStringLiteral("G-3")}] = tally(2, 0, true, 0.5);
        gages[{false, QStringLiteral("G-4")}] = tally(11, 0, true, 0.5);
        gages[{true, QString()}] = tally(1, 0, false, 0);
        compareTallies(countsAlone(talliesOf(counts.gages)), gages);

        // A result without the key columns counts its entries only.
        support::runToEnd(*engine_, model, QStringLiteral("select ID from gagecheckout"));
        const EntryCounts bare = logdb::countEntries(model.snapshot(), kNow);
        QCOMPARE(bare.entries, qint64(18));
        QVERIFY(bare.users.empty() && bare.gages.empty());
    }

    // Only the newest request is answered, whatever the older one had done by then; a counter
    // destroyed while it counts lets its thread go.
    void aNewerRequestDropsAnOlderOne() {
        open(repeatingLog());
        logdb::ResultModel many, few;
        support::runToEnd(*engine_, many, QStringLiteral("select * from gagecheckout"));
        support::runToEnd(*engine_, few,
                          QStringLiteral("select * from gagecheckout where GageUser = 'u1'"));
        for (const bool olderCounted : {false, true}) {
            logdb::EntryCounter counter;
            QList<quint64> answered;
            std::shared_ptr<const EntryCounts> last;
            connect(&counter, &logdb::EntryCounter::counted, this,
                    [&](quint64 request, std::shared_ptr<const EntryCounts> counts) {
                        answered << request;
                        last = std::move(counts);
                    });
            const quint64 older = counter.request(many.snapshot(), kNow);
            if (olderCounted) // its answer waits in the queue, to be dropped there
                counter.waitForThread();
            const quint64 newer = counter.request(few.snapshot(), kNow);
            QVERIFY(newer > older);
            QCOMPARE(counter.newest(), newer);
            QTRY_VERIFY(!answered.isEmpty());
            QCOMPARE(answered, QList<quint64>{newer});
            QCOMPARE(last->entries, qint64(few.rowCount()));
            QCOMPARE(last->users.size(), std::size_t(1));
        }
        {
            logdb::EntryCounter leftBehind;
            leftBehind.request(many.snapshot(), kNow);
        }
        // drop() keeps even the newest request's answer back.
        logdb::EntryCounter counter;
        bool answered = false;
        connect(&counter, &logdb::EntryCounter::counted, this, [&] { answered = true; });
        counter.request(few.snapshot(), kNow);
        counter.drop();
        const quint64 after = counter.request(few.snapshot(), kNow);
        QTRY_VERIFY(answered);
        QCOMPARE(counter.newest(), after);
    }
};

QTEST_GUILESS_MAIN(TestEntryCounts)
#include "tst_entry_counts.moc"
