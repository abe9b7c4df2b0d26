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

// The locale's short date with a four-digit year, alone and with the time to the second.
QString dateFormat(const QLocale& locale);
QString dateTimeFormat(const QLocale& locale);
// A date as Access's general date format shows it: the date alone when its time is midnight
// (to the second), the date and the time otherwise.
QString formatDateTime(double linearDays, const QLocale& locale = QLocale());

} // namespace logdb
