// The column-state text on arbitrary input, applied to a model grid that checks every call:
// the only way out is an AppError, every column or position handed to the grid is in range,
// and no text makes the grid grow beyond what a text of its length can describe.
#include "data/AppError.h"
#include "data/settings/ColumnStates.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

[[noreturn]] void fail(const char* what, long long a = 0, long long b = 0) {
    std::fprintf(stderr, "column-state property broken: %s (%lld, %lld)\n", what, a, b);
    std::abort();
}

// A grid as the header view keeps it: per column a width and a hidden flag, and the order
// in which the columns are shown.
class ModelGrid : public ColumnLayout {
public:
    explicit ModelGrid(int count, long long limit) : limit_(limit) { setColumnCount(count); }

    int columnCount() const override { return static_cast<int>(widths_.size()); }
    int shownColumnCount() const override {
        return static_cast<int>(std::count(hidden_.begin(), hidden_.end(), false));
    }
    void setColumnCount(int count) override {
        if (count < 0 || count > limit_)
            fail("the grid is asked for a column count the text cannot describe", count, limit_);
        const int old = columnCount();
        widths_.resize(count, 64.0);
        hidden_.resize(count, false);
        order_.erase(
            std::remove_if(order_.begin(), order_.end(), [&](int c) { return c >= count; }),
            order_.end());
        for (int c = old; c < count; ++c)
            order_.push_back(c);
    }
    double columnWidth(int column) const override { return widths_[check(column)]; }
    void setColumnWidth(int column, int width) override { widths_[check(column)] = width; }
    int columnAtPosition(int position) const override { return order_[check(position)]; }
    void moveColumn(int column, int position) override {
        check(column);
        check(position);
        order_.erase(std::find(order_.begin(), order_.end(), column));
        order_.insert(order_.begin() + position, column);
    }
    void resetColumnOrder() override {
        for (int c = 0; c < columnCount(); ++c)
            order_[c] = c;
    }
    bool isColumnHidden(int column) const override { return hidden_[check(column)]; }
    void setColumnHidden(int column, bool hidden) override { hidden_[check(column)] = hidden; }
    void beginUpdate() override { ++depth_; }
    void endUpdate() override {
        if (--depth_ < 0)
            fail("endUpdate without beginUpdate");
    }
    int depth() const { return depth_; }

private:
    std::size_t check(int index) const {
        if (index < 0 || index >= columnCount())
            fail("a column or position out of range reaches the grid", index, columnCount());
        return static_cast<std::size_t>(index);
    }

    long long limit_;
    std::vector<double> widths_;
    std::vector<bool> hidden_;
    std::vector<int> order_;
    int depth_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // Every column needs at least a flag and a comma in the text; grant generous room beyond.
    ModelGrid grid(6, 16 + 2 * static_cast<long long>(text.size()));
    try {
        stringToColumnStates(grid, text);
    } catch (const AppError& e) {
        if (e.message().isEmpty())
            fail("an error without a message");
    }
    if (grid.depth() != 0)
        fail("begin and end of the update do not pair", grid.depth());

    // A grid's own text, in the natural column order, applies back to the same text.
    const QString own = columnStatesToString(grid);
    if (own.contains(QLatin1Char('#'))) {
        ModelGrid again(6, 16 + 2 * static_cast<long long>(own.size()));
        try {
            stringToColumnStates(again, own);
        } catch (const AppError&) {
            fail("a grid's own text is refused");
        }
        if (again.columnCount() != grid.columnCount())
            fail("a grid's own text sets another count", again.columnCount(), grid.columnCount());
    }
    return 0;
}
