// The INI (profile) module: the rules of reading, the rules of writing, and refused writes.
#include "app/AppError.h"
#include "data/settings/AnsiCodePage.h"
#include "data/settings/Profile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

template <int N> QByteArray raw(const char (&text)[N]) {
    return QByteArray(text, N - 1);
}

QByteArray utf16File(const QString& text) {
    QByteArray bytes("\xFF\xFE");
    for (const QChar c : text) {
        bytes += char(c.unicode() & 0xFF);
        bytes += char(c.unicode() >> 8);
    }
    return bytes;
}

// Bytes that are no INI text: NULs, lone CRs and LFs, every byte value; the same each run.
// The last byte is a plain letter, so the file does not end with a line end.
QByteArray garbage(int size) {
    QByteArray bytes(size, '\0');
    quint32 state = 12345;
    for (char& b : bytes) {
        state = state * 1103515245u + 12345u;
        b = char(state >> 23);
    }
    bytes[0] = 'G'; // not a UTF-16 byte-order mark
    bytes[size - 1] = 'x';
    return bytes;
}

// The 3000-character value: a run of digits, so any cut shows where it happened.
QString longValue() {
    QString value;
    for (int i = 0; value.size() < 3000; ++i)
        value += QString::number(i % 10);
    return value;
}

// The owner, group, permission bits and identity of a file.
struct FileStat {
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    ino_t inode = 0;
};

QString describe(const FileStat& st) {
    return QStringLiteral("owner %1, group %2, mode %3, inode %4")
        .arg(st.owner)
        .arg(st.group)
        .arg(st.mode, 4, 8, QLatin1Char('0'))
        .arg(st.inode);
}

bool statFile(const QString& path, FileStat& out) {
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

} // namespace

class TestProfile : public QObject {
    Q_OBJECT

private slots:
    void init() {
        dir_.reset(new QTemporaryDir);
        QVERIFY(dir_->isValid());
        path_ = dir_->filePath(QStringLiteral("Korvel.ini"));
    }

    void reads_data();
    void reads();
    void defaultLosesTrailingBlanks_data();
    void defaultLosesTrailingBlanks();
    void writes_data();
    void writes();
    void writeThenReadLongValue();
    void newFileIsNotPrivate();
    void writesInPlace_data();
    void writesInPlace();
    void refusedWrites_data();
    void refusedWrites();
    void unwritableFolder_data();
    void unwritableFolder();
    void folderNobodyMayWrite();
    void hostileFiles_data();
    void hostileFiles();
    void windows1252RoundTrip();

private:
    void putFile(const QByteArray& bytes) {
        QFile file(path_);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }
    QByteArray fileBytes() const {
        QFile file(path_);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
    }

    QScopedPointer<QTemporaryDir> dir_;
    QString path_;
};

