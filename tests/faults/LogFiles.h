// Real check-out log files for fault tests, written by our Jet 4 writer: runs of rows whose
// texts all have one length, so two logs of the same number of rows have the same pages and
// the same size, and every row says which log it came from.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

class QAbstractTableModel;

namespace faults {

// Writes a new log at `path` holding `count` rows; row n (from 1) has ID n and the serial
// number "<tag>-nnnnn" (tag: three letters).
void writeLog(const QString& path, const QString& tag, int count);
// Appends `count` rows tagged `tag` in place (IDs follow on).
void appendToLog(const QString& path, const QString& tag, int count);
// Puts the bytes of `from` over `path` in place: the same file, now holding another log.
void overwriteInPlace(const QString& path, const QString& from);
// Cuts the file to `size` bytes in place.
void truncateFile(const QString& path, std::int64_t size);
// Sets the file's modification time to `secondsAgo` before now, so that the log engine trusts
// its time stamp (a file written moments ago is read again at every open).
void setModifiedSecondsAgo(const QString& path, int secondsAgo);

// The serial numbers of the model's rows, in order (column 0).
QStringList serials(QAbstractTableModel* model);
// The serial numbers a log of `count` rows tagged `tag` holds, by descending ID.
QStringList expectedSerials(const QString& tag, int count, int firstId = 1);

} // namespace faults
