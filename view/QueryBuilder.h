// The log query builder: turns the user's sort and filter choices into the query text that
// the log query runs. It reads its three inputs through QueryInputs and keeps the sort state
// (each column's direction and the column a toggle works on) in its own object.
#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <array>

// Number of columns of the log grid: column k < 6 shows the k-th field of GageCheckOut, the
// last one how long each entry was out (the computed DaysOut, data/logdb/DaysOut.h).
constexpr int kLogColumnCount = 7;
// The grid column of DaysOut.
constexpr int kDaysOutGridColumn = 6;
// Number of fields the filter can be applied to: every field of GageCheckOut.
constexpr int kFilterFieldCount = 6;

// What the builder reads from the main window.
class QueryInputs {
public:
    virtual ~QueryInputs() = default;
    // The log grid's sort column, or -1 when it has none.
    virtual int gridSortColumn() const = 0;
    // The current text of the filter box.
    virtual QString filterText() const = 0;
    // The field of the selected item of the filter-field drop-down; empty when none.
    virtual QString filterField() const = 0;

    // What narrows the log further, each off unless the window offers it:
    // the filter text is the whole value instead of a part of it;
    virtual bool wholeValue() const { return false; }
    // only the entries not checked in yet;
    virtual bool stillOutOnly() const { return false; }
    // the days the entries were checked out in, from and to (an invalid date: no bound).
    virtual QDate checkedOutFrom() const { return QDate(); }
    virtual QDate checkedOutTo() const { return QDate(); }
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

    // The sort direction of each grid column: "DESC", "ASC", or empty before the first
    // resetSortDirections().
    using Directions = std::array<QString, kLogColumnCount>;

    explicit LogQueryBuilder(const QueryInputs& inputs) : inputs_(inputs) {}

    // The complete query text: "select * from gagecheckout ", the where part (only with a
    // condition: the filter text on its field, still out, the check-out days) and the order part,
    // with the ordering column's direction toggled, kept or left out (any value but Toggle and Keep
    // leaves it out). The grid's sort column, when it has one, becomes the direction column first.
    QString queryText(DirectionChange change);
    // The field to order by: "ID" without a grid sort column, otherwise the field of the
    // grid's sort column.
    QString sortedField() const;
    // The LIKE pattern made from the filter text; empty when the filter text is empty. With
    // wholeValue() the pattern is the text itself (its stars still stand for any run).
    QString filterPattern() const;
    // The conditions of the where part, in the order they are joined with "and".
    QStringList conditions() const;
    // Whether the filter text can be applied to its field: false for a date field and a text
    // that names no date (DateSpanText.h).
    bool filterTextUsable() const;
    // What the conditions ask for, in words for the status line, e.g. `GageUser containing
    // "Łu"`, `still out`; empty without a condition. Dates as `locale` writes them.
    QString conditionsInWords(const QLocale& locale) const;
    // The selected filter field; empty when none is selected or when the selection is not
    // one of the drop-down's fixed fields ("SerialNumber", "GageUser").
    QString selectedFilterField() const;
    // Toggles the direction column's entry ("DESC" -> "ASC", anything else -> "DESC") and
    // returns its new value. Returns an empty text and changes nothing when the direction
    // column is not a grid column.
    QString toggleDirection();
    // The field shown in that grid column, empty for a number outside 0..6.
    static QString fieldOfColumn(int column);

    const Directions& sortDirections() const { return sortDirections_; }
    void setSortDirections(const Directions& directions) { sortDirections_ = directions; }
    // Stores "DESC" in every entry of the sort directions.
    void resetSortDirections();
    // The grid column whose direction the next toggle or lookup uses.
    int directionColumn() const { return directionColumn_; }
    void setDirectionColumn(int column) { directionColumn_ = column; }
    // The direction column's entry, unchanged; empty when it is not a grid column.
    QString currentDirection() const;

private:
    const QueryInputs& inputs_;
    Directions sortDirections_;
    int directionColumn_ = 0;
};

// The field names of the grid columns, in column order.
const std::array<QString, kLogColumnCount>& logColumnFields();
// The fields of the filter-field drop-down's items, in order: the first two are the original
// ones; the others widen the filter to every column.
const std::array<QString, kFilterFieldCount>& filterFieldItems();
// The caption of a field's item in the drop-down: the grid's header text ("Log ID" for "ID").
QString filterFieldCaption(const QString& field);
// Whether the field holds dates (its filter text names a span of time).
bool isDateField(const QString& field);
// A text as an SQL string literal: enclosed in single quotes, each single quote doubled.
QString quoteSqlText(const QString& text);
