#include "view/LogGrid.h"

#include "dialogs/ErrorDialog.h"
#include "view/GridMenuLook.h"

#include <QAction>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>

namespace {

// Widths of the six log columns before a stored layout exists.
constexpr int kDefaultColumnWidth = 130;
constexpr int kRowHeight = 24;
constexpr int kCellTextMargin = 4;

// The mark of a cell without a value: slanted, and bold for an alert.
QFont markFont(QFont font, bool alert) {
    font.setItalic(true);
    font.setBold(alert);
    return font;
}

// Paints one data cell: fill, text and the cell's right and bottom lines, in the colours of
// the grid's cell colours for the cell's state.
class LogGridDelegate : public QStyledItemDelegate {
public:
    explicit LogGridDelegate(LogGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        CellState state = CellState::Normal;
        if (option.state & QStyle::State_Selected)
            state = index == grid_->currentIndex() ? CellState::Focused : CellState::Selected;
        const CellColors layout = grid_->cellColors(index.column(), index.row() + 1, state);

        painter->save();
        const QRect rect = option.rect;
        painter->fillRect(rect, layout.fill);

        const QString text = displayText(index.data(Qt::DisplayRole), option.locale);
        const QRect textRect = rect.adjusted(kCellTextMargin, 0, -kCellTextMargin - 1, -1);
        if (text.isEmpty() && LogGrid::isNullCell(index)) {
            // A field without a value reads apart from an empty text: a dim, slanted mark; an
            // alert in bold, bright on the dark fill and dark on a selected one.
            bool alert = false;
            const QString mark = grid_->nullMarkOf(index.column(), index.row() + 1, alert);
            const QFont font = markFont(option.font, alert);
            painter->setFont(font);
            const bool selected = state == CellState::Focused || state == CellState::Selected;
            painter->setPen(
                alert ? (selected ? layout.textColor : QColor::fromRgba(LogGrid::kAlertMarkColor))
                      : QColor::fromRgba(LogGrid::kNullMarkColor));
            painter->drawText(
                textRect, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(font).elidedText(mark, Qt::ElideRight, textRect.width()));
        } else if (!text.isEmpty()) {
            const QVariant alignValue = index.data(Qt::TextAlignmentRole);
            const Qt::Alignment align = alignValue.isValid()
                                            ? Qt::Alignment(alignValue.toInt()) | Qt::AlignVCenter
                                            : Qt::AlignLeft | Qt::AlignVCenter;
            painter->setFont(option.font);
            painter->setPen(layout.textColor);
            painter->drawText(
                textRect, int(align),
                option.fontMetrics.elidedText(text, Qt::ElideRight, textRect.width()));
        }
        painter->setPen(QPen(layout.lineColor, 0));
        painter->drawLine(rect.topRight(), rect.bottomRight());
        painter->drawLine(rect.bottomLeft(), rect.bottomRight());
        painter->restore();
    }

    // The width paint needs to show the cell's text (or the null mark) whole: what fitting a
    // column to its contents asks for.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QString text = displayText(index.data(Qt::DisplayRole), option.locale);
        int textWidth = option.fontMetrics.horizontalAdvance(text);
        if (text.isEmpty() && LogGrid::isNullCell(index)) {
            bool alert = false;
            const QString mark = grid_->nullMarkOf(index.column(), index.row() + 1, alert);
            textWidth = QFontMetrics(markFont(option.font, alert)).horizontalAdvance(mark);
        }
        return QSize(textWidth + 2 * kCellTextMargin + 1, kRowHeight);
    }

private:
    LogGrid* grid_;
};

} // namespace

