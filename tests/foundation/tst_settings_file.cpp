// The settings-file operations on temporary data folders.
#include "tests/support/FakeColumnLayout.h"

#include "data/SettingsFile.h"
#include "data/error/AppError.h"
#include "data/identity/AppIdentity.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Checks how the settings file is read and written, comparing both the values returned and the
// exact bytes left on disk. A test puts raw bytes into a fresh data folder or starts without a
// file, calls one of the settings functions, then looks at the result and often at the file again.
// The tests share the global appIdentity, whose data folder decides where the settings file lies,
// so init must point it at the new folder before anything else runs. The functions ending in _data
// supply the rows for the test of the same name.
class TestKorvelOps : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and again for each data row, so no row sees a
    // file left by an earlier one.
    void init() {
        dir_.reset(new QTemporaryDir);
        QVERIFY(dir_->isValid());
        // The trailing separator is part of the value: the settings path is this string with the
        // file name appended directly, so without it the file would land beside the folder.
        appIdentity.dataFolder = QDir::toNativeSeparators(dir_->path()) + QDir::separator();
    }

    void databasePath_data();
    void databasePath();
    void writeCheckedDatabase();
    void saveColumnStatesCreatesFile();
    void saveKeepsDatabaseSetting_data();
    void saveKeepsDatabaseSetting();
    void loadColumnStates_data();
    void loadColumnStates();
    void loadWithoutFileCreatesNothing();
    void loadRaisesGridError();
    void overdueDays_data();
    void overdueDays();
    void writeOverdueDaysKeepsTheRest();
    void refusedWriteRaises();

