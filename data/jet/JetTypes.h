// Typed values and table descriptions of an Access (Jet/ACE) file, shared by the reader,
// the writer and whoever loads rows elsewhere. No Qt here: this layer stands alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace jet {

// Column type codes as stored in a table definition.
enum class ColumnType : std::uint8_t {
    Bool = 0x01,     // Yes/No
    Byte = 0x02,     // unsigned 8 bit
    Int = 0x03,      // 16 bit
    Long = 0x04,     // 32 bit
    Money = 0x05,    // Currency: 64 bit, four implied decimals
    Float = 0x06,    // Single
    Double = 0x07,   // Double
    DateTime = 0x08, // days since 1899-12-30 as a double
    Binary = 0x09,   // fixed or short binary
    Text = 0x0A,     // Text (short string)
    Ole = 0x0B,      // OLE object (long value)
    Memo = 0x0C,     // Memo (long value)
    Guid = 0x0F,     // Replication ID
    Numeric = 0x10,  // Decimal: 17 bytes, precision and scale in the column
    Complex = 0x12,  // ACE attachment / multi-value (a 32 bit id)
    BigInt = 0x13,   // ACE Large Number: 64 bit
};

// Bytes a value of a fixed-length type takes in a row (Yes/No none: it lives in the null
// mask), or -1 for a variable-length or unknown type.
int fixedValueSize(std::uint8_t type);

// Human name of an Access type ("Text", "Long Integer", ...); unknown codes as "Type 0xNN".
std::string columnTypeName(std::uint8_t code);

struct Column {
    std::string name;       // UTF-8
    std::uint8_t type = 0;  // a ColumnType code (unknown codes are kept and read as bytes)
    std::uint16_t size = 0; // declared size in bytes (Text: bytes, i.e. 2 per character on Jet 4)
    std::uint8_t precision = 0; // Numeric only
    std::uint8_t scale = 0;     // Numeric only
    bool autoNumber = false;
    // Text and Memo only: the order Access sorts the column's texts in, a Windows locale id
    // (1033 is Access's "General" order, 1053 Swedish/Finnish): the column's own, else the one
    // the file's header names; 0 when neither names one.
    std::uint16_t sortOrder = 0;
};

struct TableInfo {
    std::string name;            // UTF-8, as stored
    std::vector<Column> columns; // in column-number order, deleted columns omitted
    std::uint32_t rowCount = 0;  // the count kept in the table definition
};

// One value of a row. Views point into buffers owned by the reader that stay valid only
// during the visitor call that received them.
struct Value {
    enum class Kind : std::uint8_t {
        Null,
        Bool,     // i
        Int,      // i: Byte, Int, Long, BigInt, Complex
        Money,    // i: the amount times 10000
        Double,   // d: Float and Double
        DateTime, // d: days since 1899-12-30, as stored
        Decimal,  // text: exact decimal text such as "-12.3400"
        Text,     // text: UTF-8 (Memo too)
        Guid,     // text: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
        Bytes,    // bytes: Binary, OLE and any type the reader does not know
    };
    Kind kind = Kind::Null;
    std::int64_t i = 0;
    double d = 0.0;
    std::string_view text;
    std::string_view bytes;

    bool isNull() const { return kind == Kind::Null; }
};

// Receives the rows of a table, one call per row, values in the column order of TableInfo.
class RowVisitor {
public:
    virtual ~RowVisitor() = default;
    // Return false to stop the walk early.
    virtual bool row(const Value* values, std::size_t count) = 0;
};

// Every failure of the reader: the message names the file and what is wrong.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file could not be opened at all (it is not there, not a plain file, or not to be read by
// this user): no read of it can succeed until its folder changes.
class OpenError : public Error {
public:
    using Error::Error;
};

// Which file an open file is, whatever its name now (device and file number, or on Windows
// volume and file index). Two opens of the same path that give different identities opened
// two files: the first was replaced.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    bool known() const { return volume != 0 || index != 0; }
    bool operator==(const FileIdentity& o) const { return volume == o.volume && index == o.index; }
    bool operator!=(const FileIdentity& o) const { return !(*this == o); }
};

// Ends work that whoever asked for it no longer wants (a query abandoned for another, a window
// closing): not a failure, nothing to tell anyone.
class Stopped : public std::exception {
public:
    const char* what() const noexcept override { return "stopped"; }
};

// Date/Time helpers: Access stores days since 1899-12-30; before that day the integer part
// is negative and the fraction still counts forward from midnight, so -1.25 is 1899-12-29
// 06:00, which lies after -1.0. The same instant on one straight line ("linear days": whole
// days since 1899-12-30 plus the fraction of the day) orders by its number: -1.25 is -0.75.
double linearFromAccess(double accessDays);
double accessFromLinear(double linearDays);

// Linear days as a day (since 1899-12-30, negative before) and the second of that day,
// rounded to the nearest second. No range check.
struct DaySecond {
    std::int64_t day = 0;
    int second = 0;
};
DaySecond splitLinearDays(double linearDays);

struct DateTimeParts {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
// Rounds to the nearest second. Valid for Access's range, years 100 to 9999.
DateTimeParts splitDateTime(double accessDays);
double makeDateTime(const DateTimeParts& parts);
// "YYYY-MM-DDTHH:MM:SS"
std::string isoDateTime(double accessDays);

} // namespace jet
