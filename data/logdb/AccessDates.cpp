#include "data/logdb/AccessDates.h"

#include <cmath>
#include <cstdint>

namespace logdb {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

QDate epoch() {
    return QDate(1899, 12, 30);
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

} // namespace

double linearFromAccess(double accessDays) {
    if (accessDays >= 0)
        return accessDays;
    const double day = std::ceil(accessDays); // integer part, toward zero
    const double timeOfDay = day - accessDays;
    return day + timeOfDay;
}

double accessFromLinear(double linearDays) {
    if (linearDays >= 0)
        return linearDays;
    const double day = std::floor(linearDays);
    const double timeOfDay = linearDays - day;
    return day - timeOfDay;
}

QDateTime dateTimeFromLinear(double linearDays) {
    const auto seconds = static_cast<std::int64_t>(std::llround(linearDays * kSecondsPerDay));
    const std::int64_t days = floorDiv(seconds, kSecondsPerDay);
    const std::int64_t secondOfDay = seconds - days * kSecondsPerDay;
    return QDateTime(epoch().addDays(days),
                     QTime::fromMSecsSinceStartOfDay(static_cast<int>(secondOfDay * 1000)),
                     Qt::UTC);
}

double linearFromDateTime(const QDateTime& dateTime) {
    const qint64 days = epoch().daysTo(dateTime.date());
    return static_cast<double>(days) + dateTime.time().msecsSinceStartOfDay() / 86400000.0;
}

QString dateTimeFormat(const QLocale& locale) {
    QString date = locale.dateFormat(QLocale::ShortFormat);
    if (!date.contains(QLatin1String("yyyy")) && date.contains(QLatin1String("yy")))
        date.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    QString time = locale.timeFormat(QLocale::ShortFormat);
    if (!time.contains(QLatin1Char('s')))
        time.replace(QLatin1String("mm"), QLatin1String("mm:ss"));
    return date + QLatin1Char(' ') + time;
}

QString formatDateTime(double linearDays, const QLocale& locale) {
    // The format is looked up once per locale; formatting runs for every visible date cell.
    thread_local QLocale cachedLocale = QLocale::c();
    thread_local QString cachedFormat = dateTimeFormat(cachedLocale);
    if (locale != cachedLocale) {
        cachedLocale = locale;
        cachedFormat = dateTimeFormat(locale);
    }
    return locale.toString(dateTimeFromLinear(linearDays), cachedFormat);
}

} // namespace logdb
