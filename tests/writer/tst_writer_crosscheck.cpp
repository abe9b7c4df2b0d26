// Files from the Jet 4 writer, read back by two readers we did not write: mdbtools
// (mdb-tables, mdb-json) and the npm package mdb-reader. Each test is skipped when its tool
// is missing.
//
// Both readers get the row flags wrong way round: they show rows left deleted (0x8000) and
// show a moved row where its bytes sit on the overflow page instead of its home position
// (0x4000 holds the pointer). libmdb also garbles dates before 1900 and after about 4637,
// and shows a null and an empty text alike. Where a file holds such cases the tests check
// what these readers can show; the writer's exact truth is checked by our own reader.
#include "tools/mdbwriter/GageCheckOut.h"
#include "tools/mdbwriter/MdbWriter.h"
#include "tools/mdbwriter/RowsFile.h"

#include <QtTest>

#include <map>
#include <set>

using namespace mdbwriter;
using jet::ColumnType;

namespace {

// The tests carry it as an int in the "tool" data column and cast it back, so a data row and its
// test must agree on these values.
enum class Tool { MdbTools, MdbReader };

// What one readBack call found. Rows are appended, and for mdb-reader table names too, so each
// call needs a fresh object.
struct ReadBack {
    QStringList tables;
    // Stays -1 for mdbtools, where readBack never sets it; the tests then leave out the count
    // check.
    qint64 rowCount = -1; // from the table definition, where the reader tells it
    QList<QJsonObject> rows;
};

// Gives the program's standard output, or on failure a text that starts with the character \x01
// followed by the error output. Callers must test for that mark before they use the text. A
// program that does not start, runs longer than five minutes, crashes or returns a nonzero code
// counts as failed.
QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return "\x01" + program + " failed: " + QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The macro has to be a string literal set at build time, since QStringLiteral takes nothing else.
QString nodeModules() {
    return QStringLiteral(KORVEL_NPM_MODULES);
}

// mdbtools needs both programs because readBack first lists the tables with one and then reads the
// rows with the other. For mdb-reader, node alone is not enough: the package must be in the
// modules folder.
bool haveTool(Tool tool) {
    if (tool == Tool::MdbTools)
        return !QStandardPaths::findExecutable("mdb-json").isEmpty() &&
               !QStandardPaths::findExecutable("mdb-tables").isEmpty();
    return !QStandardPaths::findExecutable("node").isEmpty() &&
           QFile::exists(nodeModules() + "/mdb-reader/package.json");
}

// Reads `table` (or only the table list when empty); fails the test on a reader error.
bool readBack(Tool tool, const QString& file, const QString& table, ReadBack& out) {
    QString text;
    if (tool == Tool::MdbTools) {
        const QString tables = run("mdb-tables", {"-1", file});
        if (tables.startsWith('\x01')) {
            qWarning() << tables;
            return false;
        }
        out.tables = tables.split('\n', Qt::SkipEmptyParts);
        if (table.isEmpty())
            return true;
        // The date format is set to the form jet::isoDateTime gives, so that expectedText and
        // actualText can compare dates as plain text.
        text = run("mdb-json", {"-T", "%Y-%m-%dT%H:%M:%S", file, table});
    } else {
        // The script gets the table name even when it is empty; the table list arrives in its
        // first output line, so one run serves both uses.
        text = run("node", {QStringLiteral(KORVEL_READ_MDB_SCRIPT), nodeModules(), file, table});
    }
    if (text.startsWith('\x01')) {
        qWarning() << text;
        return false;
    }
    // Both tools print one JSON object per line, so a line that does not parse fails the whole
    // read instead of losing a row unnoticed.
    const QStringList lines = text.split('\n', Qt::SkipEmptyParts);
    for (int k = 0; k < lines.size(); ++k) {
        QJsonParseError error;
        const QJsonObject o = QJsonDocument::fromJson(lines[k].toUtf8(), &error).object();
        if (error.error != QJsonParseError::NoError) {
            qWarning() << "unreadable line" << lines[k].left(200);
            return false;
        }
        if (tool == Tool::MdbReader && k == 0) {
            for (const QJsonValue& v : o["tables"].toArray())
                out.tables << v.toString();
            out.rowCount = o["rowCount"].toInteger(-1);
            continue;
        }
        out.rows << o;
    }
    return true;
}

// Takes the stored currency integer, which counts ten-thousandths, and always prints four
// decimals: -12345 gives "-1.2345" and 5 gives "0.0005". Integer arithmetic keeps it exact.
QString moneyText(qint64 tenThousandths) {
    const QString sign = tenThousandths < 0 ? "-" : "";
    const quint64 a = static_cast<quint64>(tenThousandths < 0 ? -tenThousandths : tenThousandths);
    return sign + QString::number(a / 10000) + "." +
           QString::number(a % 10000).rightJustified(4, '0');
}

// "-007.50" at scale 4 -> "-7.5000"; a zero has no sign.
QString decimalText(const QString& text, int scale) {
    QString digits = text;
    const bool negative = digits.startsWith('-');
    if (negative || digits.startsWith('+'))
        digits.remove(0, 1);
    // A text without a point gives an empty second section, which is later filled up with zeros:
    // "7" at scale 4 becomes "7.0000".
    QString whole = digits.section('.', 0, 0), frac = digits.section('.', 1, 1);
    while (whole.startsWith('0'))
        whole.remove(0, 1);
    if (whole.isEmpty())
        whole = "0";
    // Extra decimals are cut off, not rounded.
    frac = frac.left(scale).leftJustified(scale, '0');
    // Tested after the cut, so that "-0.00001" at scale 4 becomes "0.0000" and not "-0.0000".
    const bool zero = whole == "0" && frac.count('0') == frac.size();
    return (negative && !zero ? "-" : "") + whole + (scale ? "." + frac : "");
}

// Strips braces, dashes and letter case, so that the different ways of writing the same GUID
// compare equal.
QString guidHex(QString s) {
    return s.remove('{').remove('}').remove('-').toLower();
}

// A visible marker is needed because Qt treats a null QString and an empty one as equal; without
// it a lost empty text would pass for a null.
const QString absent = QStringLiteral("<null>");

// What a reader shows for a stored cell, as text.
QString expectedText(Tool tool, const ColumnDef& col, const Cell& c) {
    // A Bool column goes on to the switch even for a null cell, since a yes/no column cannot show
    // a null; actualText likewise turns a missing Bool into "false".
    if (c.isNull() && col.type != ColumnType::Bool)
        return absent;
    switch (col.type) {
    case ColumnType::Text:
    case ColumnType::Memo:
        // libmdb cannot tell an empty text from a null.
        return tool == Tool::MdbTools && c.s.empty() ? absent : QString::fromStdString(c.s);
    case ColumnType::Bool:
        return c.i ? "true" : "false";
    case ColumnType::Money:
        return moneyText(c.i);
    case ColumnType::Float:
        // The cell holds a double but the column stores four bytes, so the value is narrowed
        // first: 0.1 is expected as 0.10000000149011612. Seventeen digits are enough to tell any
        // two doubles apart.
        return QString::number(static_cast<double>(static_cast<float>(c.d)), 'g', 17);
    case ColumnType::Double:
        return QString::number(c.d, 'g', 17);
    case ColumnType::DateTime:
        return QString::fromStdString(jet::isoDateTime(c.d));
    case ColumnType::Numeric:
        return decimalText(QString::fromStdString(c.s), col.scale);
    case ColumnType::Ole:
    case ColumnType::Binary:
        return QByteArray::fromStdString(c.s).toHex();
    case ColumnType::Guid:
        return guidHex(QString::fromStdString(c.s));
    default:
        return QString::number(c.i);
    }
}

// The counterpart of expectedText: it brings the JSON forms of both readers to the same text. A
// change to the form of one type must be made in both functions.
QString actualText(Tool tool, const ColumnDef& col, const QJsonValue& v) {
    // A key that is not in the object at all is treated like a JSON null.
    if (v.isUndefined() || v.isNull())
        return col.type == ColumnType::Bool ? "false" : absent;
    switch (col.type) {
    case ColumnType::Bool:
        // Accepts a JSON true or false as well as a number, where anything but 0 is true.
        return v.isBool() ? (v.toBool() ? "true" : "false") : (v.toInt() ? "true" : "false");
    case ColumnType::Money:
        // libmdb prints currency as a bare number; mdb-reader as exact text.
        return v.isString() ? v.toString() : moneyText(qRound64(v.toDouble() * 10000));
    case ColumnType::Numeric:
        // A text is taken as it stands, so it must already have the column's full number of
        // decimals. The 4 for bare numbers is the scale of "Deviation", the one Numeric column
        // these tests write; a column with another scale would need its own.
        return v.isString() ? v.toString() : decimalText(QString::number(v.toDouble(), 'f', 4), 4);
    case ColumnType::Float:
    case ColumnType::Double:
        return QString::number(v.toDouble(), 'g', 17);
    case ColumnType::Ole:
    case ColumnType::Binary:
        // mdb-json wraps bytes as base64 under "$binary", while the script gives them under "hex";
        // both end up as hex text.
        return tool == Tool::MdbTools
                   ? QByteArray::fromBase64(v.toObject()["$binary"].toString().toLatin1()).toHex()
                   : v.toObject()["hex"].toString();
    case ColumnType::Guid:
        // From mdbtools the base64 holds the GUID's text, not its 16 raw bytes, so decoding it
        // gives a text that guidHex can clean up.
        return guidHex(tool == Tool::MdbTools ? QString::fromUtf8(QByteArray::fromBase64(
                                                    v.toObject()["$binary"].toString().toLatin1()))
                                              : v.toString());
    case ColumnType::Text:
    case ColumnType::Memo:
    case ColumnType::DateTime:
        return v.toString();
    default:
        return QString::number(v.toInteger());
    }
}

// Checks rows by ID against what was written; columns in `skip` are left out.
void compareRow(Tool tool, const TableDef& def, const Row& expected, const QJsonObject& actual,
                const std::set<std::string>& skip = {}) {
    // Cells are matched to columns by position in the written row but by name in the JSON object,
    // so `expected` needs one cell for each column of `def`, in that order.
    for (std::size_t k = 0; k < def.columns.size(); ++k) {
        const ColumnDef& col = def.columns[k];
        if (skip.count(col.name))
            continue;
        const QString want = expectedText(tool, col, expected[k]);
        const QString got = actualText(tool, col, actual.value(QString::fromStdString(col.name)));
        // QFAIL only leaves this function. A caller must ask QTest::currentTestFailed() after each
        // call, or it would go on with the next rows and report every one of them.
        if (want != got)
            QFAIL(qPrintable(
                QString("column %1: expected \"%2\", read \"%3\"")
                    .arg(QString::fromStdString(col.name), want.left(120), got.left(120))));
    }
}

// Both lists have the same length; states[k] belongs to rows[k].
struct Written {
    std::vector<Row> rows; // in write order, IDs filled in
    std::vector<RowState> states;
};

// Runs the generator a second time to get what the writer was fed. This works because a row
// depends only on the options and its ID, so `firstId` must be the ID the writer gave the first
// row of that batch: 1 in a new file, 101 after 100 rows.
Written generated(const GageOptions& options, std::int64_t firstId) {
    Written w;
    GageRowGenerator generator(options);
    generator.start(firstId);
    Row row;
    RowState state;
    while (generator.next(row, state)) {
        w.rows.push_back(row);
        w.states.push_back(state);
    }
    return w;
}

// Gives -1 when the ID is missing. Written IDs start at 1, so such a row fails the lookup by ID.
std::int64_t idOf(const QJsonObject& o) {
    return o["ID"].toInteger(-1);
}

} // namespace

