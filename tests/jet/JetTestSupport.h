// Helpers shared by the jet tests: collecting rows through the visitor, and the JSON form
// in which our values are compared with those of other readers.
#pragma once

#include "data/jet/JetReader.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QString>
#include <functional>
#include <vector>

namespace jettest {

// Same normalisation as mdbreader_dump.mjs: dates to the second, bytes as hex, big integers
// and exact numbers as text.
inline QJsonValue toJson(const jet::Value& v, const jet::Column& column) {
    using Kind = jet::Value::Kind;
    switch (v.kind) {
    case Kind::Null:
        return QJsonValue::Null;
    case Kind::Bool:
        return v.i != 0;
    case Kind::Int:
        if (column.type == static_cast<std::uint8_t>(jet::ColumnType::Complex))
            return QJsonValue::Null; // mdb-reader resolves complex columns into their values
        if (column.type == static_cast<std::uint8_t>(jet::ColumnType::BigInt))
            return QString::number(v.i);
        return static_cast<double>(v.i);
    case Kind::Money:
        return QString::fromStdString(jet::moneyText(v.i));
    case Kind::Double:
        return v.d;
    case Kind::DateTime:
        return QString::fromStdString(jet::isoDateTime(v.d));
    case Kind::Decimal:
    case Kind::Text:
    case Kind::Guid:
        return QString::fromUtf8(v.text.data(), static_cast<int>(v.text.size()));
    case Kind::Bytes:
        return QString::fromLatin1(
            QByteArray(v.bytes.data(), static_cast<int>(v.bytes.size())).toHex());
    }
    return QJsonValue::Undefined;
}

// Runs a callback per row; the values are valid only during the call.
class CallbackVisitor : public jet::RowVisitor {
public:
    explicit CallbackVisitor(std::function<bool(const jet::Value*, std::size_t)> f)
        : f_(std::move(f)) {}
    bool row(const jet::Value* values, std::size_t count) override { return f_(values, count); }

private:
    std::function<bool(const jet::Value*, std::size_t)> f_;
};

// Every row of a table in the JSON form above, one array per row.
inline QJsonArray readAsJson(jet::Database& db, const std::string& table) {
    const jet::TableInfo info = db.table(table);
    QJsonArray rows;
    CallbackVisitor visitor([&](const jet::Value* values, std::size_t count) {
        QJsonArray row;
        for (std::size_t i = 0; i < count; ++i)
            row.append(toJson(values[i], info.columns[i]));
        rows.append(row);
        return true;
    });
    db.readRows(table, visitor);
    return rows;
}

} // namespace jettest
