// The log engine on damaged and unsuitable Access files, as the viewer meets them: whatever is
// wrong, the error names the file once and says what is wrong in plain words, never in the
// words of SQLite or of the C++ library.
#include "tests/support/QueryRun.h"

#include "data/error/AppError.h"
#include "data/logdb/LogEngine.h"
#include "data/query/ResultModel.h"
#include "tests/support/PromptSource.h"
#include "tools/mdbwriter/MdbWriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

using mdbwriter::Cell;

namespace {

const QString kInitial = QStringLiteral("select * from gagecheckout order by ID DESC");
const QString kBySerial =
    QStringLiteral("select * from gagecheckout where SerialNumber LIKE '%SN%'  order by ID DESC");

// Jet 4, as our writer lays it out.
constexpr qsizetype kPageSize = 4096;
constexpr qsizetype kDefinitionRowCount = 16; // in the table definition page
constexpr qsizetype kDataPageRowTable = 14;   // first row-offset entry of a data page

// Texts of SQLite and of the C++ library that must never reach the user.
const char* const kInternalTexts[] = {
    "vtable",       "sqlite",       "SQL logic",    "constructor",    "std::",
    "no such ",     "syntax error", "unrecognized", "bad_alloc",      "_M_",
    "basic_string", "vector::",     "out_of_range", "length_error",   "SQLITE_",
    "malformed",    "misuse",       "xFilter",      "not authorized", "prepare"};

// The internal text a message holds (the file's path aside), or an empty string.
QString internalTextIn(const QString& message, const QString& path) {
    QString rest = message;
    rest.remove(path);
    for (const char* text : kInternalTexts) {
        if (rest.contains(QLatin1String(text), Qt::CaseInsensitive))
            return QLatin1String(text);
    }
    return QString();
}

// The faults of one message, empty when it is fit to show.
QString faultsOf(const QString& message, const QString& path) {
    if (message.count(path) != 1)
        return QStringLiteral("does not name the file once");
    const QString internal = internalTextIn(message, path);
    if (!internal.isEmpty())
        return QStringLiteral("holds \"%1\"").arg(internal);
    return QString();
}

// Runs `sql` on a fresh engine over the file, as the viewer does at start; the error shown,
// or an empty string when the rows came.
QString errorOf(const QString& path, const QString& sql) {
    try {
        logdb::LogEngine engine(path, promptSourceAccess(0)); // one try: damaged for good
        engine.connect();
        logdb::ResultModel model;
        support::runToEnd(engine, model, sql);
    } catch (const AppError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QStringLiteral("not an AppError: ") + QString::fromUtf8(e.what());
    }
    return QString();
}

// The log with its six columns; `checkInName` names the fourth.
mdbwriter::TableDef logTable(const std::string& name = "GageCheckOut",
                             const std::string& checkInName = "CheckInTime") {
    using jet::ColumnType;
    mdbwriter::TableDef t;
    t.name = name;
    t.columns = {{"SerialNumber", ColumnType::Text, 50}, {"GageUser", ColumnType::Text, 50},
                 {"CheckOutTime", ColumnType::DateTime}, {checkInName, ColumnType::DateTime},
                 {"GageID", ColumnType::Long},           {"ID", ColumnType::Long, 0, true}};
    return t;
}

// Writes a log of four entries; returns the page of its table definition.
quint32 writeLog(const QString& path, const mdbwriter::TableDef& table = logTable()) {
    mdbwriter::VectorRowSource rows({
        {Cell::text("SN-1"), Cell::text("Jane"), Cell::dateTime(45000.25), Cell::null(),
         Cell::integer(1), Cell::null()},
        {Cell::text("SN-2"), Cell::text("Bob"), Cell::dateTime(45001.5), Cell::dateTime(45002.0),
         Cell::integer(2), Cell::null()},
        {Cell::text("SN-3"), Cell::text("Anna"), Cell::dateTime(45003.0), Cell::null(),
         Cell::integer(3), Cell::null()},
        {Cell::text("SN-4"), Cell::text("Dora"), Cell::dateTime(45004.0), Cell::null(),
         Cell::integer(4), Cell::null()},
    });
    return mdbwriter::createDatabase(path.toStdString(), {{table, &rows}}).at(0).definitionPage;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray utf16(const QString& text) {
    QByteArray out;
    for (QChar c : text) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

// Puts `to` over the one place the file holds `from` (a column name, as stored).
bool replaceName(QByteArray& bytes, const QString& from, const QString& to) {
    const QByteArray a = utf16(from);
    const QByteArray b = utf16(to);
    const qsizetype at = bytes.indexOf(a);
    if (at < 0 || a.size() != b.size() || bytes.indexOf(a, at + 1) >= 0)
        return false;
    bytes.replace(at, b.size(), b);
    return true;
}

// The first data page of the table whose definition is on `definitionPage`.
qsizetype firstDataPage(const QByteArray& bytes, quint32 definitionPage) {
    for (qsizetype page = 1; page < bytes.size() / kPageSize; ++page) {
        const char* p = bytes.constData() + page * kPageSize;
        if (p[0] == 0x01 && qFromLittleEndian<quint32>(p + 4) == definitionPage)
            return page;
    }
    return -1;
}

enum class Damage {
    FileMissing,
    FileEmpty,
    NotAnAccessFile,
    CutAfterHeader,
    LastPageMissing,
    NoLogTable,
    SerialNumberNameChanged,
    IdNameChanged,
    ZeroInColumnName,
    TwoColumnsOfOneName,
    RowOffsetDamaged,
    RowCountDamaged,
};

} // namespace

Q_DECLARE_METATYPE(Damage)

class TestDamaged : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }
    void errorsNameTheFileInPlainWords_data();
    void errorsNameTheFileInPlainWords();
    void sweptDamageGivesPlainErrors_data();
    void sweptDamageGivesPlainErrors();

private:
    QTemporaryDir dir_;
};