// Writes files with the writer and compares what the two outside readers show with the rows
// generated again or kept in memory. QtTest runs each test once for every line its _data slot
// adds, here at least once per reader. All tests share one temporary folder, so file names carry
// the reader, and in readersAgree the case too, to keep runs apart.
class TestWriterCrossCheck : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void readersAgree_data();
    void readersAgree();
    void appendedRowsReadBack_data();
    void appendedRowsReadBack();
    void severalTablesAndALongDefinition_data();
    void severalTablesAndALongDefinition();
    void handMadeRowsAndFarDates_data();
    void handMadeRowsAndFarDates();

private:
    // Kept out of the slots, as QtTest would otherwise run it as a test of its own.
    void toolColumn();
    QTemporaryDir dir_;
};

// When this fails QtTest skips the other tests, which could not write their files anyway.
void TestWriterCrossCheck::initTestCase() {
    QVERIFY(dir_.isValid());
}

void TestWriterCrossCheck::toolColumn() {
    QTest::addColumn<int>("tool");
}

void TestWriterCrossCheck::readersAgree_data() {
    toolColumn();
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("deleted");
    QTest::addColumn<int>("moved");
    QTest::addColumn<bool>("extra");
    QTest::addColumn<bool>("nasty");
    QTest::addColumn<bool>("plain");
    // The 40000 rows are there to pass 512 data pages, which the test checks. The last case makes
    // 420 stored rows: 400 live ones, 30 of them moved, and 20 deleted.
    const struct {
        const char* name;
        int rows, deleted, moved;
        bool extra, nasty, plain;
    } cases[] = {
        {"few rows", 5, 0, 0, false, false, false},
        {"many pages, reference usage map", 40000, 0, 0, false, false, false},
        {"every column type, awkward texts", 300, 0, 0, true, true, false},
        {"plain UTF-16 texts", 200, 0, 0, true, true, true},
        {"deleted and moved rows", 400, 20, 30, true, true, false},
    };
    for (const auto& c : cases)
        for (const Tool tool : {Tool::MdbTools, Tool::MdbReader})
            QTest::addRow("%s, %s", tool == Tool::MdbTools ? "mdbtools" : "mdb-reader", c.name)
                << int(tool) << c.rows << c.deleted << c.moved << c.extra << c.nasty << c.plain;
}

