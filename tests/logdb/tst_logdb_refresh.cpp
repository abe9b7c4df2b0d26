// A log that the sibling product changed in place while the engine had it loaded: the engine
// reads only the pages that changed, and every query then gives exactly what an engine that
// reads the whole file afresh gives: the same rows, in the same table order, with the same
// values.
#include "data/error/AppError.h"
#include "data/logdb/LogEngine.h"
#include "data/query/ResultModel.h"
#include "tests/support/QueryRun.h"
#include "tests/support/WholeLogWrite.h"
#include "tools/mdbwriter/GageCheckOut.h"
#include "tools/mdbwriter/MdbWriter.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using mdbwriter::Cell;
using mdbwriter::RowEdit;

namespace {

// Builds a gage log on disk, loads it in one engine, changes the file behind that engine's back
// and compares its answers with those of a second engine opened after the change. The file is
// stamped an hour old before the first load and half an hour old after the change, so the time
// stamp moves although the test runs in moments. The refresh and load counters show which way the
// rows came in, which equal rows alone could not. Edits are built from the same generator options
// as the file, so those options must stay unchanged throughout a test.
enum class Change { Append, CheckIn, CheckInMoved, Delete, Move, Longer, Mixed, Rewrite };

// The file's rows, and the autonumber IDs of rows of particular kinds.
const std::uint64_t kRows = 1500;

mdbwriter::GageOptions logOptions(bool extras) {
    mdbwriter::GageOptions o;
    // A fixed seed keeps the rows repeatable: edit() and liveIds() ask the generator again, with
    // these options, for what was written to the file.
    o.seed = 3;
    o.rows = kRows;
    o.deleted = 20;
    o.moved = 25;
    o.extraColumns = extras; // long values on pages of their own
    o.nastyTexts = true;
    o.shape.users = 51;
    o.shape.nonAsciiPercent = 30;
    o.shape.openPercent = 10;
    return o;
}

// Every value of every row of a query's result, as text, in the result's order.
QStringList rowsOf(logdb::LogEngine& engine, const QString& sql) {
    logdb::Statement stmt = engine.prepare(sql);
    QStringList out;
    while (sqlite3_step(stmt.get()) == SQLITE_ROW) {
        QStringList row;
        for (int c = 0; c < sqlite3_column_count(stmt.get()); ++c) {
            // The type has to be read first: asking SQLite for a number as a blob converts it, and
            // its reported type is undefined afterwards. The blob also comes before its size, so
            // that the size is that of the converted bytes.
            const int type = sqlite3_column_type(stmt.get(), c);
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt.get(), c));
            const int size = sqlite3_column_bytes(stmt.get(), c);
            // Tagging a value with its type keeps equal-looking values apart: the integer 12
            // becomes 1:3132, the text 12 becomes 3:3132. Doubles get 17 digits, enough to tell
            // any two apart. Hex never contains the separator or a line break, whatever the text
            // holds.
            if (type == SQLITE_NULL)
                row << QStringLiteral("null");
            else if (type == SQLITE_FLOAT)
                row << QString::number(sqlite3_column_double(stmt.get(), c), 'g', 17);
            else
                row << QString::number(type) + ':' + QByteArray(bytes, size).toHex();
        }
        out << row.join(QLatin1Char('|'));
    }
    return out;
}

// Every cell of a result model as the grid shows it, a line per row.
QStringList textsOf(const logdb::ResultModel& model) {
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < model.columnCount(); ++c)
            row << model.text(r, c);
        out << row.join(QLatin1Char('|'));
    }
    return out;
}

// The caller owns the model, so it can keep the result and read its texts again after the file has
// changed.
QStringList wholeResult(logdb::LogEngine& engine, logdb::ResultModel& model, const QString& sql) {
    support::runToEnd(engine, model, sql);
    return textsOf(model);
}

// Opened for reading and writing because setting the time needs an open file, and opening it for
// writing alone would empty it. A failed QVERIFY here marks the test as failed but returns from
// this helper only; the caller runs on.
void stamp(const QString& path, int secondsAgo) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-secondsAgo),
                          QFileDevice::FileModificationTime));
}

// An update or a move starts from the row as the generator made it, so a caller overwrites just
// the cells it wants changed. A deletion carries no values.
RowEdit edit(RowEdit::Kind kind, const mdbwriter::GageOptions& o, std::int64_t id) {
    RowEdit e;
    e.kind = kind;
    e.id = id;
    if (kind != RowEdit::Kind::Delete)
        e.values = mdbwriter::gageRow(o, id);
    return e;
}