void TestDamaged::errorsNameTheFileInPlainWords_data() {
    QTest::addColumn<Damage>("damage");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("words"); // what the message says is wrong; %1: the file
    QTest::newRow("file missing") << Damage::FileMissing << kInitial << "does not exist";
    QTest::newRow("file empty") << Damage::FileEmpty << kInitial << "not an Access database";
    QTest::newRow("not an Access file")
        << Damage::NotAnAccessFile << kInitial << "not an Access database";
    QTest::newRow("cut after its header") << Damage::CutAfterHeader << kInitial << "truncated";
    QTest::newRow("last page missing")
        << Damage::LastPageMissing << kInitial << "beyond the end of the file";
    QTest::newRow("no log table") << Damage::NoLogTable << kInitial
                                  << "Table \"gagecheckout\" not found";
    QTest::newRow("filter column's name damaged")
        << Damage::SerialNumberNameChanged << kBySerial
        << "the table \"GageCheckOut\" in \"%1\" has no column \"SerialNumber\"";
    QTest::newRow("ID's name damaged")
        << Damage::IdNameChanged << kInitial
        << "the table \"GageCheckOut\" in \"%1\" has no column \"ID\"";
    QTest::newRow("zero character in a column name")
        << Damage::ZeroInColumnName << kInitial << "damaged: the name of column 1 holds a zero";
    QTest::newRow("two columns of one name")
        << Damage::TwoColumnsOfOneName << kInitial << "two columns named \"CheckOutTime\"";
    QTest::newRow("row offset damaged") << Damage::RowOffsetDamaged << kInitial << "bad offset";
    QTest::newRow("row count damaged")
        << Damage::RowCountDamaged << kInitial << "its definition counts 4294967040";
}

