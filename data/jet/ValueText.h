// Text forms of the values that have no native C++ type: GUIDs and Access decimals.
#pragma once

#include "data/jet/ByteView.h"

#include <string>

namespace jet::detail {

// 16 stored bytes as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}". Replaces `out`.
void formatGuid(ByteView bytes, std::string& out);

// A stored Decimal (sign byte, then a 96/128-bit magnitude as four 32-bit words, most
// significant first) with `scale` digits after the point, e.g. "-12.3400". Replaces `out`.
void formatDecimal(ByteView bytes, unsigned scale, std::string& out);

// A Currency amount (the value times 10000) as exact text with four decimals.
void formatMoney(std::int64_t amount, std::string& out);

} // namespace jet::detail
