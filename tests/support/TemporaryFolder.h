// The system's temporary folder set to another one for a while, so that a suite can see what a
// writer leaves there.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <vector>

// The system's temporary folder is `folder` for the guard's lifetime (TMPDIR on Linux, TMP and
// TEMP on Windows, read at each use).
class ScopedTemporaryFolder {
public:
    explicit ScopedTemporaryFolder(const QString& folder) {
        for (const char* name : {"TMPDIR", "TMP", "TEMP"}) {
            saved_.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
            qputenv(name, QFile::encodeName(folder));
        }
    }
    ~ScopedTemporaryFolder() {
        for (const Saved& s : saved_) {
            if (s.set)
                qputenv(s.name, s.value);
            else
                qunsetenv(s.name);
        }
    }
    ScopedTemporaryFolder(const ScopedTemporaryFolder&) = delete;
    ScopedTemporaryFolder& operator=(const ScopedTemporaryFolder&) = delete;

private:
    struct Saved {
        const char* name;
        bool set;
        QByteArray value;
    };
    std::vector<Saved> saved_;
};
