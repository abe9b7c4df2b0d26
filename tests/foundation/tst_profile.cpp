// The INI (profile) module: the rules of reading, the rules of writing, and refused writes.
#include "app/AppError.h"
#include "data/settings/AnsiCodePage.h"
#include "data/settings/Profile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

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
    void writes_data();
    void writes();
    void writeThenReadLongValue();
    void newFileIsNotPrivate();
    void refusedWrites_data();
    void refusedWrites();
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

void TestProfile::refusedWrites_data() {
    QTest::addColumn<QString>("situation");
    QTest::newRow("read-only file") << "read-only";
    QTest::newRow("folder under a file") << "under-file";
    QTest::newRow("a folder in the file's place") << "folder";
}

void TestProfile::refusedWrites() {
    QFETCH(QString, situation);
    const QByteArray before = "; keep me\r\n[Korvel]\r\nKey=old\r\n";
    QString target = path_;
    if (situation == "read-only") {
        putFile(before);
        QVERIFY(QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                                 QFileDevice::ReadOther));
    } else if (situation == "under-file") {
        putFile(before);
        target = path_ + QStringLiteral("/Korvel.ini");
    } else {
        QVERIFY(QDir().mkdir(path_));
    }

    try {
        write_profile_string(QStringLiteral("Korvel"), QStringLiteral("Key"), QStringLiteral("new"),
                             target);
        QFAIL("the write did not fail");
    } catch (const AppError& error) {
        QCOMPARE(error.message(), QStringLiteral("Unable to write to ") + target);
    }
    if (situation != "folder")
        QCOMPARE(fileBytes(), before);
    QCOMPARE(QDir(dir_->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
             QStringList{QStringLiteral("Korvel.ini")});
    QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void TestProfile::unwritableFolder() {
    if (geteuid() == 0)
        QSKIP("an administrator may write to any folder");
    putFile("[Korvel]\r\nKey=old\r\n");
    QVERIFY(QFile::setPermissions(dir_->path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    bool failed = false;
    try {
        write_profile_string(QStringLiteral("Korvel"), QStringLiteral("Key"), QStringLiteral("new"),
                             path_);
    } catch (const AppError& error) {
        failed = error.message() == QStringLiteral("Unable to write to ") + path_;
    }
    QFile::setPermissions(dir_->path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(failed);
    QCOMPARE(fileBytes(), QByteArray("[Korvel]\r\nKey=old\r\n"));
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
