// Our reader on Jet 4 files from our writer, whose rows are known exactly: deleted and
// moved rows, every value type, long values on one or many pages, dates at both ends of
// Access's range, large tables with a reference usage map, long definitions, appends; and the
// order of texts that these files and files Access wrote name.
#include "JetTestSupport.h"
#include "data/jet/HeaderMask.h"
#include "tests/support/RealAccessFiles.h"
#include "tools/mdbwriter/MdbWriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

using jet::ColumnType;
using mdbwriter::Cell;
using mdbwriter::Row;
using mdbwriter::RowState;

// Writes Access files from rows made by a formula, reads them back through jet::Database and
// compares what comes out with the cells that went in. gageTable and gageRow give matching columns
// and cells, create puts them in a file in the temporary directory, and expectRows streams the
// table through difference. Rows leave the ID cell null for the writer to fill, so expected rows
// must pass through numbered before they are compared. The two metatypes let QTest carry row and
// state vectors in its data tables. The last tests also change the header of files Access wrote,
// to see which text order the reader reports.
Q_DECLARE_METATYPE(std::vector<Row>)
Q_DECLARE_METATYPE(std::vector<RowState>)

namespace {

// Extra columns are only appended, so positions 0 to 5 mean the same with and without them, and
// tests can set cells by number. gageRow pushes its cells in this same order; a column added here
// needs its cell there.
mdbwriter::TableDef gageTable(bool extras) {
    mdbwriter::TableDef t;
    t.name = "GageCheckOut";
    // The final true makes ID, at position 5, the autonumber that numbered fills on the expected
    // side.
    t.columns = {{"SerialNumber", ColumnType::Text, 50}, {"GageUser", ColumnType::Text, 50},
                 {"CheckOutTime", ColumnType::DateTime}, {"CheckInTime", ColumnType::DateTime},
                 {"GageID", ColumnType::Long},           {"ID", ColumnType::Long, 0, true}};
    if (extras) {
        t.columns.push_back({"Returned", ColumnType::Bool});
        t.columns.push_back({"Grade", ColumnType::Byte});
        t.columns.push_back({"Uses", ColumnType::Int});
        t.columns.push_back({"Fee", ColumnType::Money});
        t.columns.push_back({"Ratio", ColumnType::Float});
        t.columns.push_back({"Reading", ColumnType::Double});
        // Four digits after the point match the ".1234" that gageRow writes. The comparison is on
        // text, so another scale would need another literal there.
        mdbwriter::ColumnDef decimal{"Tolerance", ColumnType::Numeric};
        decimal.precision = 18;
        decimal.scale = 4;
        t.columns.push_back(decimal);
        t.columns.push_back({"Notes", ColumnType::Memo});
        t.columns.push_back({"Scan", ColumnType::Ole});
        t.columns.push_back({"Token", ColumnType::Guid});
    }
    return t;
}

// Depends on nothing but its arguments, so a test can make row n again as the expected value
// instead of keeping it.
Row gageRow(int n, bool extras) {
    // The remainders mix the cases: every third row has the plain ASCII user and every fourth a
    // null CheckInTime. Quarter days are exact in binary, so the dates can be compared with ==.
    // Row 4, for example, is SN-10004, Müller, 45004.25, null, 28.
    Row r{Cell::text("SN-" + std::to_string(10000 + n)),
          Cell::text(n % 3 ? "Müller" : "O'Brien"),
          Cell::dateTime(45000.25 + n),
          n % 4 ? Cell::dateTime(45000.75 + n) : Cell::null(),
          Cell::integer(n * 7),
          Cell::null()};
    if (extras) {
        r.push_back(Cell::boolean(n % 2 == 0));
        // Keeps the value within one byte: n = 300 gives 44.
        r.push_back(Cell::integer(n % 256));
        // Negative, to test the sign of a 16-bit column. It fits while n is at most 32768; the
        // 50000 rows of the large table are made without the extra columns.
        r.push_back(Cell::integer(-n));
        r.push_back(Cell::money(-123456789 + n));
        r.push_back(Cell::real(0.5 + n));
        // Adding 3 avoids dividing by zero in row 0, which gives 1/3, a fraction with no exact
        // binary form, so a loss of precision would show.
        r.push_back(Cell::real(1.0 / (n + 3)));
        r.push_back(Cell::decimal("-" + std::to_string(n) + ".1234"));
        r.push_back(n % 5 ? Cell::text("note " + std::to_string(n)) : Cell::null());
        // The length 3 is needed because the literal starts with a zero byte; without it the
        // string would end there and be empty.
        r.push_back(Cell::bytes(std::string("\x00\x01\xFF", 3) + std::to_string(n)));
        // The last group of a GUID has twelve digits. Adding n to 100000000000 keeps it at twelve
        // without padding: n = 7 ends in 100000000007.
        r.push_back(
            Cell::guid("{01234567-89AB-CDEF-0123-" + std::to_string(100000000000 + n) + "}"));
    }
    return r;
}

// Compares a value we read with the cell the writer stored; returns a description of the
// difference, or nothing.
QString difference(const jet::Value& v, const Cell& c, const jet::Column& column) {
    using K = jet::Value::Kind;
    const auto text = [&] {
        return std::string(v.text);
    };
    // Stays false unless a case sets it. Each case checks the kind before the content, so a null
    // read where an empty text was written counts as a difference.
    bool same = false;
    switch (c.kind) {
    case Cell::Kind::Null:
        same = v.kind == K::Null;
        break;
    case Cell::Kind::Bool:
        same = v.kind == K::Bool && v.i == c.i;
        break;
    case Cell::Kind::Int:
        same = v.kind == K::Int && v.i == c.i;
        break;
    case Cell::Kind::Money:
        same = v.kind == K::Money && v.i == c.i;
        break;
    case Cell::Kind::Double:
        // A Float column holds single precision, so the expected number is narrowed the same way
        // before an exact comparison. 0.1 would come back as about 0.100000001, which is right for
        // Float and wrong for Double.
        same = v.kind == K::Double &&
               v.d == (column.type == std::uint8_t(ColumnType::Float) ? double(float(c.d)) : c.d);
        break;
    case Cell::Kind::DateTime:
        // Compared without tolerance: the stored number must come back unchanged, not merely the
        // same second.
        same = v.kind == K::DateTime && v.d == c.d;
        break;
    case Cell::Kind::Decimal:
        same = v.kind == K::Decimal && text() == c.s;
        break;
    case Cell::Kind::Text:
        same = v.kind == K::Text && text() == c.s;
        break;
    case Cell::Kind::Guid:
        same = v.kind == K::Guid && text() == c.s;
        break;
    case Cell::Kind::Bytes:
        same = v.kind == K::Bytes && std::string(v.bytes) == c.s;
        break;
    }
    if (same)
        return QString();
    return QStringLiteral("%1: read %2, wrote %3")
        .arg(QString::fromStdString(column.name), jettest::toJson(v, column).toVariant().toString(),
             QString::fromStdString(
                 c.s.empty() ? std::to_string(c.kind == Cell::Kind::Int ? c.i : 0) : c.s));
}

// Reads the whole table and checks it holds exactly `expected`, in order.
void expectRows(jet::Database& db, const std::string& table, const std::vector<Row>& expected) {
    const jet::TableInfo info = db.table(table);
    std::size_t n = 0;
    QString firstDifference;
    jettest::CallbackVisitor visitor([&](const jet::Value* values, std::size_t count) {
        // The bound guards the index when the file holds more rows than expected. Once a
        // difference is found nothing more is compared, so the message names the first fault and
        // not its consequences.
        if (n < expected.size() && firstDifference.isEmpty()) {
            // Checked before the cells are walked: a wrong count sets firstDifference, which keeps
            // the loop below from indexing past the expected row.
            if (count != expected[n].size())
                firstDifference = QStringLiteral("row %1 has %2 values").arg(n).arg(count);
            for (std::size_t i = 0; i < count && firstDifference.isEmpty(); ++i) {
                const QString d = difference(values[i], expected[n][i], info.columns[i]);
                if (!d.isEmpty())
                    firstDifference = QStringLiteral("row %1, %2").arg(n).arg(d);
            }
        }
        // Counts rows beyond the expected ones too, so seven rows read where five were written end
        // as 7 against 5.
        ++n;
        return true;
    });
    db.readRows(table, visitor);
    // A failed check returns from this function only, and the calling test would carry on. The
    // tests therefore call expectRows as their last step.
    QVERIFY2(firstDifference.isEmpty(), qPrintable(firstDifference));
    QCOMPARE(n, expected.size());
}

// Rows made on demand, so large tables need no memory.
class GeneratedRows : public mdbwriter::RowSource {
public:
    GeneratedRows(int count, bool extras) : count_(count), extras_(extras) {}
    bool next(Row& row, RowState& state) override {
        if (n_ >= count_)
            return false;
        // Takes the current number and then advances, so the rows are 0 to count - 1. The source
        // runs once; a second pass needs a new object.
        row = gageRow(n_++, extras_);
        state = RowState::Live;
        return true;
    }

private:
    int count_, n_ = 0;
    bool extras_;
};

} // namespace

