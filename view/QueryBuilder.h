// The log query builder: turns the user's sort and filter choices into the query text that
// the log query runs. It reads its three inputs through QueryInputs and changes nothing but
// the two module-level variables below.
#pragma once

#include <QString>
#include <array>

// Number of columns of the log grid; column k shows the k-th field of GageCheckOut.
constexpr int kLogColumnCount = 6;

// The remembered sort direction of each grid column ("DESC", "ASC", or empty before the
// main window's creation). One copy for the program.
extern std::array<QString, kLogColumnCount> sortDirections;
// The grid column whose entry of sortDirections the next toggle or lookup uses.
extern int directionColumn;

// Stores "DESC" in every entry of sortDirections.
void resetSortDirections();
// The entry of directionColumn, unchanged; empty when directionColumn is not a grid column.
QString currentDirection();

// What the builder reads from the main window.
class QueryInputs {
public:
    virtual ~QueryInputs() = default;
    // The log grid's sort column, or -1 when it has none.
    virtual int gridSortColumn() const = 0;
    // The current text of the filter box.
    virtual QString filterText() const = 0;
    // The text of the selected item of the filter-field drop-down; empty when none.
    virtual QString filterField() const = 0;
};

// The builder's operations. The main window derives from it (or owns one) and passes
// itself, as QueryInputs, to the constructor; the reference must outlive the builder.
class LogQueryBuilder {
public:
    // What a query text does with the direction of its ordering column.
    enum class DirectionChange : int {
        Omit = 0,   // the order part names no direction
        Toggle = 1, // a header click: the direction turns over
        Keep = 2,   // a filter or a clear: the direction stays
    };

    explicit LogQueryBuilder(const QueryInputs& inputs) : inputs_(inputs) {}

    // The complete query text: "select * from gagecheckout ", the where part (only with a
    // filter pattern) and the order part, with the ordering column's direction toggled, kept
    // or left out (any value but Toggle and Keep leaves it out).
    QString queryText(DirectionChange change);
    // The field to order by: "ID" without a grid sort column (directionColumn untouched),
    // otherwise the field of the grid's sort column, which is stored in directionColumn.
    QString sortedField();
    // The LIKE pattern made from the filter text; empty when the filter text is empty.
    QString filterPattern() const;
    // The selected filter field; empty when none is selected or when the selection is not
    // one of the drop-down's fixed fields ("SerialNumber", "GageUser").
    QString selectedFilterField() const;
    // Toggles the entry of directionColumn ("DESC" -> "ASC", anything else -> "DESC") and
    // returns its new value. Returns an empty text and changes nothing when directionColumn is
    // not a grid column.
    QString toggleDirection();
    // The field shown in that grid column, empty for a number outside 0..5; stores the
    // number in directionColumn in every case.
    QString fieldOfColumn(int column);

private:
    const QueryInputs& inputs_;
};

// The field names of the grid columns, in column order.
const std::array<QString, kLogColumnCount>& logColumnFields();
// The items of the filter-field drop-down, in order.
const std::array<QString, 2>& filterFieldItems();
// A text as an SQL string literal: enclosed in single quotes, each single quote doubled.
QString quoteSqlText(const QString& text);
