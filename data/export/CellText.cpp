/*
 * Builds delimited text by appending to a string the caller owns. A record passes through
 * appendRecord to appendValue, which writes dates and the common integer types straight into the
 * output and hands the rest to appendField, where quoting is decided. Types without a branch of
 * their own there become text in cellText first, which never quotes. No state is kept between
 * calls, so the caller must append the header before the records.
 */
#include "data/export/CellText.h"

#include <QLocale>

#include <limits>

namespace celltext {
namespace {

const QLatin1String kRecordEnd("\r\n");

// The value must not be negative, as the remainders would then fall below '0'. Digits are gathered
// lowest first and appended backwards. The width is a minimum: 5 at width 2 gives "05", while
// 12024 at width 4 keeps its five digits.
void appendDigits(QString& out, int value, int width) {
    QChar digits[12];
    int n = 0;
    do {
        digits[n++] = QChar(u'0' + value % 10);
        value /= 10;
    } while (value > 0 && n < 12);
    for (int pad = n; pad < width; ++pad)
        out.append(u'0');
    while (n > 0)
        out.append(digits[--n]);
}

bool needsQuotes(const QString& text, QChar separator) {
    for (const QChar c : text) {
        if (c == separator || c == u'"' || c == u'\r' || c == u'\n')
            return true;
    }
    return false;
}

void appendField(QString& out, const QString& text, QChar separator) {
    if (!needsQuotes(text, separator)) {
        out.append(text);
        return;
    }
    out.append(u'"');
    for (const QChar c : text) {
        if (c == u'"')
            out.append(u'"');
        out.append(c);
    }
    out.append(u'"');
}

// ASCII only, unlike QChar::isDigit, which also accepts the digits of other scripts.
bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// A sign, digits with at most one decimal point, and an exponent: what a spreadsheet reads as
// a number, never as a formula.
bool isPlainNumber(const QString& text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    const auto sign = [&] {
        if (i < n && (text[i] == u'+' || text[i] == u'-'))
            ++i;
    };
    const auto digits = [&] {
        const qsizetype from = i;
        while (i < n && isDigit(text[i]))
            ++i;
        return i - from;
    };
    sign();
    // Digits on both sides of the point are counted together, so "5." and ".5" pass while "-" and
    // "." fail.
    qsizetype mantissa = digits();
    if (i < n && text[i] == u'.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0)
        return false;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        sign();
        if (digits() == 0)
            return false;
    }
    // Anything left over makes it no number: "-5+3" stops at index 2 of 4.
    return i == n;
}

// A text that a spreadsheet opening the file would run as a formula (or as a command, through
// the tab or CR that it skips first).
bool startsLikeAFormula(const QString& text) {
    // Must come first, since front() needs a non-empty text.
    if (text.isEmpty())
        return false;
    const QChar first = text.front();
    const bool risky = first == u'=' || first == u'+' || first == u'-' || first == u'@' ||
                       first == u'\t' || first == u'\r';
    return risky && !isPlainNumber(text);
}

void appendIsoDateTime(QString& out, const QDateTime& value) {
    if (!value.isValid())
        return;
    const QDate date = value.date();
    const QTime time = value.time();
    // The sign is written apart because appendDigits takes no negative value: year -44 becomes
    // "-0044".
    const int year = date.year();
    if (year < 0)
        out.append(u'-');
    appendDigits(out, year < 0 ? -year : year, 4);
    out.append(u'-');
    appendDigits(out, date.month(), 2);
    out.append(u'-');
    appendDigits(out, date.day(), 2);
    out.append(u'T');
    appendDigits(out, time.hour(), 2);
    out.append(u':');
    appendDigits(out, time.minute(), 2);
    out.append(u':');
    appendDigits(out, time.second(), 2);
}

void appendInteger(QString& out, qlonglong value) {
    if (value < 0) {
        // The digits of the magnitude, also for the lowest value, which has no positive twin.
        out.append(u'-');
        // Unsigned subtraction wraps by definition, where negating the lowest qlonglong would
        // overflow. For -5 the cast gives 2^64 - 5, and 0 minus that is 5.
        const qulonglong magnitude = 0 - static_cast<qulonglong>(value);
        out.append(QString::number(magnitude));
        return;
    }
    // Negative values have already returned, so the cast to int loses nothing; larger ones need
    // QString::number.
    if (value <= std::numeric_limits<int>::max())
        appendDigits(out, static_cast<int>(value), 1);
    else
        out.append(QString::number(value));
}

// How a record is written: tab-separated text keeps every text exactly; CSV marks an empty
// text apart from NULL and gives a text that starts like a formula a leading apostrophe, the
// form spreadsheets show as text.
struct Form {
    QChar separator;
    bool csv;
};

// One value as a field. Dates and whole numbers, the most of a log, are written straight
// into `out`; they never need quotes.
void appendValue(QString& out, const QVariant& value, Form form) {
    if (value.isNull())
        return;
    switch (value.typeId()) {
    case QMetaType::QString: {
        const QString text = value.toString();
        if (form.csv && text.isEmpty())
            out.append(QLatin1String("\"\""));
        else if (form.csv && startsLikeAFormula(text))
            appendField(out, QLatin1Char('\'') + text, form.separator);
        else
            appendField(out, text, form.separator);
        return;
    }
    case QMetaType::QDateTime:
        appendIsoDateTime(out, value.toDateTime());
        return;
    case QMetaType::LongLong:
    case QMetaType::Int:
        appendInteger(out, value.toLongLong());
        return;
    default:
        appendField(out, cellText(value), form.separator);
        return;
    }
}

void appendRecord(QString& out, const QVariantList& values, Form form) {
    for (qsizetype k = 0; k < values.size(); ++k) {
        // The separator depends on position alone, so a NULL still holds its column: 7, NULL, 8 in
        // CSV gives 7,,8.
        if (k > 0)
            out.append(form.separator);
        appendValue(out, values.at(k), form);
    }
    out.append(kRecordEnd);
}

void appendTitles(QString& out, const QStringList& titles, QChar separator) {
    for (qsizetype k = 0; k < titles.size(); ++k) {
        if (k > 0)
            out.append(separator);
        appendField(out, titles.at(k), separator);
    }
    out.append(kRecordEnd);
}

} // namespace

QString isoDateTime(const QDateTime& value) {
    QString out;
    // The length of a date with a four-digit year; a longer one just makes the string grow.
    out.reserve(19);
    appendIsoDateTime(out, value);
    return out;
}

QString cellText(const QVariant& value) {
    if (value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QDateTime:
        return isoDateTime(value.toDateTime());
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
        return QString::number(value.toLongLong());
    // Kept apart from the signed types because values above 2^63 - 1 do not fit in a qlonglong.
    case QMetaType::ULongLong:
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return QString::number(value.toULongLong());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        // Empty data gives an empty cell, not a bare "0x"; the bytes 0A FF give "0x0aff".
        return bytes.isEmpty() ? QString()
                               : QStringLiteral("0x") + QString::fromLatin1(bytes.toHex());
    }
    default:
        return value.toString();
    }
}

QString quotedField(const QString& text, QChar separator) {
    QString out;
    appendField(out, text, separator);
    return out;
}

void appendTsvRecord(QString& out, const QVariantList& values) {
    appendRecord(out, values, {u'\t', false});
}

// For example, an empty text, NULL, "-5" and "-5+3" come out as "",,-5,'-5+3 and the record end.
void appendCsvRecord(QString& out, const QVariantList& values) {
    appendRecord(out, values, {u',', true});
}

void appendTsvHeader(QString& out, const QStringList& titles) {
    appendTitles(out, titles, u'\t');
}

void appendCsvHeader(QString& out, const QStringList& titles) {
    appendTitles(out, titles, u',');
}

} // namespace celltext
