// The column-state text of a grid: its column layout as one line of text,
//   N#w0,w1,...#p0,p1,...#v0,v1,...
// N the number of columns (shown and hidden), then N widths (whole logical pixels, fraction
// dropped), then the column shown at each position counting from 0, then "1"/"0" per column
// for shown/hidden. Applying gives the shown columns, from the left, the widths from the
// first on; so the widths are written in that order: the shown columns' from the left, then
// the hidden columns' (which applying passes over). Unmoved, all shown, that is column order.
// Example: 6#120,95,140,140,60,50#0,1,2,3,4,5#1,1,1,1,1,1
#pragma once

#include <QString>

// The layout of a grid's columns. A column is addressed by its number (its place in the
// grid's own column order, unaffected by moves); a position is where it is shown, from the left.
class ColumnLayout {
public:
    virtual ~ColumnLayout() = default;

    // All columns, shown and hidden.
    virtual int columnCount() const = 0;
    // The columns the grid shows (hidden ones not counted).
    virtual int shownColumnCount() const = 0;
    virtual void setColumnCount(int count) = 0;

    virtual double columnWidth(int column) const = 0;
    virtual void setColumnWidth(int column, int width) = 0;

    // The column shown at a position (0 .. columnCount()-1, hidden columns keep theirs).
    virtual int columnAtPosition(int position) const = 0;
    // Moves a column to a position, shifting the columns in between.
    virtual void moveColumn(int column, int position) = 0;
    // Forgets every move: each column back at the position of its number.
    virtual void resetColumnOrder() = 0;

    virtual bool isColumnHidden(int column) const = 0;
    virtual void setColumnHidden(int column, bool hidden) = 0;

    // Brackets a series of changes, so the grid redraws once. Always called in pairs, also
    // when applying stops with an error.
    virtual void beginUpdate() = 0;
    virtual void endUpdate() = 0;
};

QString columnStatesToString(const ColumnLayout& grid);

// Applies a column-state text:
// 1. a text without "#" is ignored;
// 2. within one update: the column order is reset, every column shown, the count set to N;
// 3. a non-empty order section rearranges the columns into that order;
// 4. each column whose flag is 0 is hidden, from the last column to the first;
// 5. the shown columns take, from the left, the widths at the same positions.
// The whole text is read before the grid changes: a text that cannot be applied leaves the
// grid as it was. An entry that is not a decimal integer throws AppError "'<entry>' is not a
// valid integer value"; a missing section, a section with too few entries or a column number
// out of range throws AppError "List index out of bounds (<index>)", the first such entry in
// the order of the steps above; a text under which no column would show (every column hidden,
// or every shown one 0 wide or less) throws AppError "no column is shown".
void stringToColumnStates(ColumnLayout& grid, const QString& text);