// IDs of the log's live rows (the generator numbers deleted rows too); with `moved`, of
// those written to overflow pages only.
std::vector<std::int64_t> liveIds(const mdbwriter::GageOptions& o, bool moved = false) {
    std::vector<std::int64_t> ids;
    // Positions count from 0 and IDs from 1, so position 0 is ID 1. With 1500 rows and 20 deleted
    // ones, 1520 positions are looked at. Without `moved`, rows on overflow pages are included,
    // since they are live too.
    for (std::uint64_t p = 0; p < o.rows + o.deleted; ++p) {
        const mdbwriter::RowState state = mdbwriter::gageRowState(o, p);
        if (moved ? state == mdbwriter::RowState::Moved : state != mdbwriter::RowState::Deleted)
            ids.push_back(static_cast<std::int64_t>(p + 1));
    }
    return ids;
}

} // namespace

// Lets QTest carry the enum as a column of test data. It has to stand outside any namespace and
// before the first use of the type in addColumn or QFETCH.
Q_DECLARE_METATYPE(Change)

class TestRefresh : public QObject {
    Q_OBJECT

private slots:
    void changedPagesOnlyGiveAFullRead_data();
    void changedPagesOnlyGiveAFullRead();
    void touchedFileKeepsItsRows();
    void resultHeldAcrossRefreshKeepsItsRows();
};

// Qt Test runs this before the test of the same name and then calls that test once for each row:
// eight changes, each with and without long values. The `incremental` column decides whether the
// refresh count is checked; the rewritten file is compared by its rows alone.
void TestRefresh::changedPagesOnlyGiveAFullRead_data() {
    QTest::addColumn<Change>("change");
    QTest::addColumn<bool>("extras");
    QTest::addColumn<bool>("incremental"); // read only what changed
    const bool withExtras[] = {false, true};
    for (bool extras : withExtras) {
        const char* tag = extras ? ", long values" : "";
        QTest::addRow("entries added%s", tag) << Change::Append << extras << true;
        QTest::addRow("entries checked in%s", tag) << Change::CheckIn << extras << true;
        // Only the overflow page changes, not the page that points there.
        QTest::addRow("moved entries checked in%s", tag) << Change::CheckInMoved << extras << true;
        QTest::addRow("entries deleted%s", tag) << Change::Delete << extras << true;
        QTest::addRow("entries moved%s", tag) << Change::Move << extras << true;
        QTest::addRow("entries grown out of their room%s", tag) << Change::Longer << extras << true;
        QTest::addRow("all of these%s", tag) << Change::Mixed << extras << true;
        QTest::addRow("the file written anew%s", tag) << Change::Rewrite << extras << false;
    }
}

