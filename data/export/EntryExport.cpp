#include "data/export/EntryExport.h"

#include "data/error/AppError.h"
#include "data/export/CellText.h"

#include <QDir>
#include <QSaveFile>

namespace celltext {
namespace {

// Text gathered before it is encoded and written, in UTF-16 code units.
constexpr qsizetype kChunkChars = 1 << 19;

// Runs the walk, handing each entry to `append` and telling `progress` every so often;
// returns false when progress asked to cancel.
bool walkEntries(const EntryTable& table, const ExportProgress& progress,
                 const std::function<void(const QVariantList&)>& append) {
    qint64 written = 0;
    bool cancelled = false;
    if (table.walk) {
        table.walk([&](const QVariantList& values) {
            append(values);
            ++written;
            if (written % kProgressEvery == 0 && progress && !progress(written)) {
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

QString cannotWrite(const QString& path, const QString& reason) {
    return QStringLiteral("The entries could not be written to %1: %2.\nThe file was left as it "
                          "was.")
        .arg(QDir::toNativeSeparators(path), reason);
}

} // namespace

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
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw AppError(cannotWrite(path, file.errorString()));
    const auto flush = [&](QString& text) {
        const QByteArray bytes = text.toUtf8();
        text.clear();
        if (file.write(bytes) != bytes.size())
            throw AppError(cannotWrite(path, file.errorString()));
    };
    if (file.write("\xEF\xBB\xBF", 3) != 3)
        throw AppError(cannotWrite(path, file.errorString()));
    QString text;
    text.reserve(kChunkChars + 4096);
    appendCsvHeader(text, table.titles);
    bool done = false;
    try {
        done = walkEntries(table, progress, [&](const QVariantList& values) {
            appendCsvRecord(text, values);
            if (text.size() >= kChunkChars)
                flush(text);
        });
        if (done)
            flush(text);
    } catch (...) {
        file.cancelWriting();
        throw;
    }
    if (!done) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        throw AppError(cannotWrite(path, file.errorString()));
    return true;
}

} // namespace celltext
