#include "view/QueryBuilder.h"

std::array<QString, kLogColumnCount> sort_directions;
int sort_column = 0;

namespace {

const QString kStartText = QStringLiteral("select * from gagecheckout ");
const QString kDescending = QStringLiteral("DESC");
const QString kAscending = QStringLiteral("ASC");

bool is_grid_column(int column) {
    return column >= 0 && column < kLogColumnCount;
}

} // namespace

const std::array<QString, kLogColumnCount>& log_column_fields() {
    static const std::array<QString, kLogColumnCount> fields = {
        QStringLiteral("SerialNumber"), QStringLiteral("GageUser"), QStringLiteral("CheckOutTime"),
        QStringLiteral("CheckInTime"),  QStringLiteral("GageID"),   QStringLiteral("ID")};
    return fields;
}

const std::array<QString, 2>& filter_field_items() {
    static const std::array<QString, 2> items = {QStringLiteral("SerialNumber"),
                                                 QStringLiteral("GageUser")};
    return items;
}

QString quote_sql_text(const QString& text) {
    QString doubled = text;
    doubled.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

void reset_sort_directions() {
    for (QString& direction : sort_directions)
        direction = kDescending;
}

QString current_direction() {
    if (!is_grid_column(sort_column))
        return QString();
    return sort_directions[static_cast<size_t>(sort_column)];
}

QString LogQueryBuilder::make_sql(int from_click) {
    // The sort field first: it records the grid's sort column, whose direction is used below.
    const QString sorted_field = get_sorted_field();
    const QString pattern = get_filter_str();
    const QString filter_field = get_dropdown_data_field();
    QString direction;
    if (from_click == kFromHeaderClick)
        direction = get_next_desc();
    else if (from_click == kKeepDirection)
        direction = current_direction();

    QString where_part;
    if (!pattern.isEmpty())
        where_part = QStringLiteral("where ") + filter_field + QStringLiteral(" LIKE ") +
                     quote_sql_text(pattern);
    const QString order_part =
        QStringLiteral(" order by ") + sorted_field + QLatin1Char(' ') + direction;
    return kStartText + where_part + order_part;
}

QString LogQueryBuilder::get_sorted_field() {
    const int grid_column = inputs_.gridSortColumn();
    if (grid_column < 0)
        return QStringLiteral("ID");
    return get_data_field_from_col(grid_column);
}

QString LogQueryBuilder::get_filter_str() const {
    QString text = inputs_.filterText();
    if (text.isEmpty())
        return QString();
    const int pair = text.indexOf(QLatin1String("**"));
    if (pair >= 0)
        text.remove(pair, 2);
    if (text.contains(QLatin1Char('*')))
        return text.replace(QLatin1Char('*'), QLatin1Char('%'));
    return QLatin1Char('%') + text + QLatin1Char('%');
}

QString LogQueryBuilder::get_dropdown_data_field() const {
    // Only a field of the fixed list may reach a query text.
    const QString selected = inputs_.filterField();
    for (const QString& item : filter_field_items())
        if (selected == item)
            return item;
    return QString();
}

QString LogQueryBuilder::get_next_desc() {
    if (!is_grid_column(sort_column))
        return QString();
    QString& entry = sort_directions[static_cast<size_t>(sort_column)];
    entry = (entry == kDescending) ? kAscending : kDescending;
    return entry;
}

QString LogQueryBuilder::get_data_field_from_col(int data_field_number) {
    sort_column = data_field_number;
    if (!is_grid_column(data_field_number))
        return QString();
    return log_column_fields()[static_cast<size_t>(data_field_number)];
}
