// The INI (profile) module: the rules of reading, the rules of writing, and refused writes.
#include "data/error/AppError.h"
#include "data/settings/AnsiCodePage.h"
#include "data/settings/Profile.h"
#include "tests/support/PosixFiles.h"
#include "tests/support/ProfileCases.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <unistd.h>

namespace {

using namespace posixFiles;
using namespace profileCases;

// Bytes that are no INI text: NULs, lone CRs and LFs, every byte value; the same each run.
// The last byte is a plain letter, so the file does not end with a line end.
QByteArray garbage(int size) {
    // The size must be at least 1, because the first and last bytes are overwritten below.
    QByteArray bytes(size, '\0');
    // A fixed start value gives the same bytes on every call. The hostile file rows need that,
    // since they call this once for the input and again for the expected file.
    quint32 state = 12345;
    for (char& b : bytes) {
        state = state * 1103515245u + 12345u;
        // Takes bits 23 to 30 of the state; the low bits of such a generator repeat after a short
        // cycle. The unsigned multiplication above may overflow, which simply wraps.
        b = char(state >> 23);
    }
    bytes[0] = 'G'; // not a UTF-16 byte-order mark
    bytes[size - 1] = 'x';
    return bytes;
}

// Counterpart of utf16File() for the other byte order, with the mark FE FF in front. Converting to
// QByteArray on return happens while the encoder still exists.
QByteArray utf16BigEndianFile(const QString& text) {
    QStringEncoder encoder(QStringConverter::Utf16BE, QStringConverter::Flag::WriteBom);
    return encoder(text);
}

} // namespace

// Each test works on one Korvel.ini in a temporary folder of its own. Results are checked twice
// where it matters: through readProfileString() and as raw bytes with fileBytes(), so that an
// error shared by reader and writer cannot hide itself. Tests that change the umask, size limit or
// folder rights undo this before they check anything.
class TestProfile : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test and every data row. reset() also deletes the previous folder with its
    // contents. Only the path is prepared here; no file exists until putFile() or a write makes
    // one, which the "<no file>" rows depend on.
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
    void ownEncoding_data();
    void ownEncoding();

private:
    // A failing check here returns only from this helper: Qt Test marks the test as failed, but
    // the caller runs on. The file is closed on return, so the module under test sees all of the
    // bytes.
    void putFile(const QByteArray& bytes) {
        QFile file(path_);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }
    // The marker text keeps a file that cannot be opened apart from an empty one.
    QByteArray fileBytes() const {
        QFile file(path_);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
    }

    QScopedPointer<QTemporaryDir> dir_;
    QString path_;
};

// The shared rows must supply columns named as in the QFETCH lines of reads(), because these are
// looked up by name.
void TestProfile::reads_data() {
    addProfileReadRows();
}

void TestProfile::reads() {
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    // With the marker nothing is created, so the reader meets a path without a file and has to
    // return the default.
    if (file != "<no file>")
        putFile(file);
    QCOMPARE(readProfileString(section, key, QStringLiteral("dflt"), path_), expected);
}

void TestProfile::defaultLosesTrailingBlanks_data() {
    addProfileDefaultRows();
}

void TestProfile::defaultLosesTrailingBlanks() {
    QFETCH(QByteArray, file);
    QFETCH(QString, defaultValue);
    QFETCH(QString, expected);
    if (file != "<no file>")
        putFile(file);
    QCOMPARE(
        readProfileString(QStringLiteral("Korvel"), QStringLiteral("Key"), defaultValue, path_),
        expected);
}

void TestProfile::writes_data() {
    addProfileWriteRows();
}

void TestProfile::writes() {
    QFETCH(QByteArray, file);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, expected);
    if (file != "<no file>")
        putFile(file);
    writeProfileString(QStringLiteral("Korvel"), key, value, path_);
    QCOMPARE(fileBytes(), expected);
    // Reading strips one pair of enclosing quotes, so a value written as "a b" with its quotes
    // comes back as a b. The size test keeps a single quote character from counting as both the
    // opening and the closing one.
    QCOMPARE(readProfileString(QStringLiteral("Korvel"), key, QStringLiteral("dflt"), path_),
             value.size() > 1 && value.startsWith('"') && value.endsWith('"')
                 ? value.mid(1, value.size() - 2)
                 : value);
    // Nothing but the file itself is left in the folder.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
             QStringList{QStringLiteral("Korvel.ini")});
}

// The limit applies to reading only: the file holds the whole value, and the reader returns its
// first kProfileValueMaxLength characters.
void TestProfile::writeThenReadLongValue() {
    writeProfileString(QStringLiteral("Korvel"), QStringLiteral("Key"), longValue(), path_);
    QVERIFY(fileBytes().contains(longValue().toLatin1())); // stored whole
    QCOMPARE(readProfileString(QStringLiteral("Korvel"), QStringLiteral("Key"), QString(), path_),
             longValue().left(kProfileValueMaxLength));
}

