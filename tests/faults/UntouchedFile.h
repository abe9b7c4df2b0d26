// Watches a database file that a test opens: when the guard goes out of scope, the file's
// bytes and modification time must be as they were, and nothing may have appeared or gone
// beside it (a journal, a lock file). Changes the test itself makes on purpose are taken in
// with rebase().
#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTest>

class UntouchedFile {
public:
    explicit UntouchedFile(QString path) : path_(std::move(path)), state_(capture(path_)) {}
    ~UntouchedFile() {
        if (QTest::currentTestFailed())
            return;
        const QString what = difference();
        if (!what.isEmpty())
            QTest::qFail(qPrintable(what), __FILE__, __LINE__);
    }
    UntouchedFile(const UntouchedFile&) = delete;
    UntouchedFile& operator=(const UntouchedFile&) = delete;

    // The test changed the file itself: its present state is the one to keep from now on.
    void rebase() { state_ = capture(path_); }

    // What differs from the kept state; empty when nothing does.
    QString difference() const {
        const State now = capture(path_);
        QStringList out;
        if (now.exists != state_.exists)
            out << QStringLiteral("the file %1").arg(now.exists ? "appeared" : "is gone");
        if (now.sha256 != state_.sha256)
            out << QStringLiteral("its bytes changed");
        if (now.mtimeMs != state_.mtimeMs)
            out << QStringLiteral("its modification time changed");
        if (now.folder != state_.folder)
            out << QStringLiteral("the folder now holds [%1] instead of [%2]")
                       .arg(now.folder.join(", "), state_.folder.join(", "));
        return out.isEmpty() ? QString()
                             : QStringLiteral("%1: %2").arg(path_, out.join(QStringLiteral("; ")));
    }

private:
    struct State {
        bool exists = false;
        QByteArray sha256;
        qint64 mtimeMs = 0;
        QStringList folder;
    };

    static State capture(const QString& path) {
        State s;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            s.exists = true;
            QCryptographicHash hash(QCryptographicHash::Sha256);
            hash.addData(&file);
            s.sha256 = hash.result();
        }
        const QFileInfo info(path);
        if (info.exists())
            s.mtimeMs = info.lastModified().toMSecsSinceEpoch();
        s.folder = QFileInfo(path).dir().entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                   QDir::NoDotAndDotDot);
        return s;
    }

    QString path_;
    State state_;
};
