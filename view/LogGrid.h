// The log grid: a table view over the log query's result, with one header row (row 0) and
// the data rows below it. It offers what the main window relies on: a sort column set by
// header clicks after a can-sort hook agreed, a cell-colour hook, the selection of whole rows
// (one or several: Shift and Ctrl with clicks and arrows, Ctrl+A), no editing, columns sized,
// moved and fitted to their contents with the mouse, a header menu that shows and hides them,
// and the column-state text of the settings file. Cells are painted by a delegate; no widget
// per cell and no object per row, so a log of a million entries scrolls like one of a hundred.
#pragma once

#include "data/settings/ColumnStates.h"
#include "view/LogGridLink.h"

#include <QColor>
#include <QHeaderView>
#include <QTableView>

#include <QVector>

#include <functional>

class QAction;
class QMenu;

// The states in which the grid draws a cell.
enum class CellState { Normal, Focused, Selected, Fixed, FixedSelected };

// What a cell-colour handler may change; each colour starts as the grid has it.
struct CellColors {
    QColor fill;
    QColor textColor;
    QColor lineColor;
};

class LogGrid;

// The header: draws the grid's sort mark and reports clicks to the grid.
class LogGridHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit LogGridHeader(LogGrid* grid);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    LogGrid* grid_;
};

class LogGrid : public QTableView, public ColumnLayout {
    Q_OBJECT
public:
    // Asked on each header click before the grid sorts; leave allow true to let it sort.
    using CanSortColumnHandler = std::function<void(int column, bool& allow)>;
    // Asked for each data cell the grid draws.
    using CellColorsHandler =
        std::function<void(int column, int row, CellColors& colors, CellState state)>;

    explicit LogGrid(QWidget* parent = nullptr);

    // The grid link: grid column k shows the result field named memberNames[k].
    void setLinkSource(QAbstractItemModel* source, const QStringList& memberNames);
    LogGridLink* link() const { return link_; }

    CanSortColumnHandler onCanSortColumn;
    CellColorsHandler onCellColors;
    // Asked for the mark of a data cell without a value (row from 1); leaving the text empty
    // keeps nullMark(). `alert` draws it bold in the alert colour.
    using NullMarkHandler = std::function<void(int column, int row, QString& text, bool& alert)>;
    NullMarkHandler onNullMark;
    // The mark a cell without a value shows, after the handler.
    QString nullMarkOf(int column, int row, bool& alert) const;
    static constexpr QRgb kAlertMarkColor = 0xffffb000;

    // The column the grid is sorted by, -1 when none.
    int sortColumn() const { return sortColumn_; }
    // Forgets the sort column; the header mark goes away with the next repaint.
    void clearSortColumn();
    // Unselects every data row.
    void clearRowSelection();

    // A run of selected data rows, first to last (rows of the result, from 0).
    struct RowSpan {
        int first = 0;
        int last = 0;
    };
    // The selected data rows as runs in the grid's row order, none overlapping or touching.
    // Read from the selection's ranges, so a million selected rows cost no more than one.
    QVector<RowSpan> selectedRowSpans() const;

    // Row 0 is the header row; data rows start at 1. Only header texts can be set.
    QString cells(int column, int row) const;
    void setCells(int column, int row, const QString& text);
    // Header row plus data rows.
    int rowCount() const;

    // A cell whose field has no value (null) shows nullMark(), dim, where an empty text shows
    // nothing; only on screen: copies and exports keep the cell empty.
    static constexpr QRgb kNullMarkColor = 0xff8a8a8a;
    static bool isNullCell(const QModelIndex& cell);
    static QString nullMark();

    // Lays out rows that arrived since the last layout now, so the scrollbar spans them.
    void layoutNow();

    // Whether a data cell's text is wider than the cell shows (its tooltip is the whole text).
    bool cellIsCutOff(int column, int row) const;

    // The header mark of the sort column: ascending or descending. A header click marks by
    // the grid's own rule (ascending unless the header was marked ascending); whoever sorts
    // the rows sets the order they are really in.
    Qt::SortOrder sortMark() const { return markOrder_; }
    void setSortMark(Qt::SortOrder order);

    // The column-state text of the settings file, and applying one (may throw AppError).
    QString columnStatesText() const;
    void applyColumnStates(const QString& text);
    // The layout "Reset columns" (resetColumnsAction, in the grid's context menu) brings back.
    // Until one is set: every column shown, in its own place, at the header's default width.
    void setDefaultColumnStates(const QString& text) { defaultColumnStates_ = text; }
    void resetColumns();
    QAction* resetColumnsAction() const { return resetColumns_; }

    // The header's menu (a right click on it; object name "GridColumnMenu"): a checkable item
    // per column, in the order shown, that shows or hides it, then "Reset columns".
    QMenu* buildColumnMenu(QWidget* parent);
    // Shows or hides a column as the header menu does: hiding the last shown column is refused
    // (false), since a grid without columns leaves nothing to right-click.
    bool setColumnShown(int column, bool shown);

    // The most rows a double click on a header section's edge reads to fit the column to its
    // contents: those in view first, then their neighbours.
    static constexpr int kFitColumnRows = 1000;

    // ColumnLayout
    int columnCount() const override;
    int shownColumnCount() const override;
    void beginUpdate() override;
    void endUpdate() override;
    void setColumnCount(int count) override;
    double columnWidth(int column) const override;
    void setColumnWidth(int column, int width) override;
    bool isColumnHidden(int column) const override;
    void setColumnHidden(int column, bool hidden) override;
    int columnAtPosition(int position) const override;
    void moveColumn(int column, int position) override;
    void resetColumnOrder() override;

    // The colours the grid draws with when a cell-colour handler leaves them as they are.
    CellColors defaultColors(CellState state) const;
    // The colours of one data cell in the given state, after the cell-colour handler.
    CellColors cellColors(int column, int row, CellState state) const;

protected:
    // A cell whose text is cut off shows the whole text as its tooltip.
    bool viewportEvent(QEvent* event) override;
    // Ctrl+Home and Ctrl+End also bring a current first or last entry back into view.
    void keyPressEvent(QKeyEvent* event) override;
    // The last shown column takes the width the others leave in the view.
    void updateGeometries() override;

private:
    friend class LogGridHeader;
    void headerClicked(int column);
    void openColumnMenu(const QPoint& position);

    // Widens the last shown column to the view's right edge (never below its own width), and
    // gives a column that is no longer last its own width back.
    void fillWidth();

    LogGridLink* link_;
    LogGridHeader* header_;
    QAction* resetColumns_;
    QString defaultColumnStates_;
    int sortColumn_ = -1;
    int markColumn_ = -1;
    Qt::SortOrder markOrder_ = Qt::AscendingOrder;
    int updateDepth_ = 0;
    // The column widened to the edge, -1 for none, and its own width (the user's, or the stored
    // layout's): the width the column-state text records.
    int fillColumn_ = -1;
    int fillOwnWidth_ = 0;
    bool filling_ = false;
};
