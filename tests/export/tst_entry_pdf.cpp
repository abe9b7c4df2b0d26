// The PDF report of a result: its pages and what they say, its progress, and what a cancelled
// or failed export leaves behind.
#include "tests/support/PdfText.h"
#include "tests/support/TemporaryFolder.h"

#include "data/error/AppError.h"
#include "data/logdb/AccessDates.h"
#include "view/EntryPdf.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using celltext::EntryTable;

// A fixed time lets pagesAndTexts work out the exact "Printed" text and look for it on the pages.
const QDateTime kPrintedAt(QDate(2024, 3, 5), QTime(14, 30, 0));

// `count` entries: a serial number, a user, a check-out date (midnight on even entries) and a
// number. After `failAt` entries the walk throws.
EntryTable numbered(qint64 count, qint64 failAt = -1) {
    EntryTable table;
    table.titles = QStringList{QStringLiteral("SerialNumber"), QStringLiteral("GageUser"),
                               QStringLiteral("CheckOutTime"), QStringLiteral("Log ID")};
    table.count = count;
    table.walk = [count, failAt](const celltext::EntryVisitor& visit) {
        for (qint64 n = 0; n < count; ++n) {
            if (n == failAt)
                throw AppError(QStringLiteral("The log could not be read."));
            // Entry 0 falls on 1 January at midnight, entry 1 on 2 January at 09:15:07. The dates
            // start over after 300 entries, so entry 300 is on 1 January again.
            const QDateTime at(QDate(2024, 1, 1).addDays(n % 300),
                               n % 2 == 0 ? QTime(0, 0) : QTime(9, 15, 7));
            // The number is padded with zeros to five digits, so entry 42 becomes SN-00042.
            if (!visit({QStringLiteral("SN-%1").arg(n, 5, 10, QLatin1Char('0')),
                        QStringLiteral("user %1").arg(n), at, n}))
                return;
        }
    };
    return table;
}

