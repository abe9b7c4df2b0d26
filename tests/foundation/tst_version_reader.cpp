// Reading the version values of a program file: VersionReader, the ELF section reader and the
// embedded table form.
#include "tests/support/FakePlatformServices.h"

#include "data/identity/ElfSection.h"
#include "data/identity/VersionReader.h"
#include "data/identity/VersionResource.h"
#include "data/identity/VersionTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The bytes of a literal, zeros inside it included, without the terminating zero.
template <int N> QByteArray raw(const char (&text)[N]) {
    // N counts the terminating zero, so N - 1 drops it. The explicit length matters: built from
    // the pointer alone, "040904E4\0A" would stop at its first zero and keep 8 bytes.
    return QByteArray(text, N - 1);
}

// Writes small ELF files with chosen sections, to exercise the section reader on layouts the
// local toolchain does not produce and on damaged files.
class ElfBuilder {
public:
    // The two flags set the class and byte order of every multi-byte field, so one builder covers
    // all four ELF forms.
    ElfBuilder(bool is64, bool bigEndian) : is64_(is64), bigEndian_(bigEndian) {}

    // Sections keep the order of these calls; the first one added becomes entry 1, after the null
    // section. Type 1 is ordinary contents and type 8 a section that takes up no bytes in the
    // file.
    void addSection(const QByteArray& name, const QByteArray& contents, quint32 type = 1) {
        sections_.push_back({name, contents, type});
    }

    // Lays the file out as header, section contents, section names, section table. The contents
    // and names are gathered first because the header must already hold the table's offset and the
    // number of sections.
    QByteArray build() const {
        const int headerSize = is64_ ? 64 : 52;
        const int entrySize = is64_ ? 64 : 40;
        QByteArray data;
        // The leading zero byte makes name offset 0 the empty name, which the zeroed null section
        // refers to.
        QByteArray names(1, '\0');
        QVector<quint64> offsets, nameOffsets;
        for (const Section& s : sections_) {
            // Taken before the contents are appended, so it is where this section starts. In a
            // 64-bit file the first section is at 64, right after the header.
            offsets << quint64(headerSize + data.size());
            nameOffsets << quint64(names.size());
            // A type 8 section adds no bytes, yet its table entry still gets an offset and the
            // full contents size, as such sections have in real files.
            if (s.type != 8)
                data += s.contents;
            names += s.name + '\0';
        }
        const quint64 namesOffset = headerSize + data.size();
        // Read before ".shstrtab" is appended, so it points at that name's first character. The
        // name section holds its own name too.
        const quint64 namesNameOffset = names.size();
        names += QByteArray(".shstrtab") + '\0';
        const quint64 tableOffset = namesOffset + names.size();
        // The two extra entries are the null section in front and the name section at the end. The
        // name section's index is therefore count - 1.
        const int count = static_cast<int>(sections_.size()) + 2;

        QByteArray out;
        // The literal is split because a hex escape takes every hex digit that follows, and the E
        // of ELF is one.
        out += QByteArray("\x7f"
                          "ELF");
        out += char(is64_ ? 2 : 1);
        out += char(bigEndian_ ? 2 : 1);
        out += char(1);
        // Pads the identification bytes to 16: four of magic, one each for class, byte order and
        // version, and these nine.
        out += QByteArray(9, '\0');
        put(out, 2, 2);  // e_type: executable
        put(out, 2, 62); // e_machine
        put(out, 4, 1);  // e_version
        // These three fields are 8 bytes wide in the 64-bit form and 4 in the 32-bit form. That is
        // the whole difference between the header sizes 64 and 52.
        if (is64_) {
            put(out, 8, 0);           // e_entry
            put(out, 8, 0);           // e_phoff
            put(out, 8, tableOffset); // e_shoff
        } else {
            put(out, 4, 0);
            put(out, 4, 0);
            put(out, 4, tableOffset);
        }
        put(out, 4, 0);          // e_flags
        put(out, 2, headerSize); // e_ehsize
        put(out, 2, 0);          // e_phentsize
        put(out, 2, 0);          // e_phnum
        put(out, 2, entrySize);  // e_shentsize
        put(out, 2, count);      // e_shnum
        put(out, 2, count - 1);  // e_shstrndx
        out += data;
        out += names;
        out += QByteArray(entrySize, '\0'); // the null section
        // Entries are written in the order the sections were added, so index i picks the offsets
        // recorded for the same section above.
        for (int i = 0; i < sections_.size(); ++i)
            putSection(out, nameOffsets[i], sections_[i].type, offsets[i],
                       sections_[i].contents.size());
        // Type 3 marks a string table. It must come last, since the header names entry count - 1
        // as the name section.
        putSection(out, namesNameOffset, 3, namesOffset, names.size());
        return out;
    }

private:
    struct Section {
        QByteArray name;
        QByteArray contents;
        quint32 type;
    };

