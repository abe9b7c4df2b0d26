// Writing every entry of a result: tab-separated text and CSV files, their progress, and what
// a cancelled or failed export leaves behind.
#include "tests/support/TemporaryFolder.h"

#include "data/error/AppError.h"
#include "data/export/CellText.h"
#include "data/export/EntryExport.h"
#include "data/files/RawFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using celltext::EntryTable;

// A table of `count` entries: "name <n>" and n. After `failAt` entries the walk throws.
EntryTable numbered(qint64 count, qint64 failAt = -1, const QString& padding = QString()) {
    // The default failAt of -1 matches no entry, because n counts up from 0, so such a walk runs
    // to its end. A count of 0 is valid and visits nothing. The lambda captures its values by
    // copy, so the table can outlive this call.
    EntryTable table;
    table.titles = QStringList{QStringLiteral("Name"), QStringLiteral("Log ID")};
    table.count = count;
    table.walk = [count, failAt, padding](const celltext::EntryVisitor& visit) {
        for (qint64 n = 0; n < count; ++n) {
            // The check comes before the visit: with failAt 3, entries 0, 1 and 2 reach the
            // visitor and then the walk throws.
            if (n == failAt)
                throw AppError(QStringLiteral("The log could not be read."));
            // A visitor that returns false ends the walk with a plain return, not an exception.
            // The walk gives its caller no sign that it was cut short.
            if (!visit({QStringLiteral("name %1").arg(n) + padding, n}))
                return;
        }
    };
    return table;
}

// The text "(missing)" stands for a file that cannot be opened, so a comparison can tell it from
// an empty file, which gives no bytes.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// Hidden files are listed too, so that a leftover whose name starts with a dot shows up.
// Subfolders are not listed. QDir sorts by name by default, so lists taken before and after an
// export can be compared directly.
QStringList entriesIn(const QTemporaryDir& dir) {
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The files of `folder` find only `bytes` more bytes of room on their disk for the guard's
// lifetime.
class ScopedDiskRoom {
public:
    ScopedDiskRoom(const QString& folder, qint64 bytes) { simulateDiskRoom(folder, bytes); }
    // The end of the guard passes an empty folder and -1 instead of what was set before, so guards
    // must not be nested: the inner one would not bring back the limit of the outer one.
    ~ScopedDiskRoom() { simulateDiskRoom(QString(), -1); }
    // A copy would run the destructor a second time and end the simulation while the other guard
    // is still in scope.
    ScopedDiskRoom(const ScopedDiskRoom&) = delete;
    ScopedDiskRoom& operator=(const ScopedDiskRoom&) = delete;
};

} // namespace