void TestWriterCrossCheck::readersAgree() {
    QFETCH(int, tool);
    QFETCH(int, rows);
    QFETCH(int, deleted);
    QFETCH(int, moved);
    QFETCH(bool, extra);
    QFETCH(bool, nasty);
    QFETCH(bool, plain);
    const Tool t = static_cast<Tool>(tool);
    if (!haveTool(t))
        QSKIP("reader not installed");

    GageOptions options;
    // Gives each case above its own seed (5, 40000, 300, 200 and 420), while both readers get a
    // file with the same rows.
    options.seed = static_cast<std::uint64_t>(rows + deleted);
    options.rows = static_cast<std::uint64_t>(rows);
    options.deleted = static_cast<std::uint64_t>(deleted);
    options.moved = static_cast<std::uint64_t>(moved);
    options.extraColumns = extra;
    options.nastyTexts = nasty;
    WriteOptions write;
    write.compressText = !plain;
    // The tag holds the reader and the case, so "mdbtools, few rows" becomes
    // agree-mdbtools,_few_rows.mdb.
    const QString file =
        dir_.filePath(QString("agree-%1.mdb").arg(QTest::currentDataTag()).replace(' ', '_'));
    GageRowGenerator source(options);
    const TableDef def = gageCheckOutTable(extra);
    const TableStats stats = createDatabase(file.toStdString(), {{def, &source}}, write).front();
    // Moved rows count as live, deleted ones do not.
    QCOMPARE(stats.liveRows, options.rows);
    // Makes sure the big case really left the inline usage map; with smaller rows it could pass
    // without touching the reference map at all.
    if (rows >= 40000) {
        QVERIFY(stats.referenceUsageMap);
        QVERIFY(stats.dataPages > 512);
    }
    // Likewise proves that some memo or OLE values went to pages of their own.
    if (extra)
        QVERIFY(stats.longValuePages > 0);

    ReadBack back;
    QVERIFY(readBack(t, file, "GageCheckOut", back));
    QCOMPARE(back.tables, QStringList{"GageCheckOut"});
    // The count in the table definition leaves out deleted rows, though the reader lists them
    // below.
    if (back.rowCount >= 0)
        QCOMPARE(back.rowCount, qint64(rows));
    const Written written = generated(options, 1);

    // Without deleted or moved rows the readers must show the rows in write order, so they are
    // compared by position.
    if (deleted == 0 && moved == 0) {
        QCOMPARE(back.rows.size(), int(written.rows.size()));
        for (std::size_t k = 0; k < written.rows.size(); ++k) {
            compareRow(t, def, written.rows[k], back.rows[int(k)]);
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(QString("in row %1").arg(k)));
        }
        return;
    }
    // These readers show every row whose bytes are on a page they walk: the deleted ones and
    // each moved one once, at its place on the overflow page. Check that set, each row's
    // values, and that the rows not moved keep their order.
    std::map<std::int64_t, std::size_t> byId;
    std::set<std::int64_t> movedIds;
    for (std::size_t k = 0; k < written.rows.size(); ++k) {
        // Cell 5 is the ID column of gageCheckOutTable.
        byId[written.rows[k][5].i] = k;
        if (written.states[k] == RowState::Moved)
            movedIds.insert(written.rows[k][5].i);
    }
    QCOMPARE(back.rows.size(), int(written.rows.size()));
    std::set<std::int64_t> seen;
    // Below every written ID, so the first row left in place passes the order check.
    std::int64_t lastInPlace = 0;
    for (const QJsonObject& o : back.rows) {
        const std::int64_t id = idOf(o);
        // The insert fails for an ID seen before. Together with the equal row count this proves
        // that each written row was read exactly once.
        QVERIFY2(byId.count(id) && seen.insert(id).second, qPrintable(QString("ID %1").arg(id)));
        compareRow(t, def, written.rows[byId[id]], o);
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QString("in the row with ID %1").arg(id)));
        // Deleted rows still lie at their old place, so they take part in the order check; only
        // moved rows are exempt.
        if (!movedIds.count(id)) {
            QVERIFY(id > lastInPlace);
            lastInPlace = id;
        }
    }
}