void TestRefresh::changedPagesOnlyGiveAFullRead() {
    QFETCH(Change, change);
    QFETCH(bool, extras);
    QFETCH(bool, incremental);
    QTemporaryDir dir;
    const QString path = dir.filePath("log.mdb");
    const mdbwriter::GageOptions o = logOptions(extras);
    {
        mdbwriter::GageRowGenerator rows(o);
        mdbwriter::createDatabase(path.toStdString(),
                                  {{mdbwriter::gageCheckOutTable(extras), &rows}});
    }
    stamp(path, 3600);
    // The order matters: results are matched by position, and the filtered query at index 3 is
    // treated apart in the final loop.
    const QStringList queries = {
        QStringLiteral("select * from gagecheckout"), // the table's own order
        QStringLiteral("select * from gagecheckout order by ID DESC"),
        QStringLiteral("select * from gagecheckout order by GageUser ASC"),
        QStringLiteral("select * from gagecheckout where SerialNumber LIKE '%a%' "
                       "order by CheckInTime DESC"),
    };
    logdb::LogEngine kept(path, logdb::realSourceAccess());
    kept.connect();
    // These runs also make the engine load the table while the file is still unchanged; otherwise
    // it would have nothing to bring up to date later.
    QStringList before;
    for (const QString& q : queries)
        before << rowsOf(kept, q).join('\n');

    const std::vector<std::int64_t> ids = liveIds(o);
    // Picks a live row by its place in the log: 0.5 of 1500 IDs is index 750. The share must stay
    // below 1, or the index runs past the end.
    const auto at = [&](double share) {
        return ids[static_cast<std::size_t>(share * ids.size())];
    };
    std::vector<RowEdit> edits;
    // The time depends on the ID, so each entry gets a value of its own: ID 7 gives 45007.5. A row
    // mixed up with another would show.
    const auto checkIn = [&](std::int64_t id) {
        RowEdit e = edit(RowEdit::Kind::Update, o, id);
        e.values[3] = Cell::dateTime(45000.5 + static_cast<double>(id));
        edits.push_back(e);
    };
    const auto longer = [&](std::int64_t id) {
        RowEdit e = edit(RowEdit::Kind::Update, o, id);
        e.values[1] = Cell::text("Ådolfs Ødegård-Lefèvre of the night shift");
        edits.push_back(e);
    };
    switch (change) {
    case Change::Append:
        break;
    case Change::CheckIn:
        for (double share : {0.0, 0.31, 0.5, 0.99})
            checkIn(at(share));
        break;
    case Change::CheckInMoved:
        for (std::int64_t id : liveIds(o, true))
            checkIn(id);
        break;
    case Change::Delete:
        for (double share : {0.0, 0.2, 0.21, 0.7, 0.999})
            edits.push_back(edit(RowEdit::Kind::Delete, o, at(share)));
        break;
    case Change::Move:
        for (double share : {0.1, 0.4, 0.9}) {
            edits.push_back(edit(RowEdit::Kind::Move, o, at(share)));
            // A move alone leaves the values as they were. The new time makes the results differ
            // from those before, which the final loop insists on.
            edits.back().values[3] = Cell::dateTime(45100.25);
        }
        break;
    case Change::Longer:
        for (double share : {0.05, 0.6})
            longer(at(share));
        break;
    case Change::Mixed:
        checkIn(at(0.3));
        edits.push_back(edit(RowEdit::Kind::Delete, o, at(0.5)));
        edits.push_back(edit(RowEdit::Kind::Move, o, at(0.8)));
        edits.back().values[0] = Cell::text("MOVED-1");
        longer(at(0.1));
        // Must be listed after the move of the same row, so that the update meets it on its new
        // page.
        checkIn(at(0.8)); // the moved row, on its overflow page
        break;
    case Change::Rewrite:
        break;
    }
    if (!edits.empty())
        mdbwriter::editRows(path.toStdString(), "GageCheckOut", edits);
    if (change == Change::Append || change == Change::Mixed) {
        // Copied from the first options so that the added rows have the table's columns; the other
        // seed gives them other values.
        mdbwriter::GageOptions more = o;
        more.rows = 40;
        more.deleted = 3;
        more.moved = 4;
        more.seed = 9;
        mdbwriter::GageRowGenerator added(more);
        mdbwriter::appendRows(path.toStdString(), "GageCheckOut", added);
    }
    if (change == Change::Rewrite) {
        mdbwriter::GageOptions other = o;
        // Only the seed differs, so the new file has as many rows as the old one and a row count
        // could not tell them apart.
        other.seed = 4;
        // The rows go to the target handed in, which need not be the log's own path.
        writeWholeLog(path, [&](const QString& target) {
            mdbwriter::GageRowGenerator rows(other);
            mdbwriter::createDatabase(target.toStdString(),
                                      {{mdbwriter::gageCheckOutTable(extras), &rows}});
        });
    }
    stamp(path, 1800);

    // Opened only after the last change and stamp, so it can have read nothing older. Its refresh
    // count must still be 0 at the end.
    logdb::LogEngine fresh(path, logdb::realSourceAccess());
    fresh.connect();
    // Taken before the loop: the first query has to bring the table up to date and the other three
    // have to use it as it is, one refresh in all.
    const int refreshes = kept.refreshCount();
    for (int k = 0; k < queries.size(); ++k) {
        const QStringList expected = rowsOf(fresh, queries[k]);
        const QStringList shown = rowsOf(kept, queries[k]);
        QVERIFY2(shown == expected, qPrintable(QStringLiteral("%1: %2 rows shown, %3 expected")
                                                   .arg(queries[k])
                                                   .arg(shown.size())
                                                   .arg(expected.size())));
        // Guards against a change that never reached the file, when both engines would agree for
        // nothing. The filtered query is let off, as the changed rows need not be among those it
        // selects.
        QVERIFY2(expected.join('\n') != before[k] || k == 3, qPrintable(queries[k]));
    }
    if (incremental)
        QCOMPARE(kept.refreshCount(), refreshes + 1);
    QCOMPARE(fresh.refreshCount(), 0);
}

