// The column-state text, from a layout and onto one, with the errors that stop applying.
#include "tests/support/FakeColumnLayout.h"

#include "data/error/AppError.h"
#include "data/settings/ColumnsApart.h"

#include <QTest>

// Converts column layouts to their text and back, and checks both the results and the refusals.
// FakeColumnLayout plays the grid: widths and hidden flags are indexed by column, order by
// position, and tests compare these vectors directly. The text has four sections,
// "count#widths#order#flags"; stringToColumnStates() throws an AppError for one it cannot use,
// while applyLastColumnState(), which handles a last column kept apart, ignores it. The vector
// types are declared to Qt's metatype system so that they can be data columns.
Q_DECLARE_METATYPE(QVector<double>)
Q_DECLARE_METATYPE(QVector<int>)
Q_DECLARE_METATYPE(QVector<bool>)

namespace {

FakeColumnLayout sixColumns() {
    return FakeColumnLayout({120, 95, 140, 140, 60, 50});
}

} // namespace

class TestColumnStates : public QObject {
    Q_OBJECT

private slots:
    void toText_data();
    void toText();
    void apply_data();
    void apply();
    void roundTrip();
    void lastColumnKeptApart();
    void lastColumnStateIgnoresWhatItCannotUse_data();
    void lastColumnStateIgnoresWhatItCannotUse();
};

void TestColumnStates::toText_data() {
    QTest::addColumn<QVector<double>>("widths");
    // The list is flat, so {3, 0} is one move: column 3 to position 0.
    QTest::addColumn<QVector<int>>("moves"); // pairs: column, position
    QTest::addColumn<QVector<bool>>("hidden");
    QTest::addColumn<QString>("expected");

    QTest::newRow("log grid") << QVector<double>{120, 95, 140, 140, 60, 50} << QVector<int>{}
                              << QVector<bool>(6, false)
                              << "6#120,95,140,140,60,50#0,1,2,3,4,5#1,1,1,1,1,1";
    // 120.99 becomes 120 and 0.5 becomes 0; nothing is rounded up.
    QTest::newRow("fractions dropped toward zero")
        << QVector<double>{120.99, 0.5, 33.01} << QVector<int>{} << QVector<bool>(3, false)
        << "3#120,0,33#0,1,2#1,1,1";
    // Each section has its own order. Widths list the shown columns from the left, then the hidden
    // ones: 40 (column 3), 10 (column 0), 30 (column 2), then 20 for hidden column 1. The order
    // section gives the column at each position, and the flags go by column number, so the 0 comes
    // second.
    QTest::newRow("moved and hidden columns")
        << QVector<double>{10, 20, 30, 40} << QVector<int>{3, 0}
        << QVector<bool>{false, true, false, false} << "4#40,10,30,20#3,0,1,2#1,0,1,1";
    QTest::newRow("no columns") << QVector<double>{} << QVector<int>{} << QVector<bool>{} << "0###";
}

void TestColumnStates::toText() {
    QFETCH(QVector<double>, widths);
    QFETCH(QVector<int>, moves);
    QFETCH(QVector<bool>, hidden);
    QFETCH(QString, expected);
    FakeColumnLayout grid(widths);
    // Steps over pairs; an empty list makes no move.
    for (int i = 0; i + 1 < moves.size(); i += 2)
        grid.moveColumn(moves[i], moves[i + 1]);
    grid.hidden = hidden;
    QCOMPARE(columnStatesToString(grid), expected);
}

