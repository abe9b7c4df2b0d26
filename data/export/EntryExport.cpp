#include "data/export/EntryExport.h"

#include "data/error/AppError.h"
#include "data/export/CellText.h"
#include "data/files/FileRewrite.h"

#include <QDir>
#include <QTemporaryFile>

#include <chrono>
#include <future>

namespace celltext {
namespace {

// Text gathered before it is encoded and written, in UTF-16 code units.
constexpr qsizetype kChunkChars = 1 << 19;
// How often progress is told while the gathered entries go into the chosen file.
constexpr std::chrono::milliseconds kProgressPause(20);

QString cannotWrite(const QString& path, const QString& reason, bool restored = true) {
    return QStringLiteral("The entries could not be written to %1: %2.\n%3")
        .arg(QDir::toNativeSeparators(path), reason,
             restored ? QStringLiteral("The file was left as it was.")
                      : QStringLiteral("Its earlier content could not be put back."));
}

// Why a write failed, in words: a full disk plainly, whether it is the file's own disk or the
// one of the temporary folder, where the entries are gathered first and an earlier file's
// content is kept until the new one is in place.
QString reasonOf(const IoResult& result, const QString& path) {
    const bool ownFile = result.path == path;
    if (result.diskFull)
        return ownFile ? QStringLiteral("the disk is full")
                       : QStringLiteral("the disk of the temporary folder %1 is full")
                             .arg(QDir::toNativeSeparators(QDir::tempPath()));
    if (ownFile)
        return result.reason;
    return QStringLiteral("a temporary copy in %1 could not be written (%2)")
        .arg(QDir::toNativeSeparators(QDir::tempPath()), result.reason);
}

} // namespace

bool walkEntries(const EntryTable& table, const ExportProgress& progress,
                 const std::function<void(const QVariantList&)>& append, qint64 every) {
    qint64 written = 0;
    bool cancelled = false;
    if (table.walk) {
        table.walk([&](const QVariantList& values) {
            append(values);
            ++written;
            if (written % every == 0 && progress && !progress(written)) {
                cancelled = true;
                return false;
            }
            return true;
        });
    }
    if (!cancelled && progress && !progress(written))
        cancelled = true;
    return !cancelled;
}

void throwGatheringFailed(const QString& path, const QString& reason, bool diskFull) {
    throw AppError(cannotWrite(path, reasonOf({false, diskFull, reason, QString()}, path)));
}

void placeGatheredFile(QFileDevice& gathered, const QString& path,
                       const std::function<void()>& meanwhile) {
    if (!gathered.flush())
        throwGatheringFailed(path, gathered.errorString(),
                             gathered.error() == QFileDevice::ResourceError);
    RawFile content(gathered, gathered.size());
    // Into the chosen file in place, all or nothing (FileRewrite.h). Copying a large export and
    // waiting for the disk takes seconds: it runs on a thread of its own while the caller
    // goes on telling its progress (it can no longer be cancelled).
    FileRewrite file(path);
    bool restored = true;
    IoResult result = file.open();
    if (result) {
        std::future<IoResult> replaced = std::async(std::launch::async, [&] {
            return file.replace(FileContent::of(content), nullptr, &restored);
        });
        while (replaced.wait_for(kProgressPause) != std::future_status::ready) {
            if (meanwhile)
                meanwhile();
        }
        result = replaced.get();
    }
    if (!result)
        throw AppError(cannotWrite(path, reasonOf(result, path), restored));
}

bool writeTsvText(const EntryTable& table, QString& out, const ExportProgress& progress) {
    out.clear();
    appendTsvHeader(out, table.titles);
    qint64 appended = 0;
    const bool done = walkEntries(table, progress, [&](const QVariantList& values) {
        appendTsvRecord(out, values);
        // Once the first entries show how long an entry is, room for all of them is made in
        // one step: growing a text of many megabytes step by step copies it each time.
        if (++appended == kProgressEvery && table.count > appended)
            out.reserve(
                qsizetype(double(out.size()) / double(appended) * double(table.count) * 1.1) +
                1024);
    });
    if (!done)
        out.clear();
    return done;
}

bool writeCsvFile(const EntryTable& table, const QString& path, const ExportProgress& progress) {
    // Gathered in a temporary file first, so that nothing under `path` changes until every
    // entry is there; the temporary file goes when this returns or throws.
    QTemporaryFile gathered(QDir::temp().filePath(QStringLiteral("korvel-XXXXXX.csv")));
    if (!gathered.open())
        throwGatheringFailed(path, gathered.errorString());
    RawFile out(gathered, 0);
    const auto put = [&](const QByteArray& bytes) {
        const IoResult result = out.append(bytes.constData(), bytes.size());
        if (!result)
            throw AppError(cannotWrite(path, reasonOf(result, path)));
    };
    put(QByteArrayLiteral("\xEF\xBB\xBF"));
    QString text;
    text.reserve(kChunkChars + 4096);
    appendCsvHeader(text, table.titles);
    qint64 written = 0;
    const bool done = walkEntries(table, progress, [&](const QVariantList& values) {
        ++written;
        appendCsvRecord(text, values);
        if (text.size() >= kChunkChars) {
            put(text.toUtf8());
            text.clear();
        }
    });
    if (!done)
        return false;
    put(text.toUtf8());
    placeGatheredFile(gathered, path, [&] {
        if (progress)
            progress(written);
    });
    return true;
}

} // namespace celltext