private:
    // Opened without the Text flag, so CR, LF and CR LF reach the disk as given on every platform.
    // The file is closed when the helper returns, before the code under test reads it.
    void putIni(const QByteArray& bytes) {
        QFile file(settingsFilePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A missing file yields the same "<no file>" marker the data rows use, so one comparison
    // covers both unchanged content and a file that was never created.
    QByteArray iniBytes() const {
        QFile file(settingsFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
    }

    // Owns the folder of the current run; replacing it deletes the previous folder with its
    // contents.
    QScopedPointer<QTemporaryDir> dir_;
};

void TestKorvelOps::databasePath_data() {
    QTest::addColumn<QByteArray>("ini");   // "<no file>": none
    QTest::addColumn<QString>("expected"); // "@" stands for the data folder

    QTest::newRow("no settings file") << QByteArray("<no file>") << "@checkedout.mdb";
    QTest::newRow("no key") << QByteArray("[Korvel]\r\nColumnStates=6#\r\n") << "@checkedout.mdb";
    QTest::newRow("empty value") << QByteArray("[Korvel]\r\nCheckedDatabase=\r\n")
                                 << "@checkedout.mdb";
    QTest::newRow("bare name behind the data folder")
        << QByteArray("[Korvel]\r\nCheckedDatabase=log.mdb\r\n") << "@log.mdb";
    QTest::newRow("quoted bare name")
        << QByteArray("[Korvel]\r\nCheckedDatabase=\"my log.mdb\"\r\n") << "@my log.mdb";
    QTest::newRow("full path as stored")
        << QByteArray("[Korvel]\r\nCheckedDatabase=/srv/logs/log.mdb\r\n") << "/srv/logs/log.mdb";
    // A colon alone is enough to keep the value from being put behind the data folder, just as a
    // slash or a backslash is in the rows below.
    QTest::newRow("drive and colon, no backslash, as stored")
        << QByteArray("[Korvel]\r\nCheckedDatabase=C:log.mdb\r\n") << "C:log.mdb";
    QTest::newRow("relative path with backslash as stored")
        << QByteArray("[Korvel]\r\nCheckedDatabase=logs\\log.mdb\r\n") << "logs\\log.mdb";
    QTest::newRow("relative path with slash as stored")
        << QByteArray("[Korvel]\r\nCheckedDatabase=logs/log.mdb\r\n") << "logs/log.mdb";
    QTest::newRow("CR line ends")
        << QByteArray("[Korvel]\rCheckedDatabase=/srv/logs/log.mdb\rColumnStates=6#\r")
        << "/srv/logs/log.mdb";
    QTest::newRow("key in another section is not read")
        << QByteArray("[Other]\r\nCheckedDatabase=x.mdb\r\n") << "@checkedout.mdb";
}

void TestKorvelOps::databasePath() {
    QFETCH(QByteArray, ini);
    QFETCH(QString, expected);
    if (ini != "<no file>")
        putIni(ini);
    // replace changes the string in place, hence the copy. With a data folder of /tmp/a/,
    // "@log.mdb" becomes "/tmp/a/log.mdb"; a value without "@" is compared as it stands.
    QCOMPARE(readLogDatabasePath(), QString(expected).replace('@', appIdentity.dataFolder));
}

void TestKorvelOps::writeCheckedDatabase() {
    // The section exists but lacks the database key, so the first write has to add a line after
    // ColumnStates and leave the comment line and the stored columns alone.
    putIni("; mine\r\n[Korvel]\r\nColumnStates=6#1\r\n");
    const QString path = QStringLiteral("/srv/logs/gage log.mdb");
    writeLogDatabasePath(path);
    QCOMPARE(iniBytes(),
             QByteArray("; mine\r\n[Korvel]\r\nColumnStates=6#1\r\nCheckedDatabase=/srv/logs/gage "
                        "log.mdb\r\n"));
    QCOMPARE(readLogDatabasePath(), path);

    // The second write meets an existing key, and reading must then give the new path rather than
    // the first one.
    writeLogDatabasePath(QStringLiteral("/srv/other.mdb"));
    QCOMPARE(readLogDatabasePath(), QStringLiteral("/srv/other.mdb"));
}

void TestKorvelOps::saveColumnStatesCreatesFile() {
    // The width 120.6 is stored as 120: the fraction is dropped, where rounding would give 121.
    // The stored text holds the column count, then the widths, then two more lists with one entry
    // per column, the parts divided by "#".
    const FakeColumnLayout grid({120.6, 95, 140, 140, 60, 50});
    storeColumnStates(grid);
    QCOMPARE(
        iniBytes(),
        QByteArray("[Korvel]\r\nColumnStates=6#120,95,140,140,60,50#0,1,2,3,4,5#1,1,1,1,1,1\r\n"));
    QCOMPARE(settingsFilePath(), appIdentity.dataFolder + QStringLiteral("Korvel.ini"));
}

void TestKorvelOps::saveKeepsDatabaseSetting_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::newRow("CR LF") << QByteArray("[Korvel]\r\nCheckedDatabase=/srv/logs/log.mdb\r\n");
    QTest::newRow("LF") << QByteArray("[Korvel]\nCheckedDatabase=/srv/logs/log.mdb\n");
    QTest::newRow("CR") << QByteArray("[Korvel]\rCheckedDatabase=/srv/logs/log.mdb\r");
    // The section header and the key are parted only by a CR. A reader that took CR LF as the
    // file's sole line end would see them as one line and miss the key.
    QTest::newRow("lone CR in a CR LF file")
        << QByteArray("; mine\r\n[Korvel]\rCheckedDatabase=/srv/logs/log.mdb\r\n");
}

// Closing the main window adds the column layout and leaves the chosen database as it was,
// whatever line ends the file has.
void TestKorvelOps::saveKeepsDatabaseSetting() {
    QFETCH(QByteArray, ini);
    putIni(ini);
    QCOMPARE(readLogDatabasePath(), QStringLiteral("/srv/logs/log.mdb"));
    storeColumnStates(FakeColumnLayout({1, 2, 3, 4, 5, 6}));
    // The old bytes come back untouched, without their line ends being unified, while the added
    // line ends in CR LF even in a file that uses LF or CR.
    QCOMPARE(iniBytes(), ini + "ColumnStates=6#1,2,3,4,5,6#0,1,2,3,4,5#1,1,1,1,1,1\r\n");
    QCOMPARE(readLogDatabasePath(), QStringLiteral("/srv/logs/log.mdb"));
}

void TestKorvelOps::loadColumnStates_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("hiddenBefore"); // -1: none
    QTest::addColumn<QVector<double>>("widths");

    // The starting width of 100 occurs in none of the stored texts, so a layout that was applied
    // cannot be mistaken for one that was ignored.
    const QVector<double> unchanged{100, 100, 100, 100, 100, 100};
    const QVector<double> applied{1, 2, 3, 4, 5, 6};
    const QByteArray saved = "[Korvel]\r\nColumnStates=6#1,2,3,4,5,6#0,1,2,3,4,5#1,1,1,1,1,1\r\n";
    QTest::newRow("stored text applied") << saved << -1 << applied;
    QTest::newRow("CR line ends")
        << QByteArray("[Korvel]\rCheckedDatabase=x\rColumnStates=6#1,2,3,4,5,6#0,1,2,3,4,5#1,1,"
                      "1,1,1,1\r")
        << -1 << applied;
    QTest::newRow("no key") << QByteArray("[Korvel]\r\nCheckedDatabase=x\r\n") << -1 << unchanged;
    QTest::newRow("empty value") << QByteArray("[Korvel]\r\nColumnStates=\r\n") << -1 << unchanged;
    // The leading 5 does not match the six columns of the grid, so the whole text is ignored
    // instead of being applied to the first five.
    QTest::newRow("saved by a grid with other columns")
        << QByteArray("[Korvel]\r\nColumnStates=5#1,2,3,4,5#0,1,2,3,4#1,1,1,1,1\r\n") << -1
        << unchanged;
    QTest::newRow("first character not a digit counts as 0")
        << QByteArray("[Korvel]\r\nColumnStates=x6#1,2,3,4,5,6#0,1,2,3,4,5#1,1,1,1,1,1\r\n") << -1
        << unchanged;
    QTest::newRow("right digit without '#': passes the check, then ignored")
        << QByteArray("[Korvel]\r\nColumnStates=6,1,2\r\n") << -1 << unchanged;
    // Hiding column 3 leaves five shown, and the stored count of 6 no longer matches, although the
    // grid still has six columns in all.
    QTest::newRow("compared with the shown columns only") << saved << 3 << unchanged;
}