    // Appends the low size bytes of value in the chosen byte order. For size 2 and value 62 that
    // is 3E 00 in little-endian and 00 3E in big-endian.
    void put(QByteArray& out, int size, quint64 value) const {
        for (int i = 0; i < size; ++i) {
            const int shift = bigEndian_ ? (size - 1 - i) * 8 : i * 8;
            out += char((value >> shift) & 0xFF);
        }
    }

    // Writes one table entry. The field widths add up to 64 bytes in the 64-bit form and 40 in the
    // 32-bit form, which must stay equal to entrySize in build(), or the reader would step through
    // the table wrongly.
    void putSection(QByteArray& out, quint64 name, quint32 type, quint64 offset,
                    quint64 size) const {
        const int word = is64_ ? 8 : 4;
        put(out, 4, name);
        put(out, 4, type);
        put(out, word, 0); // flags
        put(out, word, 0); // addr
        put(out, word, offset);
        put(out, word, size);
        put(out, 4, 0); // link
        put(out, 4, 0); // info
        put(out, word, 1);
        put(out, word, 0);
    }

    bool is64_;
    bool bigEndian_;
    QVector<Section> sections_;
};

// Two tables. Each is a table name followed by name and value pairs, every text ended by a zero;
// an empty name ends the table and one more zero ends the block. ProductName is in the first table
// only, which the tests for missing values rely on. The literal is split before 2 and 0 because an
// octal digit after \0 would become part of the escape.
const QByteArray kTable = raw("040904E4\0FileVersion\0"
                              "2.5.0.0\0ProductName\0Other\0\0"
                              "040704E4\0FileVersion\0"
                              "9.9\0\0\0");

// Opening for writing truncates an existing file, so nothing of a longer earlier one remains. The
// file is closed on return, before a reader opens it.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// Checks the reader at three levels: VersionReader on whole files, readElfSection on built and
// damaged ELF files, and findVersionTableValue on bare blocks. The test program carries version
// values itself and serves as the known good file. QTest runs a _data slot before the test of that
// name, then the test once per row.
class TestVersionReader : public QObject {
    Q_OBJECT

private slots:
    // A failure here keeps the other tests from running, as they write their files into this
    // folder.
    void initTestCase() { QVERIFY(dir_.isValid()); }

    void readsEmbeddedValuesOfThisProgram();
    void readsTheViewersValues();
    void createdEmpty();
    void fileWithoutValuesKeepsEarlierValues_data();
    void fileWithoutValuesKeepsEarlierValues();
    void otherLanguageTableIsMissing();
    void bareNameIsLookedForInProgramFolderFirst();
    void elfSection_data();
    void elfSection();
    void tableLookup_data();
    void tableLookup();

private:
    // Shared by all tests and removed with the object. The name "missing" must stay unused in it,
    // since one row needs a file that does not exist.
    QTemporaryDir dir_;
};

