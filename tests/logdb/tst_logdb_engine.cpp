// The log engine on a fake Access file: which tables it loads and when it loads them again,
// how results are ordered and matched, what it refuses, and the errors it gives.
#include "tests/support/FakeSource.h"
#include "tests/support/QueryRun.h"

#include "data/error/AppError.h"
#include "data/logdb/AccessDates.h"
#include "data/logdb/CellColumn.h"
#include "data/logdb/LogEngine.h"
#include "data/query/BackgroundQuery.h"
#include "data/query/ResultModel.h"

#include <QSignalSpy>
#include <QtTest>

#include <sqlite3.h>

#include <algorithm>

using namespace logdb;
using fake::Cell;

namespace {

// Runs `sql` and returns the whole result; values of column `column` as text.
QStringList column(LogEngine& engine, const QString& sql, int columnIndex) {
    // A query that fails throws AppError out of runToEnd, so a caller that gets a list back knows
    // the query ran to its end.
    ResultModel model;
    support::runToEnd(engine, model, sql);
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r) {
        const QVariant v = model.value(r, columnIndex);
        // Null is asked for first and gets a marker of its own, because its text would be empty
        // and could not be told from a stored empty text, which the LIKE tests have to keep apart.
        if (v.isNull())
            out << QStringLiteral("<null>");
        else if (v.typeId() == QMetaType::QDateTime)
            out << v.toDateTime().toString(Qt::ISODate);
        else
            out << v.toString();
    }
    return out;
}

// Every cell of `sql`'s result as the statement gives it, and as a result model holds it (a date
// as the number of days it shows).
QStringList cellsOf(sqlite3_stmt* stmt) {
    // Steps the statement from where it stands and uses up its rows, so a statement can be passed
    // here once. The cells come out flat, row after row, without any mark between rows.
    QStringList out;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            // The type is read before the value, because SQLite leaves the type undefined once a
            // column call has converted the value.
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_NULL:
                out << QStringLiteral("<null>");
                break;
            case SQLITE_INTEGER:
            case SQLITE_FLOAT:
                // Integers and doubles are both written as doubles, so a whole-day date kept as
                // the integer 45001 gives the same text as 45001.0. Seventeen significant digits
                // are enough to tell any two doubles apart.
                out << QString::number(sqlite3_column_double(stmt, c), 'g', 17);
                break;
            default:
                out << QString::fromUtf8(
                    reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)));
            }
        }
    }
    return out;
}

// The model's cells of its first `width` columns (those the statement gives).
QStringList cellsOf(const ResultModel& model, int width) {
    // Mirrors the statement version cell by cell so that the two lists can be compared directly.
    // The width leaves out the DaysOut column, which the model adds after the statement's own.
    // Dates come out as ISO text, so the caller has to convert the statement's day numbers first.
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r) {
        for (int c = 0; c < width; ++c) {
            const QVariant v = model.value(r, c);
            if (v.isNull())
                out << QStringLiteral("<null>");
            else if (v.typeId() == QMetaType::QDateTime)
                out << v.toDateTime().toString(Qt::ISODateWithMs);
            else if (v.typeId() == QMetaType::QString)
                out << v.toString();
            else
                out << QString::number(v.toDouble(), 'g', 17);
        }
    }
    return out;
}

// A column's cells by letter: i a small integer, I one past 32 bits, d a double, t a text, n a
// null; the value of each also depends on its place `k` in the letters.
void appendCell(CellColumn& cells, QChar letter, int k) {
    // For example, letter i gives -1 at place 0 and 5 at place 2, so a negative number occurs too.
    // Since the value depends on the place, a cell that ends up in the wrong row is noticed.
    switch (letter.toLatin1()) {
    case 'i':
        cells.appendInteger(3 * k - 1);
        break;
    case 'I':
        // 2 to the 40th is 1099511627776, far above what 32 bits can hold, so the column cannot
        // keep this cell in a 32-bit integer.
        cells.appendInteger((std::int64_t(1) << 40) + k);
        break;
    case 'd':
        // Halves are exact in binary, which is why holdsCell can compare doubles with ==.
        cells.appendDouble(k + 0.5);
        break;
    case 't':
        cells.appendText("text " + std::to_string(k));
        break;
    default:
        cells.appendNull();
    }
}

// Whether the cell at `row` is the one appendCell gives for `letter` at place `k`.
bool holdsCell(const CellColumn& cells, std::size_t row, QChar letter, int k) {
    // The type is checked along with the value, so an integer that came back as a double of equal
    // value counts as wrong. The formulas must stay the same as those in appendCell.
    switch (letter.toLatin1()) {
    case 'i':
        return cells.typeAt(row) == SQLITE_INTEGER && cells.cellAt(row) == 3 * k - 1;
    case 'I':
        return cells.typeAt(row) == SQLITE_INTEGER &&
               cells.cellAt(row) == (std::int64_t(1) << 40) + k;
    case 'd':
        return cells.typeAt(row) == SQLITE_FLOAT && cells.doubleAt(row) == k + 0.5;
    case 't':
        return cells.typeAt(row) == SQLITE_TEXT &&
               cells.bytesAt(row) == "text " + std::to_string(k);
    default:
        return cells.typeAt(row) == SQLITE_NULL;
    }
}

