// The Jet 4 writer on its own: value encodings, the header page, refusals, determinism,
// append bookkeeping and the hand-made rows file.
#include "tools/mdbwriter/GageCheckOut.h"
#include "tools/mdbwriter/MdbWriter.h"
#include "tools/mdbwriter/RowsFile.h"
#include "tools/mdbwriter/ValueEncoding.h"

#include "data/jet/HeaderMask.h"
#include "tests/support/RealAccessFiles.h"

#include <QtTest>

using namespace mdbwriter;
using jet::ColumnType;

namespace {

// Lower-case hex with a space between bytes, the notation of the expected values in the tables. A
// mismatch is then printed as a readable dump.
QByteArray hex(const Bytes& b) {
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<int>(b.size()))
        .toHex(' ');
}

// Gives an empty array when the file cannot be opened, so a caller cannot tell a missing file from
// an empty one.
QByteArray readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

std::string str(const QString& s) {
    return s.toStdString();
}

// The tests address these columns by index: 0 is the text of at most 10 characters, 1 the plain
// number and 2 the autonumber. Changing their order changes what the refusal tests below exercise.
TableDef smallTable() {
    return {"T",
            {{"Name", ColumnType::Text, 10},
             {"N", ColumnType::Long},
             {"ID", ColumnType::Long, 0, true}}};
}

// createDatabase() gets only a pointer to the row source, so the source has to live until the call
// returns. The WriteError of a refused row passes straight through to the caller.
std::vector<TableStats> writeRows(const QString& path, const TableDef& def, std::vector<Row> rows) {
    VectorRowSource source(std::move(rows));
    return createDatabase(str(path), {{def, &source}});
}

} // namespace

// Most tests call the writer's functions directly and expect a WriteError on bad input. The two
// commandLine tests start the built program instead and judge it by exit code, output and the
// files it leaves.
class TestWriter : public QObject {
    Q_OBJECT

private slots:
    void textEncoding_data();
    void textEncoding();
    void decimalEncoding_data();
    void decimalEncoding();
    void guidEncoding();
    void headerPageIsMaskedAndUnencrypted();
    void sameSeedSameBytes();
    void refusesBadDescriptions_data();
    void refusesBadDescriptions();
    void refusesValuesThatDoNotSuit_data();
    void refusesValuesThatDoNotSuit();
    void failedCreateKeepsTheOldFile();
    void appendContinuesCountsAndNumbers();
    void appendRefusesMissingFilesAndTables();
    void appendRefusesFilesAccessWrote();
    void rowStatesAreSpreadExactly_data();
    void rowStatesAreSpreadExactly();
    void parseCell_data();
    void parseCell();
    void rowsFileErrorsNameTheLine_data();
    void rowsFileErrorsNameTheLine();
    void commandLineCreatesAndAppends();
    void commandLineRefusesBadArguments_data();
    void commandLineRefusesBadArguments();

private:
    // Shared by all tests of the class and removed with it. Files stay there from one test or data
    // row to the next, so a test that needs a file to be absent has to use a name of its own or
    // remove it first.
    QTemporaryDir dir_;
};

void TestWriter::textEncoding_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("compress");
    QTest::addColumn<QByteArray>("stored");
    // Compressed text is the marker ff fe followed by one byte per character. Three letters take 5
    // bytes instead of 6, the first length at which this gains anything; two letters take 4 either
    // way.
    QTest::newRow("ascii compressed") << "abc" << true << QByteArray("ff fe 61 62 63");
    QTest::newRow("two letters stay plain: not shorter")
        << "ab" << true << QByteArray("61 00 62 00");
    // Empty text stores no bytes at all, not even the marker.
    QTest::newRow("empty") << "" << true << QByteArray();
    QTest::newRow("plain asked") << "abc" << false << QByteArray("61 00 62 00 63 00");
    QTest::newRow("latin-1 compresses") << "Müll" << true << QByteArray("ff fe 4d fc 6c 6c");
    // Ł is U+0141: a switch to two bytes per character and back.
    QTest::newRow("mode switches")
        << "aŁbcde" << true << QByteArray("ff fe 61 00 41 01 00 62 63 64 65");
    // Ā is U+0100: its low byte 0 would read as a mode switch, so the text stays plain.
    QTest::newRow("low byte zero stays plain")
        << "Āsab" << true << QByteArray("00 01 73 00 61 00 62 00");
    // Plain text starting with U+FEFF would read as compressed: stored switched to two bytes.
    QTest::newRow("leading BOM") << QString(QChar(0xFEFF)) + "x" << false
                                 << QByteArray("ff fe 00 ff fe 78 00");
}