void TestDamaged::errorsNameTheFileInPlainWords() {
    QFETCH(Damage, damage);
    QFETCH(QString, sql);
    QFETCH(QString, words);
    const QString path = dir_.filePath(QStringLiteral("CheckedOut.mdb"));
    QFile::remove(path);
    if (damage != Damage::FileMissing) {
        // The fourth column is "CheckOutTimf": one flipped bit from a second "CheckOutTime".
        const quint32 definition = damage == Damage::NoLogTable
                                       ? writeLog(path, logTable("Gages"))
                                       : writeLog(path, logTable("GageCheckOut", "CheckOutTimf"));
        QByteArray bytes = readAll(path);
        QVERIFY(bytes.size() >= 4 * kPageSize);
        const qsizetype data = firstDataPage(bytes, definition);
        QVERIFY(data > 0);
        switch (damage) {
        case Damage::FileMissing:
        case Damage::NoLogTable:
            break;
        case Damage::FileEmpty:
            bytes.clear();
            break;
        case Damage::NotAnAccessFile:
            bytes = QByteArray(3 * kPageSize, 'x');
            break;
        case Damage::CutAfterHeader:
            bytes.truncate(2 * kPageSize);
            break;
        case Damage::LastPageMissing:
            QCOMPARE(data, bytes.size() / kPageSize - 1); // the rows are on the last page
            bytes.truncate(bytes.size() - kPageSize);
            break;
        case Damage::SerialNumberNameChanged:
            QVERIFY(replaceName(bytes, "SerialNumber", "SerialNumbe2"));
            break;
        case Damage::IdNameChanged:
            // The high byte of the D of "ID" damaged ("GageID" kept aside meanwhile).
            QVERIFY(replaceName(bytes, "GageID", "GageIE"));
            QVERIFY(replaceName(bytes, "ID", QStringLiteral("I") + QChar(0x4044)));
            QVERIFY(replaceName(bytes, "GageIE", "GageID"));
            break;
        case Damage::ZeroInColumnName:
            QVERIFY(replaceName(bytes, "SerialNumber",
                                QStringLiteral("Serial") + QChar(0) + QStringLiteral("umber")));
            break;
        case Damage::TwoColumnsOfOneName:
            QVERIFY(replaceName(bytes, "CheckOutTimf", "CheckOutTime"));
            break;
        case Damage::RowOffsetDamaged:
            qToLittleEndian<quint16>(1, bytes.data() + data * kPageSize + kDataPageRowTable);
            break;
        case Damage::RowCountDamaged:
            qToLittleEndian<quint32>(0xFFFFFF00u, bytes.data() + qsizetype(definition) * kPageSize +
                                                      kDefinitionRowCount);
            break;
        }
        QVERIFY(writeAll(path, bytes));
    }

    const QString error = errorOf(path, sql);
    QVERIFY2(!error.isEmpty(), "the query ran");
    const QString faults = faultsOf(error, path);
    QVERIFY2(faults.isEmpty(), qPrintable(faults + QStringLiteral(": ") + error));
    QVERIFY2(error.contains(words.replace(QLatin1String("%1"), path)), qPrintable(error));
}

void TestDamaged::sweptDamageGivesPlainErrors_data() {
    QTest::addColumn<QString>("part");
    QTest::newRow("table definition") << QStringLiteral("definition");
    QTest::newRow("data page") << QStringLiteral("data");
}

// Bytes flipped one at a time across the table definition (names, types, counts) and the
// rows' page, each file then opened as at start and filtered by serial number.
void TestDamaged::sweptDamageGivesPlainErrors() {
    QFETCH(QString, part);
    const QString path = dir_.filePath(QStringLiteral("swept.mdb"));
    const quint32 definition = writeLog(path);
    const QByteArray whole = readAll(path);
    const qsizetype data = firstDataPage(whole, definition);
    QVERIFY(data > 0);
    QVector<qsizetype> offsets;
    if (part == QLatin1String("definition")) {
        const qsizetype start = qsizetype(definition) * kPageSize;
        qsizetype end = start + kPageSize;
        while (end > start && whole[end - 1] == 0)
            --end;
        for (qsizetype at = start; at < end; ++at)
            offsets << at;
    } else {
        const qsizetype start = data * kPageSize;
        for (qsizetype at = start; at < start + 32; ++at)
            offsets << at;
        for (qsizetype at = start + kPageSize - 200; at < start + kPageSize; ++at)
            offsets << at;
    }

    QStringList faults;
    int cases = 0, errors = 0, noColumn = 0;
    for (qsizetype at : offsets) {
        for (char mask : {char(0xFF), char(0x40)}) {
            QByteArray bytes = whole;
            bytes[at] = char(bytes[at] ^ mask);
            QVERIFY(writeAll(path, bytes));
            for (const QString& sql : {kInitial, kBySerial}) {
                const QString error = errorOf(path, sql);
                ++cases;
                if (error.isEmpty())
                    continue;
                ++errors;
                if (error.contains(QLatin1String("has no column")))
                    ++noColumn;
                const QString fault = faultsOf(error, path);
                if (!fault.isEmpty())
                    faults << QStringLiteral("byte %1 ^ %2: %3: %4")
                                  .arg(at)
                                  .arg(int(quint8(mask)), 2, 16, QLatin1Char('0'))
                                  .arg(fault, error);
            }
        }
    }
    QVERIFY2(faults.isEmpty(),
             qPrintable(QStringLiteral("%1 of %2 messages:\n").arg(faults.size()).arg(errors) +
                        faults.mid(0, 8).join('\n')));
    // The damage reached the structure, and in the definition it reached the column names.
    QVERIFY2(errors > cases / 10, qPrintable(QStringLiteral("%1 of %2").arg(errors).arg(cases)));
    if (part == QLatin1String("definition"))
        QVERIFY(noColumn > 0);
}

QTEST_GUILESS_MAIN(TestDamaged)
#include "tst_logdb_damaged.moc"
