// Writing a whole new log file where one may be open in the viewer.
#pragma once

#include <QFile>
#include <QString>
#include <stdexcept>

// Writes the bytes of the file `from` over the file `path`, in place: the same file, as a writer
// that keeps it open sees it, then cut to the new length.
inline void rewriteInPlace(const QString& path, const QString& from) {
    QFile source(from);
    QFile target(path);
    if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::ReadWrite))
        throw std::runtime_error("cannot open the files to overwrite in place");
    const QByteArray bytes = source.readAll();
    if (target.write(bytes) != bytes.size() || !target.resize(bytes.size()))
        throw std::runtime_error("cannot overwrite in place");
}

// Writes a whole new log at `path` through `write`, which writes a new file at the path it is
// given. Windows does not replace a file that a reader holds open, so there a file that is
// already there gets the new bytes written over it in place, as a writer on Windows must.
template <typename Write> void writeWholeLog(const QString& path, Write write) {
#ifdef Q_OS_WIN
    if (QFile::exists(path)) {
        const QString fresh = path + QStringLiteral(".whole");
        write(fresh);
        rewriteInPlace(path, fresh);
        QFile::remove(fresh);
        return;
    }
#endif
    write(path);
}