// The list has four numbers to go with the four titles of numbered(). A table with other columns
// needs its own list, as in longTextsAreElided, which passes two for its two titles.
celltext::PdfPageHeader heading(const QString& filter = QStringLiteral("User: user*")) {
    return {QStringLiteral("Kalibrix.mdb"), filter, kPrintedAt, {120, 200, 150, 60}};
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

QStringList entriesIn(const QTemporaryDir& dir) {
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

class TestEntryPdf : public QObject {
    Q_OBJECT

private slots:
    // Every page has its heading, titles and footer; the entries are there as the grid shows
    // them, the dates in the locale's short form.
    void pagesAndTexts_data() {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("filter");
        QTest::newRow("a dozen entries") << qint64(12) << QStringLiteral("User: user*");
        QTest::newRow("several pages") << qint64(300) << QString();
        // With no entries there is still one page, with heading, titles and footer, so the checks
        // that count texts per page hold here too.
        QTest::newRow("no entries") << qint64(0) << QStringLiteral("Serial number: none");
        // A count that just fills a page is where a rounding mistake would add an empty second
        // page.
        QTest::newRow("one page exactly") << qint64(celltext::pdfEntriesPerPage()) << QString();
    }

    void pagesAndTexts() {
        QFETCH(qint64, count);
        QFETCH(QString, filter);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("log.pdf"));
        QVERIFY(celltext::writePdfFile(numbered(count), path, heading(filter)));
        const QByteArray pdf = readAll(path);
        QVERIFY(pdf.startsWith("%PDF-"));
        const qint64 pages = celltext::pdfPageCount(count);
        // The division rounds up: were there 40 entries to a page, 300 entries would give 339 / 40
        // = 8 pages. For no entries it gives 0, which the maximum raises to 1.
        QCOMPARE(pages, std::max<qint64>(1, (count + celltext::pdfEntriesPerPage() - 1) /
                                                celltext::pdfEntriesPerPage()));
        // This counts the pages in the written file itself, so the computed number is checked
        // against the real output.
        QCOMPARE(pageObjects(pdf), pages);
        QCOMPARE(entriesIn(dir), QStringList{QStringLiteral("log.pdf")});

        const QString text = textOf(pdf);
        const QLocale locale;
        const QString printed =
            QStringLiteral("Printed ") + locale.toString(kPrintedAt, logdb::dateTimeFormat(locale));
        for (qint64 page = 1; page <= pages; ++page)
            QVERIFY2(text.contains(QStringLiteral("Page %1 of %2").arg(page).arg(pages)),
                     qPrintable(QStringLiteral("page %1").arg(page)));
        // A count equal to the number of pages, not just a match, catches a footer or heading that
        // is missing on one page or drawn twice on another.
        QCOMPARE(text.count(printed), pages);
        QCOMPARE(text.count(QStringLiteral("Kalibrix.mdb")), pages);
        QCOMPARE(text.count(QStringLiteral("CheckOutTime")), pages);
        // An empty string matches at every position of a text, so counting it would say nothing
        // about the pages.
        if (!filter.isEmpty())
            QCOMPARE(text.count(filter), pages);
        // About eight entries are sampled: 300 entries give a step of 42 and the entries 0, 42 and
        // so on to 294. The minimum of 1 keeps the loop moving when there are fewer than 7
        // entries.
        for (qint64 n = 0; n < count; n += std::max<qint64>(1, count / 7)) {
            QVERIFY2(text.contains(QStringLiteral("SN-%1").arg(n, 5, 10, QLatin1Char('0'))),
                     qPrintable(QString::number(n)));
            // The line feed marks the end of the cell's text. Without it, "user 4" would also be
            // found in "user 42".
            QVERIFY(text.contains(QStringLiteral("user %1\n").arg(n)));
        }
        if (count > 1) {
            const QDate first(2024, 1, 1);
            // Entry 0 is at midnight and is shown as a date alone; the line feed right after it
            // proves that no time follows. Entry 1 has a time of day and is shown with it. Both
            // entries must exist, hence the condition on the count.
            QVERIFY(text.contains(locale.toString(first, logdb::dateFormat(locale)) + u'\n'));
            QVERIFY(text.contains(locale.toString(QDateTime(first.addDays(1), QTime(9, 15, 7)),
                                                  logdb::dateTimeFormat(locale))));
        }
    }

    // A text wider than its column ends in an ellipsis; a line break in it is a space.
    void longTextsAreElided() {
        EntryTable table;
        table.titles = QStringList{QStringLiteral("GageUser"), QStringLiteral("Log ID")};
        table.count = 1;
        // The CR LF pair must come out as a single space, giving "Ann Brown", and the 400 letters
        // are there to overflow the column.
        const QString name = QStringLiteral("Ann\r\nBrown ") + QString(400, u'x');
        table.walk = [name](const celltext::EntryVisitor& visit) {
            visit({name, 7});
        };
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("wide.pdf"));
        QVERIFY(celltext::writePdfFile(table, path,
                                       {QStringLiteral("log.mdb"), {}, kPrintedAt, {100, 100}}));
        const QString text = textOf(readAll(path));
        QVERIFY2(text.contains(QStringLiteral("Ann Brown xxx")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("x…\n")));
        QVERIFY(!text.contains(QString(400, u'x')));
    }

    void pageNumbersAndValues() {
        QCOMPARE(celltext::pdfPageCount(0), 1);
        QCOMPARE(celltext::pdfPageCount(1), 1);
        const int perPage = celltext::pdfEntriesPerPage();
        // Bounds instead of an exact number leave some freedom to the page layout. The checks
        // below take the actual value, so they hold for whatever it is within the bounds.
        QVERIFY2(perPage >= 30 && perPage <= 60, qPrintable(QString::number(perPage)));
        QCOMPARE(celltext::pdfPageCount(perPage + 1), 2);
        QCOMPARE(celltext::pdfPageCount(1000000), (1000000 + perPage - 1) / perPage);
        QCOMPARE(celltext::pdfCellText(QVariant()), QString());
        QCOMPARE(celltext::pdfCellText(qlonglong(42)), QStringLiteral("42"));
        QCOMPARE(celltext::pdfCellText(true), QStringLiteral("True"));
        // A time other than midnight, so the text is expected in the format with date and time,
        // taken from the default locale.
        const QDateTime at(QDate(2024, 2, 29), QTime(18, 0, 0));
        QCOMPARE(celltext::pdfCellText(at),
                 QLocale().toString(at, logdb::dateTimeFormat(QLocale())));
    }

    // Progress every kPdfProgressEvery entries and at the end.
    void progressCounts() {
        const qint64 count = 2 * celltext::kPdfProgressEvery + 5;
        QList<qint64> told;
        QTemporaryDir dir;
        QVERIFY(celltext::writePdfFile(numbered(count), dir.filePath(QStringLiteral("p.pdf")),
                                       heading(), [&told](qint64 written) {
                                           // A count equal to the last one is not recorded again,
                                           // so the test accepts repeated calls with the same
                                           // number and compares just the steps between them.
                                           if (told.isEmpty() || told.last() != written)
                                               told << written;
                                           return true;
                                       }));
        QCOMPARE(told, (QList<qint64>{celltext::kPdfProgressEvery, 2 * celltext::kPdfProgressEvery,
                                      count}));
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
        // The second folder serves as the temporary folder during the export, so leftovers there
        // are told apart from leftovers beside the report.
        QTemporaryDir dir, temporary;
        QVERIFY(dir.isValid());
        QVERIFY(temporary.isValid());
        const QString path = dir.filePath(QStringLiteral("out.pdf"));
        if (existing) {
            QFile before(path);
            QVERIFY(before.open(QIODevice::WriteOnly));
            before.write("earlier report");
        }
        const QStringList filesBefore = entriesIn(dir);
        int told = 0;
        bool cancelled = false;
        QString error;
        try {
            // The guard is inside the try block, so it ends on a normal return and also when the
            // exception unwinds, before either folder is checked.
            const ScopedTemporaryFolder gathering(temporary.path());
            cancelled = !celltext::writePdfFile(
                numbered(4 * celltext::kProgressEvery,
                         fail ? 2 * celltext::kProgressEvery + 1 : -1),
                path, heading(), [&told, fail](qint64) { return fail || ++told < 2; });
        } catch (const AppError& e) {
            error = e.message();
        }
        QCOMPARE(cancelled, !fail);
        QCOMPARE(error, fail ? QStringLiteral("The log could not be read.") : QString());
        QCOMPARE(entriesIn(dir), filesBefore);
        QVERIFY(entriesIn(temporary).isEmpty());
        QCOMPARE(readAll(path), existing ? QByteArray("earlier report") : "(missing)");
    }

    // A place that cannot be written: the usual error, naming the file, and nothing left.
    void unwritablePlace_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        // The reason is left empty here, so the test checks the message just up to the colon after
        // the path and leaves the system's own wording open.
        QTest::newRow("no such folder") << QStringLiteral("no such folder/out.pdf") << QString();
        QTest::newRow("a folder") << QStringLiteral("folder.pdf")
                                  << QStringLiteral("it is a folder");
    }

    void unwritablePlace() {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The folder is made for both rows, but only the row that uses its name as the target runs
        // into it.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.pdf")));
        const QString path = dir.filePath(name);
        QString error;
        try {
            celltext::writePdfFile(numbered(3), path, heading());
        } catch (const AppError& e) {
            error = e.message();
        }
        QVERIFY2(error.startsWith(QStringLiteral("The entries could not be written to ") +
                                  QDir::toNativeSeparators(path) + QStringLiteral(": ") + reason),
                 qPrintable(error));
        QVERIFY2(error.endsWith(QStringLiteral("The file was left as it was.")), qPrintable(error));
        // The listing takes in files and not folders, so folder.pdf does not appear and an empty
        // list means that no file was left.
        QCOMPARE(entriesIn(dir), QStringList());
    }
};

// Qt needs a GUI application object before fonts can be used, and the report draws text.
// QTEST_GUILESS_MAIN would create just a QCoreApplication.
QTEST_MAIN(TestEntryPdf)
#include "tst_entry_pdf.moc"
