#include "view/StillOutMark.h"

#include <QLocale>

#include <cmath>

StillOutMark stillOutMark(double checkOutDays, double nowDays, int overdueDays) {
    const double days = nowDays - checkOutDays;
    // Tenths of a day, as the counts give the longest time out; never below zero (a clock
    // behind the writer's).
    const double shown = std::max(0.0, std::floor(days * 10) / 10);
    const QString out = QStringLiteral("out %1 days").arg(QLocale().toString(shown, 'f', 1));
    if (days > overdueDays)
        return {QStringLiteral("OVERDUE \u00B7 ") + out, true};
    return {out, false};
}