void TestColumnStates::apply_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVector<double>>("widths");
    QTest::addColumn<QVector<int>>("order");
    QTest::addColumn<QVector<bool>>("hidden");
    // Empty when the text is applied or ignored, otherwise the message of the AppError.
    QTest::addColumn<QString>("error");

    const QVector<int> natural{0, 1, 2, 3, 4, 5};
    const QVector<bool> allShown(6, false);
    // Every row starts from six columns 120,95,140,140,60,50 where column 5 was moved to the
    // front and column 2 hidden.
    QTest::newRow("a text without '#' is ignored")
        << "6,1,2,3" << QVector<double>{120, 95, 140, 140, 60, 50} << QVector<int>{5, 0, 1, 2, 3, 4}
        << QVector<bool>{false, false, true, false, false, false} << "";
    QTest::newRow("saved layout: moves and hiding undone")
        << "6#1,2,3,4,5,6#0,1,2,3,4,5#1,1,1,1,1,1" << QVector<double>{1, 2, 3, 4, 5, 6} << natural
        << allShown << "";
    // An empty section is allowed and means 0 to 5 in turn, whereas an order list that is merely
    // too short is refused below.
    QTest::newRow("empty order section keeps the natural order")
        << "6#1,2,3,4,5,6##1,1,1,1,1,1" << QVector<double>{1, 2, 3, 4, 5, 6} << natural << allShown
        << "";
    // The first width goes to the leftmost column, not to column 0. With order 2,0,1 the widths
    // 1,2,3 land on columns 2, 0 and 1, so by column number they read 2,3,1.
    QTest::newRow("order rearranged, widths taken from the left")
        << "6#1,2,3,4,5,6#2,0,1,3,4,5#1,1,1,1,1,1" << QVector<double>{2, 3, 1, 4, 5, 6}
        << QVector<int>{2, 0, 1, 3, 4, 5} << allShown << "";
    // Columns 1 and 5 are hidden and keep their 95 and 50. The four shown columns take 1,2,3,4,
    // and the entries 5 and 6 go unused.
    QTest::newRow("hidden columns skipped by the widths")
        << "6#1,2,3,4,5,6#0,1,2,3,4,5#1,0,1,1,1,0" << QVector<double>{1, 95, 2, 3, 4, 50} << natural
        << QVector<bool>{false, true, false, false, false, true} << "";
    // The count in the text wins: the grid goes from six columns to three.
    QTest::newRow("column count changed") << "3#7,8,9#0,1,2#1,1,1" << QVector<double>{7, 8, 9}
                                          << QVector<int>{0, 1, 2} << QVector<bool>(3, false) << "";
    // Only column 2 is shown, so one width is enough; the width list need not be as long as the
    // count.
    QTest::newRow("one column shown is enough")
        << "6#7#0,1,2,3,4,5#0,0,1,0,0,0" << QVector<double>{120, 95, 7, 140, 60, 50} << natural
        << QVector<bool>{true, true, false, true, true, true} << "";

    // A text that cannot be applied leaves the grid exactly as it was.
    const QVector<double> widthsBefore{120, 95, 140, 140, 60, 50};
    const QVector<int> orderBefore{5, 0, 1, 2, 3, 4};
    const QVector<bool> hiddenBefore{false, false, true, false, false, false};
    // The expected layout of a refused text is the one set up before the call, so these rows
    // differ only in text and message.
    const auto refused = [&](const char* name, const char* text, const char* error) {
        QTest::newRow(name) << QString::fromUtf8(text) << widthsBefore << orderBefore
                            << hiddenBefore << QString::fromUtf8(error);
    };
    refused("not an integer width", "6#11,x1,13,14,15,16#0,1,2,3,4,5#1,1,1,1,1,1",
            "'x1' is not a valid integer value");
    refused("blank inside an entry", "6#11, 12,13,14,15,16#0,1,2,3,4,5#1,1,1,1,1,1",
            "' 12' is not a valid integer value");
    // The number is the first index that was missing: three widths fill 0 to 2, and the fourth
    // shown column asks for 3.
    refused("too few widths", "6#11,12,13#0,1,2,3,4,5#1,1,1,1,1,1", "List index out of bounds (3)");
    refused("too few order entries", "6#1,2,3,4,5,6#5,4#1,1,1,1,1,1",
            "List index out of bounds (2)");
    // Here the number is the entry itself, used as a column index.
    refused("order entry past the columns", "6#1,2,3,4,5,6#0,9,1,2,3,4#1,1,1,1,1,1",
            "List index out of bounds (9)");
    // The flags are read from the last column backwards, so the first one missing is 5, not 3.
    refused("too few visibility flags, read last to first", "6#1,2,3,4,5,6#0,1,2,3,4,5#0,0,0",
            "List index out of bounds (5)");
    // Reading backwards meets the 0 of column 5 before the bad 'y' of column 4. Column 5 must
    // still not end up hidden.
    refused("bad flag before a later hidden one", "6#1,2,3,4,5,6#0,1,2,3,4,5#1,1,1,1,y,0",
            "'y' is not a valid integer value");
    // The text splits into count and widths only; section 2, the order, is the first one missing.
    refused("missing sections", "6#1,2,3,4,5,6", "List index out of bounds (2)");
    refused("count not a number", "six#1#0#1", "'six' is not a valid integer value");
    refused("negative count", "-1###", "List index out of bounds (-1)");
    refused("every column hidden", "6#0,0,0,0,0,0#0,1,2,3,4,5#0,0,0,0,0,0", "no column is shown");
    // Being flagged as shown does not help a column that is 0 wide; at least one must really be
    // visible.
    refused("every shown column 0 wide", "6#0,0,0,0,0,0#0,1,2,3,4,5#1,1,1,1,1,1",
            "no column is shown");
    refused("no columns at all", "0###", "no column is shown");
}