void TestWriter::textEncoding() {
    QFETCH(QString, text);
    QFETCH(bool, compress);
    QFETCH(QByteArray, stored);
    const std::u16string wide = utf16FromUtf8(str(text));
    Bytes out;
    appendJetText(out, wide, compress);
    QCOMPARE(hex(out), stored);
    // Decoding gets no hint about the form used, so this also proves that the stored bytes alone
    // tell compressed text from plain.
    QCOMPARE(decodeJetText(out.data(), out.size()), wide);
}

// The 17 bytes are a sign byte, 80 for negative, and the unscaled number as four 32-bit words. At
// scale 4, 12.34 becomes 123400 or 0x1E208, stored in the last word as 08 e2 01 00.
void TestWriter::decimalEncoding_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("scale");
    QTest::addColumn<QByteArray>("stored");
    QTest::newRow("positive") << "12.34" << 4
                              << QByteArray("00 00 00 00 00 00 00 00 00 00 00 00 00 08 e2 01 00");
    QTest::newRow("negative") << "-12.34" << 4
                              << QByteArray("80 00 00 00 00 00 00 00 00 00 00 00 00 08 e2 01 00");
    // Zero must have one form only, so the sign is dropped when no digit is set.
    QTest::newRow("negative zero is zero")
        << "-0.0" << 2 << QByteArray("00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    // 2^32 + 1: the low word comes last, each word little-endian.
    QTest::newRow("crosses a word")
        << "4294967297" << 0 << QByteArray("00 00 00 00 00 00 00 00 00 01 00 00 00 01 00 00 00");
    // At scale 1 the last two digits are zeros and can go without loss, leaving 15 or 0x0f.
    // guidEncoding() checks that 1.23 at scale 1, which would lose a digit, is refused.
    QTest::newRow("trailing zeros beyond the scale")
        << "1.500" << 1 << QByteArray("00 00 00 00 00 00 00 00 00 00 00 00 00 0f 00 00 00");
}

void TestWriter::decimalEncoding() {
    QFETCH(QString, text);
    QFETCH(int, scale);
    QFETCH(QByteArray, stored);
    Bytes out(17);
    encodeDecimal(out.data(), str(text), 28, scale);
    QCOMPARE(hex(out), stored);
}

// The first three groups are stored as little-endian numbers, so 00112233 becomes 33 22 11 00. The
// last two groups keep the order in which they are written.
void TestWriter::guidEncoding() {
    Bytes out(16);
    encodeGuid(out.data(), "{00112233-4455-6677-8899-AABBCCDDEEFF}");
    QCOMPARE(hex(out), QByteArray("33 22 11 00 55 44 77 66 88 99 aa bb cc dd ee ff"));
    QVERIFY_THROWS_EXCEPTION(WriteError, encodeGuid(out.data(), "{0011-2233}"));
    // The right length, but G is no hex digit. The row before it fails on its form instead.
    QVERIFY_THROWS_EXCEPTION(WriteError,
                             encodeGuid(out.data(), "{00112233-4455-6677-8899-AABBCCDDEEFG}"));
    QVERIFY_THROWS_EXCEPTION(WriteError, encodeDecimal(out.data(), "1.23", 10, 1));
    // At scale 2 the number 123 needs the five digits 12300, more than a precision of 4 allows.
    QVERIFY_THROWS_EXCEPTION(WriteError, encodeDecimal(out.data(), "123", 4, 2));
    QVERIFY_THROWS_EXCEPTION(WriteError, encodeDecimal(out.data(), "1e5", 10, 0));
}

