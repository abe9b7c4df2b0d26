/*
 * Turns column definitions and stored values into text for the dump program. appendJsonRow builds
 * one line per row, using appendJsonString for the keys and appendJsonValue for the cells. The
 * JSON functions append to the caller's string and keep no state, so many rows can be gathered in
 * one buffer; writing it out is left to the caller.
 */
#include "tools/mdbdump/JsonRows.h"

#include <charconv>
#include <cmath>

namespace mdbdump {

std::string columnDescription(const jet::Column& column, jet::Format format) {
    std::string text = jet::columnTypeName(column.type);
    if (column.type == static_cast<std::uint8_t>(jet::ColumnType::Text)) {
        // The size is in bytes. Jet 3 text takes one byte per character and later formats two, so
        // a size of 100 is Text(100) or Text(50).
        const unsigned chars = format == jet::Format::Jet3 ? column.size : column.size / 2u;
        text += "(" + std::to_string(chars) + ")";
    } else if (column.type == static_cast<std::uint8_t>(jet::ColumnType::Numeric)) {
        text += "(" + std::to_string(column.precision) + "," + std::to_string(column.scale) + ")";
    }
    if (column.autoNumber)
        text += " AutoNumber";
    return text;
}

void appendJsonString(std::string& out, std::string_view text) {
    static const char hex[] = "0123456789abcdef";
    out.push_back('"');
    for (const char ch : text) {
        // Where char is signed, the bytes of "ü" would be negative and fall under the 0x20 test
        // below; as unsigned they pass through as UTF-8.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out.push_back(hex[c >> 4]);
                out.push_back(hex[c & 0x0F]);
            } else {
                out.push_back(ch);
            }
        }
    }
    out.push_back('"');
}

void appendJsonValue(std::string& out, const jet::Value& value) {
    using Kind = jet::Value::Kind;
    // Long enough for any 64-bit integer and for the shortest form of any double, so the to_chars
    // results need no error check.
    char buffer[64];
    switch (value.kind) {
    case Kind::Null:
        out += "null";
        return;
    case Kind::Bool:
        out += value.i ? "true" : "false";
        return;
    case Kind::Int: {
        // to_chars writes no closing zero, so the end has to come from result.ptr.
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value.i);
        out.append(buffer, result.ptr);
        return;
    }
    case Kind::Money:
        // Written as text because many JSON readers turn numbers into doubles, which would lose
        // exact decimals.
        appendJsonString(out, jet::moneyText(value.i));
        return;
    case Kind::Double: {
        if (!std::isfinite(value.d)) {
            out += "null"; // JSON has no NaN or infinity
            return;
        }
        // Gives the shortest digits that read back as the same double, whatever the locale.
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value.d);
        out.append(buffer, result.ptr);
        return;
    }
    case Kind::DateTime:
        try {
            appendJsonString(out, jet::isoDateTime(value.d));
        } catch (const jet::Error&) {
            // Outside Access's range (a damaged value): keep the stored number.
            jet::Value number = value;
            // The second call takes the Double branch, so it goes no deeper, and a NaN ends up as
            // null.
            number.kind = Kind::Double;
            appendJsonValue(out, number);
        }
        return;
    case Kind::Decimal:
    case Kind::Text:
    case Kind::Guid:
        appendJsonString(out, value.text);
        return;
    case Kind::Bytes: {
        static const char hex[] = "0123456789abcdef";
        out.push_back('"');
        for (const char ch : value.bytes) {
            const auto c = static_cast<unsigned char>(ch);
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0x0F]);
        }
        out.push_back('"');
        return;
    }
    }
}

void appendJsonRow(std::string& out, const jet::TableInfo& table, const jet::Value* values,
                   std::size_t count) {
    out.push_back('{');
    // Stops at the shorter of the two lists, as a value without a column has no key.
    for (std::size_t i = 0; i < count && i < table.columns.size(); ++i) {
        if (i > 0)
            out.push_back(',');
        appendJsonString(out, table.columns[i].name);
        out.push_back(':');
        appendJsonValue(out, values[i]);
    }
    out += "}\n";
}

} // namespace mdbdump
