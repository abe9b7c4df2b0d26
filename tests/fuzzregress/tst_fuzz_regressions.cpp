// Inputs on which a fuzz target found a fault, kept so the fault stays fixed.
#include "data/AppError.h"
#include "data/settings/ColumnStates.h"

#include <QTest>

#include <algorithm>
#include <vector>

namespace {

// A grid that only records its layout and the largest column count it was asked for.
class RecordingGrid : public ColumnLayout {
public:
    explicit RecordingGrid(int count) { setColumnCount(count); }

    int largestCount = 0;

    int columnCount() const override { return static_cast<int>(widths_.size()); }
    int shownColumnCount() const override {
        return static_cast<int>(std::count(hidden_.begin(), hidden_.end(), false));
    }
    void setColumnCount(int count) override {
        largestCount = std::max(largestCount, count);
        if (count > 1000)
            return; // recorded, never built: the real grid would need memory without end
        const int old = columnCount();
        widths_.resize(count, 64.0);
        hidden_.resize(count, false);
        order_.erase(
            std::remove_if(order_.begin(), order_.end(), [&](int c) { return c >= count; }),
            order_.end());
        for (int c = old; c < count; ++c)
            order_.push_back(c);
    }
    double columnWidth(int column) const override { return widths_.at(column); }
    void setColumnWidth(int column, int width) override { widths_.at(column) = width; }
    int columnAtPosition(int position) const override { return order_.at(position); }
    void moveColumn(int column, int position) override {
        order_.erase(std::find(order_.begin(), order_.end(), column));
        order_.insert(order_.begin() + position, column);
    }
    void resetColumnOrder() override {
        for (int c = 0; c < columnCount(); ++c)
            order_[c] = c;
    }
    bool isColumnHidden(int column) const override { return hidden_.at(column); }
    void setColumnHidden(int column, bool hidden) override { hidden_.at(column) = hidden; }
    void beginUpdate() override {}
    void endUpdate() override {}

private:
    std::vector<double> widths_;
    std::vector<bool> hidden_;
    std::vector<int> order_;
};

} // namespace

class FuzzRegressionsTest : public QObject {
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
        RecordingGrid grid(6);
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

QTEST_GUILESS_MAIN(FuzzRegressionsTest)
#include "tst_fuzz_regressions.moc"
