#include "view/QueryBuilder.h"

namespace {

const QString kStartText = QStringLiteral("select * from gagecheckout ");
const QString kDescending = QStringLiteral("DESC");
const QString kAscending = QStringLiteral("ASC");

bool isGridColumn(int column) {
    return column >= 0 && column < kLogColumnCount;
}

} // namespace

const std::array<QString, kLogColumnCount>& logColumnFields() {
    static const std::array<QString, kLogColumnCount> fields = {
        QStringLiteral("SerialNumber"), QStringLiteral("GageUser"), QStringLiteral("CheckOutTime"),
        QStringLiteral("CheckInTime"),  QStringLiteral("GageID"),   QStringLiteral("ID")};
    return fields;
}

const std::array<QString, 2>& filterFieldItems() {
    static const std::array<QString, 2> items = {QStringLiteral("SerialNumber"),
                                                 QStringLiteral("GageUser")};
    return items;
}

QString quoteSqlText(const QString& text) {
    QString doubled = text;
    doubled.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

void LogQueryBuilder::resetSortDirections() {
    for (QString& direction : sortDirections_)
        direction = kDescending;
}

QString LogQueryBuilder::currentDirection() const {
    if (!isGridColumn(directionColumn_))
        return QString();
    return sortDirections_[static_cast<size_t>(directionColumn_)];
}

QString LogQueryBuilder::queryText(DirectionChange change) {
    // The grid's sort column first: its direction is the one used below.
    const int gridColumn = inputs_.gridSortColumn();
    if (gridColumn >= 0)
        directionColumn_ = gridColumn;
    const QString orderField = sortedField();
    const QString pattern = filterPattern();
    const QString filterField = selectedFilterField();
    QString direction;
    if (change == DirectionChange::Toggle)
        direction = toggleDirection();
    else if (change == DirectionChange::Keep)
        direction = currentDirection();

    QString wherePart;
    if (!pattern.isEmpty())
        wherePart = QStringLiteral("where ") + filterField + QStringLiteral(" LIKE ") +
                    quoteSqlText(pattern);
    const QString orderPart =
        QStringLiteral(" order by ") + orderField + QLatin1Char(' ') + direction;
    return kStartText + wherePart + orderPart;
}

QString LogQueryBuilder::sortedField() const {
    const int gridColumn = inputs_.gridSortColumn();
    if (gridColumn < 0)
        return QStringLiteral("ID");
    return fieldOfColumn(gridColumn);
}

QString LogQueryBuilder::filterPattern() const {
    QString text = inputs_.filterText();
    // A lone star is every entry, also those without a value: no condition at all.
    if (text.isEmpty() || text == QLatin1String("*"))
        return QString();
    const int pair = text.indexOf(QLatin1String("**"));
    if (pair >= 0)
        text.remove(pair, 2);
    if (text.contains(QLatin1Char('*')))
        return text.replace(QLatin1Char('*'), QLatin1Char('%'));
    return QLatin1Char('%') + text + QLatin1Char('%');
}

QString LogQueryBuilder::selectedFilterField() const {
    // Only a field of the fixed list may reach a query text.
    const QString selected = inputs_.filterField();
    for (const QString& item : filterFieldItems())
        if (selected == item)
            return item;
    return QString();
}

QString LogQueryBuilder::toggleDirection() {
    if (!isGridColumn(directionColumn_))
        return QString();
    QString& entry = sortDirections_[static_cast<size_t>(directionColumn_)];
    entry = (entry == kDescending) ? kAscending : kDescending;
    return entry;
}

QString LogQueryBuilder::fieldOfColumn(int column) {
    if (!isGridColumn(column))
        return QString();
    return logColumnFields()[static_cast<size_t>(column)];
}