// SQLite's own words, which never reach the user.
bool holdsSqliteText(const QString& message) {
    // Matched without regard to case and anywhere in the message, so ordinary wording in an
    // AppError must avoid these phrases too, or the error tests fail.
    for (const char* text : {"SQL logic", "vtable", "no such", "syntax error", "sqlite",
                             "unrecognized token", "not authorized", "std::"}) {
        if (message.contains(QLatin1String(text), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// The error the viewer shows for `sql`, as its query on the engine thread gives it.
QString errorOf(LogEngine& engine, const QString& sql) {
    // Returns an empty string when the query succeeds, so tests that expect a failure check for
    // text. An exception of another type is not caught here and fails the test.
    try {
        ResultModel model;
        support::runToEnd(engine, model, sql);
    } catch (const AppError& e) {
        return e.message();
    }
    return QString();
}

} // namespace

// The engine's clock in these tests, as linear days.
constexpr double kNow = 45010.0;

class TestEngine : public QObject {
    Q_OBJECT
private slots:
    void init();
    void rowsByDescendingIdAndOnlyTheTablesRead();
    void unchangedFileIsNotReadAgain();
    void changedFileIsLoadedAfresh();
    void freshlyWrittenFileIsNotTrusted();
    void likeIgnoresCaseForAllLetters_data();
    void likeIgnoresCaseForAllLetters();
    void orderByIgnoresCaseForAllLetters();
    void datesOrderByValueAcrossAccessRange();
    void numbersOrderByValueNullsFirst();
    void orderGivenByTheTableMatchesSqliteSort_data();
    void orderGivenByTheTableMatchesSqliteSort();
    void daysOutIsComputedAtTheEnginesNow();
    void writesAreRefused_data();
    void writesAreRefused();
    void errorsNameWhatFailed_data();
    void errorsNameWhatFailed();
    void failedLoadLeavesNoHalfTable();
    void modelGetsRowsInChunksAndShowsDates();
    void modelHoldsWhatTheStatementGives_data();
    void modelHoldsWhatTheStatementGives();
    void cellColumnKeepsEachTextOnce();
    void cellColumnGivesBackEveryCell_data();
    void cellColumnGivesBackEveryCell();
    void cellColumnStopsLookingForRepeatsWhenMostAreNew();

private:
    // The engine reads through the access taken from file_, so file_ is declared first and is
    // destroyed after the engine. Tests change file_ in place between queries to play a changing
    // file.
    fake::File file_;
    std::unique_ptr<LogEngine> engine_;
};

// Runs before every test function and data row, so no loaded table or kept order carries over from
// one to the next.
void TestEngine::init() {
    file_ = fake::File();
    fake::Table log = fake::gageCheckOut();
    // The arguments are serial number, user, check-out, check-in, gage number and ID; a check-in
    // of 0 is stored as null, so Bob's entry is still out.
    log.rows = {fake::logRow("S-1", "Jane", 45000.25, 45001.5, 10, 1),
                fake::logRow("S-2", "Bob", 45002.0, 0, 11, 2),
                fake::logRow("S-3", "Anna", 44000.0, 44001.0, 12, 3)};
    file_.tables.push_back(log);
    // A second table that most queries do not name, there to show that the engine leaves it unread
    // until a query needs it.
    fake::Table other;
    other.info.name = "Unrelated";
    jet::Column c;
    c.name = "X";
    c.type = static_cast<std::uint8_t>(jet::ColumnType::Long);
    other.info.columns = {c};
    other.rows = {{Cell::integer(1)}};
    file_.tables.push_back(other);
    // Nothing exists at this path. It serves as the name that error messages must show, while the
    // content comes through the access function.
    engine_ = std::make_unique<LogEngine>(QStringLiteral("/logs/CheckedOut.mdb"), file_.access());
    // With a fixed clock, the days out of an open entry do not depend on the day the tests run.
    engine_->setClock([] { return kNow; });
    engine_->connect();
}

void TestEngine::rowsByDescendingIdAndOnlyTheTablesRead() {
    QCOMPARE(column(*engine_, "select * from gagecheckout order by ID DESC", 5),
             QStringList({"3", "2", "1"}));
    // The query writes the name in lower case, yet the loaded table goes by the file's own
    // spelling, so table names are matched without regard to case.
    QCOMPARE(engine_->loadedTables(), std::set<std::string>{"GageCheckOut"});
    // count looks the name up without adding it, which the [] operator would do.
    QCOMPARE(file_.reads.count("Unrelated"), std::size_t(0));
}

void TestEngine::unchangedFileIsNotReadAgain() {
    column(*engine_, "select * from gagecheckout order by ID DESC", 5);
    // Another sort order must be served from the rows already loaded; the three queries together
    // cost one open and one read.
    column(*engine_, "select * from gagecheckout  order by GageUser ASC", 5);
    column(*engine_, "select * from gagecheckout order by ID DESC", 5);
    QCOMPARE(file_.reads["GageCheckOut"], 1);
    QCOMPARE(file_.opens, 1);
}

void TestEngine::changedFileIsLoadedAfresh() {
    QCOMPARE(column(*engine_, "select * from gagecheckout order by ID DESC", 5).size(), 3);
    // The sibling product appends an entry and deletes another.
    fake::Table& log = file_.table("GageCheckOut");
    log.rows.push_back(fake::logRow("S-4", "Dora", 45003.0, 0, 13, 4));
    log.rows.erase(log.rows.begin()); // ID 1
    // Marks the file as changed. Rows edited without this call leave the stamp as it was, and an
    // engine that trusts the stamp goes on answering from its loaded copy.
    file_.changed();
    QCOMPARE(column(*engine_, "select * from gagecheckout order by ID DESC", 5),
             QStringList({"4", "3", "2"}));
    // One read for each state of the file: the first with three rows, the second after an entry
    // was added and another removed.
    QCOMPARE(file_.reads["GageCheckOut"], 2);
}

void TestEngine::freshlyWrittenFileIsNotTrusted() {
    // Written a moment before it was read: the same stamp may still hide a change.
    file_.writtenAt = file_.clock - 1'000'000; // 1 ms
    // Connects again now that the write time has been moved.
    engine_->connect();
    column(*engine_, "select * from gagecheckout", 0);
    // The row goes without a call to changed(), so the stamp stays the same. Two rows in the next
    // result therefore prove that the table was read again.
    file_.table("GageCheckOut").rows.pop_back();
    QCOMPARE(column(*engine_, "select * from gagecheckout", 0).size(), 2);
    // Read long enough after the write: now the stamp is trusted.
    file_.clock += 10'000'000'000LL;
    column(*engine_, "select * from gagecheckout", 0);
    const int reads = file_.reads["GageCheckOut"];
    column(*engine_, "select * from gagecheckout", 0);
    QCOMPARE(file_.reads["GageCheckOut"], reads);
}

// SQLite's built-in LIKE folds case for ASCII letters only and has no bracket lists, so these rows
// check the engine's own matching. The users are listed in ID order, as the query returns them.
void TestEngine::likeIgnoresCaseForAllLetters_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("users");
    QTest::newRow("umlaut lower finds upper") << "%müller%" << QStringList({"MÜLLER", "Müller"});
    QTest::newRow("upper finds lower") << "%ŁUKASZ%" << QStringList({"Łukasz", "łukasz"});
    QTest::newRow("ascii") << "%AN%" << QStringList({"Anna", "jan"});
    // Without a % the pattern must cover the whole text, so three letters starting with j and
    // ending in n leave jan alone.
    QTest::newRow("underscore one letter") << "j_n" << QStringList({"jan"});
    // The pattern is pasted into the SQL text, where an apostrophe inside a literal is doubled;
    // LIKE itself receives %o'b%.
    QTest::newRow("apostrophe quoted") << "%o''b%" << QStringList({"O'Brien"});
    QTest::newRow("any run: every text, the empty one too, no null")
        << "%"
        << QStringList(
               {"MÜLLER", "Müller", "Łukasz", "łukasz", "Anna", "jan", "O'Brien", "Zoe", ""});
    QTest::newRow("nothing: the empty text") << "" << QStringList({""});
    QTest::newRow("a range, letters of either case")
        << "[a-m]%" << QStringList({"MÜLLER", "Müller", "Anna", "jan"});
    // A list in brackets, negated or not, needs one letter to stand for, so the empty text appears
    // neither here nor in the row above.
    QTest::newRow("not in a range")
        << "[!a-m]%" << QStringList({"Łukasz", "łukasz", "O'Brien", "Zoe"});
    QTest::newRow("a list of non-ASCII letters") << "[łü]%" << QStringList({"Łukasz", "łukasz"});
    QTest::newRow("a quote in a list") << "%['']%" << QStringList({"O'Brien"});
}

void TestEngine::likeIgnoresCaseForAllLetters() {
    QFETCH(QString, pattern);
    QFETCH(QStringList, users);
    fake::Table& log = file_.table("GageCheckOut");
    log.rows.clear();
    const char* names[] = {"MÜLLER", "Müller", "Łukasz", "łukasz", "Anna", "jan", "O'Brien", "Zoe"};
    std::int64_t id = 0;
    // IDs rise from 1 in the order of the array, so ordering by ID gives the names back in this
    // order.
    for (const char* n : names) {
        ++id;
        log.rows.push_back(fake::logRow("S", n, 45000, 0, 1, id));
    }
    // This gives ID 9 an empty user and ID 10 a null one. The pattern % must find the first and
    // leave out the second.
    log.rows.push_back(fake::logRow("S", "", 45000, 0, 1, ++id));
    log.rows.push_back({Cell::text("S"), Cell::null(), Cell::date(45000), Cell::null(),
                        Cell::integer(1), Cell::integer(++id)});
    file_.changed();
    const QString sql =
        "select * from gagecheckout where GageUser LIKE '" + pattern + "'  order by ID ASC";
    QCOMPARE(column(*engine_, sql, 1), users);
    // The store answers LIKE on a text column itself, once per distinct text; SQLite calling
    // the function row by row (the form below it cannot hand over) gives the same rows.
    const QString rowByRow = "select * from gagecheckout where coalesce(GageUser LIKE '" + pattern +
                             "', 0) = 1 order by ID ASC";
    // coalesce turns the null that LIKE gives for the null user into 0, so that row drops out as
    // it does in the plain form.
    QCOMPARE(column(*engine_, rowByRow, 1), users);
    // Backwards by ID: the table's own order, read from its end.
    const QString backwards =
        "select * from gagecheckout where GageUser LIKE '" + pattern + "'  order by ID DESC";
    // The IDs are unique, so descending order is the exact reverse of the ascending list, with no
    // ties to settle.
    QCOMPARE(column(*engine_, backwards, 1), QStringList(users.rbegin(), users.rend()));
}

void TestEngine::orderByIgnoresCaseForAllLetters() {
    fake::Table& log = file_.table("GageCheckOut");
    log.rows.clear();
    // The lower-case łukasz has ID 1 and Łukasz ID 3, while ÄRGER comes before ärger, so the
    // expected ties go both ways and must follow the ID. Plain byte order would put Zoe before
    // adam and the accented names last.
    const char* names[] = {"łukasz", "Zoe",    "Łukasz", "adam", "ÄRGER", "Bob",
                           "ärger",  "Ādolfs", "Émile",  "Øre",  "Zoë"};
    std::int64_t id = 0;
    for (const char* n : names) {
        ++id;
        log.rows.push_back(fake::logRow("S", n, 45000, 0, 1, id));
    }
    log.rows.push_back({Cell::text("S"), Cell::null(), Cell::date(45000), Cell::null(),
                        Cell::integer(1), Cell::integer(++id)});
    file_.changed();
    // Accented letters with their base letter, case ignored (ties by ID); nulls first.
    const QStringList expected = {"<null>", "adam",   "Ādolfs", "ÄRGER", "ärger", "Bob",
                                  "Émile",  "łukasz", "Łukasz", "Øre",   "Zoe",   "Zoë"};
    QCOMPARE(column(*engine_, "select * from gagecheckout  order by GageUser ASC, ID ASC", 1),
             expected);
    // Kept by the table and sorted again by SQLite with the column's collation alike.
    QCOMPARE(column(*engine_, "select * from gagecheckout  order by +GageUser ASC, ID ASC", 1),
             expected);
}

void TestEngine::datesOrderByValueAcrossAccessRange() {
    fake::Table& log = file_.table("GageCheckOut");
    log.rows.clear();
    // Access values: both ends of the range, and days before 1899-12-30 whose stored numbers
    // do not order like the times they stand for.
    const double values[] = {2958465.9999884, -657434.0, -1.25, -1.0, 45000.5, -1.75, 0.0};
    std::int64_t id = 0;
    // Each value goes into both date columns, so one can be sorted upwards and the other downwards
    // over the same times.
    for (double v : values) {
        log.rows.push_back({Cell::text("S"), Cell::text("U"), Cell::date(v), Cell::date(v),
                            Cell::integer(1), Cell::integer(++id)});
    }
    log.rows.push_back(fake::logRow("S", "U", 45000, 0, 1, ++id)); // CheckInTime null
    file_.changed();
    const QStringList asc =
        column(*engine_, "select * from gagecheckout  order by CheckInTime ASC", 3);
    // The stored -1.0, -1.25 and -1.75 come out as midnight, 06:00 and 18:00 of the same day.
    // Sorting the raw numbers would turn these three round.
    QCOMPARE(asc,
             QStringList({"<null>", "0100-01-01T00:00:00Z", "1899-12-29T00:00:00Z",
                          "1899-12-29T06:00:00Z", "1899-12-29T18:00:00Z", "1899-12-30T00:00:00Z",
                          "2023-03-15T12:00:00Z", "9999-12-31T23:59:59Z"}));
    const QStringList desc =
        column(*engine_, "select * from gagecheckout  order by CheckOutTime DESC", 2);
    // Every row has a check-out time, so the descending order ends with the earliest date and not
    // with a null.
    QCOMPARE(desc.first(), QStringLiteral("9999-12-31T23:59:59Z"));
    QCOMPARE(desc.last(), QStringLiteral("0100-01-01T00:00:00Z"));
}

void TestEngine::numbersOrderByValueNullsFirst() {
    fake::Table& log = file_.table("GageCheckOut");
    // The numbers 100, 9 and 20 would sort as 100, 20, 9 if compared as text, so 9, 20, 100 shows
    // that they are compared as numbers.
    log.rows = {fake::logRow("S", "U", 1, 0, 100, 1), fake::logRow("S", "U", 1, 0, 9, 2),
                fake::logRow("S", "U", 1, 0, 20, 3)};
    log.rows.push_back({Cell::text("S"), Cell::text("U"), Cell::null(), Cell::null(), Cell::null(),
                        Cell::integer(4)});
    file_.changed();
    QCOMPARE(column(*engine_, "select * from gagecheckout  order by GageID ASC", 4),
             QStringList({"<null>", "9", "20", "100"}));
    // Descending is the full reverse, which moves the null from the front to the end.
    QCOMPARE(column(*engine_, "select * from gagecheckout  order by GageID DESC", 4),
             QStringList({"100", "20", "9", "<null>"}));
}

void TestEngine::orderGivenByTheTableMatchesSqliteSort_data() {
    QTest::addColumn<QString>("orderBy");   // handed to the table, which orders the rows
    QTest::addColumn<QString>("reference"); // an expression: SQLite sorts the rows itself
    // The unary plus changes no value and keeps the column's collation, but it makes the term an
    // expression, so both forms ask for the same order by different routes. Sorting by ID last
    // settles ties, because each ID occurs once.
    QTest::newRow("text asc") << "GageUser ASC, ID"
                              << "+GageUser ASC, +ID";
    QTest::newRow("text desc") << "GageUser DESC, ID"
                               << "+GageUser DESC, +ID";
    // With no ID in the order, rows of equal users keep the table's order even when the users run
    // downwards. The reference has to spell that out as +rowid ascending.
    QTest::newRow("text desc, ties in table order") << "GageUser DESC"
                                                    << "+GageUser DESC, +rowid";
    QTest::newRow("serial then user") << "SerialNumber, GageUser DESC, ID DESC"
                                      << "+SerialNumber, +GageUser DESC, +ID DESC";
    QTest::newRow("dates asc") << "CheckOutTime, ID"
                               << "+CheckOutTime, +ID";
    QTest::newRow("dates desc, ties in table order") << "CheckInTime DESC"
                                                     << "+CheckInTime DESC, +rowid";
    QTest::newRow("numbers desc") << "GageID DESC, ID"
                                  << "+GageID DESC, +ID";
    QTest::newRow("id desc") << "ID DESC"
                             << "+ID DESC";
    QTest::newRow("days out asc") << "DaysOut, ID"
                                  << "+DaysOut, +ID";
    QTest::newRow("days out desc, ties in table order") << "DaysOut DESC"
                                                        << "+DaysOut DESC, +rowid";
    QTest::newRow("row id desc") << "rowid DESC"
                                 << "+rowid DESC";
}

void TestEngine::orderGivenByTheTableMatchesSqliteSort() {
    QFETCH(QString, orderBy);
    QFETCH(QString, reference);
    fake::Table& log = file_.table("GageCheckOut");
    log.rows.clear();
    // Repeated users in mixed case, non-ASCII letters, nulls; whole-day dates (kept as
    // integers) among dates with a time, entries still out; IDs not in table order.
    const char* users[] = {"anna", "Łukasz", "ANNA", "bob", "łukasz", "Ärger", "Bob", "zoe"};
    const double days[] = {45000.0, 45000.5, -1.25, -1.0, 45000.0, 0.0, 2.75, 45000.5};
    // Together with the 6 of the last row these are the numbers 1 to 9, each once, so a result
    // listed by ID identifies every row.
    const std::int64_t ids[] = {5, 3, 9, 1, 7, 2, 8, 4};
    // For k = 0 the serial is s-2 and the check-in is days[3], or -1.0; for k = 2 and k = 6 the
    // check-in is null. Some check-ins lie before their check-out, so negative days out are sorted
    // as well.
    for (int k = 0; k < 8; ++k) {
        log.rows.push_back({Cell::text(k % 3 ? "S-1" : "s-2"), Cell::text(users[k]),
                            Cell::date(days[k]),
                            k % 4 == 2 ? Cell::null() : Cell::date(days[(k + 3) % 8]),
                            Cell::integer(k % 4), Cell::integer(ids[k])});
    }
    // A row that is null in everything but its ID, so each column has at least one null to place.
    log.rows.push_back(
        {Cell::null(), Cell::null(), Cell::null(), Cell::null(), Cell::null(), Cell::integer(6)});
    file_.changed();
    const QString sql = QStringLiteral("select * from gagecheckout order by %1");
    const QStringList expected = column(*engine_, sql.arg(reference), 5);
    // Makes sure that the reference is a full result, since two equally short lists would also
    // compare as equal.
    QCOMPARE(expected.size(), 9);
    // Twice: the second time the table gives the order it kept from the first.
    QCOMPARE(column(*engine_, sql.arg(orderBy), 5), expected);
    // Asks once more with nothing changed in between, so an order that was kept wrongly would show
    // here.
    QCOMPARE(column(*engine_, sql.arg(orderBy), 5), expected);
}

// DaysOut: a hidden column, check-in minus check-out or (still out) now minus check-out,
// null without a check-out; rows in its order move as now does.
void TestEngine::daysOutIsComputedAtTheEnginesNow() {
    fake::Table& log = file_.table("GageCheckOut");
    // At the fixed now of 45010 the days out are 45001.5 - 45000.25 = 1.25 for ID 1, 45010 - 45008
    // = 2 for ID 2 and 45000 - 44990 = 10 for ID 3.
    log.rows = {fake::logRow("S-1", "Jane", 45000.25, 45001.5, 10, 1),
                fake::logRow("S-2", "Bob", 45008.0, 0, 11, 2), // still out
                fake::logRow("S-3", "Anna", 44990.0, 45000.0, 12, 3)};
    log.rows.push_back({Cell::text("S-4"), Cell::text("Kim"), Cell::null(), Cell::null(),
                        Cell::integer(13), Cell::integer(4)});
    file_.changed();
    QCOMPARE(column(*engine_, "select DaysOut from gagecheckout order by ID", 0),
             QStringList({"1.25", "2", "10", "<null>"}));
    QCOMPARE(column(*engine_, "select * from gagecheckout order by DaysOut DESC", 5),
             QStringList({"3", "2", "1", "4"}));
    // Entries 2 and 4 have no check-in. Entry 4 has no check-out either, so its null comes first
    // in ascending order.
    QCOMPARE(column(*engine_,
                    "select * from gagecheckout where CheckInTime IS NULL order by "
                    "DaysOut ASC",
                    5),
             QStringList({"4", "2"}));
    // "select *" leaves the hidden column out.
    Statement stmt = engine_->prepare(QStringLiteral("select * from gagecheckout"));
    // DaysOut can be named in a query, but the star stands for the six stored columns alone.
    QCOMPARE(sqlite3_column_count(stmt.get()), 6);
    stmt.reset();
    // Eleven days later the entry still out has been out longest.
    engine_->setClock([] { return kNow + 11; });
    QCOMPARE(column(*engine_, "select * from gagecheckout order by DaysOut DESC", 5),
             QStringList({"2", "3", "1", "4"}));

    // The model shows it in tenths of a day at its own clock, after the result's columns.
    ResultModel model;
    // The model has a clock of its own. At 45010.04 entry 2 shows 2.04 cut to 2.0, whereas the
    // engine's clock, now 11 days ahead, would have given 13.
    model.setClock([] { return kNow + 0.04; });
    support::runToEnd(*engine_, model, "select * from gagecheckout order by ID");
    QCOMPARE(model.columnCount(), 7);
    // The column is found although the name is asked for in lower case.
    QCOMPARE(model.columnNamed(QStringLiteral("daysout")), 6);
    // The stored span is 1.25 days, and the rest below a tenth is cut off, not rounded up to 1.3.
    QCOMPARE(model.value(0, 6).toDouble(), 1.2); // whole tenths
    QCOMPARE(model.value(1, 6).toDouble(), 2.0);
    QVERIFY(model.value(3, 6).isNull());
    QCOMPARE(model.headerData(6, Qt::Horizontal).toString(), QStringLiteral("DaysOut"));
}

void TestEngine::writesAreRefused_data() {
    QTest::addColumn<QString>("sql");
    QTest::newRow("delete") << "delete from gagecheckout";
    QTest::newRow("update") << "update gagecheckout set GageUser = 'x'";
    QTest::newRow("insert") << "insert into gagecheckout (ID) values (99)";
    QTest::newRow("drop") << "drop table gagecheckout";
    QTest::newRow("create") << "create table t (x)";
    // This would leave the log table alone, but it is refused as well: a query may read and do
    // nothing else.
    QTest::newRow("create temp") << "create temp table t as select * from gagecheckout";
    QTest::newRow("attach") << "attach database '/tmp/korvel-x.db' as x";
    QTest::newRow("pragma") << "pragma writable_schema = on";
    QTest::newRow("pragma read") << "pragma table_info(gagecheckout)";
    QTest::newRow("vacuum into") << "vacuum into '/tmp/korvel-x.db'";
    // The first statement is a valid select, so the text must be checked to its end and not just
    // up to the first semicolon.
    QTest::newRow("second statement") << "select * from gagecheckout; delete from gagecheckout";
    QTest::newRow("begin") << "begin";
}

void TestEngine::writesAreRefused() {
    QFETCH(QString, sql);
    // Loads the table first, so that a delete or update has real rows it could act on.
    column(*engine_, "select * from gagecheckout", 0); // table loaded
    const QString error = errorOf(*engine_, sql);
    QVERIFY2(!error.isEmpty(), qPrintable(sql));
    QVERIFY2(error.contains(QLatin1String("/logs/CheckedOut.mdb")), qPrintable(error));
    QVERIFY2(!holdsSqliteText(error), qPrintable(error));
    // Two of the statements name this file, so its absence shows that they were stopped before
    // anything reached the disk.
    QVERIFY(!QFile::exists(QStringLiteral("/tmp/korvel-x.db")));
    // Nothing changed: every entry still there.
    QCOMPARE(column(*engine_, "select * from gagecheckout order by ID DESC", 5).size(), 3);
    // The row count above would show a delete or insert, but an update keeps the count, so the
    // changed value is looked for separately.
    QCOMPARE(column(*engine_, "select * from gagecheckout where GageUser = 'x'", 1).size(), 0);
}

void TestEngine::errorsNameWhatFailed_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("fragment");
    // The message repeats a missing table's name as the query wrote it. A table that was found
    // appears in the file's spelling, as the next row expects.
    QTest::newRow("table missing") << "select * from gagecheckin order by ID DESC"
                                   << "Table \"gagecheckin\" not found in \"/logs/CheckedOut.mdb\"";
    QTest::newRow("field missing")
        << "select * from gagecheckout order by IDX DESC"
        << "the table \"GageCheckOut\" in \"/logs/CheckedOut.mdb\" has no column \"IDX\"";
    QTest::newRow("empty field name") << "select * from gagecheckout where  LIKE '%a%'"
                                      << "the query text is not valid near";
    QTest::newRow("cut short") << "select * from gagecheckout order by"
                               << "the query text ends too early";
    // The literal is not closed, so everything from the quote to the end counts as the faulty part
    // and is quoted in the message.
    QTest::newRow("stray quote") << "select * from gagecheckout where GageUser LIKE 'a"
                                 << "the query text is not valid at \"'a\"";
    QTest::newRow("unknown function") << "select * from gagecheckout where nosuch(GageUser)"
                                      << "a function \"nosuch\" that is not known";
    // The log table is listed twice, once under the name g, so ID belongs to both. The column X of
    // Unrelated plays no part in this.
    QTest::newRow("column of two tables")
        << "select * from gagecheckout, unrelated, gagecheckout g where ID = 1"
        << "more than one table of the query has a column \"ID\"";
    // With a single table the message can name it, as for IDX above; with two tables it says that
    // neither has the column.
    QTest::newRow("column of no table") << "select * from gagecheckout, unrelated where Nope = 1"
                                        << "no table of the query has a column \"Nope\"";
    QTest::newRow("empty text") << ""
                                << "the query text is empty";
    // ESCAPE takes exactly one character and is given two. The check asks for just the keyword in
    // the message.
    QTest::newRow("bad escape") << "select * from gagecheckout where GageUser like 'a' escape 'xy'"
                                << "ESCAPE";
}

void TestEngine::errorsNameWhatFailed() {
    QFETCH(QString, sql);
    QFETCH(QString, fragment);
    const QString error = errorOf(*engine_, sql);
    QVERIFY2(error.contains(fragment), qPrintable(error));
    QVERIFY2(error.contains(QLatin1String("/logs/CheckedOut.mdb")), qPrintable(error));
    QVERIFY2(!holdsSqliteText(error), qPrintable(error));
}

void TestEngine::failedLoadLeavesNoHalfTable() {
    // Reading the table fails while opening the file still works, so the failure falls in the
    // middle of a load.
    file_.readError = "/logs/CheckedOut.mdb: page 7 is not a data page";
    const QString error = errorOf(*engine_, "select * from gagecheckout");
    QVERIFY2(error.contains(QLatin1String("page 7 is not a data page")), qPrintable(error));
    // The message has to carry both the cause given by the reader and the table that was being
    // loaded.
    QVERIFY2(error.contains(QLatin1String("GageCheckOut")), qPrintable(error));
    // A table that failed to load must not count as loaded, or later queries would answer from
    // missing or partial rows.
    QVERIFY(engine_->loadedTables().empty());
    file_.readError.clear();
    // The same engine, without a new connect, loads the table once the reader works again.
    QCOMPARE(column(*engine_, "select * from gagecheckout", 5).size(), 3);
}

void TestEngine::modelGetsRowsInChunksAndShowsDates() {
    fake::Table& log = file_.table("GageCheckOut");
    log.rows.clear();
    // More than one first chunk, so the rows cannot all arrive in one insertion, and 7 over a
    // multiple of its size, so the total does not fall on its boundary.
    const int total = BackgroundQuery::kFirstChunkRows * 3 + 7;
    for (int k = 1; k <= total; ++k)
        log.rows.push_back(fake::logRow("S-" + std::to_string(k), "U", 45000.25 + k, 0, k, k));
    file_.changed();
    ResultModel model;
    // Attached before the query runs, so that the first insertion is recorded too.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    support::runToEnd(*engine_, model, "select * from gagecheckout order by ID DESC");
    QCOMPARE(model.rowCount(), total);
    QVERIFY(model.isComplete());
    // The first rows come on their own in a small chunk, the rest after them, in order.
    QVERIFY(inserted.count() >= 2);
    // The signal's arguments are the parent, the first row and the last row, so index 1 is where
    // an insertion starts and index 2 where it ends.
    QCOMPARE(inserted.first().at(1).toInt(), 0);
    QVERIFY(inserted.first().at(2).toInt() < BackgroundQuery::kFirstChunkRows);
    // Each insertion starts right after the one before it ended. With the first start at 0 and the
    // last end at total - 1, no row is missing or inserted twice.
    for (int k = 1; k < inserted.count(); ++k)
        QCOMPARE(inserted.at(k).at(1).toInt(), inserted.at(k - 1).at(2).toInt() + 1);
    QCOMPARE(inserted.last().at(2).toInt(), total - 1);
    // The result's own columns, then the computed DaysOut.
    QCOMPARE(model.columnNames(), QStringList({"SerialNumber", "GageUser", "CheckOutTime",
                                               "CheckInTime", "GageID", "ID", "DaysOut"}));
    QCOMPARE(model.headerData(5, Qt::Horizontal).toString(), QStringLiteral("ID"));
    QCOMPARE(model.data(model.index(0, 5)).toString(), QString::number(total));
    QCOMPARE(model.data(model.index(total - 1, 0)).toString(), QStringLiteral("S-1"));
    // Shown as the locale's short date with the time to the second.
    const QDateTime when = model.value(total - 1, 2).toDateTime();
    QCOMPARE(when, dateTimeFromLinear(45001.25));
    QCOMPARE(model.data(model.index(total - 1, 2)).toString(), formatDateTime(45001.25));
    QVERIFY(model.data(model.index(0, 3)).toString().isEmpty()); // null date
    QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));
    model.clear();
    QCOMPARE(model.rowCount(), 0);
    // Clearing removes the columns as well, including the computed one.
    QCOMPARE(model.columnCount(), 0);
}

