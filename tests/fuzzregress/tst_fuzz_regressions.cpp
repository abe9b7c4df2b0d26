// Inputs on which a fuzz target found a fault, kept so the fault stays fixed.
#include "data/error/AppError.h"
#include "data/settings/ColumnStates.h"
#include "tests/support/FakeColumnLayout.h"

#include <QTest>

class TestFuzzRegressions : public QObject {
    Q_OBJECT

private slots:
    // A column-state text from a damaged settings file made the grid grow to its count
    // before the text was found unable to describe that many columns: hundreds of millions
    // of header sections. The text must fail with the same error, the grid left its size.
    void columnStatesCountBeyondTheText_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("error");
        QTest::newRow("fuzz_column_states reproducer")
            << QByteArray("699999999#1,1,1,!,\xff\x09\x31") << 6 << "List index out of bounds (2)";
        QTest::newRow("flags section missing")
            << QByteArray("6999999#1#") << 6 << "List index out of bounds (3)";
        QTest::newRow("too few flags")
            << QByteArray("7000000#1##1,1") << 6 << "List index out of bounds (6999999)";
        QTest::newRow("order runs out first")
            << QByteArray("6999999#1#0#1,1") << 6 << "List index out of bounds (1)";
        QTest::newRow("order entry not a number")
            << QByteArray("9000000#1#x#1") << 6 << "'x' is not a valid integer value";
        QTest::newRow("order entry past the count")
            << QByteArray("70000000#1#5,99999999#1") << 6 << "List index out of bounds (99999999)";
        QTest::newRow("more columns, each described")
            << QByteArray("7#1,2,3,4,5,6,7#0,1,2,3,4,5,6#1,1,1,1,1,1,1") << 7 << QString();
    }
    void columnStatesCountBeyondTheText() {
        QFETCH(QByteArray, text);
        QFETCH(int, count);
        QFETCH(QString, error);
        FakeColumnLayout grid;
        grid.setColumnCount(6);
        QString thrown;
        try {
            stringToColumnStates(grid, QString::fromUtf8(text));
        } catch (const AppError& e) {
            thrown = e.message();
        }
        QCOMPARE(thrown, error);
        QCOMPARE(grid.largestCount, count);
        QCOMPARE(grid.columnCount(), count);
    }
};

QTEST_GUILESS_MAIN(TestFuzzRegressions)
#include "tst_fuzz_regressions.moc"
