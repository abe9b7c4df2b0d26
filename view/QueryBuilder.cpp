/*
 * Builds the log's select statement: queryText() first takes the grid's sort column as the
 * direction column, then toggles or reads that column's direction, and last joins the conditions
 * and the order part. The filter text becomes a LIKE pattern for a text field and a span of time
 * for a date field. conditionsInWords() reads the same inputs on its own, so a change to
 * conditions() needs a matching change there, or the words no longer describe the query.
 */
#include "view/QueryBuilder.h"

#include "data/logdb/AccessDates.h"
#include "view/DateSpanText.h"

namespace {

const QString kStartText = QStringLiteral("select * from gagecheckout ");
const QString kDescending = QStringLiteral("DESC");
const QString kAscending = QStringLiteral("ASC");

// Checked before a column is used as an index, so a -1 or a too large number from
// setDirectionColumn() gives an empty text, not a read outside the array.
bool isGridColumn(int column) {
    return column >= 0 && column < kLogColumnCount;
}

// A date as the query text compares it: the linear days the log stores, exactly.
QString linearDays(const QDateTime& at) {
    // With 17 significant digits a double reads back as the same value; fewer could move a bound
    // past an entry.
    return QString::number(logdb::linearFromDateTime(at), 'g', 17);
}

// The end is excluded, so an entry exactly at span.end is left out and two adjoining spans never
// share one.
QString spanCondition(const QString& field, const DateSpan& span) {
    return QStringLiteral("(%1 >= %2 and %1 < %3)")
        .arg(field, linearDays(span.first), linearDays(span.end));
}

// Besides the user's star this counts the characters LIKE itself reads as wildcards, since
// filterPattern() leaves them in the pattern.
bool hasWildcard(const QString& text) {
    for (const QChar c : text)
        if (c == QLatin1Char('*') || c == QLatin1Char('%') || c == QLatin1Char('_') ||
            c == QLatin1Char('['))
            return true;
    return false;
}

} // namespace

const std::array<QString, kLogColumnCount>& logColumnFields() {
    // The order is the grid's column order: fieldOfColumn() uses the column number as the index
    // here.
    static const std::array<QString, kLogColumnCount> fields = {
        QStringLiteral("SerialNumber"), QStringLiteral("GageUser"), QStringLiteral("CheckOutTime"),
        QStringLiteral("CheckInTime"),  QStringLiteral("GageID"),   QStringLiteral("ID"),
        QStringLiteral("DaysOut")};
    return fields;
}

const std::array<QString, kFilterFieldCount>& filterFieldItems() {
    static const std::array<QString, kFilterFieldCount> items = {
        QStringLiteral("SerialNumber"), QStringLiteral("GageUser"), QStringLiteral("CheckOutTime"),
        QStringLiteral("CheckInTime"),  QStringLiteral("GageID"),   QStringLiteral("ID")};
    return items;
}

QString filterFieldCaption(const QString& field) {
    return field == QLatin1String("ID") ? QStringLiteral("Log ID") : field;
}

bool isDateField(const QString& field) {
    return field == QLatin1String("CheckOutTime") || field == QLatin1String("CheckInTime");
}

QString quoteSqlText(const QString& text) {
    QString doubled = text;
    // Doubling keeps a quote inside the literal from ending it: it's becomes 'it''s'.
    doubled.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

// After this the first toggle of a column gives "ASC".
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
    // Without a grid sort column the earlier direction column stays, and its direction is applied
    // to the order by ID.
    if (gridColumn >= 0)
        directionColumn_ = gridColumn;
    const QString orderField = sortedField();
    QString direction;
    // Toggle stores the new direction, so each such call turns the order over again, while Keep
    // can be repeated without effect on the state.
    if (change == DirectionChange::Toggle)
        direction = toggleDirection();
    else if (change == DirectionChange::Keep)
        direction = currentDirection();

    const QStringList parts = conditions();
    QString wherePart;
    if (!parts.isEmpty())
        wherePart = QStringLiteral("where ") + parts.join(QStringLiteral(" and "));
    const QString orderPart =
        QStringLiteral(" order by ") + orderField + QLatin1Char(' ') + direction;
    // For "ab" on GageUser, still out only, no grid sort column and a kept "DESC": select * from
    // gagecheckout where GageUser LIKE '%ab%' and CheckInTime IS NULL order by ID DESC.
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
    // Both stars of the first pair go: "**ab" becomes "ab" and is then treated as a text without
    // stars.
    const int pair = text.indexOf(QLatin1String("**"));
    if (pair >= 0)
        text.remove(pair, 2);
    // A star of the user's own decides where the pattern is open: "ab*" becomes "ab%" and matches
    // only at the start, while a plain "ab" becomes "%ab%" below.
    if (text.contains(QLatin1Char('*')))
        return text.replace(QLatin1Char('*'), QLatin1Char('%'));
    if (inputs_.wholeValue())
        return text;
    return QLatin1Char('%') + text + QLatin1Char('%');
}