void TestEngine::modelHoldsWhatTheStatementGives_data() {
    QTest::addColumn<QString>("sql");
    // Whether the rows are taken from the table's scan without stepping the statement.
    QTest::addColumn<bool>("plainScan");
    // Rows of the table as they are: kept as references to the loaded rows.
    QTest::newRow("stored rows") << "select * from gagecheckout order by ID DESC" << true;
    QTest::newRow("stored rows, in the file's order") << "select * from gagecheckout" << true;
    QTest::newRow("stored rows, filtered")
        << "select * from gagecheckout where GageUser like '%o%' order by GageUser" << true;
    QTest::newRow("stored rows, two patterns")
        << "select * from gagecheckout where GageUser like '%o%' and SerialNumber like 'S-1%' "
           "order by CheckInTime DESC"
        << true;
    QTest::newRow("some columns, another order")
        << "select ID, SerialNumber, CheckInTime from gagecheckout order by GageUser DESC" << false;
    // The limit is applied by the statement, so taking all rows straight from the scan would
    // return 40 instead of 5.
    QTest::newRow("a limit") << "select * from gagecheckout order by ID DESC limit 5" << false;
    QTest::newRow("a condition the table does not answer")
        << "select * from gagecheckout where GageID > 1 order by ID" << false;
    QTest::newRow("a pattern with an escape")
        << "select * from gagecheckout where GageUser like '%o%' escape '!'" << false;
    QTest::newRow("not like") << "select * from gagecheckout where GageUser not like '%o%'"
                              << false;
    // The star still stands for all stored columns, but the seventh value exists in the statement
    // alone.
    QTest::newRow("every column and one more") << "select *, 1 from gagecheckout" << false;
    QTest::newRow("distinct") << "select distinct * from gagecheckout" << false;
    // Rows that are not: the values must be the statement's own.
    QTest::newRow("a column's name on other values")
        << "select ID, upper(GageUser) as GageUser, GageID + 1 as GageID from gagecheckout"
        << false;
    // Looking the cells up by column name would give the serial where the user belongs, so this
    // row fails if names are taken as proof of origin.
    QTest::newRow("names swapped")
        << "select GageUser as SerialNumber, SerialNumber as GageUser, ID from gagecheckout"
        << false;
    QTest::newRow("sorted by SQLite, after every row was read")
        << "select * from gagecheckout order by GageUser || SerialNumber" << false;
    QTest::newRow("groups") << "select GageUser, count(*) as ID from gagecheckout group by 1"
                            << false;
    // The join pairs a.ID 1, 2, 3 with b.ID 3, 2, 1, so the cells of one result row come from two
    // different table rows. From a.ID 4 on there is no partner, which leaves three rows.
    QTest::newRow("a join") << "select a.ID, b.GageUser, b.CheckOutTime from gagecheckout a "
                               "join gagecheckout b on b.ID = 4 - a.ID order by a.ID"
                            << false;
    QTest::newRow("no table") << "select 1 as ID, 'S-1' as SerialNumber" << false;
}