class TestJetWritten : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object and is deleted with its files. create uses one file name in
    // it throughout, so each call replaces the file of the case before.
    QTemporaryDir dir_;

    // Writes a database of one table and returns its path, ready to open. An empty list of states
    // leaves all rows live.
    std::string create(const mdbwriter::TableDef& def, std::vector<Row> rows,
                       std::vector<RowState> states = {}, mdbwriter::WriteOptions options = {},
                       mdbwriter::TableStats* stats = nullptr) {
        const std::string path = dir_.filePath(QStringLiteral("written.mdb")).toStdString();
        mdbwriter::VectorRowSource source(std::move(rows), std::move(states));
        // The table entry holds only the address of source, which must therefore exist until this
        // call returns.
        const auto written = mdbwriter::createDatabase(path, {{def, &source}}, options);
        if (stats)
            *stats = written.front();
        return path;
    }

    // Fills the autonumber the writer gives rows left null: 1, 2, 3, ... over every row
    // written, deleted ones included.
    static std::vector<Row> numbered(std::vector<Row> rows, std::size_t idColumn) {
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i][idColumn].isNull())
                rows[i][idColumn] = Cell::integer(std::int64_t(i) + 1);
        return rows;
    }

private slots:
    // Deleted rows are skipped; a moved row is read through its pointer, once, in its home
    // position. Both with compressed and with plain UTF-16 texts.
    void liveRowsInHomeOrder_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<std::vector<RowState>>("states");
        QTest::addColumn<bool>("compress");
        QTest::addColumn<bool>("extras");
        using S = RowState;
        QTest::newRow("all live") << 5 << std::vector<S>{} << true << false;
        QTest::newRow("first and last deleted")
            << 6 << std::vector<S>{S::Deleted, S::Live, S::Live, S::Live, S::Live, S::Deleted}
            << true << false;
        QTest::newRow("moved rows keep their place")
            << 6 << std::vector<S>{S::Live, S::Moved, S::Live, S::Moved, S::Moved, S::Live} << true
            << true;
        QTest::newRow("deleted and moved, plain texts")
            << 8 << std::vector<S>{S::Moved,   S::Deleted, S::Live, S::Moved,
                                   S::Deleted, S::Live,    S::Live, S::Moved}
            << false << true;
        std::vector<S> many(400, S::Live);
        for (std::size_t i = 0; i < many.size(); i += 7)
            many[i] = S::Deleted;
        // Runs second on purpose and overrides some deletions: 14, 91, 168, 245, 322 and 399 are
        // in both series and end up moved. That leaves 52 deleted rows and 348 to be read.
        for (std::size_t i = 3; i < many.size(); i += 11)
            many[i] = S::Moved;
        QTest::newRow("many pages, every kind") << 400 << many << true << true;
    }
    void liveRowsInHomeOrder() {
        QFETCH(int, count);
        QFETCH(std::vector<RowState>, states);
        QFETCH(bool, compress);
        QFETCH(bool, extras);
        std::vector<Row> rows;
        for (int n = 0; n < count; ++n)
            rows.push_back(gageRow(n, extras));
        mdbwriter::WriteOptions options;
        options.compressText = compress;
        const std::string path = create(gageTable(extras), rows, states, options);

        std::vector<Row> live;
        // Numbered before the deleted rows are dropped, because they use up numbers too: with row
        // 0 deleted, the first row read has ID 2.
        const std::vector<Row> all = numbered(rows, 5);
        // A row past the end of states counts as live. Moved rows stay at their own index, which
        // is what checks that they are read in their home position.
        for (std::size_t i = 0; i < all.size(); ++i)
            if (i >= states.size() || states[i] != RowState::Deleted)
                live.push_back(all[i]);
        const auto db = jet::Database::open(path);
        QCOMPARE(db->format(), jet::Format::Jet4);
        QCOMPARE(db->tableNames(), std::vector<std::string>{"GageCheckOut"});
        // The lower-case name shows that tables are found whatever the case, and the count in the
        // definition must leave out deleted rows.
        QCOMPARE(std::size_t(db->table("gagecheckout").rowCount), live.size());
        expectRows(*db, "GageCheckOut", live);
    }

    // Texts that test the text decoding: nulls against empty texts, non-ASCII letters,
    // characters outside the BMP, and the pattern characters of the log's filter.
    void textsExactly_data() {
        QTest::addColumn<bool>("compress");
        QTest::newRow("compressed") << true;
        QTest::newRow("plain UTF-16") << false;
    }
    void textsExactly() {
        QFETCH(bool, compress);
        const std::vector<std::string> texts = {"",        "Łukasz Żółć",    "100% _done_ *now*",
                                                "it's",    "日本語テキスト", "mixed Ärger 😀 end",
                                                "\xC3\xA9"};
        std::vector<Row> rows;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            Row r = gageRow(int(i), false);
            r[0] = Cell::text(texts[i]);
            // Odd rows get a null and even rows an empty text, so a reader that takes one for the
            // other fails.
            r[1] = i % 2 ? Cell::null() : Cell::text("");
            rows.push_back(r);
        }
        mdbwriter::WriteOptions options;
        options.compressText = compress;
        const auto db = jet::Database::open(create(gageTable(false), rows, {}, options));
        expectRows(*db, "GageCheckOut", numbered(rows, 5));
    }

    // Long values stored inline, on one page of their own and on a chain of pages.
    void longValues_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("compress");
        QTest::newRow("inline") << 60 << true;
        QTest::newRow("one page") << 1500 << true;
        QTest::newRow("one page, plain") << 1500 << false;
        QTest::newRow("chain of pages") << 30000 << true;
        QTest::newRow("chain of pages, plain") << 30000 << false;
    }
    void longValues() {
        QFETCH(int, length);
        QFETCH(bool, compress);
        std::string memo;
        // Adds whole pieces, so the memo may end a little over length, which counts UTF-8 bytes
        // and not letters. The size inside each piece makes them all different, so pages joined in
        // the wrong order would show.
        while (int(memo.size()) < length)
            memo += "Prüfmittel #" + std::to_string(memo.size()) + "; ";
        std::string blob;
        // 37 is odd, so 256 bytes in a row take every value once, zero included; byte 7, for
        // example, is 259 % 256 = 3.
        for (int i = 0; i < length; ++i)
            blob.push_back(char(i * 37 % 256));
        std::vector<Row> rows;
        for (int n = 0; n < 3; ++n) {
            Row r = gageRow(n, true);
            // The row number at the end makes the long values of the three rows differ, so a
            // pointer to another row's value is noticed. In the blob, row 0 ends in a zero byte,
            // which must not be lost.
            r[13] = Cell::text(memo + std::to_string(n));
            r[14] = Cell::bytes(blob + char(n));
            rows.push_back(r);
        }
        mdbwriter::WriteOptions options;
        options.compressText = compress;
        mdbwriter::TableStats stats;
        const auto db = jet::Database::open(create(gageTable(true), rows, {}, options, &stats));
        // Makes sure the longer cases really use pages of their own; if the writer kept them
        // inline, the comparison below would pass without testing that path.
        if (length > 200)
            QVERIFY(stats.longValuePages > 0);
        expectRows(*db, "GageCheckOut", numbered(rows, 5));
    }

    // Dates keep their stored value and convert exactly at both ends of Access's range and
    // across 1899-12-30, where the integer part turns negative but the time still counts
    // forward from midnight.
    void datesAtTheEnds_data() {
        QTest::addColumn<double>("days");
        QTest::addColumn<QString>("iso");
        QTest::newRow("first day of year 100") << -657434.0 << "0100-01-01T00:00:00";
        // The whole part, -657434, gives the day, and 0.75 is added as 18 hours of that same day.
        QTest::newRow("year 100, 18:00") << -657434.75 << "0100-01-01T18:00:00";
        // The fraction has no exact binary form, so the conversion has to round to the nearest
        // second without falling to 58 or rolling into the next day.
        QTest::newRow("last second of 9999")
            << 2958465.0 + 86399.0 / 86400.0 << "9999-12-31T23:59:59";
        QTest::newRow("day zero") << 0.0 << "1899-12-30T00:00:00";
        // Day -1 plus a quarter of a day. Plain arithmetic, 30 hours back from day zero, would
        // give 18:00 on the 28th.
        QTest::newRow("before day zero, 06:00") << -1.25 << "1899-12-29T06:00:00";
        // The whole part is zero here, so the sign changes nothing and the result is the same as
        // for 0.5.
        QTest::newRow("noon of day zero written negative") << -0.5 << "1899-12-30T12:00:00";
        QTest::newRow("1 Jan 1900 noon") << 2.5 << "1900-01-01T12:00:00";
        QTest::newRow("year 2000 noon") << 36526.5 << "2000-01-01T12:00:00";
        QTest::newRow("far future, past libmdb's range") << 1000000.5 << "4637-11-26T12:00:00";
    }
    void datesAtTheEnds() {
        QFETCH(double, days);
        QFETCH(QString, iso);
        Row r = gageRow(0, false);
        r[2] = Cell::dateTime(days);
        const auto db = jet::Database::open(create(gageTable(false), {r}));
        double read = 0;
        jettest::CallbackVisitor visitor([&](const jet::Value* values, std::size_t) {
            read = values[2].d;
            return values[2].kind == jet::Value::Kind::DateTime;
        });
        db->readRows("GageCheckOut", visitor);
        QCOMPARE(read, days);
        QCOMPARE(QString::fromStdString(jet::isoDateTime(read)), iso);
    }

    // Enough rows for hundreds of data pages and a reference usage map.
    void largeTableWithReferenceMap() {
        const int count = 50000;
        GeneratedRows source(count, false);
        const std::string path = dir_.filePath(QStringLiteral("large.mdb")).toStdString();
        const auto stats = mdbwriter::createDatabase(path, {{gageTable(false), &source}});
        // These two checks prove that the file has the intended shape; with a smaller table the
        // reading below would say nothing about reference maps.
        QVERIFY(stats.front().referenceUsageMap);
        QVERIFY(stats.front().dataPages > 512);

        const auto db = jet::Database::open(path);
        int n = 0;
        QString wrong;
        jettest::CallbackVisitor visitor([&](const jet::Value* values, std::size_t) {
            const Row expected = gageRow(n, false);
            // Compares the serial number, GageID and ID only, enough to notice a skipped, repeated
            // or misplaced row. No row is deleted, so the ID is simply n + 1.
            if (wrong.isEmpty() && (std::string(values[0].text) != expected[0].s ||
                                    values[4].i != expected[4].i || values[5].i != n + 1))
                wrong = QStringLiteral("row %1").arg(n);
            ++n;
            return true;
        });
        db->readRows("GageCheckOut", visitor);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        QCOMPARE(n, count);
    }

    // A definition with many long column names spans several pages.
    void definitionOnSeveralPages() {
        mdbwriter::TableDef def;
        def.name = "Wide";
        Row row;
        for (int c = 0; c < 200; ++c) {
            def.columns.push_back({"Column number " + std::to_string(c) + " with a long name",
                                   c % 2 ? ColumnType::Long : ColumnType::Text, 20});
            row.push_back(c % 2 ? Cell::integer(c) : Cell::text("v" + std::to_string(c)));
        }
        mdbwriter::TableStats stats;
        const auto db = jet::Database::open(create(def, {row, row}, {}, {}, &stats));
        // The names alone come to 6690 characters, or 13380 bytes in UTF-16, against a page of
        // 4096.
        QVERIFY(stats.definitionPages > 1);
        const jet::TableInfo info = db->table("Wide");
        QCOMPARE(info.columns.size(), std::size_t(200));
        // The last name comes out right only if the reader kept its place through all the earlier
        // ones, across the page breaks.
        QCOMPARE(info.columns[199].name, def.columns[199].name);
        expectRows(*db, "Wide", {row, row});
    }

    // Rows appended to a file are seen when it is opened again.
    void appendedRowsAreSeen() {
        std::vector<Row> first;
        for (int n = 0; n < 10; ++n)
            first.push_back(gageRow(n, false));
        const std::string path = create(gageTable(false), first);
        std::vector<Row> more;
        for (int n = 10; n < 15; ++n)
            more.push_back(gageRow(n, false));
        // Copies the rows instead of moving them, since more is needed again for the expected
        // list.
        mdbwriter::VectorRowSource source(more);
        mdbwriter::appendRows(path, "GageCheckOut", source);

        std::vector<Row> all = first;
        all.insert(all.end(), more.begin(), more.end());
        const auto db = jet::Database::open(path);
        // Numbering the joined list expects the appended rows to go on with IDs 11 to 15, not to
        // start again at 1.
        expectRows(*db, "GageCheckOut", numbered(all, 5));
    }

    // The order of texts a file names, a Windows locale id: in its header, and in each Text
    // and Memo column, whose own order comes before the header's.
    void sortOrderOfTexts_data() {
        QTest::addColumn<int>("header");   // what the writer puts in the header
        QTest::addColumn<int>("columns");  // and in the text columns; -1: the same
        QTest::addColumn<int>("expected"); // what the text columns read as
        QTest::newRow("General") << 1033 << -1 << 1033;
        QTest::newRow("Swedish/Finnish") << 1053 << -1 << 1053;
        QTest::newRow("columns name none: the header's") << 1053 << 0 << 1053;
        QTest::newRow("a column's own before the header's") << 1033 << 1053 << 1053;
        QTest::newRow("none named") << 0 << 0 << 0;
    }
    void sortOrderOfTexts() {
        QFETCH(int, header);
        QFETCH(int, columns);
        QFETCH(int, expected);
        mdbwriter::WriteOptions options;
        options.sortOrder = static_cast<std::uint16_t>(header);
        // With -1 the option is left unset and the writer gives the columns the header's order. 0
        // is a real setting: the columns name no order.
        if (columns >= 0)
            options.columnSortOrder = static_cast<std::uint16_t>(columns);
        const std::string path = create(gageTable(true), {gageRow(1, true)}, {}, options);
        // Rows appended later leave the orders as they were.
        mdbwriter::VectorRowSource more({gageRow(2, true)});
        mdbwriter::appendRows(path, "GageCheckOut", more);

        const auto db = jet::Database::open(path);
        QCOMPARE(int(db->sortOrder()), header);
        for (const jet::Column& c : db->table("GageCheckOut").columns) {
            const bool textual = c.type == std::uint8_t(ColumnType::Text) ||
                                 c.type == std::uint8_t(ColumnType::Memo);
            // Falling back to the header is for Text and Memo only; other columns must report 0
            // even when the header names an order.
            QVERIFY2(int(c.sortOrder) == (textual ? expected : 0), c.name.c_str());
        }
        expectRows(*db, "GageCheckOut", numbered({gageRow(1, true), gageRow(2, true)}, 5));
    }

    // Files Access wrote name its "General" order, in the header and in every text column; with
    // another order put in the header, the columns keep the one they name themselves.
    void sortOrderOfRealFiles_data() {
        KORVEL_NEEDS_REAL_FILES();
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("header"); // put in the header; -1: as Access wrote it
        QTest::newRow("Access 97") << "nwind.mdb"
                                   << "Customers" << -1;
        QTest::newRow("Access 2007") << "ASampleDatabase.accdb"
                                     << "Asset Items" << -1;
        QTest::newRow("Access 97, Swedish header") << "nwind.mdb"
                                                   << "Customers" << 1053;
        QTest::newRow("Access 2007, Swedish header") << "ASampleDatabase.accdb"
                                                     << "Asset Items" << 1053;
    }
    void sortOrderOfRealFiles() {
        QFETCH(QString, file);
        QFETCH(QString, table);
        QFETCH(int, header);
        // Changes are made to these bytes in memory and written to the temporary directory, not to
        // the file they came from.
        QByteArray bytes = realFiles::read(file);
        if (header >= 0) {
            // Under the header's mask: taken off, changed, put on again.
            const bool jet3 = bytes[0x14] == 0;
            // The masked part differs in length between the formats, and both calls below must use
            // the same length, because the second undoes the first.
            const std::size_t length = jet3 ? jet::kHeaderMaskLengthJet3 : jet::kHeaderMaskLength;
            auto* masked = reinterpret_cast<std::uint8_t*>(bytes.data()) + jet::kHeaderMaskStart;
            jet::applyHeaderMask(masked, length);
            // Both numbers are offsets from the start of the file, while masked starts at
            // kHeaderMaskStart, hence the subtraction.
            const std::size_t at = (jet3 ? 0x3A : 0x6E) - jet::kHeaderMaskStart;
            // Low byte first: 1053 is 0x041D, stored as 0x1D and then 0x04.
            masked[at] = static_cast<std::uint8_t>(header & 0xFF);
            masked[at + 1] = static_cast<std::uint8_t>(header >> 8);
            jet::applyHeaderMask(masked, length);
        }
        const QString path = dir_.filePath(file);
        QFile copy(path);
        // Two cases share each file name, so the copy left by the earlier one is overwritten.
        QVERIFY(copy.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(copy.write(bytes), bytes.size());
        // Closing flushes what is still buffered; the reader opens the file by its path and would
        // otherwise find it incomplete.
        copy.close();

        const auto db = jet::Database::open(path.toStdString());
        QCOMPARE(int(db->sortOrder()), header >= 0 ? header : 1033);
        int texts = 0;
        for (const jet::Column& c : db->table(table.toStdString()).columns) {
            const bool textual = c.type == std::uint8_t(ColumnType::Text) ||
                                 c.type == std::uint8_t(ColumnType::Memo);
            texts += textual ? 1 : 0;
            // The columns must still say 1033 when the header now says 1053, which shows that
            // their own order wins.
            QVERIFY2(int(c.sortOrder) == (textual ? 1033 : 0), c.name.c_str());
        }
        // Without a text column the loop would pass and prove nothing about text orders.
        QVERIFY(texts > 0);
    }
};

// Runs the tests with a core application, so no display is needed. The moc file has to be included
// because the Q_OBJECT class is declared in a source file, not a header.
QTEST_GUILESS_MAIN(TestJetWritten)
#include "tst_jet_written.moc"
