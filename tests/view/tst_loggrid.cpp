// The log grid on its own, over a model that plays the query's result.
#include "data/error/AppError.h"
#include "view/LogGrid.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>

namespace {

const QStringList kMembers = {"SerialNumber", "GageUser", "CheckOutTime",
                              "CheckInTime",  "GageID",   "ID"};

// A result of `rows` rows whose fields come in another order than the grid's columns, with
// one field the grid does not show. Cell text is "<field>:<row>". Counts the cells read.
class FakeResult : public QAbstractTableModel {
public:
    explicit FakeResult(int rows, QStringList fields = {"id", "GageUser", "Remark", "SERIALNUMBER",
                                                        "CheckInTime", "CheckOutTime", "GageID"})
        : rows_(rows), fields_(std::move(fields)) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : rows_;
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : fields_.size();
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole)
            return {};
        ++reads;
        return QStringLiteral("%1:%2").arg(fields_.at(index.column())).arg(index.row());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return fields_.value(section);
        return {};
    }
    // A re-query: the result is replaced, possibly by one with other fields.
    void requery(int rows, const QStringList& fields) {
        beginResetModel();
        rows_ = rows;
        fields_ = fields;
        endResetModel();
    }
    QStringList fields() const { return fields_; }

    mutable long long reads = 0;

private:
    int rows_;
    QStringList fields_;
};

// One row whose values are given: a null value (an invalid QVariant) has the empty text, as in
// the query's result.
class ValuesResult : public QAbstractTableModel {
public:
    explicit ValuesResult(QVariantList values) : values_(std::move(values)) {}
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 1; }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(values_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        const QVariant value = values_.value(index.column());
        if (role == Qt::DisplayRole)
            return value.toString();
        return role == Qt::EditRole ? value : QVariant();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return kMembers.value(section);
        return {};
    }

private:
    QVariantList values_;
};

// Shows `grid` over `result` at `size`; false when the window never shows.
bool showGrid(LogGrid& grid, QAbstractItemModel& result, QSize size,
              const QStringList& members = kMembers) {
    grid.setLinkSource(&result, members);
    grid.resize(size);
    grid.show();
    return QTest::qWaitForWindowExposed(&grid);
}

QPoint headerCentre(LogGrid& grid, int column) {
    QHeaderView* header = grid.horizontalHeader();
    return QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                  header->height() / 2);
}

void clickHeader(LogGrid& grid, int column) {
    QTest::mouseClick(grid.horizontalHeader()->viewport(), Qt::LeftButton, {},
                      headerCentre(grid, column));
}

QPoint cellCentre(LogGrid& grid, int column, int dataRow) {
    return grid.visualRect(grid.model()->index(dataRow, column)).center();
}

// The selected rows as text: runs "first-last" or single rows, comma-separated.
QString spansText(const QVector<LogGrid::RowSpan>& spans) {
    QStringList parts;
    for (const LogGrid::RowSpan& span : spans)
        parts << (span.first == span.last ? QString::number(span.first)
                                          : QStringLiteral("%1-%2").arg(span.first).arg(span.last));
    return parts.join(QLatin1Char(','));
}

// Runs a step of the user's on the grid: "click:R", "shift:R" and "ctrl:R" click data row R
// (with Shift or Ctrl held), "shift+down", "shift+up" and "ctrl+a" press those keys.
void userStep(LogGrid& grid, const QString& step) {
    const QStringList parts = step.split(QLatin1Char(':'));
    if (parts.size() == 2) {
        const QHash<QString, Qt::KeyboardModifiers> held{
            {"click", Qt::NoModifier}, {"shift", Qt::ShiftModifier}, {"ctrl", Qt::ControlModifier}};
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, held.value(parts[0]),
                          cellCentre(grid, 1, parts[1].toInt()));
        return;
    }
    if (step == QLatin1String("shift+down"))
        QTest::keyClick(&grid, Qt::Key_Down, Qt::ShiftModifier);
    else if (step == QLatin1String("shift+up"))
        QTest::keyClick(&grid, Qt::Key_Up, Qt::ShiftModifier);
    else if (step == QLatin1String("ctrl+a"))
        QTest::keyClick(&grid, Qt::Key_A, Qt::ControlModifier);
    else
        QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
}