void TestProfile::newFileIsNotPrivate() {
    // Under this umask a file created the ordinary way gets 0666 less 022, which is 0644. One
    // created privately as 0600 would fail the check for other readers.
    const mode_t previous = umask(022);
    writeProfileString(QStringLiteral("Korvel"), QStringLiteral("Key"), QStringLiteral("v"), path_);
    // Put back before the checks, since a failing QVERIFY leaves the function at once.
    umask(previous);
    const auto permissions = QFile::permissions(path_);
    QVERIFY(permissions & QFileDevice::ReadOther);
    QVERIFY(permissions & QFileDevice::WriteOwner);
}

void TestProfile::writesInPlace_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("umaskDuringWrite");
    // In each row a newly created file would get another mode than the one given: 0644 under umask
    // 022 and 0600 under 077. An unchanged mode thus shows that the file was kept.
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
    // Only root may give a file away. Run as root, the test does so, because a replacement file
    // would then belong to root and show up in the comparison below.
    if (::geteuid() == 0)
        QCOMPARE(::chown(name.constData(), kOtherUser, kOtherGroup), 0);
    FileStat before;
    QVERIFY(statFile(path_, before));

    {
        // The umask is in force for the write alone and is gone before the checks.
        const ScopedUmask mask{static_cast<mode_t>(umaskDuringWrite)};
        writeProfileString(QStringLiteral("Korvel"), QStringLiteral("Key"), QStringLiteral("new"),
                           path_);
    }

    FileStat after;
    QVERIFY(statFile(path_, after));
    QCOMPARE(describe(after), describe(before));
    QCOMPARE(after.mode, mode_t(mode));
    // The comment line and the CR LF line ends survive; only the value differs.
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
    // The file to write to. It differs from path_ where the path itself is what makes the write
    // impossible.
    QString target = path_;
    QString value = QStringLiteral("new");
    // Whether path_ held the old text beforehand and so must hold exactly the same afterwards.
    bool hadFile = true;
    if (situation == "read-only") {
        putFile(before);
        QVERIFY(QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                                 QFileDevice::ReadOther));
    } else if (situation == "under-file") {
        putFile(before);
        // Uses the file as if it were a folder, which no open can satisfy.
        target = path_ + QStringLiteral("/Korvel.ini");
    } else if (situation == "folder") {
        QVERIFY(QDir().mkdir(path_));
        hadFile = false;
    } else if (situation == "no-folder") {
        target = dir_->filePath(QStringLiteral("missing/Korvel.ini"));
        hadFile = false;
    } else if (situation == "cut-short") {
        putFile(before);
        // 4096 characters are far beyond the size limit set below, so the write starts and then
        // fails part of the way.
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
            // The old text has 30 bytes, so the limit is 60: room enough to put the old text back,
            // but not for the new one.
            sizeLimit.emplace(rlim_t(before.size() * 2));
            QVERIFY(sizeLimit->ok());
        }
        try {
            writeProfileString(QStringLiteral("Korvel"), QStringLiteral("Key"), value, target);
        } catch (const AppError& error) {
            raised = error.message();
        }
    }
    // raised stays empty if nothing was thrown, so this also fails when a write wrongly succeeds.
    // The message names the full path that was asked for.
    QCOMPARE(raised, QStringLiteral("Unable to write to ") + target);
    if (hadFile)
        QCOMPARE(fileBytes(), before);
    // Neither a temporary file nor a half-written new one may be left behind. In the "folder" case
    // the entry listed is the folder itself.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
             hadFile || situation == "folder" ? QStringList{QStringLiteral("Korvel.ini")}
                                              : QStringList{});
    // The result is ignored, since some situations leave nothing at path_.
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
    // The file's own bits are the only difference between the two rows; the folder is read-only in
    // both.
    QCOMPARE(::chmod(name.constData(), fileWritable ? 0644 : 0444), 0);
    if (::geteuid() == 0)
        QCOMPARE(::chown(name.constData(), kOtherUser, kOtherGroup), 0);
    FileStat statBefore;
    QVERIFY(statFile(path_, statBefore));

    QString raised;
    {
        // The guard covers just the write. Creating a helper file or renaming one over the target
        // would need write access to this folder.
        const ScopedReadOnlyFolder folder(dir_->path());
        QVERIFY(folder.ok());
        try {
            writeProfileString(QStringLiteral("Korvel"), QStringLiteral("Key"),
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
    // Holds for the refused write as well: it must not have touched owner, group or mode on the
    // way.
    QCOMPARE(describe(statAfter), describe(statBefore));
    QCOMPARE(QDir(dir_->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
             QStringList{QStringLiteral("Korvel.ini")});
}

void TestProfile::folderNobodyMayWrite() {
    // The kernel's process folder takes no new files, not even from an administrator.
    const QString target = QStringLiteral("/proc/Korvel.ini");
    if (!QFileInfo(QStringLiteral("/proc/self")).isDir())
        QSKIP("no /proc on this system");
    // Reading a file that does not exist is no error and gives the default; only writing reports a
    // problem.
    QCOMPARE(readProfileString(QStringLiteral("Korvel"), QStringLiteral("Key"),
                               QStringLiteral("dflt"), target),
             QStringLiteral("dflt"));
    try {
        writeProfileString(QStringLiteral("Korvel"), QStringLiteral("Key"), QStringLiteral("new"),
                           target);
        // QFAIL returns from the test and throws nothing, so the handler below does not swallow
        // it.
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
    // Adds sections S0, S1 and so on up to 10 MB. None is named Korvel, so the one that matters
    // stands at the very end and the rest must come through a write unchanged.
    for (int i = 0; sections.size() < 10 * 1024 * 1024; ++i)
        sections += "[S" + QByteArray::number(i) + "]\r\nK=v\r\n";
    QTest::newRow("10 MB of other sections") << sections + "[Korvel]\r\nKey=far\r\n"
                                             << "far" << sections + "[Korvel]\r\nKey=new\r\n";
    // Reading cuts the value at the maximum length, but writing must replace the entire line;
    // leftover characters would end up in front of Other=1.
    QTest::newRow("a 10 MB value")
        << "[Korvel]\r\nKey=" + QByteArray(10 * 1024 * 1024, 'v') + "\r\nOther=1\r\n"
        << QString(kProfileValueMaxLength, QLatin1Char('v'))
        << QByteArray("[Korvel]\r\nKey=new\r\nOther=1\r\n");
    // No section is found, so one is appended. The garbage ends in the letter x and not in a line
    // end, which is why the expected text begins with CR LF.
    QTest::newRow("binary garbage")
        << garbage(65536) << "dflt" << garbage(65536) + "\r\n[Korvel]\r\nKey=new\r\n";
    // An even number of bytes follows the mark, so the file is valid in length as UTF-16. The
    // section is then appended in UTF-16 too, and mid(2) drops the second mark that utf16File()
    // would add.
    const QByteArray wideGarbage = "\xFF\xFE" + garbage(65536);
    QTest::newRow("binary garbage after a UTF-16 mark")
        << wideGarbage << "dflt"
        << wideGarbage + utf16File(QStringLiteral("\r\n[Korvel]\r\nKey=new\r\n")).mid(2);
    // The odd byte at the end belongs to no character: it does not disturb reading and is gone
    // after a write.
    QTest::newRow("UTF-16 with an odd byte count")
        << utf16File(QStringLiteral("[Korvel]\r\nKey=value\r\n")) + 'A' << "value"
        << utf16File(QStringLiteral("[Korvel]\r\nKey=new\r\n"));
    QTest::newRow("NULs only: no text of either byte order")
        << QByteArray(64, '\0') << "dflt" << QByteArray(64, '\0') + "\r\n[Korvel]\r\nKey=new\r\n";
    // The literal is split because an A directly after \xFF would be read as a further hex digit.
    // Mark and byte order are kept on writing, while the half character is dropped.
    QTest::newRow("UTF-16 big-endian mark and one byte")
        << QByteArray("\xFE\xFF"
                      "A")
        << "dflt" << utf16BigEndianFile(QStringLiteral("[Korvel]\r\nKey=new\r\n"));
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
    QCOMPARE(readProfileString(QStringLiteral("Korvel"), QStringLiteral("Key"),
                               QStringLiteral("dflt"), path_),
             read);
    writeProfileString(QStringLiteral("Korvel"), QStringLiteral("Key"), QStringLiteral("new"),
                       path_);
    const QByteArray after = fileBytes();
    // The sizes are compared first, so that a mismatch at least shows two numbers.
    QCOMPARE(after.size(), afterWrite.size());
    QVERIFY(after == afterWrite); // no dump of megabytes on failure
    QCOMPARE(readProfileString(QStringLiteral("Korvel"), QStringLiteral("Key"),
                               QStringLiteral("dflt"), path_),
             QStringLiteral("new"));
}

void TestProfile::windows1252RoundTrip() {
    QByteArray all;
    // The counter is an int because a char could never reach 256. All byte values must survive,
    // including those to which Windows-1252 assigns no character.
    for (int b = 0; b < 256; ++b)
        all += char(b);
    QByteArray back;
    QVERIFY(encodeWindows1252(decodeWindows1252(all), back));
    QCOMPARE(back, all);
    // Bytes 0x80 and 0x9f stand for the euro sign and a capital Y with diaeresis here, where
    // Latin-1 has control characters; 0xff is the same in both.
    QCOMPARE(decodeWindows1252(raw("\x80\x9f\xff")), QStringLiteral("\u20ac\u0178\u00ff"));
    // Characters outside the code page make the call return false instead of being replaced. The
    // second one takes two UTF-16 units.
    QVERIFY(!encodeWindows1252(QStringLiteral("\u0100"), back));
    QVERIFY(!encodeWindows1252(QStringLiteral("\U0001F600"), back));
}

void TestProfile::ownEncoding_data() {
    QTest::addColumn<int>("encoding"); // a QStringConverter::Encoding
    QTest::addColumn<bool>("mark");
    QTest::addColumn<QString>("path"); // the value of CheckedDatabase in the file

    const QString cyrillic = QStringLiteral("/data/\u0417\u0430\u043c\u0435\u0440\u044b.mdb");
    // Both characters consist of bytes that are printable ASCII as well: 6F 22 is 'o' and a quote,
    // 5B 57 is '[' and 'W'. With 64 of them in a row and no zero byte among them, a file without a
    // mark is hard to recognise as UTF-16.
    const QString kanji = QStringLiteral("D:\\") + QString(32, QChar(0x6f22)) +
                          QString(32, QChar(0x5b57)) + QStringLiteral(".mdb");
    const struct {
        const char* name;
        QStringConverter::Encoding encoding;
        bool mark;
    } forms[] = {
        {"UTF-16 LE with mark", QStringConverter::Utf16LE, true},
        {"UTF-16 LE without mark", QStringConverter::Utf16LE, false},
        {"UTF-16 BE with mark", QStringConverter::Utf16BE, true},
        {"UTF-16 BE without mark", QStringConverter::Utf16BE, false},
        {"UTF-8 with mark", QStringConverter::Utf8, true},
    };
    for (const auto& form : forms) {
        QTest::addRow("%s, Cyrillic", form.name) << int(form.encoding) << form.mark << cyrillic;
        QTest::addRow("%s, mostly kanji", form.name) << int(form.encoding) << form.mark << kanji;
    }
}

// A file in UTF-8 or UTF-16 of either byte order, with a byte-order mark or without, is read
// in its encoding, and a write keeps the encoding and the mark as they were.
void TestProfile::ownEncoding() {
    QFETCH(int, encoding);
    QFETCH(bool, mark);
    QFETCH(QString, path);
    // Qt's own encoder makes the files, so the module is checked against another writer.
    const auto encoded = [&](const QString& text) -> QByteArray {
        QStringEncoder encoder(QStringConverter::Encoding(encoding),
                               mark ? QStringConverter::Flag::WriteBom
                                    : QStringConverter::Flag::Default);
        // The encoder returns an object that does its work only when converted. The explicit
        // return type of the lambda makes that happen while the encoder is still alive.
        return encoder(text);
    };
    // The umlaut in the comment line is text the module has no reason to touch, so it shows
    // whether the rest of the file is carried over in the right encoding.
    const QString head = QStringLiteral("; Z\u00e4hler\r\n[Korvel]\r\nCheckedDatabase=") + path +
                         QStringLiteral("\r\n");
    putFile(encoded(head + QStringLiteral("ColumnStates=6#1\r\n")));

    QCOMPARE(readProfileString(QStringLiteral("Korvel"), QStringLiteral("CheckedDatabase"),
                               QStringLiteral("dflt"), path_),
             path);
    const QString states = QStringLiteral("6#120,95,140,140,60,50#0,1,2,3,4,5#1,1,1,1,1,1");
    writeProfileString(QStringLiteral("Korvel"), QStringLiteral("ColumnStates"), states, path_);
    // The key is new and goes after the last one in the section. Its value, a Greek capital omega,
    // does not exist in Windows-1252, so it survives only if the file's own encoding is used.
    writeProfileString(QStringLiteral("Korvel"), QStringLiteral("Extra"), QStringLiteral("\u03a9"),
                       path_);
    // Compares the bytes of the whole file, including the mark or its absence, after one replaced
    // and one added value.
    QCOMPARE(fileBytes(), encoded(head + QStringLiteral("ColumnStates=") + states +
                                  QStringLiteral("\r\nExtra=\u03a9\r\n")));
    QCOMPARE(readProfileString(QStringLiteral("Korvel"), QStringLiteral("ColumnStates"),
                               QStringLiteral("dflt"), path_),
             states);
    QCOMPARE(readProfileString(QStringLiteral("Korvel"), QStringLiteral("CheckedDatabase"),
                               QStringLiteral("dflt"), path_),
             path);
}

QTEST_GUILESS_MAIN(TestProfile)
#include "tst_profile.moc"