void TestEngine::modelHoldsWhatTheStatementGives() {
    QFETCH(QString, sql);
    QFETCH(bool, plainScan);
    fake::Table& log = file_.table("GageCheckOut");
    log.rows.clear();
    const char* users[] = {"Joe", "Łukasz", "anna", "Bob", "ZOE"};
    // Forty entries with repeating serials, users and gage numbers; every third one has no
    // check-in, so nulls, dates and ties all occur.
    for (int k = 1; k <= 40; ++k)
        log.rows.push_back(fake::logRow("S-" + std::to_string(k % 7), users[k % 5], 45000.25 + k,
                                        k % 3 ? 45001.5 + k : 0, k % 4, k));
    file_.changed();
    // The statement is stepped directly to get the expected cells, and the model is then filled by
    // the ordinary query route from the same text.
    Statement stmt = engine_->prepare(sql);
    QCOMPARE(engine_->isPlainScan(sql, sqlite3_column_count(stmt.get())), plainScan);
    // The width is needed after the statement has been released, so it is kept here.
    const int width = sqlite3_column_count(stmt.get());
    QStringList expected = cellsOf(stmt.get());
    stmt.reset();
    ResultModel model;
    support::runToEnd(*engine_, model, sql);
    // An empty result on both sides would compare as equal without testing anything.
    QVERIFY(!expected.isEmpty());
    // The statement's dates as the model shows them.
    for (int c = 0; c < width; ++c) {
        // The model's names start with the statement's own columns in the same order, so index c
        // means the same column on both sides.
        const QString name = model.columnNames()[c];
        if (!name.endsWith(QLatin1String("Time")))
            continue;
        // The cells lie row after row in one list, so column c recurs every width entries: with
        // three columns, column 2 is at 2, 5, 8 and so on.
        for (int k = c; k < expected.size(); k += width) {
            if (expected[k] != QLatin1String("<null>"))
                expected[k] =
                    dateTimeFromLinear(expected[k].toDouble()).toString(Qt::ISODateWithMs);
        }
    }
    QCOMPARE(cellsOf(model, width), expected);
}