// Qt Test finds the private slots through the meta-object and runs them as tests. A slot whose
// name ends in _data fills the rows for the test of the same name, and that test then runs once
// for each row.
class TestEntryExport : public QObject {
    Q_OBJECT

private slots:
    void csvBytes() {
        EntryTable table;
        table.titles = QStringList{QStringLiteral("GageUser"), QStringLiteral("CheckInTime"),
                                   QStringLiteral("Log ID")};
        // The first row needs quoting for its quotes and comma, the second for its line break. The
        // third sets an empty text beside empty values: the QString is written as a pair of
        // quotes, an invalid QVariant as nothing between the commas.
        const QList<QVariantList> rows{
            {QStringLiteral("Émile \"E\", Jr."),
             QDateTime(QDate(2024, 2, 29), QTime(23, 59, 1), Qt::UTC), qlonglong(7)},
            {QStringLiteral("山田\r\n太郎"), QVariant(), qlonglong(6)},
            {QString(), QVariant(), QVariant()},
        };
        table.count = rows.size();
        table.walk = [rows](const celltext::EntryVisitor& visit) {
            for (const QVariantList& row : rows)
                visit(row);
        };
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("log.csv"));
        QVERIFY(celltext::writeCsvFile(table, path));
        // The bytes are spelled out in full because they are the format: a UTF-8 byte order mark,
        // CR LF after each row, inner quotes doubled, and a time without a zone suffix although
        // the value is in UTC.
        const QByteArray expected =
            QByteArray("\xEF\xBB\xBF") +
            QStringLiteral("GageUser,CheckInTime,Log ID\r\n"
                           "\"Émile \"\"E\"\", Jr.\",2024-02-29T23:59:01,7\r\n"
                           "\"山田\r\n太郎\",,6\r\n"
                           "\"\",,\r\n")
                .toUtf8();
        QCOMPARE(readAll(path), expected);
        QCOMPARE(entriesIn(dir), QStringList{QStringLiteral("log.csv")});
    }

    void tsvText() {
        QString text;
        QVERIFY(celltext::writeTsvText(numbered(2), text));
        QCOMPARE(text, QStringLiteral("Name\tLog ID\r\nname 0\t0\r\nname 1\t1\r\n"));
        // The same string is passed again while it still holds the first result, so this also
        // checks that the text is replaced and not appended to.
        QVERIFY(celltext::writeTsvText(numbered(0), text));
        QCOMPARE(text, QStringLiteral("Name\tLog ID\r\n"));
    }

    // Progress every kProgressEvery entries and once at the end, with the running count.
    void progressCounts() {
        // The 5 extra entries make the total no multiple of the interval, so the final call has a
        // count of its own, apart from the two regular ones.
        const qint64 count = 2 * celltext::kProgressEvery + 5;
        QList<qint64> told;
        QString text;
        QVERIFY(celltext::writeTsvText(numbered(count), text, [&told](qint64 written) {
            told << written;
            return true;
        }));
        QCOMPARE(told,
                 (QList<qint64>{celltext::kProgressEvery, 2 * celltext::kProgressEvery, count}));
    }

    // Text larger than one write: everything arrives, in order.
    void largeFileInOrder() {
        const qint64 count = 5000;
        // Each padding character takes two bytes in UTF-8, so an entry has over 600 bytes and the
        // whole file over 3,000,000.
        const QString padding(300, u'é');
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("big.csv"));
        QVERIFY(celltext::writeCsvFile(numbered(count, -1, padding), path));
        const QByteArray bytes = readAll(path);
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        // The first 3 bytes are the byte order mark. Splitting at the line feed leaves the
        // carriage return at the end of each line, which is why the expected lines below end in
        // one.
        const QList<QByteArray> lines = bytes.mid(3).split('\n');
        QCOMPARE(lines.size(), count + 2); // titles, entries, and nothing after the last CR LF
        QCOMPARE(lines.last(), QByteArray());
        // Samples entries 0, 997, 1994 and so on up to 4985. Entry n is at index n + 1 because the
        // titles take index 0.
        for (qint64 n = 0; n < count; n += 997)
            QCOMPARE(lines.at(n + 1),
                     (QStringLiteral("name %1").arg(n) + padding + QStringLiteral(",%1\r").arg(n))
                         .toUtf8());
    }

    // Cancelled or failed: an existing file keeps its bytes, a new one is never made, and no
    // temporary file stays behind.
    void cancelOrFailureLeavesTheFolderAsItWas_data() {
        QTest::addColumn<bool>("existing");
        QTest::addColumn<bool>("fail");
        QTest::newRow("cancel, new file") << false << false;
        QTest::newRow("cancel, existing file") << true << false;
        QTest::newRow("read error, new file") << false << true;
        QTest::newRow("read error, existing file") << true << true;
    }

    void cancelOrFailureLeavesTheFolderAsItWas() {
        QFETCH(bool, existing);
        QFETCH(bool, fail);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("out.csv"));
        // The file object closes at the end of this block, so the old bytes are on disk before the
        // folder is listed and the export starts.
        if (existing) {
            QFile before(path);
            QVERIFY(before.open(QIODevice::WriteOnly));
            before.write("earlier export\r\n");
        }
        const QStringList filesBefore = entriesIn(dir);
        const qint64 count = 4 * celltext::kProgressEvery;
        int told = 0;
        bool cancelled = false;
        QString error;
        try {
            // To cancel, the callback returns true on its first call and false on its second, with
            // entries still to come. In the failing rows it returns true without counting, so the
            // exception from the walk is what ends the export.
            cancelled = !celltext::writeCsvFile(
                numbered(count, fail ? 2 * celltext::kProgressEvery + 1 : -1, QString(600, u'x')),
                path, [&told, fail](qint64) { return fail || ++told < 2; });
        } catch (const AppError& e) {
            error = e.message();
        }
        // When the walk throws, the assignment above is skipped and the flag keeps its initial
        // false.
        QCOMPARE(cancelled, !fail);
        QCOMPARE(error, fail ? QStringLiteral("The log could not be read.") : QString());
        QCOMPARE(entriesIn(dir), filesBefore);
        QCOMPARE(readAll(path), existing ? QByteArray("earlier export\r\n") : "(missing)");
    }

    void cancelledTextIsEmpty() {
        // Starting with some text shows that a cancelled call leaves neither the old content nor
        // the entries gathered so far.
        QString text = QStringLiteral("before");
        QVERIFY(!celltext::writeTsvText(numbered(3 * celltext::kProgressEvery), text,
                                        [](qint64) { return false; }));
        QVERIFY(text.isEmpty());
    }

    // A disk without room for the export: the file keeps its old bytes, a new name is never
    // made, nothing is left in either folder, and the message says plainly that the disk is
    // full. Overwriting a longer file needs no room at all.
    void fullDisk_data() {
        QTest::addColumn<QByteArray>("before"); // "(missing)": no file
        QTest::addColumn<QString>("full");      // the folder whose disk is full
        QTest::addColumn<qint64>("room");
        QTest::addColumn<QString>("error"); // empty: the export is written
        const QByteArray earlier("earlier export\r\n");
        const QString diskFull = QStringLiteral("the disk is full");
        QTest::newRow("existing file, no room to grow")
            << earlier << "export" << qint64(1000) << diskFull;
        QTest::newRow("existing file, no room at all")
            << earlier << "export" << qint64(0) << diskFull;
        QTest::newRow("new name, no room")
            << QByteArray("(missing)") << "export" << qint64(1000) << diskFull;
        // The table in fullDisk comes to 108,796 bytes: 3 for the mark, 13 for the titles and
        // 108,780 for the entries. A room of 100,000 therefore runs out near the end, after most
        // of the text would fit.
        QTest::newRow("new name, room for part of it")
            << QByteArray("(missing)") << "export" << qint64(100 * 1000) << diskFull;
        // The old file of 4,194,304 bytes is far longer than the export, so the new text fits in
        // space the file already has.
        QTest::newRow("longer file, no room needed")
            << QByteArray(4 * 1024 * 1024, 'x') << "export" << qint64(0) << QString();
        QTest::newRow("temporary folder full, existing file")
            << earlier << "temporary" << qint64(1000)
            << QStringLiteral("the disk of the temporary folder");
        QTest::newRow("temporary folder full, new name")
            << QByteArray("(missing)") << "temporary" << qint64(1000)
            << QStringLiteral("the disk of the temporary folder");
    }

    void fullDisk() {
        QFETCH(QByteArray, before);
        QFETCH(QString, full);
        QFETCH(qint64, room);
        QFETCH(QString, error);
        QTemporaryDir exportDir, temporaryDir;
        QVERIFY(exportDir.isValid());
        QVERIFY(temporaryDir.isValid());
        const QString path = exportDir.filePath(QStringLiteral("report.csv"));
        if (before != "(missing)") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(before), before.size());
        }
        const QStringList filesBefore = entriesIn(exportDir);
        const EntryTable table = numbered(3000, -1, QStringLiteral(" with room for a name"));

        QString raised;
        bool written = false;
        {
            // Both guards live only in this block. They must be gone before the checks, since the
            // reference file further down is written without a limit on room.
            const ScopedTemporaryFolder temporary(temporaryDir.path());
            const ScopedDiskRoom disk(full == "export" ? exportDir.path() : temporaryDir.path(),
                                      room);
            try {
                written = celltext::writeCsvFile(table, path);
            } catch (const AppError& e) {
                raised = e.message();
            }
        }
        QVERIFY(entriesIn(temporaryDir).isEmpty());
        if (error.isEmpty()) {
            QCOMPARE(raised, QString());
            QVERIFY(written);
            // The reference is the same table exported to a fresh folder. Equal bytes also prove
            // that nothing of the longer old file remains after the new end.
            QTemporaryDir elsewhere;
            const QString expected = elsewhere.filePath(QStringLiteral("expected.csv"));
            QVERIFY(celltext::writeCsvFile(table, expected));
            QVERIFY(readAll(path) == readAll(expected));
            return;
        }
        // If no exception came, the message is still empty and this check fails, so a full disk
        // that goes unreported is caught here.
        QVERIFY2(raised.startsWith(QStringLiteral("The entries could not be written to ") +
                                   QDir::toNativeSeparators(path) + QStringLiteral(": ") + error),
                 qPrintable(raised));
        QVERIFY2(raised.endsWith(QStringLiteral("The file was left as it was.")),
                 qPrintable(raised));
        // For a new name the row holds "(missing)", the same text readAll gives for an absent
        // file, so one comparison covers both cases.
        QVERIFY(readAll(path) == before);
        QCOMPARE(entriesIn(exportDir), filesBefore);
    }

    // A folder that is not there: the error names the file and says it was left alone.
    void unwritablePlace() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("no such folder/out.csv"));
        QString error;
        try {
            celltext::writeCsvFile(numbered(3), path);
        } catch (const AppError& e) {
            error = e.message();
        }
        QVERIFY2(error.contains(QDir::toNativeSeparators(path)), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("left as it was")), qPrintable(error));
        QVERIFY(entriesIn(dir).isEmpty());
    }
};

// The exports here need no GUI, so a QCoreApplication is enough. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestEntryExport)
#include "tst_entry_export.moc"