// The expected texts are those built into this test program, so they change together with its
// version values.
void TestVersionReader::readsEmbeddedValuesOfThisProgram() {
    VersionReader reader;
    reader.setExeName(QCoreApplication::applicationFilePath());
    reader.read();
    QCOMPARE(reader.companyName(), QStringLiteral("Tervane Software"));
    QCOMPARE(reader.fileDescription(), QStringLiteral("Korvel Viewer"));
    QCOMPARE(reader.fileVersion(), QStringLiteral("1.0.1.3"));
    QCOMPARE(reader.productName(), QStringLiteral("Korvel Viewer"));
    QCOMPARE(reader.comments(), QStringLiteral("https://www.tervane.com"));
    QVERIFY(!reader.internalName().isEmpty());
    QVERIFY(!reader.legalCopyright().isEmpty());
    // Stored as "LegalTrademarks": names match without regard to case, as on Windows.
    QVERIFY(!reader.legalTradeMarks().isEmpty());
    // Not in the table: empty.
    QCOMPARE(reader.lastCompiledTime(), QString());

    // The same lookup in its two separate steps, load the block and then search it, for values the
    // reader was not asked for above. The second search has the table name and value name in lower
    // case.
    const QByteArray block = loadVersionResource(QCoreApplication::applicationFilePath());
    QString value;
    QVERIFY(findVersionValue(block, QStringLiteral("040904E4"), QStringLiteral("OriginalFilename"),
                             value));
    QCOMPARE(value, QStringLiteral("KorvelViewer.exe"));
    QVERIFY(findVersionValue(block, QStringLiteral("040904e4"), QStringLiteral("productversion"),
                             value));
    QCOMPARE(value, QStringLiteral("1.0.0.0"));
}

void TestVersionReader::readsTheViewersValues() {
    if (!QFile::exists(QStringLiteral(VIEWER_EXE)))
        QSKIP("KorvelViewer is not built");
    VersionReader reader;
    reader.setExeName(QStringLiteral(VIEWER_EXE));
    reader.read();
    QCOMPARE(reader.fileVersion(), QStringLiteral("1.0.1.3"));
    QCOMPARE(reader.productName(), QStringLiteral("Korvel Viewer"));
    QCOMPARE(reader.comments(), QStringLiteral("https://www.tervane.com"));
}

// The owner deletes the reader when it goes out of scope, so the test has no delete of its own.
void TestVersionReader::createdEmpty() {
    QObject owner;
    auto* reader = new VersionReader(&owner);
    QCOMPARE(reader->parent(), &owner);
    QCOMPARE(reader->langId(), QStringLiteral("0409"));
    QCOMPARE(reader->exeName(), QString());
    QCOMPARE(reader->property("fileVersion").toString(), QString());
    reader->read(); // no file named: nothing read, nothing fails
    QCOMPARE(reader->productName(), QString());
}

void TestVersionReader::fileWithoutValuesKeepsEarlierValues_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("executable without version values") << QStringLiteral(PLAIN_EXE);
    QTest::newRow("missing file") << dir_.filePath(QStringLiteral("missing"));
    QTest::newRow("text file") << QStringLiteral(KORVEL_TEST_DATA "/../CMakeLists.txt");
}

// A file that yields no block leaves the values of the previous read in place. This differs from a
// block that lacks the wanted language table, which empties them, as otherLanguageTableIsMissing
// checks.
void TestVersionReader::fileWithoutValuesKeepsEarlierValues() {
    QFETCH(QString, file);
    QCOMPARE(loadVersionResource(file), QByteArray());

    VersionReader reader;
    reader.setExeName(QCoreApplication::applicationFilePath());
    reader.read();
    reader.setExeName(file);
    reader.read();
    QCOMPARE(reader.fileVersion(), QStringLiteral("1.0.1.3"));
    QCOMPARE(reader.companyName(), QStringLiteral("Tervane Software"));
}

void TestVersionReader::otherLanguageTableIsMissing() {
#ifdef Q_OS_WIN
    // This program's resource has the US English table only; a second table would need a file
    // built for it, so the language that is there is checked on the ELF table form alone.
    VersionReader reader;
    // The first read fills the values, so that the empty ones after the second are known to have
    // been cleared.
    reader.setExeName(QCoreApplication::applicationFilePath());
    reader.read();
    QCOMPARE(reader.fileVersion(), QStringLiteral("1.0.1.3"));
    reader.setLangId(QStringLiteral("0411"));
    reader.read();
    QCOMPARE(reader.fileVersion(), QString()); // no such table: every value empty
    QCOMPARE(reader.companyName(), QString());
#else
    ElfBuilder elf(true, false);
    elf.addSection(".korvel_verinfo", kTable);
    const QString path = dir_.filePath(QStringLiteral("german"));
    QVERIFY(writeFile(path, elf.build()));

    // Starting from this program's values gives productName a text. Its being empty after the next
    // read shows that a value missing from the table is cleared, not kept.
    VersionReader reader;
    reader.setExeName(QCoreApplication::applicationFilePath());
    reader.read();
    reader.setExeName(path);
    // The language is the start of the table name: 0407 leads to the table 040704E4 in kTable.
    reader.setLangId(QStringLiteral("0407"));
    reader.read();
    QCOMPARE(reader.fileVersion(), QStringLiteral("9.9"));
    QCOMPARE(reader.productName(), QString()); // missing from this table

    reader.setLangId(QStringLiteral("0411"));
    reader.read();
    QCOMPARE(reader.fileVersion(), QString()); // no such table: every value empty
    QCOMPARE(reader.companyName(), QString());
#endif
}