void TestWriterCrossCheck::appendedRowsReadBack_data() {
    toolColumn();
    QTest::newRow("mdbtools") << int(Tool::MdbTools);
    QTest::newRow("mdb-reader") << int(Tool::MdbReader);
}

void TestWriterCrossCheck::appendedRowsReadBack() {
    QFETCH(int, tool);
    const Tool t = static_cast<Tool>(tool);
    if (!haveTool(t))
        QSKIP("reader not installed");
    const QString file = dir_.filePath(QString("append-%1.mdb").arg(tool));
    // 100 rows still fit an inline usage map, the next 40000 force it to change its form, and the
    // last 3 are added to a table that already has the new form. Different seeds make a mix-up of
    // batches show.
    GageOptions first, second, third;
    first.seed = 1, first.rows = 100;
    second.seed = 2, second.rows = 40000;
    third.seed = 3, third.rows = 3, third.nastyTexts = true;

    GageRowGenerator a(first), b(second), c(third);
    const TableStats created =
        createDatabase(file.toStdString(), {{gageCheckOutTable(false), &a}}).front();
    QVERIFY(!created.referenceUsageMap);
    const TableStats grown = appendRows(file.toStdString(), "GageCheckOut", b);
    // The table outgrew what an inline map covers: its map row became a reference map.
    QVERIFY(grown.referenceUsageMap);
    QCOMPARE(grown.liveRows, std::uint64_t(40100));
    // The name is given in lower case on purpose: the writer must find the table whatever the case
    // of the letters.
    const TableStats last = appendRows(file.toStdString(), "gagecheckout", c);
    QCOMPARE(last.liveRows, std::uint64_t(40103));
    // IDs run on across the batches: 100 + 40000 + 3.
    QCOMPARE(last.lastAutoNumber, std::int64_t(40103));

    // Each batch is generated again with its own options and the ID at which it started: 1, 101
    // and 40101.
    std::vector<Row> expected = generated(first, 1).rows;
    for (const Row& r : generated(second, 101).rows)
        expected.push_back(r);
    for (const Row& r : generated(third, 40101).rows)
        expected.push_back(r);
    ReadBack back;
    QVERIFY(readBack(t, file, "GageCheckOut", back));
    if (back.rowCount >= 0)
        QCOMPARE(back.rowCount, qint64(40103));
    QCOMPARE(back.rows.size(), int(expected.size()));
    const TableDef def = gageCheckOutTable(false);
    for (std::size_t k = 0; k < expected.size(); ++k) {
        compareRow(t, def, expected[k], back.rows[int(k)]);
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QString("in row %1").arg(k)));
    }
}