void TestProfile::reads_data() {
    QTest::addColumn<QByteArray>("file"); // "<no file>": none
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected"); // the default is "dflt"

    const QByteArray korvel = "; settings\r\n[Other]\r\nKey=other\r\n\r\n[Korvel]\r\nKey=value\r\n";
    QTest::newRow("plain") << korvel << "Korvel"
                           << "Key"
                           << "value";
    QTest::newRow("missing file") << QByteArray("<no file>") << "Korvel"
                                  << "Key"
                                  << "dflt";
    QTest::newRow("empty file") << QByteArray() << "Korvel"
                                << "Key"
                                << "dflt";
    QTest::newRow("missing section") << korvel << "Nothing"
                                     << "Key"
                                     << "dflt";
    QTest::newRow("missing key") << korvel << "Korvel"
                                 << "Nokey"
                                 << "dflt";
    QTest::newRow("key only in another section")
        << QByteArray("[Korvel]\r\nA=1\r\n[Other]\r\nB=2\r\n") << "Korvel"
        << "B"
        << "dflt";
    QTest::newRow("names ignore case")
        << QByteArray("[kORVEL]\r\ncheckeddatabase=x.mdb\r\n") << "Korvel"
        << "CheckedDatabase"
        << "x.mdb";
    QTest::newRow("blanks around names and value")
        << QByteArray("  [ Korvel ]  \r\n  Key  =  two words  \r\n") << "Korvel"
        << "Key"
        << "two words";
    QTest::newRow("empty value is not the default")
        << QByteArray("[Korvel]\r\nKey=\r\n") << "Korvel"
        << "Key"
        << "";
    QTest::newRow("value holding '='") << QByteArray("[Korvel]\r\nKey=a=b\r\n") << "Korvel"
                                       << "Key"
                                       << "a=b";
    QTest::newRow("double quotes removed")
        << QByteArray("[Korvel]\r\nKey=\"C:\\a b\\x.mdb\"\r\n") << "Korvel"
        << "Key"
        << "C:\\a b\\x.mdb";
    QTest::newRow("single quotes removed") << QByteArray("[Korvel]\r\nKey='quoted'\r\n") << "Korvel"
                                           << "Key"
                                           << "quoted";
    QTest::newRow("only one pair removed")
        << QByteArray("[Korvel]\r\nKey=\"\"x\"\"\r\n") << "Korvel"
        << "Key"
        << "\"x\"";
    QTest::newRow("unmatched quotes stay") << QByteArray("[Korvel]\r\nKey='x\"\r\n") << "Korvel"
                                           << "Key"
                                           << "'x\"";
    QTest::newRow("a lone quote stays") << QByteArray("[Korvel]\r\nKey=\"\r\n") << "Korvel"
                                        << "Key"
                                        << "\"";
    QTest::newRow("first of two sections and keys")
        << QByteArray("[Korvel]\r\nKey=1\r\nKey=2\r\n[Korvel]\r\nKey=3\r\n") << "Korvel"
        << "Key"
        << "1";
    QTest::newRow("comment line is no key")
        << QByteArray("[Korvel]\r\n;Key=commented\r\n") << "Korvel"
        << "Key"
        << "dflt";
    QTest::newRow("LF line ends") << QByteArray("[Korvel]\nA=1\nKey=lf\n") << "Korvel"
                                  << "Key"
                                  << "lf";
    QTest::newRow("CR line ends") << QByteArray("[Other]\rKey=other\r[Korvel]\rA=1\rKey=cr\r")
                                  << "Korvel"
                                  << "Key"
                                  << "cr";
    QTest::newRow("lone CR inside a CR LF file")
        << QByteArray("[Korvel]\r\nA=1\rKey=mixed\r\nB=2\r\n") << "Korvel"
        << "Key"
        << "mixed";
    QTest::newRow("CR LF after a lone CR: an empty line between")
        << QByteArray("[Korvel]\r\r\nKey=crcrlf\r\r\n") << "Korvel"
        << "Key"
        << "crcrlf";
    QTest::newRow("LF CR: two line ends") << QByteArray("[Korvel]\n\rKey=lfcr\n\r") << "Korvel"
                                          << "Key"
                                          << "lfcr";
    QTest::newRow("last line without line end") << QByteArray("[Korvel]\r\nKey=end") << "Korvel"
                                                << "Key"
                                                << "end";
    QTest::newRow("Windows-1252") << raw("[Korvel]\r\nKey=caf\xe9 \x80 \x81\r\n") << "Korvel"
                                  << "Key" << QStringLiteral("caf\u00e9 \u20ac \u0081");
    QTest::newRow("UTF-16 with byte-order mark")
        << utf16File(QStringLiteral("[Korvel]\r\nKey=\u03a9 \u6f22\u5b57 \U0001F600\r\n"))
        << "Korvel"
        << "Key" << QStringLiteral("\u03a9 \u6f22\u5b57 \U0001F600");
    QTest::newRow("long value cut to 2047")
        << QByteArray("[Korvel]\r\nKey=" + longValue().toLatin1() + "\r\n") << "Korvel"
        << "Key" << longValue().left(2047);
    QTest::newRow("long quoted value: quotes go, then the cut")
        << QByteArray("[Korvel]\r\nKey='" + longValue().toLatin1() + "'\r\n") << "Korvel"
        << "Key" << longValue().left(2047);
}

void TestProfile::reads() {
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    if (file != "<no file>")
        putFile(file);
    QCOMPARE(read_profile_string(section, key, QStringLiteral("dflt"), path_), expected);
}

