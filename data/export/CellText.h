// How the log's values become cells of text for other programs: tab-separated text, which a
// spreadsheet pastes as cells, and CSV (RFC 4180). Both quote a field the way RFC 4180 does
// when it holds the separator, a double quote, CR or LF, doubling the quotes inside; every
// record ends with CR LF. Dates are ISO 8601 to the second, without a time zone (the log
// keeps local times); numbers use a point and no grouping; NULL is an empty cell.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

namespace celltext {

// "2024-03-05T14:30:00"; an invalid date gives "".
QString isoDateTime(const QDateTime& value);

// A value as the text of one cell: NULL and an empty text give "", a date isoDateTime, a
// whole number its digits, a fraction the shortest text that reads back as the same number,
// Yes/No "True"/"False", binary data "0x" and its bytes in hex.
QString cellText(const QVariant& value);

// `text` as one field between `separator`s: as it is, or in double quotes with the quotes
// inside doubled when it holds the separator, a double quote, CR or LF.
QString quotedField(const QString& text, QChar separator);

// One record of values, appended to `out`. In CSV an empty text is written as "" so that it
// stays apart from NULL, which is written as nothing; tab-separated text has no such mark
// and writes both as nothing. In CSV a text that begins with "=", "+", "-", "@", a tab or a
// CR, and is not a plain number, gets a leading apostrophe, so that a spreadsheet opening the
// file shows it instead of running it as a formula; tab-separated text (the clipboard) keeps
// every text exactly.
void appendTsvRecord(QString& out, const QVariantList& values);
void appendCsvRecord(QString& out, const QVariantList& values);
// The header record: one field per column title.
void appendTsvHeader(QString& out, const QStringList& titles);
void appendCsvHeader(QString& out, const QStringList& titles);

} // namespace celltext
