/*
 * Lets the last column of a grid be saved and restored apart from the others. LayoutWithoutLast
 * passes calls on to the real grid, adjusting counts and positions so that the last column goes
 * unseen, while two free functions write and apply that column's own state. Reordering in both
 * works on a plain list of column numbers, which arrange then turns into moves on the grid.
 */
#include "data/settings/ColumnsApart.h"

#include <QStringList>
#include <QVector>

#include <algorithm>

namespace {

QVector<int> columnOrder(const ColumnLayout& grid) {
    QVector<int> order;
    for (int position = 0; position < grid.columnCount(); ++position)
        order << grid.columnAtPosition(position);
    return order;
}

// Moves the grid's columns into `target`, the column at each position from the left.
void arrange(ColumnLayout& grid, const QVector<int>& target) {
    // Works from the left, so positions already settled stay put while later columns shift right.
    // From 0,1,2 to 2,0,1 takes a single move: column 2 to position 0.
    for (int position = 0; position < target.size(); ++position)
        if (grid.columnAtPosition(position) != target[position])
            grid.moveColumn(target[position], position);
}

} // namespace

int LayoutWithoutLast::columnCount() const {
    return std::max(0, grid_.columnCount() - 1);
}

int LayoutWithoutLast::shownColumnCount() const {
    const int count = grid_.shownColumnCount();
    // An empty grid makes last() -1, which must not reach isColumnHidden.
    return last() >= 0 && !grid_.isColumnHidden(last()) ? count - 1 : count;
}

void LayoutWithoutLast::setColumnCount(int count) {
    grid_.setColumnCount(count + 1);
}

int LayoutWithoutLast::columnAtPosition(int position) const {
    int seen = 0;
    for (int at = 0; at < grid_.columnCount(); ++at) {
        const int column = grid_.columnAtPosition(at);
        if (column == last())
            continue;
        // Counts only the other columns: with the grid showing 0,3,1,2 and 3 the last column,
        // position 1 gives column 1.
        if (seen++ == position)
            return column;
    }
    return -1;
}

void LayoutWithoutLast::moveColumn(int column, int position) {
    QVector<int> order = columnOrder(grid_);
    // Remembered before the removals so that the last column returns to the same grid position.
    // With 0,3,1,2 shown, moving column 2 to position 0 makes the list 2,0,1, and putting 3 back
    // at 1 gives 2,3,0,1.
    const int lastAt = static_cast<int>(order.indexOf(last()));
    order.removeAll(last());
    order.removeAll(column);
    order.insert(std::clamp(position, 0, static_cast<int>(order.size())), column);
    order.insert(lastAt, last());
    arrange(grid_, order);
}

QString lastColumnStateText(const ColumnLayout& grid) {
    const int last = grid.columnCount() - 1;
    if (last < 0)
        return QString();
    return QStringLiteral("%1#%2#%3")
        .arg(static_cast<int>(grid.columnWidth(last)))
        .arg(columnOrder(grid).indexOf(last))
        .arg(grid.isColumnHidden(last) ? 0 : 1);
}

void applyLastColumnState(ColumnLayout& grid, const QString& text) {
    const int last = grid.columnCount() - 1;
    const QStringList parts = text.split(QLatin1Char('#'));
    if (last < 0 || parts.size() != 3)
        return;
    bool widthOk = false, positionOk = false, shownOk = false;
    const int width = parts[0].trimmed().toInt(&widthOk);
    const int position = parts[1].trimmed().toInt(&positionOk);
    const int shown = parts[2].trimmed().toInt(&shownOk);
    // A hidden column reports no width of its own: 0 keeps the width it has.
    if (!widthOk || !positionOk || !shownOk || width < 0 || position < 0 ||
        (shown != 0 && shown != 1))
        return;
    const bool hide = shown == 0;
    // When the last column is already hidden, a shown count of 1 means some other column, so
    // hiding it again is allowed.
    const bool onlyShown = !grid.isColumnHidden(last) && grid.shownColumnCount() == 1;
    if (hide && onlyShown)
        return;
    grid.beginUpdate();
    QVector<int> order = columnOrder(grid);
    order.removeAll(last);
    // The list lacks the last column here, so its size is the rightmost position: in a grid of 7,
    // a stored 9 becomes 6.
    order.insert(std::min(position, static_cast<int>(order.size())), last);
    arrange(grid, order);
    grid.setColumnHidden(last, hide);
    if (width > 0)
        grid.setColumnWidth(last, width);
    grid.endUpdate();
}