void TestVersionReader::bareNameIsLookedForInProgramFolderFirst() {
    // A program folder holding a file with other values than the one in the working folder.
    const QString programDir = dir_.filePath(QStringLiteral("program"));
    const QString workDir = dir_.filePath(QStringLiteral("work"));
    QVERIFY(QDir().mkpath(programDir));
    QVERIFY(QDir().mkpath(workDir));
#ifdef Q_OS_WIN
    // A program file without version values stands for the other one.
    QVERIFY(QFile::copy(QStringLiteral(PLAIN_EXE), programDir + "/Viewer"));
    // Empty because the copy in the program folder has no values and the reader is new. Had the
    // working folder been searched first, the version would be 1.0.1.3.
    const QString inProgramFolder;
#else
    ElfBuilder elf(true, false);
    elf.addSection(".korvel_verinfo", kTable);
    QVERIFY(writeFile(programDir + "/Viewer", elf.build()));
    const QString inProgramFolder = QStringLiteral("2.5.0.0");
#endif
    // Both working folder files carry 1.0.1.3. Viewer exists in both folders and shows which is
    // preferred; OnlyHere shows the fallback to the working folder.
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), workDir + "/Viewer"));
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), workDir + "/OnlyHere"));

    FakePlatformServices services;
    // The reader takes the program folder from this path, not from where the test program really
    // lies.
    services.program = programDir + "/Viewer";
    const ScopedPlatformServices inUse(services);
    // The current folder belongs to the whole process. The results are kept in strings and the
    // folder set back before they are compared, because a failing QCOMPARE leaves the function at
    // once.
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(workDir));

    VersionReader reader;
    reader.setExeName(QStringLiteral("Viewer"));
    reader.read();
    const QString fromProgramFolder = reader.fileVersion();
    reader.setExeName(QStringLiteral("OnlyHere"));
    reader.read();
    const QString fromWorkFolder = reader.fileVersion();
    QVERIFY(QDir::setCurrent(previous));

    QCOMPARE(fromProgramFolder, inProgramFolder);
    QCOMPARE(fromWorkFolder, QStringLiteral("1.0.1.3"));
}

void TestVersionReader::elfSection_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray payload = raw("040904E4\0A\0b\0\0\0");
    for (const bool is64 : {true, false}) {
        for (const bool big : {false, true}) {
            ElfBuilder elf(is64, big);
            elf.addSection(".text", "code");
            // Begins with the wanted name and comes before it in the table, so a comparison by
            // prefix would return these contents.
            elf.addSection(".korvel_verinfo_other", "not this");
            elf.addSection(".korvel_verinfo", payload);
            QTest::addRow("%s %s", is64 ? "64-bit" : "32-bit", big ? "big-endian" : "little-endian")
                << elf.build() << payload;
        }
    }
    ElfBuilder without(true, false);
    without.addSection(".text", "code");
    const QByteArray plain = without.build();
    QTest::newRow("no such section") << plain << QByteArray();

    ElfBuilder noBits(true, false);
    // The entry claims 15 bytes at offset 64, where the name table starts. Reading them would
    // return section names instead of nothing.
    noBits.addSection(".korvel_verinfo", payload, 8);
    QTest::newRow("section without file contents") << noBits.build() << QByteArray();

    // The damaged rows all derive from this 64-bit little-endian file, which the fixed byte
    // positions below depend on.
    ElfBuilder good(true, false);
    good.addSection(".korvel_verinfo", payload);
    const QByteArray whole = good.build();
    // Each entry has 64 bytes, so the cut falls in the last one, that of the name section.
    QTest::newRow("cut inside the section table") << whole.left(whole.size() - 10) << QByteArray();
    QTest::newRow("only the header") << whole.left(64) << QByteArray();
    // The table offset is stored at byte 40, so the file ends just before it.
    QTest::newRow("header cut short") << whole.left(40) << QByteArray();
    QTest::newRow("empty file") << QByteArray() << QByteArray();
    QTest::newRow("not ELF") << QByteArray("#!/bin/sh\necho hello\n") << QByteArray();

    QByteArray badNames = whole;
    // Byte 62 is the low byte of the name section's index. It becomes 64 in a file with 3
    // sections.
    badNames[62] = char(0x40); // name table index past the section count
    QTest::newRow("name table index out of range") << badNames << QByteArray();

    QByteArray hugeCount = whole;
    // Bytes 60 and 61 hold the section count, now 0x7fff or 32767. At 64 bytes each, that table
    // would need about 2 MB.
    hugeCount[60] = char(0xff);
    hugeCount[61] = char(0x7f);
    QTest::newRow("section count beyond the file") << hugeCount << QByteArray();

    QByteArray badOffset = whole;
    // The section's offset field (entry 1, offset 24) pointing far past the end.
    const int entry = whole.size() - 2 * 64;
    // Byte 5 of a little-endian field counts in units of 2 to the power 40, so the offset grows by
    // that much. The entry starts 128 bytes before the end because only the name section's entry
    // follows it.
    badOffset[entry + 24 + 5] = char(0x01);
    QTest::newRow("section offset past the end") << badOffset << QByteArray();

    QByteArray badClass = whole;
    badClass[4] = char(3);
    QTest::newRow("unknown class") << badClass << QByteArray();
}