LogGridHeader::LogGridHeader(LogGrid* grid) : QHeaderView(Qt::Horizontal, grid), grid_(grid) {
    setObjectName(QStringLiteral("LogGridHeader"));
    setSectionsClickable(true);
    setSectionsMovable(true);
    // Fitting a column to its contents (a double click on a section's edge) reads a bounded
    // number of rows, however many the result holds.
    setResizeContentsPrecision(LogGrid::kFitColumnRows);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setHighlightSections(false);
    setSortIndicatorShown(false);
    setSectionResizeMode(QHeaderView::Interactive);
    setDefaultSectionSize(kDefaultColumnWidth);
    setMinimumSectionSize(8);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void LogGridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    // The base leaves its text clip on the painter.
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    // The mark is drawn from the grid's sort column, so it goes away once that is cleared.
    if (logicalIndex != grid_->sortColumn())
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const int size = 8;
    const QPointF centre(rect.right() - size - 2, rect.center().y() + 0.5);
    QPainterPath mark;
    if (grid_->sortMark() == Qt::AscendingOrder) {
        mark.moveTo(centre.x() - size / 2.0, centre.y() + size / 4.0);
        mark.lineTo(centre.x() + size / 2.0, centre.y() + size / 4.0);
        mark.lineTo(centre.x(), centre.y() - size / 4.0);
    } else {
        mark.moveTo(centre.x() - size / 2.0, centre.y() - size / 4.0);
        mark.lineTo(centre.x() + size / 2.0, centre.y() - size / 4.0);
        mark.lineTo(centre.x(), centre.y() + size / 4.0);
    }
    mark.closeSubpath();
    painter->fillPath(mark, palette().color(QPalette::ButtonText));
    painter->restore();
}

LogGrid::LogGrid(QWidget* parent)
    : QTableView(parent), link_(new LogGridLink(this)), header_(new LogGridHeader(this)),
      resetColumns_(new QAction(QStringLiteral("Reset columns"), this)) {
    setHorizontalHeader(header_);
    setModel(link_);
    setItemDelegate(new LogGridDelegate(this));
    // One fixed header row, no fixed column.
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    setShowGrid(false); // the delegate draws each cell's lines in its layout's colour
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab and Shift+Tab move on to the window's other controls; the arrow keys move within.
    setTabKeyNavigation(false);
    setSortingEnabled(false); // sorting is the header-click protocol below, not the model's
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::black); // solid black background fill
    setPalette(pal);
    connect(header_, &QHeaderView::sectionClicked, this, &LogGrid::headerClicked);
    connect(header_, &QWidget::customContextMenuRequested, this, &LogGrid::openColumnMenu);
    // A width the user drags onto the widened column is its own from then on.
    connect(header_, &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        if (!filling_ && column == fillColumn_)
            fillOwnWidth_ = size;
    });
    connect(header_, &QHeaderView::sectionCountChanged, this, [this] { fillColumn_ = -1; });
    resetColumns_->setObjectName(QStringLiteral("ResetColumnsAction"));
    connect(resetColumns_, &QAction::triggered, this,
            [this] { guarded([this] { resetColumns(); }); });
}

void LogGrid::keyPressEvent(QKeyEvent* event) {
    QTableView::keyPressEvent(event);
    // The view scrolls only when the current cell changes; the first or last entry may be
    // current already, scrolled out of view.
    const bool toAnEnd = event->key() == Qt::Key_Home || event->key() == Qt::Key_End;
    if (toAnEnd && event->modifiers().testFlag(Qt::ControlModifier) && currentIndex().isValid())
        scrollTo(currentIndex());
}

bool LogGrid::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip)
        return QTableView::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex cell = indexAt(help->pos());
    if (!cell.isValid() || !cellIsCutOff(cell.column(), cell.row() + 1)) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    QToolTip::showText(help->globalPos(), cell.data(Qt::DisplayRole).toString(), viewport(),
                       visualRect(cell));
    return true;
}

void LogGrid::layoutNow() {
    executeDelayedItemsLayout();
    updateGeometries();
}

bool LogGrid::cellIsCutOff(int column, int row) const {
    const QModelIndex cell = link_->index(row - 1, column);
    if (!cell.isValid())
        return false;
    const QString text = cell.data(Qt::DisplayRole).toString();
    // The room the delegate leaves for the text.
    const int room = header_->sectionSize(column) - 2 * kCellTextMargin - 1;
    return !text.isEmpty() && fontMetrics().horizontalAdvance(text) > room;
}