// Drags on the header from one point to another with the left button, in small steps.
void dragOnHeader(LogGrid& grid, QPoint from, QPoint to) {
    QWidget* viewport = grid.horizontalHeader()->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    const int steps = 8;
    for (int step = 1; step <= steps; ++step)
        QTest::mouseMove(viewport, from + (to - from) * step / steps);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
}

QAction* menuItem(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// The menu's items: "[x] text" checked, "[ ] text" unchecked, "(...)" around a disabled one.
QStringList menuItems(QMenu* menu) {
    QStringList items;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            items << QStringLiteral("-");
            continue;
        }
        QString item = action->isCheckable()
                           ? (action->isChecked() ? QStringLiteral("[x] ") : QStringLiteral("[ ] "))
                           : QString();
        item += action->text();
        items << (action->isEnabled() ? item : QLatin1Char('(') + item + QLatin1Char(')'));
    }
    return items;
}

} // namespace

class TestLogGrid : public QObject {
    Q_OBJECT

private slots:
    void linkShowsEachMemberByName() {
        FakeResult result(3);
        LogGrid grid;
        grid.setLinkSource(&result, kMembers);
        QCOMPARE(grid.columnCount(), 6);
        QCOMPARE(grid.rowCount(), 4); // header row + 3 data rows
        for (int c = 0; c < kMembers.size(); ++c)
            QCOMPARE(grid.cells(c, 0), kMembers[c]);
        QCOMPARE(grid.cells(0, 1), QStringLiteral("SERIALNUMBER:0"));
        QCOMPARE(grid.cells(2, 3), QStringLiteral("CheckOutTime:2"));
        QCOMPARE(grid.cells(5, 2), QStringLiteral("id:1"));
        // A result without a member's field leaves that column empty.
        result.requery(2, {"SerialNumber", "GageUser"});
        QCOMPARE(grid.cells(1, 2), QStringLiteral("GageUser:1"));
        QCOMPARE(grid.cells(4, 1), QString());
        QCOMPARE(grid.columnCount(), 6);
    }

    void headerClicksMarkAndRecord_data() {
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<QString>("marks"); // after each click: A ascending, D descending
        QTest::newRow("one column toggles") << QList<int>{1, 1, 1} << QStringLiteral("ADA");
        QTest::newRow("another column starts ascending")
            << QList<int>{1, 2, 1} << QStringLiteral("AAA");
        QTest::newRow("mark moves and comes back")
            << QList<int>{3, 3, 4, 3, 3} << QStringLiteral("ADAAD");
    }
    void headerClicksMarkAndRecord() {
        QFETCH(QList<int>, clicks);
        QFETCH(QString, marks);
        FakeResult result(5);
        LogGrid grid;
        QVERIFY(showGrid(grid, result, QSize(900, 300)));

        QList<int> asked;
        QList<int> sortColumnWhenAsked;
        grid.onCanSortColumn = [&](int column, bool& allow) {
            QVERIFY(allow); // preset to true
            asked << column;
            sortColumnWhenAsked << grid.sortColumn();
        };
        int previous = -1;
        for (int i = 0; i < clicks.size(); ++i) {
            clickHeader(grid, clicks[i]);
            QCOMPARE(asked.size(), i + 1);
            QCOMPARE(asked.last(), clicks[i]);
            // The hook is asked before the grid records the column.
            QCOMPARE(sortColumnWhenAsked.last(), previous);
            QCOMPARE(grid.sortColumn(), clicks[i]);
            QCOMPARE(grid.sortMark(),
                     marks[i] == QLatin1Char('A') ? Qt::AscendingOrder : Qt::DescendingOrder);
            previous = clicks[i];
        }
    }

