#include "data/jet/JetTypes.h"

#include <cmath>
#include <cstdio>

namespace jet {

std::string columnTypeName(std::uint8_t code) {
    switch (static_cast<ColumnType>(code)) {
    case ColumnType::Bool:
        return "Yes/No";
    case ColumnType::Byte:
        return "Byte";
    case ColumnType::Int:
        return "Integer";
    case ColumnType::Long:
        return "Long Integer";
    case ColumnType::Money:
        return "Currency";
    case ColumnType::Float:
        return "Single";
    case ColumnType::Double:
        return "Double";
    case ColumnType::DateTime:
        return "Date/Time";
    case ColumnType::Binary:
        return "Binary";
    case ColumnType::Text:
        return "Text";
    case ColumnType::Ole:
        return "OLE Object";
    case ColumnType::Memo:
        return "Memo";
    case ColumnType::Guid:
        return "Replication ID";
    case ColumnType::Numeric:
        return "Decimal";
    case ColumnType::Complex:
        return "Complex";
    case ColumnType::BigInt:
        return "Large Number";
    }
    char buf[16];
    std::snprintf(buf, sizeof buf, "Type 0x%02X", static_cast<unsigned>(code));
    return buf;
}

namespace {

constexpr std::int64_t secondsPerDay = 86400;

// Days from 1970-01-01 in the proleptic Gregorian calendar (H. Hinnant's algorithm).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civilFromDays(std::int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2));
}

const std::int64_t accessEpoch = daysFromCivil(1899, 12, 30);
const std::int64_t firstDay = daysFromCivil(100, 1, 1) - accessEpoch;   // -657434
const std::int64_t lastDay = daysFromCivil(9999, 12, 31) - accessEpoch; // 2958465

bool isLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

} // namespace

double linearFromAccess(double accessDays) {
    if (accessDays >= 0)
        return accessDays;
    const double day = std::ceil(accessDays); // the integer part, toward zero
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

DaySecond splitLinearDays(double linearDays) {
    const auto seconds = static_cast<std::int64_t>(std::llround(linearDays * secondsPerDay));
    DaySecond at;
    at.day = seconds / secondsPerDay;
    std::int64_t second = seconds % secondsPerDay;
    if (second < 0) { // before the epoch the day counts back, the second still forward
        second += secondsPerDay;
        --at.day;
    }
    at.second = static_cast<int>(second);
    return at;
}

DateTimeParts splitDateTime(double accessDays) {
    if (!std::isfinite(accessDays) || accessDays <= static_cast<double>(firstDay - 1) ||
        accessDays >= static_cast<double>(lastDay + 1))
        throw Error("date value out of Access's range (years 100 to 9999)");
    // Rounding may carry the time into the next day, past the range.
    const DaySecond at = splitLinearDays(linearFromAccess(accessDays));
    if (at.day < firstDay || at.day > lastDay)
        throw Error("date value out of Access's range (years 100 to 9999)");
    DateTimeParts parts;
    civilFromDays(at.day + accessEpoch, parts.year, parts.month, parts.day);
    parts.hour = at.second / 3600;
    parts.minute = at.second / 60 % 60;
    parts.second = at.second % 60;
    return parts;
}

double makeDateTime(const DateTimeParts& p) {
    if (p.year < 100 || p.year > 9999 || p.month < 1 || p.month > 12 || p.day < 1 ||
        p.day > daysInMonth(p.year, p.month) || p.hour < 0 || p.hour > 23 || p.minute < 0 ||
        p.minute > 59 || p.second < 0 || p.second > 59)
        throw Error("invalid date or time");
    const std::int64_t days =
        daysFromCivil(p.year, static_cast<unsigned>(p.month), static_cast<unsigned>(p.day)) -
        accessEpoch;
    const double fraction =
        static_cast<double>(p.hour * 3600 + p.minute * 60 + p.second) / secondsPerDay;
    return accessFromLinear(static_cast<double>(days) + fraction);
}

std::string isoDateTime(double accessDays) {
    const DateTimeParts p = splitDateTime(accessDays);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", p.year, p.month, p.day, p.hour,
                  p.minute, p.second);
    return buf;
}

} // namespace jet

namespace jet {

int fixedValueSize(std::uint8_t type) {
    switch (static_cast<ColumnType>(type)) {
    case ColumnType::Bool:
        return 0;
    case ColumnType::Byte:
        return 1;
    case ColumnType::Int:
        return 2;
    case ColumnType::Long:
    case ColumnType::Float:
    case ColumnType::Complex:
        return 4;
    case ColumnType::Money:
    case ColumnType::Double:
    case ColumnType::DateTime:
    case ColumnType::BigInt:
        return 8;
    case ColumnType::Guid:
        return 16;
    case ColumnType::Numeric:
        return 17;
    default:
        return -1;
    }
}

} // namespace jet