void TestProfile::defaultLosesTrailingBlanks_data() {
    QTest::addColumn<QByteArray>("file"); // "<no file>": none
    QTest::addColumn<QString>("defaultValue");
    QTest::addColumn<QString>("expected");

    const QByteArray other = "[Korvel]\r\nOther=1\r\n";
    QTest::newRow("trailing blanks go") << other << "1,0 "
                                        << "1,0";
    QTest::newRow("leading and inner blanks stay") << other << "  a b  "
                                                   << "  a b";
    QTest::newRow("only blanks") << other << "   "
                                 << "";
    QTest::newRow("missing file") << QByteArray("<no file>") << "x  "
                                  << "x";
    QTest::newRow("missing section") << QByteArray("[Other]\r\nKey=1\r\n") << "x  "
                                     << "x";
    QTest::newRow("long default: blanks go before the cut")
        << other << longValue().left(kProfileValueMaxLength - 7) + QString(10, QLatin1Char(' '))
        << longValue().left(kProfileValueMaxLength - 7);
    QTest::newRow("long default: cut after the blanks go")
        << other << longValue() + "   " << longValue().left(kProfileValueMaxLength);
    QTest::newRow("a stored value is not the default")
        << QByteArray("[Korvel]\r\nKey=v\r\n") << "x  "
        << "v";
}

void TestProfile::defaultLosesTrailingBlanks() {
    QFETCH(QByteArray, file);
    QFETCH(QString, defaultValue);
    QFETCH(QString, expected);
    if (file != "<no file>")
        putFile(file);
    QCOMPARE(
        read_profile_string(QStringLiteral("Korvel"), QStringLiteral("Key"), defaultValue, path_),
        expected);
}

void TestProfile::writes_data() {
    QTest::addColumn<QByteArray>("file"); // "<no file>": none
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray mixed = "; head comment\r\n"
                             "[Other]\r\n"
                             "Key=keep\r\n"
                             "\r\n"
                             "[Korvel]\r\n"
                             "  A = 1 \r\n"
                             "; inside\r\n"
                             "Key=old\r\n"
                             "B=2\r\n"
                             "\r\n"
                             "[Last]\r\n"
                             "Z=9";
    QTest::newRow("new file") << QByteArray("<no file>") << "Key"
                              << "v" << QByteArray("[Korvel]\r\nKey=v\r\n");
    QTest::newRow("replaced where it stands")
        << mixed << "Key"
        << "new" << QByteArray(mixed).replace("Key=old\r\n", "Key=new\r\n");
    QTest::newRow("key added after the section's last entry")
        << mixed << "C"
        << "3" << QByteArray(mixed).replace("B=2\r\n", "B=2\r\nC=3\r\n");
    QTest::newRow("key spelt as in the file, text before '=' kept")
        << mixed << "a"
        << "x" << QByteArray(mixed).replace("  A = 1 \r\n", "  A =x\r\n");
    QTest::newRow("section added at the end, last line ended")
        << QByteArray("[Other]\r\nZ=9") << "Key"
        << "v" << QByteArray("[Other]\r\nZ=9\r\n[Korvel]\r\nKey=v\r\n");
    QTest::newRow("section name matched without case")
        << QByteArray("[KORVEL]\r\nkey=old\r\n") << "Key"
        << "v" << QByteArray("[KORVEL]\r\nkey=v\r\n");
    QTest::newRow("LF lines of others stay LF")
        << QByteArray("[Korvel]\nA=1\n\n[X]\nY=2\n") << "Key"
        << "v" << QByteArray("[Korvel]\nA=1\nKey=v\r\n\n[X]\nY=2\n");
    QTest::newRow("CR lines stay CR, key added after them")
        << QByteArray("[Korvel]\rCheckedDatabase=/srv/log.mdb\r") << "ColumnStates"
        << "6#1" << QByteArray("[Korvel]\rCheckedDatabase=/srv/log.mdb\rColumnStates=6#1\r\n");
    QTest::newRow("CR file: replaced where it stands")
        << QByteArray("[Korvel]\rKey=old\rB=2\r[X]\rY=3") << "Key"
        << "new" << QByteArray("[Korvel]\rKey=new\rB=2\r[X]\rY=3");
    QTest::newRow("lone CR inside a CR LF file: replaced where it stands")
        << QByteArray("[Korvel]\r\nA=1\rKey=old\r\nB=2\r\n") << "Key"
        << "new" << QByteArray("[Korvel]\r\nA=1\rKey=new\r\nB=2\r\n");
    QTest::newRow("empty section gets its first key")
        << QByteArray("[Korvel]\r\n[X]\r\n") << "Key"
        << "v" << QByteArray("[Korvel]\r\nKey=v\r\n[X]\r\n");
    QTest::newRow("quotes written as given")
        << QByteArray("<no file>") << "Key"
        << "\"a b\"" << QByteArray("[Korvel]\r\nKey=\"a b\"\r\n");
    QTest::newRow("Windows-1252 text stays Windows-1252")
        << raw("[Korvel]\r\nOld=\xe9\r\n") << "Key" << QStringLiteral("caf\u00e9 \u20ac")
        << raw("[Korvel]\r\nOld=\xe9\r\nKey=caf\xe9 \x80\r\n");
    QTest::newRow("UTF-16 file stays UTF-16")
        << utf16File(QStringLiteral("[Korvel]\r\nKey=\u03a9\r\n")) << "Key"
        << "plain" << utf16File(QStringLiteral("[Korvel]\r\nKey=plain\r\n"));
    QTest::newRow("text outside Windows-1252 turns the file into UTF-16")
        << raw("; caf\xe9\r\n[Korvel]\r\nA=1\r\n") << "Key"
        << QStringLiteral("/data/\u0417\u0430\u043c\u0435\u0440\u044b.mdb")
        << utf16File(QStringLiteral("; "
                                    "caf\u00e9\r\n[Korvel]\r\nA=1\r\nKey=/data/"
                                    "\u0417\u0430\u043c\u0435\u0440\u044b.mdb\r\n"));
    QTest::newRow("new file with text outside Windows-1252")
        << QByteArray("<no file>") << "Key" << QStringLiteral("\u6f22")
        << utf16File(QStringLiteral("[Korvel]\r\nKey=\u6f22\r\n"));
}

