// Dates typed into the filter: a text names a span of time as long as its precision, a year
// ("2025"), a month ("2025-03"), a day ("2025-03-14" or the locale's short date) or a day with
// its time to the minute or the second. The log's dates are matched against that span.
#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <optional>

// From `first` up to, not including, `end`; both without a time zone, as the log's dates are.
struct DateSpan {
    QDateTime first;
    QDateTime end;
};

// The span the text names, or nothing when it names none (blanks around it are ignored).
std::optional<DateSpan> parseDateSpan(const QString& text, const QLocale& locale = QLocale());

// The whole day `day` (an invalid date: nothing).
std::optional<DateSpan> daySpan(const QDate& day);