void TestEngine::cellColumnKeepsEachTextOnce() {
    CellColumn cells;
    cells.appendText("Jane");
    cells.appendInteger(-7);
    cells.appendText("Bob");
    cells.appendDouble(2.5);
    cells.appendText("Jane");
    cells.appendNull();
    // The length is given explicitly because a plain literal would end at its inner zero byte and
    // lose the b.
    cells.appendBlob(std::string_view("a\0b", 3));
    cells.appendText("");
    QCOMPARE(cells.size(), std::size_t(8));
    QCOMPARE(cells.typeAt(1), SQLITE_INTEGER);
    QCOMPARE(cells.cellAt(1), std::int64_t(-7));
    QCOMPARE(cells.typeAt(3), SQLITE_FLOAT);
    QCOMPARE(cells.doubleAt(3), 2.5);
    QCOMPARE(cells.typeAt(5), SQLITE_NULL);
    // "Jane" twice is one value; each value ends in a zero byte of its own.
    QCOMPARE(cells.valueCount(), std::size_t(4));
    QCOMPARE(cells.valueNumberAt(4), cells.valueNumberAt(0));
    QCOMPARE(cells.bytesAt(4), std::string_view("Jane"));
    // Index 3 is one past the end of Bob. Reading it is allowed because the column stores the
    // closing zero byte right behind the value.
    QCOMPARE(cells.bytesAt(2).data()[3], '\0');
    QCOMPARE(cells.typeAt(6), SQLITE_BLOB);
    QCOMPARE(cells.bytesAt(6), std::string_view("a\0b", 3));
    // Tells of a zero byte inside the value. The closing one does not count, so Jane gives false.
    QVERIFY(cells.valueHasZeroByte(cells.valueNumberAt(6)));
    QVERIFY(!cells.valueHasZeroByte(cells.valueNumberAt(0)));
    // An empty text stays a text and does not turn into a null.
    QCOMPARE(cells.typeAt(7), SQLITE_TEXT);
    QVERIFY(cells.bytesAt(7).empty());
}

