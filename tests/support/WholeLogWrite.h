// Writing a whole new log file where one may be open in the viewer.
#pragma once

#include <QFile>
#include <QString>
#include <stdexcept>

// Writes a whole new log at `path` through `write`, which writes a new file at the path it is
// given. Windows does not replace a file that a reader holds open, so there a file that is
// already there gets the new bytes written over it in place, as a writer on Windows must.
template <typename Write> void write_whole_log(const QString& path, Write write) {
#ifdef Q_OS_WIN
    if (QFile::exists(path)) {
        const QString fresh = path + QStringLiteral(".whole");
        write(fresh);
        QFile source(fresh);
        QFile target(path);
        if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::ReadWrite))
            throw std::runtime_error("cannot open the log to write it anew");
        const QByteArray bytes = source.readAll();
        source.close();
        QFile::remove(fresh);
        if (target.write(bytes) != bytes.size() || !target.resize(bytes.size()))
            throw std::runtime_error("cannot write the log anew");
        return;
    }
#endif
    write(path);
}