void LogGrid::setLinkSource(QAbstractItemModel* source, const QStringList& memberNames) {
    link_->setSource(source, memberNames);
}

void LogGrid::headerClicked(int column) {
    bool allow = true;
    if (onCanSortColumn)
        onCanSortColumn(column, allow);
    if (!allow)
        return;
    // Ascending unless this header carries an ascending mark already.
    const bool hadAscending =
        markColumn_ == column && sortColumn_ == column && markOrder_ == Qt::AscendingOrder;
    markOrder_ = hadAscending ? Qt::DescendingOrder : Qt::AscendingOrder;
    markColumn_ = column;
    sortColumn_ = column;
    header_->viewport()->update();
}

void LogGrid::setSortMark(Qt::SortOrder order) {
    markOrder_ = order;
    header_->viewport()->update();
}

void LogGrid::clearSortColumn() {
    sortColumn_ = -1;
}

void LogGrid::clearRowSelection() {
    if (QItemSelectionModel* selection = selectionModel()) {
        selection->clearSelection();
        selection->clearCurrentIndex();
    }
}

QVector<LogGrid::RowSpan> LogGrid::selectedRowSpans() const {
    QVector<RowSpan> spans;
    const QItemSelectionModel* selection = selectionModel();
    if (!selection)
        return spans;
    // Ranges come in the order they were selected, and a row may lie in several (one per run
    // of adjacent columns once columns are moved).
    for (const QItemSelectionRange& range : selection->selection()) {
        if (range.isValid())
            spans.push_back({range.top(), range.bottom()});
    }
    std::sort(spans.begin(), spans.end(),
              [](const RowSpan& a, const RowSpan& b) { return a.first < b.first; });
    QVector<RowSpan> merged;
    for (const RowSpan& span : spans) {
        if (!merged.isEmpty() && span.first <= merged.last().last + 1)
            merged.last().last = std::max(merged.last().last, span.last);
        else
            merged.push_back(span);
    }
    return merged;
}

void LogGrid::updateGeometries() {
    QTableView::updateGeometries();
    fillWidth();
}

void LogGrid::fillWidth() {
    if (filling_)
        return;
    const QScopedValueRollback<bool> guard(filling_, true);
    int last = -1;
    for (int position = header_->count() - 1; position >= 0 && last < 0; --position) {
        if (!header_->isSectionHidden(header_->logicalIndex(position)))
            last = header_->logicalIndex(position);
    }
    if (last != fillColumn_) {
        if (fillColumn_ >= 0 && fillColumn_ < header_->count())
            header_->resizeSection(fillColumn_, fillOwnWidth_);
        fillColumn_ = last;
        fillOwnWidth_ = last >= 0 ? header_->sectionSize(last) : 0;
    }
    if (last < 0)
        return;
    const int others = header_->length() - header_->sectionSize(last);
    header_->resizeSection(last, std::max(fillOwnWidth_, viewport()->width() - others));
}

bool LogGrid::isNullCell(const QModelIndex& cell) {
    // The value itself (not its text) tells a missing value from an empty text.
    // A column the result lacks has neither.
    return cell.isValid() && cell.data(Qt::DisplayRole).isValid() &&
           !cell.data(Qt::EditRole).isValid();
}

QString LogGrid::nullMark() {
    return QStringLiteral("(none)");
}

QString LogGrid::nullMarkOf(int column, int row, bool& alert) const {
    QString text;
    alert = false;
    if (onNullMark)
        onNullMark(column, row, text, alert);
    return text.isEmpty() ? nullMark() : text;
}

QString LogGrid::cells(int column, int row) const {
    if (row == 0)
        return link_->headerText(column);
    const QModelIndex cell = link_->index(row - 1, column);
    return cell.isValid() ? cell.data(Qt::DisplayRole).toString() : QString();
}

void LogGrid::setCells(int column, int row, const QString& text) {
    if (row == 0)
        link_->setHeaderText(column, text);
}

int LogGrid::rowCount() const {
    return 1 + link_->rowCount();
}