void TestWriter::headerPageIsMaskedAndUnencrypted() {
    const QString path = dir_.filePath("header.mdb");
    writeRows(path, smallTable(), {});
    const QByteArray file = readAll(path);
    // The file is made of whole 4096-byte pages, even when its table has no rows.
    QCOMPARE(file.size() % 4096, 0);
    QCOMPARE(file.mid(4, 15), QByteArray("Standard Jet DB"));
    QCOMPARE(static_cast<int>(file[0x14]), 1);
    // Unmasked, the page-encryption key is 0 and the password empty.
    Bytes masked(file.begin() + 0x18, file.begin() + 0x18 + 128);
    // The same call that puts the mask on takes it off. The copy starts at file offset 0x18, so
    // the byte at file offset k is masked[k - 0x18] from here on.
    jet::applyHeaderMask(masked.data(), masked.size());
    for (int k = 0x3E; k < 0x42; ++k)
        QCOMPARE(int(masked[k - 0x18]), 0);
    double created;
    // The double starts at index 90 of the copy, which is not a multiple of 8. Copying its bytes
    // avoids a read through a misaligned pointer.
    std::memcpy(&created, &masked[0x72 - 0x18], 8);
    // The creation time is a constant, not the clock. sameSeedSameBytes() depends on that, since
    // its files are written at different moments.
    QCOMPARE(QString::fromStdString(jet::isoDateTime(created)), QString("2020-01-06T09:30:00"));
    // The 40 password bytes are combined by XOR with the whole days of the creation date, repeated
    // every four bytes. 2020-01-06 is day 43836 or 0xAB3C, so an empty password shows as 3c ab 00
    // 00 again and again.
    const auto mask = static_cast<std::uint32_t>(static_cast<std::int32_t>(std::floor(created)));
    for (int k = 0; k < 40; ++k)
        QCOMPARE(masked[0x42 - 0x18 + k] ^ static_cast<std::uint8_t>(mask >> (8 * (k % 4))), 0);
    // The raw key bytes are what older readers compare with their own constant.
    QCOMPARE(file.mid(0x3E, 4).toHex(), QByteArray("fb8abc4e"));
}

// Switches on deleted and moved rows, extra columns and difficult texts together, so that these
// paths have to be repeatable as well.
void TestWriter::sameSeedSameBytes() {
    GageOptions options;
    options.rows = 500;
    options.seed = 11;
    options.deleted = 3;
    options.moved = 4;
    options.extraColumns = true;
    options.nastyTexts = true;
    // Takes the options by reference, so the seed changed further down applies to the third file.
    // Each call builds a new generator, because a used one would carry its state into the next
    // file.
    const auto write = [&](const QString& name) {
        GageRowGenerator rows(options);
        createDatabase(str(dir_.filePath(name)), {{gageCheckOutTable(true), &rows}});
        return readAll(dir_.filePath(name));
    };
    const QByteArray a = write("seed-a.mdb");
    // Without this check two files that could not be read would both be empty and count as equal.
    QVERIFY(!a.isEmpty());
    QCOMPARE(write("seed-b.mdb"), a);
    // A different seed has to show in the bytes, otherwise the equality above would also hold for
    // a writer that ignores the seed.
    options.seed = 12;
    QVERIFY(write("seed-c.mdb") != a);
}

void TestWriter::refusesBadDescriptions_data() {
    QTest::addColumn<int>("which");
    QTest::newRow("no columns") << 0;
    QTest::newRow("two columns with one name") << 1;
    QTest::newRow("autonumber text") << 2;
    QTest::newRow("text over 255") << 3;
    QTest::newRow("name too long") << 4;
    QTest::newRow("system table name") << 5;
    QTest::newRow("two tables with one name") << 6;
    QTest::newRow("decimal precision 29") << 7;
}