void TestProfile::writes() {
    QFETCH(QByteArray, file);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, expected);
    if (file != "<no file>")
        putFile(file);
    write_profile_string(QStringLiteral("Korvel"), key, value, path_);
    QCOMPARE(fileBytes(), expected);
    QCOMPARE(read_profile_string(QStringLiteral("Korvel"), key, QStringLiteral("dflt"), path_),
             value.size() > 1 && value.startsWith('"') && value.endsWith('"')
                 ? value.mid(1, value.size() - 2)
                 : value);
    // Nothing but the file itself is left in the folder.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
             QStringList{QStringLiteral("Korvel.ini")});
}

void TestProfile::writeThenReadLongValue() {
    write_profile_string(QStringLiteral("Korvel"), QStringLiteral("Key"), longValue(), path_);
    QVERIFY(fileBytes().contains(longValue().toLatin1())); // stored whole
    QCOMPARE(read_profile_string(QStringLiteral("Korvel"), QStringLiteral("Key"), QString(), path_),
             longValue().left(kProfileValueMaxLength));
}

void TestProfile::newFileIsNotPrivate() {
    const mode_t previous = umask(022);
    write_profile_string(QStringLiteral("Korvel"), QStringLiteral("Key"), QStringLiteral("v"),
                         path_);
    umask(previous);
    const auto permissions = QFile::permissions(path_);
    QVERIFY(permissions & QFileDevice::ReadOther);
    QVERIFY(permissions & QFileDevice::WriteOwner);
}

void TestProfile::writesInPlace_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("umaskDuringWrite");
    QTest::newRow("0640") << 0640 << 022;
    QTest::newRow("0600") << 0600 << 022;
    QTest::newRow("0660, shared with the group") << 0660 << 022;
    QTest::newRow("0666 under a private umask") << 0666 << 077;
}