    void refusedSortChangesNothing() {
        FakeResult result(5);
        LogGrid grid;
        QVERIFY(showGrid(grid, result, QSize(900, 300)));
        clickHeader(grid, 2);
        grid.onCanSortColumn = [](int, bool& allow) {
            allow = false;
        };
        clickHeader(grid, 4);
        QCOMPARE(grid.sortColumn(), 2);
        clickHeader(grid, 2);
        QCOMPARE(grid.sortMark(), Qt::AscendingOrder);
        grid.clearSortColumn();
        QCOMPARE(grid.sortColumn(), -1);
    }

    // The mark is painted on the sort column's header, and gone once the column is cleared.
    void sortMarkIsDrawnFromSortColumn() {
        FakeResult result(2);
        LogGrid grid;
        QVERIFY(showGrid(grid, result, QSize(900, 200)));
        QHeaderView* header = grid.horizontalHeader();
        const QColor ink = header->palette().color(QPalette::ButtonText);
        auto markShown = [&](int column) {
            const QImage image = header->viewport()->grab().toImage();
            const int right = header->sectionViewportPosition(column) + header->sectionSize(column);
            const QRect markArea(right - 16, 0, 12, header->height());
            for (int y = markArea.top(); y <= markArea.bottom(); ++y)
                for (int x = markArea.left(); x <= markArea.right(); ++x)
                    if (image.pixelColor(x, y) == ink)
                        return true;
            return false;
        };
        QVERIFY(!markShown(3));
        clickHeader(grid, 3);
        QVERIFY(markShown(3));
        QVERIFY(!markShown(2));
        grid.clearSortColumn();
        QVERIFY(!markShown(3));
    }

    void headersColumnsAndWidthsSurviveRequery() {
        FakeResult result(5);
        LogGrid grid;
        grid.setLinkSource(&result, kMembers);
        grid.resize(900, 300);
        grid.show();
        grid.setCells(5, 0, QStringLiteral("Log ID"));
        grid.setCells(2, 1, QStringLiteral("edited")); // data cells cannot be changed
        grid.setColumnWidth(2, 222);
        grid.setColumnWidth(5, 61);
        const QStringList fields = result.fields();
        result.requery(0, {}); // closed: no rows, no fields
        QCOMPARE(grid.rowCount(), 1);
        QCOMPARE(grid.columnCount(), 6);
        result.requery(7, fields); // opened again
        QCOMPARE(grid.rowCount(), 8);
        QCOMPARE(grid.cells(5, 0), QStringLiteral("Log ID"));
        QCOMPARE(grid.cells(0, 0), QStringLiteral("SerialNumber"));
        QCOMPARE(grid.cells(2, 1), QStringLiteral("CheckOutTime:0"));
        QCOMPARE(grid.columnWidth(2), 222.0);
        QCOMPARE(grid.columnWidth(5), 61.0);
    }

    void columnStatesBothWays() {
        FakeResult result(2);
        LogGrid grid;
        grid.setLinkSource(&result, kMembers);
        const int widths[] = {120, 95, 140, 141, 60, 50};
        for (int c = 0; c < 6; ++c)
            grid.setColumnWidth(c, widths[c]);
        QCOMPARE(grid.columnStatesText(),
                 QStringLiteral("6#120,95,140,141,60,50#0,1,2,3,4,5#1,1,1,1,1,1"));

        grid.applyColumnStates(QStringLiteral("6#70,71,72,73,74,75#0,1,2,3,4,5#1,1,1,1,1,1"));
        for (int c = 0; c < 6; ++c)
            QCOMPARE(grid.columnWidth(c), 70.0 + c);
        QCOMPARE(grid.shownColumnCount(), 6);
        QCOMPARE(grid.columnStatesText(),
                 QStringLiteral("6#70,71,72,73,74,75#0,1,2,3,4,5#1,1,1,1,1,1"));

        QVERIFY_THROWS_EXCEPTION(AppError, grid.applyColumnStates(QStringLiteral(
                                               "6#80,x,82,83,84,85#0,1,2,3,4,5#1,1,1,1,1,1")));
        QCOMPARE(grid.columnWidth(1), 71.0); // widths come last: nothing of them applied
        QCOMPARE(grid.columnCount(), 6);
    }