CellColors LogGrid::defaultColors(CellState state) const {
    const QPalette& pal = palette();
    switch (state) {
    case CellState::Focused:
    case CellState::Selected:
        return {pal.color(QPalette::Highlight), pal.color(QPalette::HighlightedText),
                pal.color(QPalette::Mid)};
    case CellState::Normal:
    case CellState::Fixed:
    case CellState::FixedSelected:
        break;
    }
    return {pal.color(QPalette::Base), pal.color(QPalette::Text), pal.color(QPalette::Mid)};
}

CellColors LogGrid::cellColors(int column, int row, CellState state) const {
    CellColors layout = defaultColors(state);
    if (onCellColors)
        onCellColors(column, row, layout, state);
    return layout;
}

QString LogGrid::columnStatesText() const {
    return columnStatesToString(*this);
}

void LogGrid::applyColumnStates(const QString& text) {
    stringToColumnStates(*this, text);
}

void LogGrid::resetColumns() {
    if (!defaultColumnStates_.isEmpty()) {
        applyColumnStates(defaultColumnStates_);
        return;
    }
    beginUpdate();
    resetColumnOrder();
    for (int column = 0; column < columnCount(); ++column) {
        setColumnHidden(column, false);
        setColumnWidth(column, header_->defaultSectionSize());
    }
    endUpdate();
}

QMenu* LogGrid::buildColumnMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("GridColumnMenu"));
    const bool oneShown = shownColumnCount() <= 1;
    for (int position = 0; position < columnCount(); ++position) {
        const int column = columnAtPosition(position);
        const bool shown = !isColumnHidden(column);
        QAction* item = menu->addAction(link_->headerText(column));
        item->setCheckable(true);
        item->setChecked(shown);
        item->setEnabled(!(shown && oneShown));
        connect(item, &QAction::toggled, this,
                [this, column](bool show) { setColumnShown(column, show); });
    }
    menu->addSeparator();
    menu->addAction(resetColumns_);
    styleGridMenu(menu);
    return menu;
}

bool LogGrid::setColumnShown(int column, bool shown) {
    if (column < 0 || column >= columnCount())
        return false;
    if (!shown && !isColumnHidden(column) && shownColumnCount() <= 1)
        return false;
    setColumnHidden(column, !shown);
    return true;
}

void LogGrid::openColumnMenu(const QPoint& position) {
    QPointer<QMenu> menu = buildColumnMenu(this);
    menu->exec(header_->viewport()->mapToGlobal(position));
    delete menu.data();
}

// ColumnLayout over the header. Logical index = column number; visual index = position.

int LogGrid::columnCount() const {
    return link_->columnCount();
}

int LogGrid::shownColumnCount() const {
    return header_->count() - header_->hiddenSectionCount();
}

void LogGrid::beginUpdate() {
    if (updateDepth_++ == 0)
        setUpdatesEnabled(false);
}

void LogGrid::endUpdate() {
    if (updateDepth_ > 0 && --updateDepth_ == 0)
        setUpdatesEnabled(true);
}

void LogGrid::setColumnCount(int count) {
    link_->setColumnCountTo(count);
}

double LogGrid::columnWidth(int column) const {
    return column == fillColumn_ ? fillOwnWidth_ : header_->sectionSize(column);
}

void LogGrid::setColumnWidth(int column, int width) {
    if (column == fillColumn_) {
        fillOwnWidth_ = width;
        header_->resizeSection(column, width);
        fillWidth();
        return;
    }
    header_->resizeSection(column, width);
}

bool LogGrid::isColumnHidden(int column) const {
    return header_->isSectionHidden(column);
}

void LogGrid::setColumnHidden(int column, bool hidden) {
    header_->setSectionHidden(column, hidden);
    fillWidth();
}

int LogGrid::columnAtPosition(int position) const {
    return header_->logicalIndex(position);
}

void LogGrid::moveColumn(int column, int position) {
    header_->moveSection(header_->visualIndex(column), position);
    fillWidth();
}

void LogGrid::resetColumnOrder() {
    for (int column = 0; column < header_->count(); ++column)
        header_->moveSection(header_->visualIndex(column), column);
    fillWidth();
}
