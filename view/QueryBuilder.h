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
extern std::array<QString, kLogColumnCount> sort_directions;
// The grid column whose entry of sort_directions the next toggle or lookup uses.
extern int sort_column;

// Stores "DESC" in every entry of sort_directions.
void reset_sort_directions();
// The entry of sort_column, unchanged; empty when sort_column is not a grid column.
QString current_direction();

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
    // make_sql's from_click: a header click toggles the direction, a filter or clear keeps it.
    static constexpr int kFromHeaderClick = 1;
    static constexpr int kKeepDirection = 2;

    explicit LogQueryBuilder(const QueryInputs& inputs) : inputs_(inputs) {}

    // The complete query text: "select * from gagecheckout ", the where part (only with a
    // filter pattern) and the order part. from_click 1 toggles the direction of the
    // ordering column, 2 keeps it, any other value leaves the direction out.
    QString make_sql(int from_click);
    // The field to order by: "ID" without a grid sort column (sort_column untouched),
    // otherwise the field of the grid's sort column, which is stored in sort_column.
    QString get_sorted_field();
    // The LIKE pattern made from the filter text; empty when the filter text is empty.
    QString get_filter_str() const;
    // The selected filter field; empty when none is selected or when the selection is not
    // one of the drop-down's fixed fields ("SerialNumber", "GageUser").
    QString get_dropdown_data_field() const;
    // Toggles the entry of sort_column ("DESC" -> "ASC", anything else -> "DESC") and
    // returns its new value. Returns an empty text and changes nothing when sort_column is
    // not a grid column.
    QString get_next_desc();
    // The field shown in that grid column, empty for a number outside 0..5; stores the
    // number in sort_column in every case.
    QString get_data_field_from_col(int data_field_number);

private:
    const QueryInputs& inputs_;
};

// The field names of the grid columns, in column order.
const std::array<QString, kLogColumnCount>& log_column_fields();
// The items of the filter-field drop-down, in order.
const std::array<QString, 2>& filter_field_items();
// A text as an SQL string literal: enclosed in single quotes, each single quote doubled.
QString quote_sql_text(const QString& text);
