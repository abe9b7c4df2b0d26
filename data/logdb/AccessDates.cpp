/*
 * Converts linear day numbers to dates and back by counting days from a fixed epoch, and formats
 * them with patterns derived from the locale's short formats.
 */
#include "data/logdb/AccessDates.h"

#include "data/jet/JetTypes.h"

namespace logdb {
namespace {

// Day 0 of the linear count; both conversions must use the same one.
QDate epoch() {
    return QDate(1899, 12, 30);
}

} // namespace

QDateTime dateTimeFromLinear(double linearDays) {
    const jet::DaySecond at = jet::splitLinearDays(linearDays);
    // UTC has no daylight-saving gaps, so every time of day exists and stays as given.
    return QDateTime(epoch().addDays(at.day), QTime::fromMSecsSinceStartOfDay(at.second * 1000),
                     Qt::UTC);
}

// The time becomes a fraction of the day's 86400000 milliseconds: noon on 1 January 1900 gives
// 2.5.
double linearFromDateTime(const QDateTime& dateTime) {
    const qint64 days = epoch().daysTo(dateTime.date());
    return static_cast<double>(days) + dateTime.time().msecsSinceStartOfDay() / 86400000.0;
}

QString dateFormat(const QLocale& locale) {
    QString date = locale.dateFormat(QLocale::ShortFormat);
    // "yyyy" also contains "yy", so without the first test a four-digit year would be doubled to
    // eight letters.
    if (!date.contains(QLatin1String("yyyy")) && date.contains(QLatin1String("yy")))
        date.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return date;
}

QString dateTimeFormat(const QLocale& locale) {
    const QString date = dateFormat(locale);
    QString time = locale.timeFormat(QLocale::ShortFormat);
    // Turns "h:mm AP" into "h:mm:ss AP", keeping whatever follows the minutes.
    if (!time.contains(QLatin1Char('s')))
        time.replace(QLatin1String("mm"), QLatin1String("mm:ss"));
    return date + QLatin1Char(' ') + time;
}

QString formatDateTime(double linearDays, const QLocale& locale) {
    // The formats are looked up once per locale; formatting runs for every visible date cell.
    thread_local QLocale cachedLocale = QLocale::c();
    thread_local QString cachedDate = dateFormat(cachedLocale);
    thread_local QString cachedDateTime = dateTimeFormat(cachedLocale);
    // The locale and both patterns change together. Each thread has its own set, so no lock is
    // needed.
    if (locale != cachedLocale) {
        cachedLocale = locale;
        cachedDate = dateFormat(locale);
        cachedDateTime = dateTimeFormat(locale);
    }
    const QDateTime at = dateTimeFromLinear(linearDays);
    if (at.time().msecsSinceStartOfDay() == 0)
        return locale.toString(at.date(), cachedDate);
    return locale.toString(at, cachedDateTime);
}

} // namespace logdb