void TestColumnStates::apply() {
    QFETCH(QString, text);
    QFETCH(QVector<double>, widths);
    QFETCH(QVector<int>, order);
    QFETCH(QVector<bool>, hidden);
    QFETCH(QString, error);

    FakeColumnLayout grid = sixColumns();
    // Makes the starting layout differ from the natural one, so that both undoing it and leaving
    // it alone can be seen.
    grid.moveColumn(5, 0);
    grid.hidden[2] = true;
    QString raised;
    try {
        stringToColumnStates(grid, text);
    } catch (const AppError& e) {
        raised = e.message();
    }
    QCOMPARE(raised, error);
    QCOMPARE(grid.widths, widths);
    QCOMPARE(grid.order, order);
    QCOMPARE(grid.hidden, hidden);
    QCOMPARE(grid.updatesBegun, grid.updatesEnded);
    // One update when a text is applied and none when it is refused or ignored, which means the
    // whole text is checked before the grid is touched. The test for '#' singles out the ignored
    // row, which has no error either.
    QCOMPARE(grid.updatesBegun, error.isEmpty() && text.contains('#') ? 1 : 0);
}

void TestColumnStates::roundTrip() {
    // The grid of the log: widths only, never moved or hidden.
    FakeColumnLayout source({31.7, 42, 53, 64, 75});
    const QString text = columnStatesToString(source);
    QCOMPARE(text, QStringLiteral("5#31,42,53,64,75#0,1,2,3,4#1,1,1,1,1"));

    FakeColumnLayout target = sixColumns();
    stringToColumnStates(target, text);
    // The fraction of 31.7 was lost when the text was made, so 31 comes back, and a second pass
    // changes nothing more.
    QCOMPARE(target.widths, (QVector<double>{31, 42, 53, 64, 75}));
    QCOMPARE(columnStatesToString(target), text);

    // Moved and hidden columns: each shown column gets its own width back, since applying
    // hands the widths out to the shown columns from the left.
    FakeColumnLayout moved({10, 20, 30, 40});
    moved.moveColumn(3, 0);
    moved.hidden[1] = true;
    FakeColumnLayout restored = sixColumns();
    stringToColumnStates(restored, columnStatesToString(moved));
    QCOMPARE(restored.order, moved.order);
    QCOMPARE(restored.hidden, moved.hidden);
    // Column 1 is left out because a hidden column is not handed its width from the text.
    for (const int column : {0, 2, 3})
        QCOMPARE(restored.widths[column], moved.widths[column]);
}