// Starts from a valid description and makes the one change the row's number selects. A refusal can
// then be traced to that change.
void TestWriter::refusesBadDescriptions() {
    QFETCH(int, which);
    std::vector<TableDef> defs{smallTable()};
    switch (which) {
    case 0:
        defs[0].columns.clear();
        break;
    case 1:
        // Differs from the existing "Name" only in letter case, which does not make a column name
        // distinct. Case 6 does the same for tables with "t" and "T".
        defs[0].columns.push_back({"name", ColumnType::Long});
        break;
    case 2:
        defs[0].columns[0].autoNumber = true;
        break;
    case 3:
        defs[0].columns[0].size = 256;
        break;
    case 4:
        // One character more than the 64 that Access allows in a name.
        defs[0].name = std::string(65, 'x');
        break;
    case 5:
        defs[0].name = "MSysThings";
        break;
    case 6:
        defs.push_back(smallTable());
        defs[1].name = "t";
        break;
    case 7:
        // A precision of 29, one more than the 28 that decimalEncoding() uses successfully.
        defs[0].columns.push_back({"D", ColumnType::Numeric, 0, false, 29, 2});
        break;
    }
    std::vector<TableInput> inputs;
    for (const TableDef& d : defs)
        inputs.push_back({d, nullptr});
    const QString path = dir_.filePath("bad.mdb");
    QVERIFY_THROWS_EXCEPTION(WriteError, createDatabase(str(path), inputs));
    // A refusal may leave neither the database nor the ".partial" file beside it. No other test
    // uses the name bad.mdb, so a file found here could only come from this one.
    QVERIFY(!QFile::exists(path));
    QVERIFY(!QFile::exists(path + ".partial"));
}

void TestWriter::refusesValuesThatDoNotSuit_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("which");
    QTest::newRow("number in a text column") << 0 << 0;
    QTest::newRow("text longer than the column") << 0 << 1;
    QTest::newRow("invalid UTF-8") << 0 << 2;
    QTest::newRow("text in a long column") << 1 << 3;
    QTest::newRow("long out of range") << 1 << 4;
    // Column -1 stands for no column: the test then removes the last value instead of replacing
    // one, and does not use the second number as an index.
    QTest::newRow("wrong number of values") << -1 << 5;
}

void TestWriter::refusesValuesThatDoNotSuit() {
    QFETCH(int, column);
    QFETCH(int, which);
    Row row{Cell::text("ok"), Cell::integer(1), Cell::null()};
    // In order: a number for text, 12 characters where 10 fit, and a UTF-8 lead byte without its
    // continuation byte. Then "5" as text, which is not converted for a number column, and
    // 2147483648, one above the largest 32-bit signed value.
    const Cell bad[] = {Cell::integer(5), Cell::text("eleven chars"), Cell::text("\xC3\x28"),
                        Cell::text("5"), Cell::integer(1LL << 31)};
    if (column >= 0)
        row[static_cast<std::size_t>(column)] = bad[which];
    else
        row.pop_back();
    QVERIFY_THROWS_EXCEPTION(WriteError,
                             writeRows(dir_.filePath("value.mdb"), smallTable(), {row}));
}

// The description is valid and only the row is bad, so the failure comes from the data. The
// existing file has to survive byte for byte, which means that creating over a path may replace it
// only once the new file is complete.
void TestWriter::failedCreateKeepsTheOldFile() {
    const QString path = dir_.filePath("keep.mdb");
    writeRows(path, smallTable(), {{Cell::text("first"), Cell::integer(1), Cell::null()}});
    const QByteArray before = readAll(path);
    QVERIFY_THROWS_EXCEPTION(
        WriteError,
        writeRows(path, smallTable(), {{Cell::text("second"), Cell::text("x"), Cell::null()}}));
    QCOMPARE(readAll(path), before);
    QVERIFY(!QFile::exists(path + ".partial"));
}

void TestWriter::appendContinuesCountsAndNumbers() {
    const QString path = dir_.filePath("append.mdb");
    const auto created = writeRows(path, smallTable(),
                                   {{Cell::text("a"), Cell::integer(1), Cell::null()},
                                    {Cell::text("b"), Cell::integer(2), Cell::integer(40)}});
    QCOMPARE(created.front().lastAutoNumber,
             std::int64_t(40)); // an explicit number moves the counter on
    // The second list gives the state of each row in the same order. "c" takes number 41 and the
    // deleted "d" takes 42, so the totals become 3 live rows and 1 deleted.
    VectorRowSource more({{Cell::text("c"), Cell::integer(3), Cell::null()},
                          {Cell::text("d"), Cell::integer(4), Cell::null()}},
                         {RowState::Live, RowState::Deleted});
    const TableStats stats = appendRows(str(path), "t", more); // any letter case
    // The result carries the table's own spelling, not the one the caller passed.
    QCOMPARE(stats.name, std::string("T"));
    QCOMPARE(stats.liveRows, std::uint64_t(3));
    QCOMPARE(stats.deletedRows, std::uint64_t(1));
    QCOMPARE(stats.lastAutoNumber, std::int64_t(42)); // the deleted row used up 42
    QCOMPARE(stats.dataPages, std::uint32_t(2));      // appended rows start a page of their own
    // Reads the definition back from the file to show that appending left the column size and the
    // autonumber mark as they were.
    const TableDef def = readTableDefinition(str(path), "T");
    QCOMPARE(def.columns.size(), smallTable().columns.size());
    QCOMPARE(def.columns[0].size, std::uint16_t(10));
    QVERIFY(def.columns[2].autoNumber);
}