// A file shared by several users keeps its owner, group and permissions: it is written where
// it is, never replaced by a new file.
void TestProfile::writesInPlace() {
    QFETCH(int, mode);
    QFETCH(int, umaskDuringWrite);
    putFile("; shared\r\n[Korvel]\r\nKey=old\r\n");
    const QByteArray name = QFile::encodeName(path_);
    QCOMPARE(::chmod(name.constData(), mode_t(mode)), 0);
    if (::geteuid() == 0)
        QCOMPARE(::chown(name.constData(), kOtherUser, kOtherGroup), 0);
    FileStat before;
    QVERIFY(statFile(path_, before));

    {
        const ScopedUmask mask{static_cast<mode_t>(umaskDuringWrite)};
        write_profile_string(QStringLiteral("Korvel"), QStringLiteral("Key"), QStringLiteral("new"),
                             path_);
    }

    FileStat after;
    QVERIFY(statFile(path_, after));
    QCOMPARE(describe(after), describe(before));
    QCOMPARE(after.mode, mode_t(mode));
    QCOMPARE(fileBytes(), QByteArray("; shared\r\n[Korvel]\r\nKey=new\r\n"));
    QCOMPARE(QDir(dir_->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
             QStringList{QStringLiteral("Korvel.ini")});
}

void TestProfile::refusedWrites_data() {
    QTest::addColumn<QString>("situation");
    QTest::newRow("read-only file") << "read-only";
    QTest::newRow("folder under a file") << "under-file";
    QTest::newRow("a folder in the file's place") << "folder";
    QTest::newRow("folder that does not exist") << "no-folder";
    QTest::newRow("write cut short: the old text is put back") << "cut-short";
    QTest::newRow("new file cut short: no file is left") << "new-cut-short";
}

void TestProfile::refusedWrites() {
    QFETCH(QString, situation);
    const QByteArray before = "; keep me\r\n[Korvel]\r\nKey=old\r\n";
    QString target = path_;
    QString value = QStringLiteral("new");
    bool hadFile = true;
    if (situation == "read-only") {
        putFile(before);
        QVERIFY(QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                                 QFileDevice::ReadOther));
    } else if (situation == "under-file") {
        putFile(before);
        target = path_ + QStringLiteral("/Korvel.ini");
    } else if (situation == "folder") {
        QVERIFY(QDir().mkdir(path_));
        hadFile = false;
    } else if (situation == "no-folder") {
        target = dir_->filePath(QStringLiteral("missing/Korvel.ini"));
        hadFile = false;
    } else if (situation == "cut-short") {
        putFile(before);
        value = QString(4096, QLatin1Char('v'));
    } else {
        value = QString(4096, QLatin1Char('v'));
        hadFile = false;
    }

    QString raised;
    {
        // The new text is longer than the file may grow; the old text fits.
        std::optional<ScopedFileSizeLimit> sizeLimit;
        if (situation.endsWith(QLatin1String("cut-short"))) {
            sizeLimit.emplace(rlim_t(before.size() * 2));
            QVERIFY(sizeLimit->ok());
        }
        try {
            write_profile_string(QStringLiteral("Korvel"), QStringLiteral("Key"), value, target);
        } catch (const AppError& error) {
            raised = error.message();
        }
    }
    QCOMPARE(raised, QStringLiteral("Unable to write to ") + target);
    if (hadFile)
        QCOMPARE(fileBytes(), before);
    QCOMPARE(QDir(dir_->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
             hadFile || situation == "folder" ? QStringList{QStringLiteral("Korvel.ini")}
                                              : QStringList{});
    QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void TestProfile::unwritableFolder_data() {
    QTest::addColumn<bool>("fileWritable");
    QTest::newRow("writable file is written, in place") << true;
    QTest::newRow("read-only file is refused") << false;
}

// A folder without write bits decides nothing about a file that is already there: the file's
// own permissions do. Writing in place needs no new file in the folder, so this holds for an
// administrator, whom the folder's bits would not stop, just the same.
void TestProfile::unwritableFolder() {
    QFETCH(bool, fileWritable);
    const QByteArray before = "[Korvel]\r\nKey=old\r\n";
    putFile(before);
    const QByteArray name = QFile::encodeName(path_);
    QCOMPARE(::chmod(name.constData(), fileWritable ? 0644 : 0444), 0);
    if (::geteuid() == 0)
        QCOMPARE(::chown(name.constData(), kOtherUser, kOtherGroup), 0);
    FileStat statBefore;
    QVERIFY(statFile(path_, statBefore));

    QString raised;
    {
        const ScopedReadOnlyFolder folder(dir_->path());
        QVERIFY(folder.ok());
        try {
            write_profile_string(QStringLiteral("Korvel"), QStringLiteral("Key"),
                                 QStringLiteral("new"), path_);
        } catch (const AppError& error) {
            raised = error.message();
        }
    }

    if (fileWritable) {
        QCOMPARE(raised, QString());
        QCOMPARE(fileBytes(), QByteArray("[Korvel]\r\nKey=new\r\n"));
    } else {
        QCOMPARE(raised, QStringLiteral("Unable to write to ") + path_);
        QCOMPARE(fileBytes(), before);
    }
    FileStat statAfter;
    QVERIFY(statFile(path_, statAfter));
    QCOMPARE(describe(statAfter), describe(statBefore));
    QCOMPARE(QDir(dir_->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
             QStringList{QStringLiteral("Korvel.ini")});
}

void TestProfile::folderNobodyMayWrite() {
    // The kernel's process folder takes no new files, not even from an administrator.
    const QString target = QStringLiteral("/proc/Korvel.ini");
    if (!QFileInfo(QStringLiteral("/proc/self")).isDir())
        QSKIP("no /proc on this system");
    QCOMPARE(read_profile_string(QStringLiteral("Korvel"), QStringLiteral("Key"),
                                 QStringLiteral("dflt"), target),
             QStringLiteral("dflt"));
    try {
        write_profile_string(QStringLiteral("Korvel"), QStringLiteral("Key"), QStringLiteral("new"),
                             target);
        QFAIL("the write did not fail");
    } catch (const AppError& error) {
        QCOMPARE(error.message(), QStringLiteral("Unable to write to ") + target);
    }
    QVERIFY(!QFileInfo::exists(target));
}

void TestProfile::hostileFiles_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("read");          // the value of Key; the default is "dflt"
    QTest::addColumn<QByteArray>("afterWrite"); // the file once Key is set to "new"

    QByteArray sections;
    for (int i = 0; sections.size() < 10 * 1024 * 1024; ++i)
        sections += "[S" + QByteArray::number(i) + "]\r\nK=v\r\n";
    QTest::newRow("10 MB of other sections") << sections + "[Korvel]\r\nKey=far\r\n"
                                             << "far" << sections + "[Korvel]\r\nKey=new\r\n";
    QTest::newRow("a 10 MB value")
        << "[Korvel]\r\nKey=" + QByteArray(10 * 1024 * 1024, 'v') + "\r\nOther=1\r\n"
        << QString(kProfileValueMaxLength, QLatin1Char('v'))
        << QByteArray("[Korvel]\r\nKey=new\r\nOther=1\r\n");
    QTest::newRow("binary garbage")
        << garbage(65536) << "dflt" << garbage(65536) + "\r\n[Korvel]\r\nKey=new\r\n";
    const QByteArray wideGarbage = "\xFF\xFE" + garbage(65536);
    QTest::newRow("binary garbage after a UTF-16 mark")
        << wideGarbage << "dflt"
        << wideGarbage + utf16File(QStringLiteral("\r\n[Korvel]\r\nKey=new\r\n")).mid(2);
    QTest::newRow("UTF-16 with an odd byte count")
        << utf16File(QStringLiteral("[Korvel]\r\nKey=value\r\n")) + 'A' << "value"
        << utf16File(QStringLiteral("[Korvel]\r\nKey=new\r\n"));
    QTest::newRow("UTF-16 mark and one byte")
        << QByteArray("\xFF\xFE"
                      "A")
        << "dflt" << utf16File(QStringLiteral("[Korvel]\r\nKey=new\r\n"));
}

void TestProfile::hostileFiles() {
    QFETCH(QByteArray, file);
    QFETCH(QString, read);
    QFETCH(QByteArray, afterWrite);
    putFile(file);
    QCOMPARE(read_profile_string(QStringLiteral("Korvel"), QStringLiteral("Key"),
                                 QStringLiteral("dflt"), path_),
             read);
    write_profile_string(QStringLiteral("Korvel"), QStringLiteral("Key"), QStringLiteral("new"),
                         path_);
    const QByteArray after = fileBytes();
    QCOMPARE(after.size(), afterWrite.size());
    QVERIFY(after == afterWrite); // no dump of megabytes on failure
    QCOMPARE(read_profile_string(QStringLiteral("Korvel"), QStringLiteral("Key"),
                                 QStringLiteral("dflt"), path_),
             QStringLiteral("new"));
}

void TestProfile::windows1252RoundTrip() {
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    QByteArray back;
    QVERIFY(encode_windows1252(decode_windows1252(all), back));
    QCOMPARE(back, all);
    QCOMPARE(decode_windows1252(raw("\x80\x9f\xff")), QStringLiteral("\u20ac\u0178\u00ff"));
    QVERIFY(!encode_windows1252(QStringLiteral("\u0100"), back));
    QVERIFY(!encode_windows1252(QStringLiteral("\U0001F600"), back));
}

QTEST_GUILESS_MAIN(TestProfile)
#include "tst_profile.moc"