void TestEngine::cellColumnGivesBackEveryCell_data() {
    QTest::addColumn<QString>("letters"); // as appendCell reads them
    QTest::addColumn<QString>("fresh");   // the cells that replace the second half
    QTest::newRow("small integers") << "iiiiiiii"
                                    << "iiiiIInd";
    // Seven integers that fit in 32 bits come before the large one, so the earlier cells must
    // still read back after the column has had to take a wider number.
    QTest::newRow("past 32 bits, late") << "iiiiiiiI"
                                        << "tttttttt";
    QTest::newRow("past 32 bits, first") << "Iiiiiiii"
                                         << "iiiiiiii";
    QTest::newRow("a null after many integers") << "iiiiiiin"
                                                << "nnnnnnnn";
    QTest::newRow("nulls, then texts") << "nnnntttt"
                                       << "iiiiIiii";
    QTest::newRow("doubles among nulls") << "ddnddndd"
                                         << "tttttttt";
    // Nine letters, so the halves are uneven: four cells stay and five are replaced.
    QTest::newRow("all kinds") << "itInditIn"
                               << "ndtIitndi";
}

void TestEngine::cellColumnGivesBackEveryCell() {
    QFETCH(QString, letters);
    QFETCH(QString, fresh);
    const int n = static_cast<int>(letters.size());
    CellColumn cells;
    for (int k = 0; k < n; ++k)
        appendCell(cells, letters[k], k);
    QCOMPARE(cells.size(), std::size_t(n));
    for (int k = 0; k < n; ++k)
        QVERIFY2(holdsCell(cells, std::size_t(k), letters[k], k), qPrintable(QString::number(k)));

    // Changed in place: the second half becomes cells of another column.
    const CellColumn before(cells);
    // The replacement cells are made with places from 100 up, so they differ from the old ones at
    // the same row: letter i at place 4 gives 11, at place 104 it gives 311.
    CellColumn other;
    for (int k = 0; k < n; ++k)
        appendCell(other, fresh[k], 100 + k);
    const std::size_t half = std::size_t(n / 2);
    // Each piece names its source, start and length: true takes cells from the column itself,
    // false from the other one. The pieces are joined in order, so their lengths add up to the new
    // size.
    cells.splice({{true, 0, half}, {false, half, std::size_t(n) - half}}, other);
    QCOMPARE(cells.size(), std::size_t(n));
    for (int k = 0; k < n; ++k) {
        const bool kept = k < n / 2;
        QVERIFY2(holdsCell(cells, std::size_t(k), kept ? letters[k] : fresh[k], kept ? k : 100 + k),
                 qPrintable(QString::number(k)));
    }
    // Moved: a fresh cell first, then every cell of the copy taken before the change.
    CellColumn moved(before);
    // Putting a foreign cell in front moves every own cell down by one row, so cells cannot simply
    // stay where they are stored.
    moved.splice({{false, std::size_t(n) - 1, 1}, {true, 0, std::size_t(n)}}, other);
    QCOMPARE(moved.size(), std::size_t(n + 1));
    QVERIFY(holdsCell(moved, 0, fresh[n - 1], 100 + n - 1));
    for (int k = 0; k < n; ++k) {
        QVERIFY2(holdsCell(moved, std::size_t(k + 1), letters[k], k),
                 qPrintable(QString::number(k)));
        // The copy is checked after both changes, since a copy that shared its storage with a
        // changed column would show altered cells here.
        QVERIFY2(holdsCell(before, std::size_t(k), letters[k], k), qPrintable(QString::number(k)));
    }
}

