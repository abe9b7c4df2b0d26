// Our reader against mdb-reader (a reader we did not write) on files written by Access.
#include "JetTestSupport.h"
#include "tests/support/RealAccessFiles.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTest>

// Compares names, columns, row counts and row contents with what a node script prints as JSON.
// Each dump is a separate node process: one for the list of tables and one more for every table.
class TestJetCrossCheck : public QObject {
    Q_OBJECT

private:
    // Set by initTestCase, which skips all tests when it finds no node, so the dump helper does
    // not run with an empty path.
    QString node_;

    // Without a table the result holds the list "tables"; with one it holds "columns", "rowCount"
    // and "rows". The default argument is a null string, and only null leaves the table out: an
    // empty but non-null name would be passed on.
    QJsonObject mdbReaderDump(const QString& file, const QString& table = QString()) {
        QProcess process;
        QStringList args{QStringLiteral(KORVEL_JET_DUMP_SCRIPT), QStringLiteral(KORVEL_NPM_MODULES),
                         file};
        if (!table.isNull())
            args << table;
        process.start(node_, args);
        // Waits at most two minutes; a node that cannot be started also ends up here. qFatal ends
        // the whole program, since QFAIL returns without a value and cannot be used in a function
        // that returns one.
        if (!process.waitForFinished(120000) || process.exitCode() != 0)
            qFatal("mdb-reader failed on %s %s: %s", qPrintable(file), qPrintable(table),
                   process.readAllStandardError().constData());
        return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    }

private slots:
    void initTestCase() {
        node_ = QStandardPaths::findExecutable(QStringLiteral("node"));
        if (node_.isEmpty())
            QSKIP("node is not installed");
        if (!QFileInfo::exists(QStringLiteral(KORVEL_NPM_MODULES "/mdb-reader/package.json")))
            QSKIP("the npm package mdb-reader is not installed in tools/npm");
    }

    void everyTableMatches_data() {
        KORVEL_NEEDS_REAL_FILES();
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("tables");
        // The last column is the expected number of user tables. It catches the case where both
        // readers miss the same table and so agree.
        QTest::newRow("Jet 3 nwind.mdb")
            << realFiles::path(QStringLiteral("nwind.mdb")) << int(jet::Format::Jet3) << 9;
        QTest::newRow("ACE ASampleDatabase.accdb")
            << realFiles::path(QStringLiteral("ASampleDatabase.accdb")) << int(jet::Format::Ace12)
            << 1;
    }
    // Goes from coarse to fine: format, table names, columns, row count, then each row. A failing
    // check ends the row of test data, so later steps can rely on earlier ones.
    void everyTableMatches() {
        QFETCH(QString, file);
        QFETCH(int, format);
        QFETCH(int, tables);
        const auto db = jet::Database::open(file.toStdString());
        QCOMPARE(int(db->format()), format);

        // Same user tables (mdb-reader lists them in a different order: it reads moved
        // catalog rows where they were moved to).
        QSet<QString> ours;
        for (const std::string& name : db->tableNames())
            ours.insert(QString::fromStdString(name));
        QSet<QString> theirs;
        for (const QJsonValue& name : mdbReaderDump(file).value("tables").toArray())
            theirs.insert(name.toString());
        QCOMPARE(ours, theirs);
        QCOMPARE(ours.size(), tables);

        for (const QString& table : ours) {
            const QJsonObject expected = mdbReaderDump(file, table);
            const jet::TableInfo info = db->table(table.toStdString());
            const QJsonArray columns = expected.value("columns").toArray();
            // Equal sizes must be established first, because the loop below indexes both lists
            // with the same c.
            QCOMPARE(int(info.columns.size()), columns.size());
            for (int c = 0; c < columns.size(); ++c)
                QCOMPARE(QString::fromStdString(info.columns[c].name),
                         columns[c].toObject().value("name").toString());
            // Compares the count stored with the table, while the rows actually read are counted
            // further down.
            QCOMPARE(qint64(info.rowCount), qint64(expected.value("rowCount").toInteger()));

            const QJsonArray ourRows = jettest::readAsJson(*db, table.toStdString());
            const QJsonArray theirRows = expected.value("rows").toArray();
            QCOMPARE(ourRows.size(), theirRows.size());
            for (int r = 0; r < ourRows.size(); ++r) {
                // Rows must match in order as well as in content. The comparison is done by hand
                // so that the message can show both rows in full.
                if (ourRows[r] != theirRows[r]) {
                    const QByteArray ours =
                        QJsonDocument(ourRows[r].toArray()).toJson(QJsonDocument::Compact);
                    const QByteArray theirs =
                        QJsonDocument(theirRows[r].toArray()).toJson(QJsonDocument::Compact);
                    // The two row texts go into one arg() call, which fills both places at once.
                    // With separate calls, a "%4" inside our row would be replaced by theirs.
                    QFAIL(qPrintable(QStringLiteral("%1 row %2:\n ours   %3\n theirs %4")
                                         .arg(table)
                                         .arg(r)
                                         .arg(QString::fromUtf8(ours), QString::fromUtf8(theirs))));
                }
            }
        }
    }

    // Names are found without regard to letter case, non-ASCII letters included.
    void tableLookupIgnoresCase_data() {
        KORVEL_NEEDS_REAL_FILES();
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("stored");
        QTest::newRow("lower") << "orders"
                               << "Orders";
        QTest::newRow("upper with space") << "ORDER DETAILS"
                                          << "Order Details";
        // In UTF-8 Ä and ä are two bytes each and differ in the second, so folding only ASCII
        // letters would not find this table.
        QTest::newRow("non-ASCII upper") << "UMSÄTZE"
                                         << "Umsätze";
        QTest::newRow("exact") << "Umsätze"
                               << "Umsätze";
    }
    void tableLookupIgnoresCase() {
        QFETCH(QString, asked);
        QFETCH(QString, stored);
        const auto db =
            jet::Database::open(realFiles::path(QStringLiteral("nwind.mdb")).toStdString());
        QCOMPARE(QString::fromStdString(db->table(asked.toStdString()).name), stored);
        std::size_t rows = 0;
        // The comma expression counts the row and then yields true, which lets the reading go on
        // to the next row.
        jettest::CallbackVisitor count(
            [&](const jet::Value*, std::size_t) { return ++rows, true; });
        // Reads by the asked spelling and compares with the count found by the stored one, so
        // readRows must ignore case just as table() does.
        db->readRows(asked.toStdString(), count);
        QCOMPARE(rows, std::size_t(db->table(stored.toStdString()).rowCount));
    }
};

QTEST_GUILESS_MAIN(TestJetCrossCheck)
#include "tst_jet_crosscheck.moc"