void TestWriterCrossCheck::severalTablesAndALongDefinition_data() {
    appendedRowsReadBack_data();
}

void TestWriterCrossCheck::severalTablesAndALongDefinition() {
    QFETCH(int, tool);
    const Tool t = static_cast<Tool>(tool);
    if (!haveTool(t))
        QSKIP("reader not installed");
    // 60 columns with long names need more than one definition page.
    TableDef wide{"Wide Measurements", {}};
    // Odd columns are Text and even ones Long; the cells below follow the same rule and must be
    // changed with it.
    for (int k = 0; k < 60; ++k)
        wide.columns.push_back({QString("Measurement_%1_of_a_rather_long_column_name_ÄÖÜ")
                                    .arg(k, 2, 10, QChar('0'))
                                    .toStdString(),
                                k % 2 ? ColumnType::Text : ColumnType::Long, 20});
    std::vector<Row> wideRows;
    for (int r = 0; r < 25; ++r) {
        Row row;
        // Nulls shift by one column from row to row, so that each column is null in some rows and
        // filled in others. In row 3, column 4 holds 2996, column 5 "r3c5" and column 6 a null.
        for (int k = 0; k < 60; ++k)
            row.push_back((r + k) % 9 == 0 ? Cell::null()
                          : k % 2 ? Cell::text(QString("r%1c%2").arg(r).arg(k).toStdString())
                                  : Cell::integer(r * 1000 - k));
        wideRows.push_back(row);
    }
    VectorRowSource wideSource(wideRows);
    GageOptions gage;
    gage.rows = 3;
    GageRowGenerator gageSource(gage);
    const QString file = dir_.filePath(QString("tables-%1.mdb").arg(tool));
    // The third table gets no row source and stays empty. The statistics come back in the order of
    // this list, so stats[1] is the wide table.
    const auto stats =
        createDatabase(file.toStdString(), {{gageCheckOutTable(false), &gageSource},
                                            {wide, &wideSource},
                                            {{"empty table", {{"X", ColumnType::Long}}}, nullptr}});
    QVERIFY(stats[1].definitionPages >= 2);

    ReadBack list;
    // An empty table name asks for the table list only.
    QVERIFY(readBack(t, file, {}, list));
    QCOMPARE(list.tables, (QStringList{"GageCheckOut", "Wide Measurements", "empty table"}));
    ReadBack back;
    QVERIFY(readBack(t, file, "Wide Measurements", back));
    QCOMPARE(back.rows.size(), 25);
    for (int r = 0; r < 25; ++r) {
        compareRow(t, wide, wideRows[std::size_t(r)], back.rows[r]);
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QString("in row %1").arg(r)));
    }
    ReadBack empty;
    // For an empty table the read itself must succeed; it just gives no rows.
    QVERIFY(readBack(t, file, "empty table", empty));
    QCOMPARE(empty.rows.size(), 0);
}