void TestEngine::cellColumnStopsLookingForRepeatsWhenMostAreNew() {
    // Every text new: past 4096 of them a result column keeps repeats as they come, a table
    // column still finds them. Either way every cell reads back as it was given.
    CellColumn result(CellColumn::Repeats::WhileWorthIt);
    CellColumn table(CellColumn::Repeats::KeepOnce);
    const int distinct = 5000;
    for (int k = 0; k < distinct; ++k) {
        const std::string text = "serial " + std::to_string(k);
        result.appendText(text);
        table.appendText(text);
    }
    // The repeated text is among the earliest, so it was taken in while the result column was
    // still looking for repeats, but it comes back after that has stopped.
    for (int k = 0; k < 10; ++k) {
        result.appendText("serial 1");
        table.appendText("serial 1");
    }
    QCOMPARE(table.valueCount(), std::size_t(distinct));
    // Asks just for more than 5000, so the test does not fix how many of the ten repeats are
    // stored again.
    QVERIFY(result.valueCount() > std::size_t(distinct));
    // Rows 0 to 4999 hold the serial of their own number, and rows 5000 to 5009 all hold serial 1,
    // whether it is stored once or several times.
    for (std::size_t row = 0; row < result.size(); ++row) {
        const std::string expected =
            "serial " + std::to_string(row < std::size_t(distinct) ? int(row) : 1);
        QCOMPARE(result.bytesAt(row), std::string_view(expected));
        QCOMPARE(table.bytesAt(row), std::string_view(expected));
    }
}

// These tests show no windows and set no cursor, so a core application is enough and no display is
// needed.
QTEST_GUILESS_MAIN(TestEngine)
#include "tst_logdb_engine.moc"
