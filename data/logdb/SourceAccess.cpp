#include "data/logdb/SourceAccess.h"

#include "data/logdb/ErrorText.h"

#include <QDateTime>
#include <QFileInfo>

#include <thread>

namespace logdb {
namespace {

std::int64_t nsOf(const QDateTime& t) {
    return t.isValid() ? t.toMSecsSinceEpoch() * 1'000'000LL : 0;
}

} // namespace

SourceAccess realSourceAccess() {
    SourceAccess access;
    access.open = [](const std::string& path, const jet::FileWait& wait) {
        return jet::Database::open(path, wait);
    };
    access.stamp = [](const std::string& path) {
        const QFileInfo info(QString::fromStdString(path)); // follows links to the target
        if (!info.exists())
            throw PlainError("the file does not exist");
        FileStamp stamp;
        stamp.size = info.size();
        stamp.mtimeNs = nsOf(info.lastModified());
        // A file replaced by a copy that keeps the old modification time still differs here.
        stamp.ctimeNs = nsOf(info.metadataChangeTime());
        return stamp;
    };
    access.now = [] {
        return QDateTime::currentMSecsSinceEpoch() * 1'000'000LL;
    };
    access.pause = [](std::int64_t ns) {
        std::this_thread::sleep_for(std::chrono::nanoseconds(ns));
    };
    return access;
}

} // namespace logdb