void TestWriter::appendRefusesMissingFilesAndTables() {
    const QString path = dir_.filePath("foreign.mdb");
    writeRows(path, smallTable(), {});
    // The source has no rows, so each refusal must come from the file or table name even when
    // nothing would be written.
    VectorRowSource none({});
    QVERIFY_THROWS_EXCEPTION(WriteError, appendRows(str(path), "Missing", none));
    QVERIFY_THROWS_EXCEPTION(WriteError, appendRows(str(path), "MSysObjects", none));
    QVERIFY_THROWS_EXCEPTION(WriteError, appendRows(str(dir_.filePath("absent.mdb")), "T", none));
}

// A copy of a file Access wrote is refused and stays as it was.
void TestWriter::appendRefusesFilesAccessWrote() {
    KORVEL_NEEDS_REAL_FILES();
    const QString copy = dir_.filePath("nwind.mdb");
    // QFile::copy() does not overwrite, and a data row of commandLineRefusesBadArguments() uses
    // the same file name.
    QFile::remove(copy);
    QVERIFY(QFile::copy(realFiles::path("nwind.mdb"), copy));
    // QFile::copy() also copies the permissions. With a read-only source the append could fail on
    // opening the file, and the test would pass for the wrong reason.
    QVERIFY(QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner));
    const QByteArray before = readAll(copy);
    VectorRowSource none({});
    QVERIFY_THROWS_EXCEPTION(WriteError, appendRows(str(copy), "Customers", none));
    QCOMPARE(readAll(copy), before);
}

// Deleted rows come on top of the row count, while moved rows are part of it. 1000 rows with 37
// deleted and 55 moved give 1037 in total, of which 945 are plain live ones.
void TestWriter::rowStatesAreSpreadExactly_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("deleted");
    QTest::addColumn<int>("moved");
    QTest::newRow("none") << 10 << 0 << 0;
    QTest::newRow("some of each") << 1000 << 37 << 55;
    QTest::newRow("all moved") << 20 << 5 << 20;
    QTest::newRow("more deleted than live") << 3 << 10 << 1;
}

void TestWriter::rowStatesAreSpreadExactly() {
    QFETCH(int, rows);
    QFETCH(int, deleted);
    QFETCH(int, moved);
    GageOptions options;
    options.rows = static_cast<std::uint64_t>(rows);
    options.deleted = static_cast<std::uint64_t>(deleted);
    options.moved = static_cast<std::uint64_t>(moved);
    // Indexed by the numeric value of RowState, so its three states have to keep the values 0 to
    // 2.
    int counts[3] = {};
    GageRowGenerator generator(options);
    generator.start(1);
    Row row;
    RowState state;
    // The generator ends the loop itself by returning false. Only the states are counted; the row
    // contents do not matter here.
    while (generator.next(row, state))
        ++counts[static_cast<int>(state)];
    QCOMPARE(counts[static_cast<int>(RowState::Deleted)], deleted);
    QCOMPARE(counts[static_cast<int>(RowState::Moved)], moved);
    QCOMPARE(counts[static_cast<int>(RowState::Live)], rows - moved);
}

