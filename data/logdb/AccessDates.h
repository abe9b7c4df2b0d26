// Access Date/Time values in the log engine. Access stores days since 1899-12-30 as a double
// whose integer part counts days (negative before that day) and whose fraction is always the
// time of day counted forward from midnight. So -1.25 is 1899-12-29 06:00, which lies after
// -1.0. The engine stores the value on one straight line ("linear days") so that SQLite
// orders dates by their numbers.
#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace logdb {

// Access's stored form -> linear days (and back).
double linearFromAccess(double accessDays);
double accessFromLinear(double linearDays);

// Linear days -> date and time rounded to the nearest second (no time zone involved).
QDateTime dateTimeFromLinear(double linearDays);
double linearFromDateTime(const QDateTime& dateTime);

// The locale's short date (four-digit year) with the time to the second.
QString dateTimeFormat(const QLocale& locale);
QString formatDateTime(double linearDays, const QLocale& locale = QLocale());

} // namespace logdb