// Six columns and a seventh kept apart: the six read and written as if the seventh were not
// there, wherever it stands, and the seventh's own state brings it back.
void TestColumnStates::lastColumnKeptApart() {
    FakeColumnLayout grid({120, 95, 140, 140, 60, 50, 80});
    grid.moveColumn(6, 2); // the seventh between the second and third
    // The order is now 4,0,1,6,2,3,5, with the seventh column at position 3.
    grid.moveColumn(4, 0);
    grid.hidden[1] = true;
    LayoutWithoutLast fields(grid);
    QCOMPARE(fields.columnCount(), 6);
    QCOMPARE(fields.shownColumnCount(), 5);
    const QString fieldsText = columnStatesToString(fields);
    // Column 6 is missing from every section and the positions close up over it: 4,0,1,2,3,5. The
    // 95 of hidden column 1 comes last.
    QCOMPARE(fieldsText, QStringLiteral("6#60,120,140,140,50,95#4,0,1,2,3,5#1,0,1,1,1,1"));
    const QString lastText = lastColumnStateText(grid);
    // Width, position and shown flag. The position is counted among all seven columns.
    QCOMPARE(lastText, QStringLiteral("80#3#1"));

    // A moved column lands among the six where asked; the seventh stays where it is.
    fields.moveColumn(5, 1);
    // Among the six, moving column 5 to position 1 gives 4,5,0,1,2,3. Putting the seventh back at
    // position 3 turns this into 4,5,0,6,1,2,3.
    QCOMPARE(grid.order, (QVector<int>{4, 5, 0, 6, 1, 2, 3}));
    fields.moveColumn(5, 5);
    QCOMPARE(grid.order, (QVector<int>{4, 0, 1, 6, 2, 3, 5})); // as it was

    // Onto a grid as the program starts: the seventh last, hidden.
    FakeColumnLayout restored({64, 64, 64, 64, 64, 64, 64});
    restored.hidden[6] = true;
    LayoutWithoutLast restoredFields(restored);
    stringToColumnStates(restoredFields, fieldsText);
    // Applying the six leaves the seventh at the end and hidden; only its own text below changes
    // that.
    QCOMPARE(restored.order, (QVector<int>{4, 0, 1, 2, 3, 5, 6}));
    QVERIFY(restored.hidden[6]);
    applyLastColumnState(restored, lastText);
    QCOMPARE(restored.order, grid.order);
    QCOMPARE(restored.hidden, grid.hidden);
    // Column 1 is hidden, so its 95 is not carried over and its width is not compared.
    for (const int column : {0, 2, 3, 4, 5, 6})
        QCOMPARE(restored.widths[column], grid.widths[column]);

    // A hidden seventh tells no width: it keeps the one it has.
    restored.hidden[6] = true;
    restored.widths[6] = 0;
    const QString hiddenText = lastColumnStateText(restored);
    QCOMPARE(hiddenText, QStringLiteral("0#3#0"));
    FakeColumnLayout fresh({64, 64, 64, 64, 64, 64, 77});
    applyLastColumnState(fresh, hiddenText);
    QCOMPARE(fresh.order, (QVector<int>{0, 1, 2, 6, 3, 4, 5}));
    QVERIFY(fresh.hidden[6]);
    // The 0 in the text is not taken as a width, as the column would otherwise stay invisible once
    // shown again.
    QCOMPARE(fresh.widths[6], 77.0);
}

void TestColumnStates::lastColumnStateIgnoresWhatItCannotUse_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVector<int>>("order"); // after applying; empty: unchanged
    QTest::addColumn<bool>("hidden");
    QTest::newRow("none") << QString() << QVector<int>{} << false;
    QTest::newRow("not a number") << QStringLiteral("80#x#1") << QVector<int>{} << false;
    QTest::newRow("too few parts") << QStringLiteral("80#1") << QVector<int>{} << false;
    QTest::newRow("too many parts") << QStringLiteral("80#1#1#1") << QVector<int>{} << false;
    QTest::newRow("shown neither 0 nor 1") << QStringLiteral("80#1#2") << QVector<int>{} << false;
    QTest::newRow("negative width") << QStringLiteral("-5#1#1") << QVector<int>{} << false;
    QTest::newRow("negative position") << QStringLiteral("80#-1#1") << QVector<int>{} << false;
    // Position 99 is brought down to the last place instead of being refused, unlike a negative
    // one.
    QTest::newRow("past the end: last")
        << QStringLiteral("80#99#1") << QVector<int>{0, 1, 2} << false;
    // The width 80 is taken here although the column becomes hidden; a hidden column keeps its old
    // width only when the text says 0.
    QTest::newRow("blanks around numbers")
        << QStringLiteral(" 80 # 0 # 0 ") << QVector<int>{2, 0, 1} << true;
}

void TestColumnStates::lastColumnStateIgnoresWhatItCannotUse() {
    QFETCH(QString, text);
    QFETCH(QVector<int>, order);
    QFETCH(bool, hidden);
    FakeColumnLayout grid({10, 20, 30});
    // Starts from 0,2,1, so the accepted rows, which end in 0,1,2 and 2,0,1, both show as a
    // change.
    grid.moveColumn(2, 1);
    const QVector<int> before = grid.order;
    applyLastColumnState(grid, text);
    QCOMPARE(grid.order, order.isEmpty() ? before : order);
    QCOMPARE(grid.hidden[2], hidden);
    QCOMPARE(grid.widths[2], order.isEmpty() ? 30.0 : 80.0);

    // The only shown column is never hidden.
    FakeColumnLayout alone({10, 20});
    alone.hidden[0] = true;
    // The text is well formed, but its last 0 would hide column 1 while column 0 is already
    // hidden, leaving nothing to see.
    applyLastColumnState(alone, QStringLiteral("20#1#0"));
    QVERIFY(!alone.hidden[1]);
}

QTEST_GUILESS_MAIN(TestColumnStates)
#include "tst_column_states.moc"