void TestWriterCrossCheck::handMadeRowsAndFarDates_data() {
    appendedRowsReadBack_data();
}

void TestWriterCrossCheck::handMadeRowsAndFarDates() {
    QFETCH(int, tool);
    const Tool t = static_cast<Tool>(tool);
    if (!haveTool(t))
        QSKIP("reader not installed");
    const QString rowsPath = dir_.filePath("hand-made.txt");
    {
        // The inner block closes the file, and so writes it out, before RowsFileSource opens it.
        QFile f(rowsPath);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // \N stands for a null and an empty field for an empty text; the check at the end of the
        // test relies on rows 1 and 2 differing in just that. The header names no ID column.
        f.write("# hand-made rows\n"
                "SerialNumber\tGageUser\tCheckOutTime\tCheckInTime\tGageID\n"
                "SN-1\tO'Brien\t2024-05-01 13:45:00\t\\N\t1\n"
                "\tŁukasz Wróbel\t1900-01-01 00:00:00\t1900-01-01 00:00:01\t2\n"
                "\\N\t\\N\t1850-06-01\t4000-12-31 23:59:59\t3\n"
                "100%_*\tMüller\t0100-01-01\t9999-12-31 23:59:59\t4\n"
                "x\ty\t1899-12-29 06:00:00\t1899-12-30 00:00:00\t\\N\n");
    }
    const TableDef def = gageCheckOutTable(false);
    RowsFileSource source(rowsPath.toStdString(), def);
    const QString file = dir_.filePath(QString("hand-%1.mdb").arg(tool));
    createDatabase(file.toStdString(), {{def, &source}});
    // The first source was used up by the writer, so the file is read again for the expected rows.
    RowsFileSource again(rowsPath.toStdString(), def);
    std::vector<Row> expected;
    Row row;
    RowState state;
    std::int64_t id = 0;
    while (again.next(row, state)) {
        // The file gives no ID, so the expected rows get the numbers the writer hands out in a new
        // table: 1, 2, 3 and so on.
        row[5] = Cell::integer(++id);
        expected.push_back(row);
    }
    ReadBack back;
    QVERIFY(readBack(t, file, "GageCheckOut", back));
    QCOMPARE(back.rows.size(), 5);
    for (std::size_t k = 0; k < expected.size(); ++k) {
        std::set<std::string> skip;
        // Counted from 0, these rows hold the years 1850, 100, 9999 and 1899. Row 1, at
        // 1900-01-01, is the earliest that mdbtools is still checked on.
        const bool farDates = k == 2 || k == 3 || k == 4;
        // libmdb garbles dates before 1900 and after about 4637; mdb-reader reads the time of
        // a date before 1899-12-30 as if the fraction counted backwards.
        if (t == Tool::MdbTools && farDates)
            skip = {"CheckOutTime", "CheckInTime"};
        // Day 0 is 1899-12-30 and the fraction always counts forward, so 1899-12-29 06:00 is
        // stored as -1.25; plain arithmetic would make it 1899-12-28 18:00. The early dates in
        // rows 2 and 3 have no time of day and stay checked.
        if (t == Tool::MdbReader && k == 4)
            skip = {"CheckOutTime"};
        compareRow(t, def, expected[k], back.rows[int(k)], skip);
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QString("in row %1").arg(k)));
    }
    if (t == Tool::MdbReader) {
        // A null and an empty text stay apart.
        QVERIFY(back.rows[1]["SerialNumber"].isString());
        // toString() gives an empty text for a null as well, hence the isString() check before it.
        QCOMPARE(back.rows[1]["SerialNumber"].toString(), QString());
        QVERIFY(back.rows[2]["SerialNumber"].isNull());
    }
}

// Gives a main without a GUI, so the test runs without a display. The .moc include must follow
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestWriterCrossCheck)
#include "tst_writer_crosscheck.moc"