void TestWriter::parseCell_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("expected"); // kind:value
    const int text = int(ColumnType::Text), money = int(ColumnType::Money),
              date = int(ColumnType::DateTime);
    QTest::newRow("null") << text << "\\N" << true << "null";
    // Without the C++ escapes the cell reads a\tb\\n. The first escape becomes a tab and the
    // double backslash becomes one backslash, after which n is an ordinary letter and not part of
    // a line break.
    QTest::newRow("escapes") << text << "a\\tb\\\\n" << true << "text:a\tb\\n";
    QTest::newRow("bad escape") << text << "a\\qb" << false << "";
    // Currency is held as a whole number of ten-thousandths, so -12.5 becomes -125000. A fifth
    // decimal has no place in it and is refused, not rounded.
    QTest::newRow("currency") << money << "-12.5" << true << "money:-125000";
    QTest::newRow("currency 4 decimals") << money << "0.0001" << true << "money:1";
    QTest::newRow("currency 5 decimals") << money << "0.00001" << false << "";
    // Uses the same day count as the Jet date functions: day -1 with a fraction of 0.25 that
    // counts forward.
    QTest::newRow("date") << date << "1899-12-29 06:00:00" << true << "date:-1.25";
    QTest::newRow("date with T") << date << "1900-01-01T00:00:00" << true << "date:2";
    QTest::newRow("date alone") << date << "1900-01-01" << true << "date:2";
    QTest::newRow("impossible date") << date << "1900-02-29" << false << "";
    QTest::newRow("integer") << int(ColumnType::Long) << "-42" << true << "int:-42";
    QTest::newRow("integer junk") << int(ColumnType::Long) << "42x" << false << "";
    QTest::newRow("yes") << int(ColumnType::Bool) << "Yes" << true << "bool:1";
    QTest::newRow("bool junk") << int(ColumnType::Bool) << "maybe" << false << "";
    QTest::newRow("hex bytes") << int(ColumnType::Ole) << "00ff41" << true << "bytes:00ff41";
    QTest::newRow("odd hex") << int(ColumnType::Ole) << "0ff" << false << "";
}

void TestWriter::parseCell() {
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QString, expected);
    ColumnDef column{"C", static_cast<ColumnType>(type), 50};
    if (!valid) {
        QVERIFY_THROWS_EXCEPTION(WriteError, mdbwriter::parseCell(column, str(text)));
        return;
    }
    // The namespace has to be written out, because inside this class the plain name finds the test
    // method parseCell() first.
    const Cell c = mdbwriter::parseCell(column, str(text));
    QString got;
    // The kind goes in front of the value so that a right value of the wrong kind fails: "int:1"
    // does not equal "bool:1". A kind not handled here gives "other", which no row expects.
    switch (c.kind) {
    case Cell::Kind::Null:
        got = "null";
        break;
    case Cell::Kind::Text:
        got = "text:" + QString::fromStdString(c.s);
        break;
    case Cell::Kind::Money:
        got = "money:" + QString::number(c.i);
        break;
    case Cell::Kind::DateTime:
        got = "date:" + QString::number(c.d);
        break;
    case Cell::Kind::Int:
        got = "int:" + QString::number(c.i);
        break;
    case Cell::Kind::Bool:
        got = "bool:" + QString::number(c.i);
        break;
    case Cell::Kind::Bytes:
        // Shown as hex because the bytes need not be text; the sample begins with a zero byte.
        got = "bytes:" + QByteArray::fromStdString(c.s).toHex();
        break;
    default:
        got = "other";
    }
    QCOMPARE(got, expected);
}

void TestWriter::rowsFileErrorsNameTheLine_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown column") << QByteArray("# c\nSerialNumber\tNope\n")
                                    << "rows.txt:2: table \"GageCheckOut\" has no column \"Nope\"";
    QTest::newRow("too few values") << QByteArray("SerialNumber\tGageID\nA\t1\nB\n")
                                    << "rows.txt:3: expected 2 values, found 1";
    QTest::newRow("bad value") << QByteArray("GageID\n1\nx\n")
                               << "rows.txt:3: not a whole number: \"x\"";
    QTest::newRow("bad state") << QByteArray("@state\tGageID\ngone\t1\n")
                               << "rows.txt:2: @state must be live, deleted or moved, not \"gone\"";
    // This message has no line number, since the fault lies in the file as a whole.
    QTest::newRow("no header") << QByteArray("# only a comment\n")
                               << "rows.txt: the rows file has no line naming its columns";
}