QStringList LogQueryBuilder::conditions() const {
    QStringList parts;
    const QString field = selectedFilterField();
    if (isDateField(field)) {
        const QString text = inputs_.filterText();
        if (!text.isEmpty() && text != QLatin1String("*")) {
            // A text that names no date matches no entry.
            const std::optional<DateSpan> span = parseDateSpan(text);
            // The constant 0 is false, so joined with "and" it empties the whole result instead of
            // dropping the filter.
            parts << (span ? spanCondition(field, *span) : QStringLiteral("0"));
        }
    } else {
        const QString pattern = filterPattern();
        if (!pattern.isEmpty())
            parts << field + QStringLiteral(" LIKE ") + quoteSqlText(pattern);
    }
    if (inputs_.stillOutOnly())
        parts << QStringLiteral("CheckInTime IS NULL");
    const std::optional<DateSpan> from = daySpan(inputs_.checkedOutFrom());
    if (from)
        parts << QStringLiteral("CheckOutTime >= ") + linearDays(from->first);
    const std::optional<DateSpan> to = daySpan(inputs_.checkedOutTo());
    // The bound is the end of the last day's span, compared strictly, so check-outs during that
    // day still count.
    if (to)
        parts << QStringLiteral("CheckOutTime < ") + linearDays(to->end);
    return parts;
}

bool LogQueryBuilder::filterTextUsable() const {
    const QString text = inputs_.filterText();
    // These are the cases in which conditions() reads no date from the text, so nothing can fail
    // to parse.
    if (!isDateField(selectedFilterField()) || text.isEmpty() || text == QLatin1String("*"))
        return true;
    return parseDateSpan(text).has_value();
}

QString LogQueryBuilder::conditionsInWords(const QLocale& locale) const {
    QStringList words;
    const QString field = selectedFilterField();
    const QString text = inputs_.filterText();
    if (!field.isEmpty() && !text.isEmpty() && text != QLatin1String("*")) {
        QString how;
        // Date fields are asked first because their text is read as a span of time, where
        // wildcards play no part.
        if (isDateField(field))
            how = QStringLiteral("on");
        else if (hasWildcard(text))
            how = QStringLiteral("matching");
        else
            how = inputs_.wholeValue() ? QStringLiteral("equal to") : QStringLiteral("containing");
        words << QStringLiteral("%1 %2 \"%3\"").arg(filterFieldCaption(field), how, text);
    }
    if (inputs_.stillOutOnly())
        words << QStringLiteral("still out");
    const QDate from = inputs_.checkedOutFrom();
    const QDate to = inputs_.checkedOutTo();
    const QString format = logdb::dateFormat(locale);
    // Tested before the general case, which also holds for two equal days and would name the day
    // twice.
    if (from.isValid() && to.isValid() && from == to)
        words << QStringLiteral("checked out on %1").arg(locale.toString(from, format));
    else if (from.isValid() && to.isValid())
        words << QStringLiteral("checked out from %1 to %2")
                     .arg(locale.toString(from, format), locale.toString(to, format));
    else if (from.isValid())
        words << QStringLiteral("checked out from %1").arg(locale.toString(from, format));
    else if (to.isValid())
        words << QStringLiteral("checked out up to %1").arg(locale.toString(to, format));
    return words.join(QStringLiteral(", "));
}

QString LogQueryBuilder::selectedFilterField() const {
    // Only a field of the fixed list may reach a query text.
    const QString selected = inputs_.filterField();
    // The comparison is exact, so "id" is refused, and what is returned is the list's own text.
    for (const QString& item : filterFieldItems())
        if (selected == item)
            return item;
    return QString();
}

QString LogQueryBuilder::toggleDirection() {
    if (!isGridColumn(directionColumn_))
        return QString();
    // A reference, so the turned direction stays stored for the next query.
    QString& entry = sortDirections_[static_cast<size_t>(directionColumn_)];
    entry = (entry == kDescending) ? kAscending : kDescending;
    return entry;
}

QString LogQueryBuilder::fieldOfColumn(int column) {
    if (!isGridColumn(column))
        return QString();
    return logColumnFields()[static_cast<size_t>(column)];
}
