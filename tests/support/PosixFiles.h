// File owners, modes and limits for the suites that check how a file is written in place: the
// Linux build's (POSIX calls); each suite that uses it is built only there.
#pragma once

#include <QFile>
#include <QString>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace posixFiles {

// The owner, group, permission bits and identity of a file.
struct FileStat {
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    ino_t inode = 0;
};

inline QString describe(const FileStat& st) {
    return QStringLiteral("owner %1, group %2, mode %3, inode %4")
        .arg(st.owner)
        .arg(st.group)
        .arg(st.mode, 4, 8, QLatin1Char('0'))
        .arg(st.inode);
}

inline bool statFile(const QString& path, FileStat& out) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    out = {st.st_uid, st.st_gid, st.st_mode & 07777, st.st_ino};
    return true;
}

// Sets the process's file-creation mask for the guard's lifetime.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t previous_;
};

// Takes the write bits off a folder for the guard's lifetime.
class ScopedReadOnlyFolder {
public:
    explicit ScopedReadOnlyFolder(const QString& path)
        : path_(path), previous_(QFile::permissions(path)) {
        const auto anyWrite = QFileDevice::WriteOwner | QFileDevice::WriteUser |
                              QFileDevice::WriteGroup | QFileDevice::WriteOther;
        ok_ = QFile::setPermissions(path_, previous_ & ~anyWrite);
    }
    ~ScopedReadOnlyFolder() { QFile::setPermissions(path_, previous_); }
    ScopedReadOnlyFolder(const ScopedReadOnlyFolder&) = delete;
    ScopedReadOnlyFolder& operator=(const ScopedReadOnlyFolder&) = delete;
    bool ok() const { return ok_; }

private:
    QString path_;
    QFileDevice::Permissions previous_;
    bool ok_ = false;
};

// Limits the size of the files this process writes, for the guard's lifetime: a write past the
// limit fails (with SIGXFSZ ignored) for any user, an administrator too.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes) : previousHandler_(std::signal(SIGXFSZ, SIG_IGN)) {
        if (::getrlimit(RLIMIT_FSIZE, &previous_) != 0)
            return;
        rlimit lowered = previous_;
        lowered.rlim_cur = bytes;
        ok_ = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~ScopedFileSizeLimit() {
        if (ok_)
            ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;
    bool ok() const { return ok_; }

private:
    rlimit previous_{};
    void (*previousHandler_)(int);
    bool ok_ = false;
};

// As root, the in-place tests give their file to this user and group first, so that a write which
// replaced the file (and so gave it to its writer) shows. Other users cannot give a file away;
// for them the file's inode shows it.
constexpr uid_t kOtherUser = 65534;
constexpr gid_t kOtherGroup = 65534;

} // namespace posixFiles
