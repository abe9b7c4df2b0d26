// Every entry of a result written out in one go: as tab-separated text (for the clipboard)
// or as a CSV file. The entries come from a walk over the result in its order, so the writer
// needs no model and no window; a long run reports its progress and can be stopped.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

class QFileDevice;

namespace celltext {

// Told the values of one entry, one per column; returns false to end the walk early.
using EntryVisitor = std::function<bool(const QVariantList& values)>;

// A result to write: its column titles, how many entries the walk gives (-1 when not known
// in advance) and the walk itself, which gives each entry's values in the titles' order and
// throws AppError when the entries cannot be read.
struct EntryTable {
    QStringList titles;
    qint64 count = -1;
    std::function<void(const EntryVisitor& visit)> walk;
};

// Told how many entries are written so far, every few thousand and once at the end; returns
// false to cancel.
using ExportProgress = std::function<bool(qint64 written)>;

// How often progress is told, in entries.
constexpr qint64 kProgressEvery = 1024;

// The titles and every entry as tab-separated text into `out`; false when cancelled (`out`
// is then empty). Throws AppError from the walk.
bool writeTsvText(const EntryTable& table, QString& out, const ExportProgress& progress = {});

// The titles and every entry as a CSV file at `path`, UTF-8 with a byte-order mark. The
// entries are gathered in a temporary file first and then written into `path` in place, all or
// nothing (data/files/FileRewrite.h): an existing file keeps its owner, group and permissions
// and is written wherever it may be written itself, and a cancelled or failed export leaves
// `path` as it was and no temporary file behind. Returns false when cancelled; throws AppError
// naming the file and why it cannot be written ("the disk is full", ...), or from the walk.
bool writeCsvFile(const EntryTable& table, const QString& path,
                  const ExportProgress& progress = {});

// What every file export shares with the CSV writer, for writers of other formats.
// Runs the walk, handing each entry to `append` and telling `progress` every `every` entries
// and once at the end; returns false when progress asked to cancel.
bool walkEntries(const EntryTable& table, const ExportProgress& progress,
                 const std::function<void(const QVariantList&)>& append,
                 qint64 every = kProgressEvery);
// The AppError of an export to `path` whose content could not be gathered in the temporary
// folder (`reason` is the system's text).
[[noreturn]] void throwGatheringFailed(const QString& path, const QString& reason,
                                       bool diskFull = false);
// Writes the whole content of `gathered` (an open temporary file) into the file at `path` in
// place, all or nothing, as writeCsvFile does; `meanwhile` is called every few milliseconds
// while that runs on a thread of its own. Throws AppError as writeCsvFile does.
void placeGatheredFile(QFileDevice& gathered, const QString& path,
                       const std::function<void()>& meanwhile = {});

} // namespace celltext
