// The computed column DaysOut of a check-out log: how long an entry was out, in days. It is
// check-in minus check-out, or now minus check-out while the entry is still out (no check-in),
// and null without a check-out time. Both the table store (which orders rows by it) and the
// result model (which shows it) compute it by this one rule, from the linear days the engine
// stores dates as (AccessDates.h).
#pragma once

#include <optional>

namespace logdb {

inline constexpr const char* kDaysOutColumn = "DaysOut";
inline constexpr const char* kDaysOutFrom = "CheckOutTime";
inline constexpr const char* kDaysOutTo = "CheckInTime";

inline std::optional<double> daysOut(std::optional<double> checkOut, std::optional<double> checkIn,
                                     double now) {
    if (!checkOut)
        return std::nullopt;
    return (checkIn ? *checkIn : now) - *checkOut;
}

} // namespace logdb