void TestWriter::rowsFileErrorsNameTheLine() {
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    const QString path = dir_.filePath("rows.txt");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
    // Closing writes out the buffered bytes, so the source below reads the complete content.
    f.close();
    try {
        // No row is requested, so the constructor itself has to find these errors. Moving the
        // checks to the reading of rows would make this test fail.
        RowsFileSource rows(str(path), gageCheckOutTable(false));
        QFAIL("the rows file was accepted");
    } catch (const WriteError& e) {
        const QString what = QString::fromStdString(e.what());
        // Only the end is compared, because the message starts with the path of the temporary
        // directory.
        QVERIFY2(what.endsWith(message), qPrintable(what));
    }
}

namespace {

struct Outcome {
    // Stays -1 when the program does not start, crashes or runs out of time, which keeps those
    // cases apart from success (0) and a refusal (1).
    int exitCode = -1;
    QString out, err;
};

Outcome runWriter(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(KORVEL_MDBWRITER), args);
    Outcome o;
    // Waits at most two minutes. The exit code is taken only after a normal end, since it means
    // nothing after a crash.
    if (p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit)
        o.exitCode = p.exitCode();
    o.out = QString::fromUtf8(p.readAllStandardOutput());
    o.err = QString::fromUtf8(p.readAllStandardError());
    return o;
}

QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The order of texts a Jet 4 file's header names (under the header's mask).
int headerSortOrder(const QString& path) {
    const QByteArray file = readBytes(path);
    // A file that is missing or shorter than the header page gives -1, which no 16-bit sort order
    // can equal.
    if (file.size() < 4096)
        return -1;
    Bytes masked(file.begin() + 0x18, file.begin() + 0x18 + 128);
    jet::applyHeaderMask(masked.data(), masked.size());
    // Puts two bytes together with the low one first: 09 and 04 give 0x0409, which is 1033.
    return masked[0x6E - 0x18] | masked[0x6E - 0x18 + 1] << 8;
}

} // namespace

void TestWriter::commandLineCreatesAndAppends() {
    const QString file = dir_.filePath("cli.mdb");
    // The form the run script uses for the demo log.
    Outcome o = runWriter({"create", file, "--rows", "3000", "--seed", "7"});
    QCOMPARE(o.exitCode, 0);
    QVERIFY2(o.out.contains("3000 rows"), qPrintable(o.out));
    QCOMPARE(headerSortOrder(file), 1033); // Access's "General" order of texts
    o = runWriter(
        {"append", file, "--rows", "10", "--seed", "8", "--deleted", "2", "--moved", "3"});
    QCOMPARE(o.exitCode, 0);
    // The row count includes moved rows but not deleted ones: 3000 + 10 = 3010. Deleted rows still
    // use up numbers, so the last ID is 3000 + 10 + 2 = 3012.
    QVERIFY2(o.out.contains("3010 rows, 2 deleted, 3 moved"), qPrintable(o.out));
    QVERIFY2(o.out.contains("last ID 3012"), qPrintable(o.out));

    const QString rows = dir_.filePath("cli-rows.txt");
    QFile f(rows);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("SerialNumber\tGageUser\tNotes\n"
            "A-1\tAnna\tfirst\n"
            "A-2\t\\N\t\\N\n");
    f.close();
    // Creates over the file used so far. The 2 rows reported below show that the earlier 3010 were
    // replaced, not added to.
    o = runWriter({"create", file, "--from", rows, "--extra-columns", "--plain-text"});
    QCOMPARE(o.exitCode, 0);
    QVERIFY2(o.out.contains("2 rows"), qPrintable(o.out));
    const TableDef def = readTableDefinition(str(file), "GageCheckOut");
    QCOMPARE(def.columns.size(), gageCheckOutTable(true).columns.size());
    // Appending generated rows follows the table's own columns.
    o = runWriter({"append", file, "--rows", "5", "--seed", "1"});
    QCOMPARE(o.exitCode, 0);
    // The 2 rows from the text file and 5 generated ones, appended without repeating
    // --extra-columns.
    QVERIFY2(o.out.contains("7 rows"), qPrintable(o.out));

    // Another order of texts, kept by later appends.
    o = runWriter({"create", file, "--rows", "3", "--seed", "1", "--sort-order", "1053"});
    QCOMPARE(o.exitCode, 0);
    // 1053 differs from the 1033 checked above, so the option has to reach the header for this to
    // pass.
    QCOMPARE(headerSortOrder(file), 1053);
    o = runWriter({"append", file, "--rows", "2", "--seed", "2"});
    QCOMPARE(o.exitCode, 0);
    QCOMPARE(headerSortOrder(file), 1053);
}