    void selectsWholeRowsAndNeverEdits() {
        FakeResult result(10);
        LogGrid grid;
        QVERIFY(showGrid(grid, result, QSize(900, 400)));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cellCentre(grid, 2, 3));
        QCOMPARE(grid.selectionModel()->selectedRows().size(), 1);
        QCOMPARE(grid.selectionModel()->selectedRows().first().row(), 3);
        QCOMPARE(grid.selectionModel()->selectedIndexes().size(), 6);
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cellCentre(grid, 1, 5));

        QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, cellCentre(grid, 1, 5));
        QTest::keyClick(&grid, Qt::Key_F2);
        QTest::keyClick(&grid, Qt::Key_A);
        QVERIFY(!(grid.model()->flags(grid.model()->index(5, 1)) & Qt::ItemIsEditable));
        QVERIFY(grid.findChildren<QLineEdit*>().isEmpty());
        QCOMPARE(grid.cells(1, 6), QStringLiteral("GageUser:5"));

        grid.clearRowSelection();
        QVERIFY(grid.selectionModel()->selectedIndexes().isEmpty());
    }

    // Shift and Ctrl extend the selection of whole rows, with clicks and arrows; Ctrl+A takes
    // every row. The runs come in the grid's row order, whatever order they were made in.
    void selectionExtends_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("selected");
        QTest::newRow("a click") << QStringList{"click:3"} << "3";
        QTest::newRow("shift+click down") << QStringList{"click:3", "shift:6"} << "3-6";
        QTest::newRow("shift+click up") << QStringList{"click:6", "shift:2"} << "2-6";
        QTest::newRow("ctrl+click adds, out of order")
            << QStringList{"click:8", "ctrl:3", "ctrl:5"} << "3,5,8";
        QTest::newRow("ctrl+click next to a run joins it")
            << QStringList{"click:3", "shift:5", "ctrl:6"} << "3-6";
        QTest::newRow("ctrl+click takes a row out")
            << QStringList{"click:3", "shift:6", "ctrl:4"} << "3,5-6";
        QTest::newRow("shift+arrows")
            << QStringList{"click:3", "shift+down", "shift+down"} << "3-5";
        QTest::newRow("shift+arrows back over the anchor")
            << QStringList{"click:4", "shift+down", "shift+up", "shift+up"} << "3-4";
        QTest::newRow("ctrl+a") << QStringList{"click:3", "ctrl:5", "ctrl+a"} << "0-9";
    }
    void selectionExtends() {
        QFETCH(QStringList, steps);
        QFETCH(QString, selected);
        FakeResult result(10);
        LogGrid grid;
        QVERIFY(showGrid(grid, result, QSize(900, 400)));
        grid.setFocus();
        for (const QString& step : steps)
            userStep(grid, step);
        QCOMPARE(spansText(grid.selectedRowSpans()), selected);
        // Whole rows, and only those.
        for (int row = 0; row < 10; ++row) {
            bool inSpans = false;
            for (const LogGrid::RowSpan& span : grid.selectedRowSpans())
                inSpans = inSpans || (row >= span.first && row <= span.last);
            QCOMPARE(grid.selectionModel()->isRowSelected(row), inSpans);
        }
        QCOMPARE(grid.selectionModel()->selectedIndexes().size(),
                 6 * int(grid.selectionModel()->selectedRows().size()));
    }

    // Ctrl+A on a million rows is one run, found without reading a cell or a row index.
    void selectAllOfAMillionRows() {
        FakeResult result(1'000'000);
        LogGrid grid;
        QVERIFY(showGrid(grid, result, QSize(900, 400)));
        grid.setFocus();
        const long long readsBefore = result.reads;
        QTest::keyClick(&grid, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(spansText(grid.selectedRowSpans()), QStringLiteral("0-999999"));
        QVERIFY2(result.reads - readsBefore < 1000,
                 qPrintable(QString::number(result.reads - readsBefore)));
        QCOMPARE(grid.selectionModel()->selection().size(), 1);
    }

    // A right click on the header opens its menu: the columns as shown, each checked while
    // shown; an item hides or shows its column, and the last shown column cannot be hidden.
    void headerMenuShowsAndHidesColumns() {
        FakeResult result(3);
        LogGrid grid;
        QVERIFY(showGrid(grid, result, QSize(900, 300)));
        grid.setCells(5, 0, QStringLiteral("Log ID"));
        grid.moveColumn(5, 0);
        QHeaderView* header = grid.horizontalHeader();
        QStringList seen;
        QTimer::singleShot(0, &grid, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            seen << menu->objectName() << menuItems(menu);
            QAction* user = menuItem(menu, QStringLiteral("GageUser"));
            if (user)
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(user).center());
            if (menu->isVisible())
                menu->close();
        });
        const QPoint at = headerCentre(grid, 2);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, header->viewport()->mapToGlobal(at));
        QApplication::sendEvent(header->viewport(), &event);
        QCOMPARE(seen, (QStringList{"GridColumnMenu", "[x] Log ID", "[x] SerialNumber",
                                    "[x] GageUser", "[x] CheckOutTime", "[x] CheckInTime",
                                    "[x] GageID", "-", "Reset columns"}));
        QVERIFY(grid.isColumnHidden(1));
        QCOMPARE(grid.sortColumn(), -1); // the menu is not a header click

        std::unique_ptr<QMenu> menu(grid.buildColumnMenu(&grid));
        QAction* user = menuItem(menu.get(), QStringLiteral("GageUser"));
        QVERIFY(user && !user->isChecked());
        user->trigger();
        QVERIFY(!grid.isColumnHidden(1));

        // Down to one shown column: its item is disabled, and hiding it is refused.
        for (const int column : {5, 0, 1, 2, 4})
            QVERIFY(grid.setColumnShown(column, false));
        menu.reset(grid.buildColumnMenu(&grid));
        QCOMPARE(menuItems(menu.get()),
                 (QStringList{"[ ] Log ID", "[ ] SerialNumber", "[ ] GageUser", "[ ] CheckOutTime",
                              "([x] CheckInTime)", "[ ] GageID", "-", "Reset columns"}));
        menuItem(menu.get(), QStringLiteral("CheckInTime"))->trigger();
        QVERIFY(!grid.setColumnShown(3, false));
        QCOMPARE(grid.shownColumnCount(), 1);
        QVERIFY(!grid.isColumnHidden(3));
    }

    // A double click on a section's edge fits the column to the widest text of the rows it
    // reads: those in view and a bounded number more, however many the result holds.
    void doubleClickOnTheEdgeFitsTheColumn() {
        FakeResult result(1'000'000);
        LogGrid grid;
        QVERIFY(showGrid(grid, result, QSize(900, 300)));
        grid.setColumnWidth(1, 30);
        grid.verticalScrollBar()->setValue(500'000);
        QHeaderView* header = grid.horizontalHeader();
        const int edge = header->sectionViewportPosition(1) + header->sectionSize(1) - 1;
        const long long readsBefore = result.reads;
        QTest::mouseDClick(header->viewport(), Qt::LeftButton, {},
                           QPoint(edge, header->height() / 2));
        const long long reads = result.reads - readsBefore;
        QVERIFY2(reads <= 2 * LogGrid::kFitColumnRows, qPrintable(QString::number(reads)));
        QVERIFY(header->sectionSize(1) > 30);
        // Every row in view shows its text whole.
        const int top = grid.rowAt(0);
        const int bottom = grid.rowAt(grid.viewport()->height() - 1);
        QVERIFY(top >= 500'000 && bottom > top);
        for (int row = top; row <= bottom; ++row)
            QVERIFY2(!grid.cellIsCutOff(1, row + 1), qPrintable(QString::number(row)));
        QCOMPARE(grid.sortColumn(), -1);
    }

    // A layout made with the mouse and the header menu (a column dragged to the front, one
    // hidden, one widened) comes back whole on a new grid from its column-state text, which
    // keeps its form: count, widths, order, flags.
    void mouseLayoutSurvivesColumnStates() {
        FakeResult result(5);
        LogGrid grid;
        QVERIFY(showGrid(grid, result, QSize(900, 300)));
        for (int column = 0; column < 6; ++column)
            grid.setColumnWidth(column, 100 + column);
        QHeaderView* header = grid.horizontalHeader();

        // Dropped on the first quarter of the first section: in front of it.
        dragOnHeader(grid, headerCentre(grid, 5), QPoint(20, header->height() / 2));
        QCOMPARE(grid.columnAtPosition(0), 5);
        QCOMPARE(grid.sortColumn(), -1); // a drag is not a click
        std::unique_ptr<QMenu> menu(grid.buildColumnMenu(&grid));
        menuItem(menu.get(), QStringLiteral("CheckOutTime"))->trigger();
        QVERIFY(grid.isColumnHidden(2));
        const int border = header->sectionViewportPosition(1) + header->sectionSize(1) - 1;
        const int y = header->height() / 2;
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(border, y));
        QTest::mouseMove(header->viewport(), QPoint(border + 40, y));
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(border + 40, y));
        QCOMPARE(grid.columnWidth(1), 141.0);

        const QString text = grid.columnStatesText();
        const QRegularExpression form(
            QStringLiteral(R"(^6#\d+(,\d+){5}#5,0,1,2,3,4#1,1,0,1,1,1$)"));
        QVERIFY2(form.match(text).hasMatch(), qPrintable(text));

        LogGrid restored;
        QVERIFY(showGrid(restored, result, QSize(900, 300)));
        restored.applyColumnStates(text);
        QCOMPARE(restored.columnStatesText(), text);
        for (int column = 0; column < 6; ++column) {
            QCOMPARE(restored.columnAtPosition(column), grid.columnAtPosition(column));
            QCOMPARE(restored.isColumnHidden(column), grid.isColumnHidden(column));
            QCOMPARE(restored.columnWidth(column), grid.columnWidth(column));
        }
        QCOMPARE(restored.columnWidth(0), 100.0);
        QCOMPARE(restored.columnWidth(5), 105.0);
        QCOMPARE(restored.columnWidth(1), 141.0);
    }

    // Ctrl+Home and Ctrl+End bring the first or last entry into view, also when it is the
    // current entry already and the user has scrolled it out of view.
    void ctrlHomeAndEndAlwaysShowTheirEntry_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("row");
        QTest::newRow("Ctrl+Home") << int(Qt::Key_Home) << 0;
        QTest::newRow("Ctrl+End") << int(Qt::Key_End) << 199;
    }
    void ctrlHomeAndEndAlwaysShowTheirEntry() {
        QFETCH(int, key);
        QFETCH(int, row);
        FakeResult result(200);
        LogGrid grid;
        QVERIFY(showGrid(grid, result, QSize(900, 300)));
        grid.setFocus();
        QTest::keyClick(&grid, Qt::Key(key), Qt::ControlModifier);
        QCOMPARE(grid.currentIndex().row(), row);
        QScrollBar* bar = grid.verticalScrollBar();
        bar->setValue(row == 0 ? bar->maximum() : 0); // the entry out of view, still current
        const auto inView = [&] {
            return grid.viewport()->rect().contains(grid.visualRect(grid.currentIndex()));
        };
        QVERIFY(!inView());
        QTest::keyClick(&grid, Qt::Key(key), Qt::ControlModifier);
        QCOMPARE(grid.currentIndex().row(), row);
        QVERIFY(inView());
    }

    // A missing value shows a dim mark; an empty text shows nothing; the cell's text stays
    // empty for whoever reads it.
    void nullAndEmptyLookApart() {
        ValuesResult result({QVariant(), QString(), QStringLiteral("x")});
        LogGrid grid;
        grid.setLinkSource(&result, kMembers.mid(0, 3));
        grid.onCellColors = [](int, int, CellColors& colors, CellState) {
            colors.fill = Qt::black;
            colors.textColor = Qt::white;
        };
        grid.resize(500, 120);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        const QImage image = grid.viewport()->grab().toImage();
        const QColor fill = grid.cellColors(0, 1, CellState::Normal).fill;
        auto marked = [&](int column) {
            const QRect cell =
                grid.visualRect(grid.model()->index(0, column)).adjusted(2, 2, -3, -3);
            for (int y = cell.top(); y <= cell.bottom(); ++y)
                for (int x = cell.left(); x <= cell.right(); ++x)
                    if (image.pixelColor(x, y) != fill)
                        return true;
            return false;
        };
        QVERIFY(marked(0));  // null
        QVERIFY(!marked(1)); // empty
        QVERIFY(marked(2));  // text
        QVERIFY(LogGrid::isNullCell(grid.model()->index(0, 0)));
        QVERIFY(!LogGrid::isNullCell(grid.model()->index(0, 1)));
        QCOMPARE(grid.cells(0, 1), QString());
    }

    // The last shown column reaches the view's right edge; every column keeps its own width
    // for the column-state text, and one that stops being last gets its own width back.
    void lastColumnFillsTheWidth() {
        FakeResult result(3);
        LogGrid grid;
        grid.setLinkSource(&result, kMembers);
        for (int column = 0; column < 6; ++column)
            grid.setColumnWidth(column, 100 + column);
        grid.resize(1200, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QHeaderView* header = grid.horizontalHeader();
        const auto reachesTheEdge = [&] {
            return header->length() == grid.viewport()->width();
        };
        QTRY_VERIFY(reachesTheEdge());
        QVERIFY(header->sectionSize(5) > 105);
        QCOMPARE(grid.columnWidth(5), 105.0);
        const QString states = grid.columnStatesText();
        QVERIFY2(states.contains(QLatin1String("100,101,102,103,104,105")), qPrintable(states));

        grid.moveColumn(5, 0); // column 4 is last now
        QTRY_VERIFY(reachesTheEdge());
        QCOMPARE(header->sectionSize(5), 105);
        QVERIFY(header->sectionSize(4) > 104);
        QCOMPARE(grid.columnWidth(4), 104.0);

        grid.setColumnHidden(4, true); // column 3 is last now
        QTRY_VERIFY(reachesTheEdge());
        QCOMPARE(grid.columnWidth(3), 103.0);
        grid.setColumnHidden(4, false);
        QTRY_VERIFY(reachesTheEdge());
        QCOMPARE(header->sectionSize(3), 103);

        grid.setColumnWidth(4, 700); // wider than the room left: its own width
        grid.resize(500, 300);
        QTRY_COMPARE(header->sectionSize(4), 700);
        QCOMPARE(grid.columnWidth(4), 700.0);
    }

    void columnsSizeWithTheMouse() {
        FakeResult result(3);
        LogGrid grid;
        QVERIFY(showGrid(grid, result, QSize(900, 300)));
        QHeaderView* header = grid.horizontalHeader();
        const int before = header->sectionSize(1);
        const int border = header->sectionViewportPosition(1) + before - 1;
        const int y = header->height() / 2;
        QWidget* viewport = header->viewport();
        QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(border, y));
        QTest::mouseMove(viewport, QPoint(border + 40, y));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(border + 40, y));
        QCOMPARE(header->sectionSize(1), before + 40);
        QCOMPARE(grid.sortColumn(), -1); // sizing is not a click
    }

    // Showing and scrolling through a million entries reads only the cells on screen and
    // creates no widget per cell.
    void millionRowsReadOnlyWhatIsShown() {
        FakeResult result(1'000'000);
        LogGrid grid;
        QVERIFY(showGrid(grid, result, QSize(900, 500)));
        const int widgets = grid.findChildren<QWidget*>().size();
        grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum() / 2);
        grid.viewport()->repaint();
        grid.scrollToBottom();
        grid.viewport()->repaint();
        QCOMPARE(grid.rowCount(), 1'000'001);
        QCOMPARE(grid.cells(0, 1'000'000), QStringLiteral("SERIALNUMBER:999999"));
        QVERIFY2(result.reads < 20'000, qPrintable(QString::number(result.reads)));
        QCOMPARE(grid.findChildren<QWidget*>().size(), widgets);
    }
};

QTEST_MAIN(TestLogGrid)
#include "tst_loggrid.moc"
