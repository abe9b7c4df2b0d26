// Access Date/Time values in the log engine. The engine stores a date as linear days
// (jet::linearFromAccess), so that SQLite orders dates by their numbers; this turns those
// numbers into dates and times and into text.
#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace logdb {

// Linear days -> date and time rounded to the nearest second (no time zone involved).
QDateTime dateTimeFromLinear(double linearDays);
double linearFromDateTime(const QDateTime& dateTime);

// The locale's short date (four-digit year) with the time to the second.
QString dateTimeFormat(const QLocale& locale);
QString formatDateTime(double linearDays, const QLocale& locale = QLocale());

} // namespace logdb