void TestKorvelOps::loadColumnStates() {
    QFETCH(QByteArray, ini);
    QFETCH(int, hiddenBefore);
    QFETCH(QVector<double>, widths);
    putIni(ini);
    FakeColumnLayout grid({100, 100, 100, 100, 100, 100});
    if (hiddenBefore >= 0)
        grid.hidden[hiddenBefore] = true;
    applyStoredColumnStates(grid);
    QCOMPARE(grid.widths, widths);
}

void TestKorvelOps::loadWithoutFileCreatesNothing() {
    FakeColumnLayout grid({100, 100, 100, 100, 100, 100});
    applyStoredColumnStates(grid);
    QCOMPARE(grid.widths, (QVector<double>{100, 100, 100, 100, 100, 100}));
    // Without stored text the grid is not even put into an update, so loading has no effect on it
    // at all.
    QCOMPARE(grid.updatesBegun, 0);
    // Checked after each of the two reads, so that neither can create the file unnoticed.
    QVERIFY(!QFile::exists(settingsFilePath()));
    QCOMPARE(readLogDatabasePath(), appIdentity.dataFolder + "checkedout.mdb");
    QVERIFY(!QFile::exists(settingsFilePath()));
}

void TestKorvelOps::loadRaisesGridError() {
    // The count matches and 7 and 8 are valid, so the error comes only at the third width. The
    // text must therefore be parsed before the first width is set, or the grid would be left half
    // changed.
    putIni("[Korvel]\r\nColumnStates=6#7,8,z#0,1,2,3,4,5#1,1,1,1,1,1\r\n");
    FakeColumnLayout grid({100, 100, 100, 100, 100, 100});
    // Stays empty if nothing is thrown, which makes the comparison with the message fail.
    QString raised;
    try {
        applyStoredColumnStates(grid);
    } catch (const AppError& error) {
        raised = error.message();
    }
    QCOMPARE(raised, QStringLiteral("'z' is not a valid integer value"));
    // Nothing of the text is applied.
    QCOMPARE(grid.widths, (QVector<double>{100, 100, 100, 100, 100, 100}));
    // The error is raised before an update begins, so the grid is not left inside an unfinished
    // one.
    QCOMPARE(grid.updatesBegun, 0);
}

