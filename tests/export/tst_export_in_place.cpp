// An export over an existing file writes that file where it is: its owner, group, mode and
// identity stay, through a link too, and a folder that takes no new files does not matter.
#include "data/error/AppError.h"
#include "data/export/EntryExport.h"
#include "tests/support/PosixFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace posixFiles;

namespace {

celltext::EntryTable twoEntries() {
    celltext::EntryTable table;
    table.titles = QStringList{QStringLiteral("SerialNumber"), QStringLiteral("Log ID")};
    table.count = 2;
    table.walk = [](const celltext::EntryVisitor& visit) {
        visit({QStringLiteral("SN-1"), qlonglong(1)});
        visit({QStringLiteral("SN-2"), qlonglong(2)});
    };
    return table;
}

const QByteArray kExported = "\xEF\xBB\xBFSerialNumber,Log ID\r\nSN-1,1\r\nSN-2,2\r\n";
const QByteArray kEarlier = "an earlier export, longer than the new one: " + QByteArray(200, 'x');

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

bool putFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QStringList entriesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden |
                                  QDir::NoDotAndDotDot);
}

// As root the file is given to another user first, so that a write that replaced the file
// (and so gave it to its writer) shows; for other users the inode shows it.
void giveAway(const QString& path) {
    if (::geteuid() == 0)
        QCOMPARE(::chown(QFile::encodeName(path).constData(), kOtherUser, kOtherGroup), 0);
}

QString exportTo(const QString& path) {
    try {
        celltext::writeCsvFile(twoEntries(), path);
    } catch (const AppError& e) {
        return e.message();
    }
    return QString();
}

} // namespace

class TestExportInPlace : public QObject {
    Q_OBJECT

private slots:
    void keepsOwnerGroupAndMode_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("umaskDuringExport");
        QTest::addColumn<bool>("throughLink");
        QTest::newRow("0666, shared") << 0666 << 022 << false;
        QTest::newRow("0640") << 0640 << 022 << false;
        QTest::newRow("0600 under a private umask") << 0600 << 077 << false;
        QTest::newRow("0660 through a link") << 0660 << 022 << true;
    }

    void keepsOwnerGroupAndMode() {
        QFETCH(int, mode);
        QFETCH(int, umaskDuringExport);
        QFETCH(bool, throughLink);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString target = dir.filePath(QStringLiteral("report.csv"));
        QVERIFY(putFile(target, kEarlier));
        QCOMPARE(::chmod(QFile::encodeName(target).constData(), mode_t(mode)), 0);
        giveAway(target);
        const QString chosen = throughLink ? dir.filePath(QStringLiteral("link.csv")) : target;
        if (throughLink)
            QVERIFY(QFile::link(target, chosen));
        FileStat before;
        QVERIFY(statFile(target, before));
        const QStringList entriesBefore = entriesIn(dir.path());

        QString error;
        {
            const ScopedUmask mask{static_cast<mode_t>(umaskDuringExport)};
            error = exportTo(chosen);
        }

        QCOMPARE(error, QString());
        QCOMPARE(readAll(target), kExported);
        FileStat after;
        QVERIFY(statFile(target, after));
        QCOMPARE(describe(after), describe(before));
        QCOMPARE(entriesIn(dir.path()), entriesBefore);
        if (throughLink)
            QCOMPARE(QFileInfo(chosen).symLinkTarget(), target);
    }

    // The file's own permissions decide, whatever its folder allows: a writable file is
    // written in place, a file nobody may write is refused, for an administrator too.
    void folderThatTakesNoNewFiles_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("error"); // the reason; empty: written
        QTest::newRow("writable file is written") << 0666 << QString();
        QTest::newRow("read-only file is refused") << 0444 << "the file is read-only";
    }

    void folderThatTakesNoNewFiles() {
        QFETCH(int, mode);
        QFETCH(QString, error);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("report.csv"));
        QVERIFY(putFile(path, kEarlier));
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
        giveAway(path);
        FileStat before;
        QVERIFY(statFile(path, before));

        QString raised;
        {
            const ScopedReadOnlyFolder folder(dir.path());
            QVERIFY(folder.ok());
            raised = exportTo(path);
        }

        if (error.isEmpty()) {
            QCOMPARE(raised, QString());
            QCOMPARE(readAll(path), kExported);
        } else {
            QCOMPARE(raised, QStringLiteral("The entries could not be written to %1: %2.\nThe "
                                            "file was left as it was.")
                                 .arg(path, error));
            QCOMPARE(readAll(path), kEarlier);
        }
        FileStat after;
        QVERIFY(statFile(path, after));
        QCOMPARE(describe(after), describe(before));
        QCOMPARE(entriesIn(dir.path()), QStringList{QStringLiteral("report.csv")});
    }

    // A new name where no file can be made, not even by an administrator (the kernel's
    // process folder): refused, and nothing is made.
    void newNameWhereNoFileCanBeMade() {
        if (!QFileInfo(QStringLiteral("/proc/self")).isDir())
            QSKIP("no /proc on this system");
        const QString path = QStringLiteral("/proc/report.csv");
        const QString raised = exportTo(path);
        QVERIFY2(raised.startsWith(QStringLiteral("The entries could not be written to ") + path +
                                   QStringLiteral(": ")),
                 qPrintable(raised));
        QVERIFY2(raised.endsWith(QStringLiteral("The file was left as it was.")),
                 qPrintable(raised));
        QVERIFY(!QFileInfo::exists(path));
    }

    // The system stops the writes (a limit on the size of files, for any user): no file under
    // the chosen name changes, none is made.
    void writesStoppedBySystem_data() {
        QTest::addColumn<bool>("existing");
        QTest::newRow("existing file") << true;
        QTest::newRow("new name") << false;
    }

    void writesStoppedBySystem() {
        QFETCH(bool, existing);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("report.csv"));
        if (existing)
            QVERIFY(putFile(path, "earlier\r\n"));
        celltext::EntryTable big;
        big.titles = QStringList{QStringLiteral("Name")};
        big.walk = [](const celltext::EntryVisitor& visit) {
            for (int n = 0; n < 2000; ++n)
                visit({QString(100, u'n')});
        };
        QString raised;
        {
            const ScopedFileSizeLimit limit(64 * 1024);
            QVERIFY(limit.ok());
            try {
                celltext::writeCsvFile(big, path);
            } catch (const AppError& e) {
                raised = e.message();
            }
        }
        QVERIFY2(raised.endsWith(QStringLiteral("The file was left as it was.")),
                 qPrintable(raised));
        QCOMPARE(readAll(path), existing ? QByteArray("earlier\r\n") : QByteArray("(missing)"));
        QCOMPARE(entriesIn(dir.path()),
                 existing ? QStringList{QStringLiteral("report.csv")} : QStringList{});
    }
};

QTEST_GUILESS_MAIN(TestExportInPlace)
#include "tst_export_in_place.moc"