void TestWriter::commandLineRefusesBadArguments_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("realFile"); // a file Access wrote, copied in as the file argument
    QTest::newRow("no arguments") << QStringList{} << "missing command or file" << QString();
    QTest::newRow("unknown command")
        << QStringList{"make", "x.mdb"} << "unknown command" << QString();
    QTest::newRow("no rows") << QStringList{"create", "x.mdb", "--seed", "1"} << "give --rows N"
                             << QString();
    QTest::newRow("negative rows") << QStringList{"create", "x.mdb", "--rows", "-5"}
                                   << "--rows needs a whole number" << QString();
    QTest::newRow("missing value")
        << QStringList{"create", "x.mdb", "--rows"} << "--rows needs a value" << QString();
    QTest::newRow("unknown option")
        << QStringList{"create", "x.mdb", "--rows", "1", "--fast"} << "unknown option" << QString();
    QTest::newRow("moved beyond rows")
        << QStringList{"create", "x.mdb", "--rows", "1", "--moved", "2"}
        << "--moved cannot exceed --rows" << QString();
    // 65536 is the first value that no longer fits the two bytes of the header field; cut to 16
    // bits it would become 0.
    QTest::newRow("sort order beyond 16 bits")
        << QStringList{"create", "x.mdb", "--rows", "1", "--sort-order", "65536"}
        << "--sort-order takes at most 65535" << QString();
    // The sort order is chosen when the file is created, so append does not know this option at
    // all.
    QTest::newRow("sort order on append")
        << QStringList{"append", "x.mdb", "--rows", "1", "--sort-order", "1053"} << "unknown option"
        << QString();
    QTest::newRow("append to nothing")
        << QStringList{"append", "absent.mdb", "--rows", "1"} << "cannot open" << QString();
    // Files Access wrote (copies of them): the message says what they are, the copy stays as
    // it was.
    QTest::newRow("append to an Access 97 file")
        << QStringList{"append", "nwind.mdb", "--rows", "1"}
        << "nwind.mdb is an Access 97 (Jet 3) file; mdbwriter appends only to Jet 4"
        << "nwind.mdb";
    QTest::newRow("append to an .accdb file")
        << QStringList{"append", "ASampleDatabase.accdb", "--rows", "1"}
        << "ASampleDatabase.accdb is an Access 2007 or later (.accdb) file"
        << "ASampleDatabase.accdb";
}

void TestWriter::commandLineRefusesBadArguments() {
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    QFETCH(QString, realFile);
    // Moves the file arguments into the temporary directory, so the program never works on a file
    // of that name in the current directory. The fetched list is a copy, so the data table keeps
    // the short names.
    for (QString& a : args) {
        if (a.endsWith(".mdb") || a.endsWith(".accdb"))
            a = dir_.filePath(a);
    }
    QString copy;
    QByteArray before;
    if (!realFile.isEmpty()) {
        KORVEL_NEEDS_REAL_FILES();
        copy = dir_.filePath(realFile);
        QFile::remove(copy);
        QVERIFY(QFile::copy(realFiles::path(realFile), copy));
        // Makes the copy writable, so that the refusal is about its format and not about access
        // rights.
        QVERIFY(QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner));
        before = readBytes(copy);
    }
    const Outcome o = runWriter(args);
    // Exactly 1, so a crash or a timeout, which runWriter() reports as -1, does not pass as a
    // refusal.
    QCOMPARE(o.exitCode, 1);
    QVERIFY2(o.err.contains(message), qPrintable(o.err));
    // Checked after every data row. The rows share one directory, so a single refused create that
    // left x.mdb behind would also fail the rows after it.
    QVERIFY(!QFile::exists(dir_.filePath("x.mdb")));
    if (!copy.isEmpty())
        QCOMPARE(readBytes(copy), before);
}

QTEST_GUILESS_MAIN(TestWriter)
#include "tst_writer.moc"
