// The column-state text on arbitrary input, applied to the tests' column layout, which checks
// every call: the only way out is an AppError, every column or position handed to the grid
// is in range, and no text makes the grid grow beyond what a text of its length can describe.
#include "data/error/AppError.h"
#include "data/settings/ColumnStates.h"
#include "tests/support/FakeColumnLayout.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what, long long a = 0, long long b = 0) {
    std::fprintf(stderr, "column-state property broken: %s (%lld, %lld)\n", what, a, b);
    std::abort();
}

// A grid of six columns that refuses (std::logic_error, which stops the target) a column or
// position out of range and a count beyond what a text of `length` characters can describe:
// every column needs at least a flag and a comma; generous room is granted beyond.
FakeColumnLayout modelGrid(qsizetype length) {
    FakeColumnLayout grid;
    grid.countLimit = 16 + 2 * static_cast<long long>(length);
    grid.setColumnCount(6);
    return grid;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    FakeColumnLayout grid = modelGrid(text.size());
    try {
        stringToColumnStates(grid, text);
    } catch (const AppError& e) {
        if (e.message().isEmpty())
            fail("an error without a message");
    }
    if (grid.updatesBegun != grid.updatesEnded)
        fail("begin and end of the update do not pair", grid.updatesBegun, grid.updatesEnded);

    // A grid's own text, in the natural column order, applies back to the same text.
    const QString own = columnStatesToString(grid);
    if (own.contains(QLatin1Char('#'))) {
        FakeColumnLayout again = modelGrid(own.size());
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
