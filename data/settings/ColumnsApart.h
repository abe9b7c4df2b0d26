// A grid's layout split in two for the settings file: the grid without its last column, whose
// column-state text (ColumnStates.h) keeps the form it had before that column existed, and the
// last column's own state (width, position, shown) in a short text of its own:
//   w#p#v
// w its width in whole pixels (0 for a hidden column, whose width the grid does not tell), p
// its position from the left among all columns, v "1" shown or
// "0" hidden. Example: 80#6#1.
#pragma once

#include "data/settings/ColumnStates.h"

#include <QString>

// The grid as if its last column were not there: columns are numbered as in the grid, positions
// count the other columns only. Changing the count keeps the last column; resetting the order
// puts it last.
class LayoutWithoutLast : public ColumnLayout {
public:
    explicit LayoutWithoutLast(ColumnLayout& grid) : grid_(grid) {}

    int columnCount() const override;
    int shownColumnCount() const override;
    void setColumnCount(int count) override;
    double columnWidth(int column) const override { return grid_.columnWidth(column); }
    void setColumnWidth(int column, int width) override { grid_.setColumnWidth(column, width); }
    int columnAtPosition(int position) const override;
    void moveColumn(int column, int position) override;
    void resetColumnOrder() override { grid_.resetColumnOrder(); }
    bool isColumnHidden(int column) const override { return grid_.isColumnHidden(column); }
    void setColumnHidden(int column, bool hidden) override {
        grid_.setColumnHidden(column, hidden);
    }
    void beginUpdate() override { grid_.beginUpdate(); }
    void endUpdate() override { grid_.endUpdate(); }

private:
    int last() const { return grid_.columnCount() - 1; }
    ColumnLayout& grid_;
};

// The last column's state as text.
QString lastColumnStateText(const ColumnLayout& grid);
// Applies such a text to the last column. A text that is not of that form, or would hide the
// only shown column, changes nothing (a hand-edited value must not cost the grid its layout);
// a position past the end puts the column last.
void applyLastColumnState(ColumnLayout& grid, const QString& text);