void TestVersionReader::elfSection() {
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, expected);
    // Every row writes the same file anew. Damaged files are expected to give an empty array, the
    // same result as a missing section.
    const QString path = dir_.filePath(QStringLiteral("elf"));
    QVERIFY(writeFile(path, file));
    QCOMPARE(readElfSection(path, ".korvel_verinfo"), expected);
}

void TestVersionReader::tableLookup_data() {
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("value");

    QTest::newRow("first table") << kTable << "040904E4"
                                 << "ProductName" << true << "Other";
    QTest::newRow("second table") << kTable << "040704E4"
                                  << "FileVersion" << true << "9.9";
    QTest::newRow("names ignore case") << kTable << "040904e4"
                                       << "PRODUCTNAME" << true << "Other";
    // The first table does have ProductName, so the search must not leave the table that was asked
    // for.
    QTest::newRow("value missing") << kTable << "040704E4"
                                   << "ProductName" << false << "";
    QTest::newRow("table missing") << kTable << "041104E4"
                                   << "FileVersion" << false << "";
    // The zeros end the name, the empty value, the table and the block in turn. An empty value
    // counts as found and must not be taken for the end of the table.
    QTest::newRow("empty value") << raw("040904E4\0Comments\0\0\0\0") << "040904E4"
                                 << "Comments" << true << "";
    QTest::newRow("UTF-8 text") << raw("T\0Name\0caf\xc3\xa9\0\0\0") << "T"
                                << "Name" << true << QStringLiteral("caf\u00e9");
    // The value has no ending zero, so it is not found, rather than returned as the shortened
    // "1.0".
    QTest::newRow("block cut inside a value") << raw("040904E4\0FileVersion\0"
                                                     "1.0")
                                              << "040904E4"
                                              << "FileVersion" << false << "";
    QTest::newRow("block cut after a name") << raw("040904E4\0FileVersion") << "040904E4"
                                            << "FileVersion" << false << "";
    QTest::newRow("empty block") << QByteArray() << "040904E4"
                                 << "FileVersion" << false << "";
}

void TestVersionReader::tableLookup() {
    QFETCH(QByteArray, block);
    QFETCH(QString, table);
    QFETCH(QString, name);
    QFETCH(bool, found);
    QFETCH(QString, value);
    // The preset text shows that a failed lookup leaves the caller's string alone.
    QString result = QStringLiteral("untouched");
    QCOMPARE(findVersionTableValue(block, table, name, result), found);
    QCOMPARE(result, found ? value : QStringLiteral("untouched"));
}

// Creates a QCoreApplication without a GUI, which applicationFilePath() needs.
QTEST_GUILESS_MAIN(TestVersionReader)
#include "tst_version_reader.moc"