void TestKorvelOps::overdueDays_data() {
    QTest::addColumn<QByteArray>("ini"); // "<no file>": none
    QTest::addColumn<int>("days");

    // Starting from a QByteArray makes both plus signs join bytes; stored("7") gives the section
    // line followed by OverdueDays=7, each ending in CR LF.
    const auto stored = [](const char* value) {
        return QByteArray("[Korvel]\r\nOverdueDays=") + value + "\r\n";
    };
    QTest::newRow("no settings file") << QByteArray("<no file>") << 30;
    QTest::newRow("no key") << QByteArray("[Korvel]\r\nAutoRefresh=1\r\n") << 30;
    QTest::newRow("empty") << stored("") << 30;
    QTest::newRow("0, below the range") << stored("0") << 30;
    QTest::newRow("7") << stored("7") << 7;
    QTest::newRow("1, the least") << stored("1") << 1;
    QTest::newRow("3650, the most") << stored("3650") << 3650;
    // Numbers outside 1 to 3650 are not moved to the nearest limit: 3651 gives the default of 30,
    // not 3650, and 0 gives 30, not 1.
    QTest::newRow("3651, above the range") << stored("3651") << 30;
    QTest::newRow("blanks around") << stored(" 12 ") << 12;
    QTest::newRow("quoted") << stored("\"12\"") << 12;
    QTest::newRow("not a number") << stored("abc") << 30;
    QTest::newRow("negative") << stored("-5") << 30;
    // A sign is refused even where the number itself is in range, so +7 gives 30 while 7 gives 7.
    QTest::newRow("plus sign") << stored("+7") << 30;
    QTest::newRow("digits then text") << stored("12abc") << 30;
    QTest::newRow("decimal") << stored("1.5") << 30;
    QTest::newRow("too long for an int") << stored("99999999999999999999") << 30;
    QTest::newRow("key in another section is not read")
        << QByteArray("[Other]\r\nOverdueDays=7\r\n") << 30;
}

void TestKorvelOps::overdueDays() {
    QFETCH(QByteArray, ini);
    QFETCH(int, days);
    if (ini != "<no file>")
        putIni(ini);
    QCOMPARE(readOverdueDays(), days);
    // For the row without a file both sides are "<no file>", which also shows that reading did not
    // create one.
    QCOMPARE(iniBytes(), ini); // reading writes nothing
}

// The number is added to the section and then replaced where it stands; the other keys and the
// lines around them stay as they were, for an older program sharing the file.
void TestKorvelOps::writeOverdueDaysKeepsTheRest() {
    // Another section follows, so a key simply added at the end of the file would land in [Other]
    // and not be found in [Korvel].
    const QByteArray before =
        "; mine\r\n[Korvel]\r\nCheckedDatabase=/srv/log.mdb\r\nAutoRefresh=1\r\n[Other]\r\nX=1\r\n";
    putIni(before);
    writeOverdueDays(45);
    const QByteArray with45 = "; mine\r\n[Korvel]\r\nCheckedDatabase=/srv/log.mdb\r\nAutoRefresh="
                              "1\r\nOverdueDays=45\r\n[Other]\r\nX=1\r\n";
    QCOMPARE(iniBytes(), with45);
    QCOMPARE(readOverdueDays(), 45);

    writeOverdueDays(3650);
    // "=45" occurs once in the text, so only this number changes. The new value is two characters
    // longer, and the lines of the next section must move along without being overwritten.
    QCOMPARE(iniBytes(), QByteArray(with45).replace("=45", "=3650"));
    QCOMPARE(readOverdueDays(), 3650);
    QCOMPARE(readLogDatabasePath(), QStringLiteral("/srv/log.mdb"));
    QVERIFY(readAutoRefresh());
}

void TestKorvelOps::refusedWriteRaises() {
    // A data folder that cannot exist: its parent is a file.
    const QString blocker = dir_->filePath(QStringLiteral("file"));
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    appIdentity.dataFolder = QDir::toNativeSeparators(blocker) + QDir::separator();
    // Built after the data folder was changed, because settingsFilePath follows it and the message
    // has to name the file under the blocked folder.
    const QString expected = QStringLiteral("Unable to write to ") + settingsFilePath();

    for (int operation = 0; operation < 4; ++operation) {
        // Declared inside the loop so that each writer starts with an empty message; a text kept
        // from the previous round would hide one that did not raise.
        QString raised;
        try {
            if (operation == 0)
                writeLogDatabasePath(QStringLiteral("/x.mdb"));
            else if (operation == 1)
                storeColumnStates(FakeColumnLayout({1, 2}));
            else if (operation == 2)
                writeAutoRefresh(true);
            else
                writeOverdueDays(7);
        } catch (const AppError& error) {
            raised = error.message();
        }
        QCOMPARE(raised, expected);
    }
    // Reading from the same impossible folder does not raise but falls back to the default.
    QCOMPARE(readOverdueDays(), 30);
}

// Runs the tests with a core application only, so no display is needed. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestKorvelOps)
#include "tst_settings_file.moc"