void TestRefresh::touchedFileKeepsItsRows() {
    QTemporaryDir dir;
    const QString path = dir.filePath("log.mdb");
    mdbwriter::GageOptions o = logOptions(false);
    mdbwriter::GageRowGenerator rows(o);
    mdbwriter::createDatabase(path.toStdString(), {{mdbwriter::gageCheckOutTable(false), &rows}});
    stamp(path, 3600);
    logdb::LogEngine engine(path, logdb::realSourceAccess());
    engine.connect();
    const QStringList first = rowsOf(engine, QStringLiteral("select * from gagecheckout"));
    QCOMPARE(first.size(), int(kRows));
    const int loads = engine.loadCount();
    // Touched, not changed: brought up to date, every page taken over as it was.
    stamp(path, 1800);
    QCOMPARE(rowsOf(engine, QStringLiteral("select * from gagecheckout")), first);
    QCOMPARE(engine.refreshCount(), 1);
    // A refresh counts as a load too, so both counters go up by one.
    QCOMPARE(engine.loadCount(), loads + 1);
}

void TestRefresh::resultHeldAcrossRefreshKeepsItsRows() {
    QTemporaryDir dir;
    const QString path = dir.filePath("log.mdb");
    const mdbwriter::GageOptions o = logOptions(false);
    {
        mdbwriter::GageRowGenerator rows(o);
        mdbwriter::createDatabase(path.toStdString(),
                                  {{mdbwriter::gageCheckOutTable(false), &rows}});
    }
    stamp(path, 3600);
    logdb::LogEngine engine(path, logdb::realSourceAccess());
    engine.connect();
    // The ID settles the order among entries of one user, such as the three renamed below, so the
    // lists can be compared line by line.
    const QString sql = QStringLiteral("select * from gagecheckout order by GageUser, ID");
    logdb::ResultModel held;
    const QStringList shown = wholeResult(engine, held, sql);
    QCOMPARE(shown.size(), int(kRows));
    // The result refers to the loaded rows rather than hold a copy of them.
    QVERIFY2(held.storeBytes() < engine.tableBytes() / 4,
             qPrintable(QStringLiteral("result %1 bytes, table %2 bytes")
                            .arg(held.storeBytes())
                            .arg(engine.tableBytes())));

    // The sibling program checks entries in, deletes one and adds more while the result is
    // shown; the next query brings the loaded table up to date in place.
    const std::vector<std::int64_t> ids = liveIds(o);
    std::vector<RowEdit> edits;
    // First, middle and last live row: indexes 0, 750 and 1499. The deletion below takes index
    // 500, so no row is both updated and deleted.
    for (std::size_t k : {std::size_t(0), ids.size() / 2, ids.size() - 1}) {
        RowEdit e = edit(RowEdit::Kind::Update, o, ids[k]);
        e.values[1] = Cell::text("Zygmunt");
        e.values[3] = Cell::dateTime(45200.75);
        edits.push_back(e);
    }
    edits.push_back(edit(RowEdit::Kind::Delete, o, ids[ids.size() / 3]));
    mdbwriter::editRows(path.toStdString(), "GageCheckOut", edits);
    mdbwriter::GageOptions more = o;
    more.rows = 30;
    // With no deleted rows among them, exactly 30 live rows are added, and the final count is 1500
    // - 1 + 30 = 1529.
    more.deleted = 0;
    more.moved = 0;
    more.seed = 11;
    mdbwriter::GageRowGenerator added(more);
    mdbwriter::appendRows(path.toStdString(), "GageCheckOut", added);
    stamp(path, 1800);

    const int refreshes = engine.refreshCount();
    // A second model, so that the held result is not filled anew by this query.
    logdb::ResultModel next;
    const QStringList now = wholeResult(engine, next, sql);
    // Without a refresh here, the held rows staying the same would prove nothing.
    QCOMPARE(engine.refreshCount(), refreshes + 1);
    // The held result shows the rows it was read with, not the changed ones (nor freed ones).
    QCOMPARE(textsOf(held), shown);
    logdb::LogEngine fresh(path, logdb::realSourceAccess());
    fresh.connect();
    logdb::ResultModel expected;
    QCOMPARE(now, wholeResult(fresh, expected, sql));
    QCOMPARE(now.size(), int(kRows) - 1 + 30);
    QVERIFY(now != shown);
}

QTEST_MAIN(TestRefresh)
#include "tst_logdb_refresh.moc"
