// Text forms of a table for the dump program: the column list and one JSON object per row.
#pragma once

#include "data/jet/JetReader.h"

#include <string>

namespace mdbdump {

// "Text(50)", "Decimal(18,4)", "Long Integer AutoNumber", ...
std::string columnDescription(const jet::Column& column, jet::Format format);

// Appends the value as JSON: null, true/false, numbers; dates as "YYYY-MM-DDTHH:MM:SS"
// (a date outside Access's range as its stored number);
// currency and decimals as exact text; bytes as lower-case hex text.
void appendJsonValue(std::string& out, const jet::Value& value);
void appendJsonString(std::string& out, std::string_view text);

// Appends one JSON object (keys are the column names) and a newline.
void appendJsonRow(std::string& out, const jet::TableInfo& table, const jet::Value* values,
                   std::size_t count);

} // namespace mdbdump
