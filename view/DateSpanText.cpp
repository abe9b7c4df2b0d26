/*
 * Turns typed text into a half-open span of time. parseDateSpan tries a bare year or month first,
 * then a list of full date forms, each paired with the precision that sets the span's length. The
 * results are in UTC, where each day has 24 hours and no clock change shifts a boundary.
 */
#include "view/DateSpanText.h"

#include "data/logdb/AccessDates.h"

#include <QRegularExpression>

namespace {

enum class Precision { Day, Minute, Second };

// The end is the first moment outside the span: 09:05 to the minute gives 09:05:00 up to 09:06:00.
DateSpan spanFrom(const QDateTime& first, Precision precision) {
    switch (precision) {
    case Precision::Minute:
        return {first, first.addSecs(60)};
    case Precision::Second:
        return {first, first.addSecs(1)};
    case Precision::Day:
        break;
    }
    return {first, first.addDays(1)};
}

QDateTime atStartOf(const QDate& day) {
    return QDateTime(day, QTime(0, 0), Qt::UTC);
}

// The locale's short time format with or without its seconds.
QString timeFormat(const QLocale& locale, bool seconds) {
    // Seconds are removed first and then put back after the minutes if wanted, so a format that
    // already has them does not get them twice: "H:mm" becomes "H:mm:ss".
    QString time = locale.timeFormat(QLocale::ShortFormat);
    time.remove(QLatin1String(":ss"));
    if (seconds)
        time.replace(QLatin1String("mm"), QLatin1String("mm:ss"));
    return time;
}

} // namespace

std::optional<DateSpan> daySpan(const QDate& day) {
    if (!day.isValid())
        return std::nullopt;
    return spanFrom(atStartOf(day), Precision::Day);
}

std::optional<DateSpan> parseDateSpan(const QString& typed, const QLocale& locale) {
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return std::nullopt;

    // Year, or year and month, in ISO order.
    static const QRegularExpression yearMonth(QStringLiteral("^(\\d{4})(?:-(\\d{1,2}))?$"));
    const QRegularExpressionMatch partial = yearMonth.match(text);
    // Text of this shape is settled here: "2025-13" names nothing and is not tried against the
    // forms below.
    if (partial.hasMatch()) {
        const int year = partial.captured(1).toInt();
        if (partial.captured(2).isEmpty()) {
            const QDate first(year, 1, 1);
            if (!first.isValid())
                return std::nullopt;
            return DateSpan{atStartOf(first), atStartOf(first.addYears(1))};
        }
        const QDate first(year, partial.captured(2).toInt(), 1);
        if (!first.isValid())
            return std::nullopt;
        // Calendar arithmetic gives the month its true length: "2025-12" ends at 2026-01-01.
        return DateSpan{atStartOf(first), atStartOf(first.addMonths(1))};
    }

    // A day, alone or with its time: ISO, then the locale's short forms (as the grid shows them).
    const QString localeDate = logdb::dateFormat(locale);
    const struct {
        QString format;
        Precision precision;
    } forms[] = {
        {QStringLiteral("yyyy-M-d"), Precision::Day},
        {QStringLiteral("yyyy-M-d H:mm"), Precision::Minute},
        {QStringLiteral("yyyy-M-d H:mm:ss"), Precision::Second},
        {QStringLiteral("yyyy-M-dTH:mm:ss"), Precision::Second},
        {localeDate, Precision::Day},
        {localeDate + QLatin1Char(' ') + timeFormat(locale, false), Precision::Minute},
        {localeDate + QLatin1Char(' ') + timeFormat(locale, true), Precision::Second},
    };
    // A form must match the whole text, so "2025-3-14 9:05" passes over the day form and gets
    // minute precision.
    for (const auto& form : forms) {
        QDateTime at = locale.toDateTime(text, form.format);
        if (!at.isValid())
            at = QDateTime::fromString(text, form.format);
        if (!at.isValid())
            continue;
        // Changes only the time zone label; the clock reading typed stays as it is.
        at.setTimeSpec(Qt::UTC);
        return spanFrom(at, form.precision);
    }
    return std::nullopt;
}
