// The program's identity and the resolution of its data folder.
#include "tests/support/FakePlatformServices.h"

#include "data/identity/AppIdentity.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// Exercises how the program learns its version values, its data folder and the user's settings
// folder. Most cases run against FakePlatformServices, which hands out prepared answers and
// records the settings it was asked for; those outside Windows also run the real services on files
// in temporary folders. The code under test shares the global appIdentity: loadAppIdentity() fills
// it, and userFilesFolder() takes the version prefix from it, so a test sets the prefix or loads
// the identity before it looks at a setting's key. Functions ending in _data supply the rows that
// QFETCH reads back by column name.
class TestAppIdentity : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and again before every data row, so a version
    // prefix set by one case cannot end up in the setting key of the next.
    void init() { appIdentity = AppIdentity(); }

    void resolvesDataFolder_data();
    void resolvesDataFolder();
    void versionPrefix_data();
    void versionPrefix();
    void registryKeyFollowsVersionPrefix();
    void initAppInfoReadsEmbeddedValues();
    void initAppInfoWithoutVersionValues_data();
    void initAppInfoWithoutVersionValues();
    void initAppInfoTakesUserSettingsFolder();
#ifndef Q_OS_WIN
    // The Linux services; tests/windows checks the Windows ones.
    void realServices();
    void machineSettingIsOneString_data();
    void machineSettingIsOneString();
    void machineSettingReadsWhatQSettingsWrote_data();
    void machineSettingReadsWhatQSettingsWrote();
    void userFilesPathWithComma();
    void userSettingsFolderFollowsXdg_data();
    void userSettingsFolderFollowsXdg();
#endif
};

namespace {

// A path of the cases as this build's file system writes it: on Windows with backslashes, on
// drive C.
QString P(const char* path) {
    QString text = QString::fromUtf8(path);
#ifdef Q_OS_WIN
    text.replace(QLatin1Char('/'), QLatin1Char('\\'));
    // The slashes are replaced first because this test looks for a leading backslash.
    // "/opt/korvel/" becomes "C:\opt\korvel\", while a relative text such as "Tervane/Kalibrix/"
    // gets no drive and can still be appended to another path.
    if (text.startsWith(QLatin1Char('\\')))
        text.prepend(QStringLiteral("C:"));
#endif
    return text;
}

const QString kDocs = P("/home/public/documents");
const QString kProgram = P("/opt/korvel/KorvelViewer");
// Ends with a separator, as the folders returned by userFilesFolder() do; kDocs has none, so a
// separator has to be put in when something is appended to it.
const QString kProgramFolder = P("/opt/korvel/");
// The fake names a setting by maker, product, version prefix and value name, joined by '|'. The
// same text serves to insert a value and to compare the recorded reads.
const QString kKey = QStringLiteral("Tervane Software|Kalibrix|1.0|UserFilesPath");

#ifndef Q_OS_WIN
// Points the machine-wide settings of every product at a folder of the test's own for the
// guard's lifetime (on Linux they live in <folder>/<maker>/<product>.conf).
class ScopedSystemSettingsFolder {
public:
    // QSettings can set this folder but has no call that returns it, so it is derived from the
    // file name of a throwaway object: "<folder>/Korvel Test.conf" without its last part. The
    // initializer runs before the body, so previous_ holds the folder from before the change.
    explicit ScopedSystemSettingsFolder(const QString& folder)
        : previous_(QFileInfo(QSettings(QSettings::NativeFormat, QSettings::SystemScope,
                                        QStringLiteral("Korvel Test"))
                                  .fileName())
                        .absolutePath()) {
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, folder);
    }
    // Also runs when a failed QCOMPARE or QVERIFY returns early from the test, so later tests see
    // the former folder again.
    ~ScopedSystemSettingsFolder() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, previous_);
    }
    // A copy would put the folder back when it is destroyed, possibly while the first guard is
    // still needed.
    ScopedSystemSettingsFolder(const ScopedSystemSettingsFolder&) = delete;
    ScopedSystemSettingsFolder& operator=(const ScopedSystemSettingsFolder&) = delete;

private:
    QString previous_;
};

// Only builds the name, in the <folder>/<maker>/<product>.conf form, so it serves for files that
// do not exist yet.
QString kalibrixConf(const QTemporaryDir& dir) {
    return dir.filePath(QStringLiteral("Tervane Software/Kalibrix.conf"));
}

// Makes the maker's folder first, because opening a QFile for writing does not create missing
// folders. A short write gives false, and the file is closed on return, so the reader that follows
// finds the bytes on disk.
bool putKalibrixConf(const QTemporaryDir& dir, const QByteArray& bytes) {
    if (!QDir(dir.path()).mkpath(QStringLiteral("Tervane Software")))
        return false;
    QFile file(kalibrixConf(dir));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Passes "1.0" itself and so does not depend on appIdentity.versionPrefix, unlike a lookup through
// userFilesFolder().
QString realUserFilesPath() {
    return realPlatformServices().machineSetting(QStringLiteral("Tervane Software"),
                                                 QStringLiteral("Kalibrix"), QStringLiteral("1.0"),
                                                 QStringLiteral("UserFilesPath"));
}

#endif

} // namespace

// The rows fix the order of the search. A documents folder settles the matter by itself: either it
// holds the product folder or the program folder is used. The registry is consulted only when
// there is no documents folder, and the program folder is the last resort.
void TestAppIdentity::resolvesDataFolder_data() {
    QTest::addColumn<bool>("hasDocuments");
    QTest::addColumn<QString>("registryValue"); // null: no value at all
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QString>("expected");
    // True when exactly one read of kKey is expected, false when the registry must not be touched.
    QTest::addColumn<bool>("registryRead");

    // Gives "/home/public/documents/Tervane/Kalibrix/" on Linux. The tail is relative, so P() puts
    // no drive in the middle of the path on Windows.
    const QString docsData = kDocs + QDir::separator() + P("Tervane/Kalibrix/");
    QTest::newRow("documents folder holds the product folder")
        << true << P("/srv/shared") << QStringList{docsData} << docsData << false;
    // The product folder below the registry value exists here, so a search that went on to the
    // registry would return that folder and fail the row.
    QTest::newRow("documents folder without the product folder: program folder, no registry")
        << true << P("/srv/shared") << QStringList{P("/srv/shared/Tervane/Kalibrix/")}
        << kProgramFolder << false;
    QTest::newRow("no documents folder, registry folder exists")
        << false << P("/srv/shared") << QStringList{P("/srv/shared/Tervane/Kalibrix/")}
        << P("/srv/shared/Tervane/Kalibrix/") << true;
    // A separator is added whether or not the value ends with one: "/srv/shared/" plus "/" plus
    // "Tervane/Kalibrix/". The folder list therefore has to hold the doubled spelling.
    QTest::newRow("registry value ending with a separator doubles it")
        << false << P("/srv/shared/") << QStringList{P("/srv/shared//Tervane/Kalibrix/")}
        << P("/srv/shared//Tervane/Kalibrix/") << true;
    QTest::newRow("registry folder missing")
        << false << P("/srv/shared") << QStringList{} << kProgramFolder << true;
    // Built from QLatin1String("") to be empty but not null, which keeps it apart from the next
    // row, where the value does not exist.
    QTest::newRow("registry value empty") << false << QString(QLatin1String(""))
                                          << QStringList{kProgramFolder} << kProgramFolder << true;
    QTest::newRow("registry value missing")
        << false << QString() << QStringList{kProgramFolder} << kProgramFolder << true;
    // The program folder is returned without having to exist; the caller gets a path in every
    // case.
    QTest::newRow("program folder missing too: still the program folder")
        << false << QString() << QStringList{} << kProgramFolder << true;
}

void TestAppIdentity::resolvesDataFolder() {
    QFETCH(bool, hasDocuments);
    QFETCH(QString, registryValue);
    QFETCH(QStringList, folders);
    QFETCH(QString, expected);
    QFETCH(bool, registryRead);

    FakePlatformServices services;
    services.program = kProgram;
    services.hasDocuments = hasDocuments;
    services.documents = kDocs;
    // Tests for null, not for empty: the row with an empty value must still store it, and the row
    // without a value must leave the key out.
    if (!registryValue.isNull())
        services.settings.insert(kKey, registryValue);
    services.folders = QSet<QString>(folders.begin(), folders.end());
    // userFilesFolder() is not given a version. It takes the prefix from here, and without it the
    // key read would not be kKey.
    appIdentity.versionPrefix = QStringLiteral("1.0");

    const QString viaServices =
        userFilesFolder(services, QStringLiteral("Tervane Software"), QStringLiteral("Kalibrix"),
                        QStringLiteral("Tervane"));
    QCOMPARE(viaServices, expected);
    // Compared before the second lookup below, which reads the setting again and would lengthen
    // the list. A read counts even when the value is missing.
    QCOMPARE(services.settingReads, registryRead ? QStringList{kKey} : QStringList{});

    // The same through the services put in place for the whole program.
    const ScopedPlatformServices inUse(services);
    // This overload takes no services and uses the ones the guard has put in place; both ways must
    // agree.
    QCOMPARE(userFilesFolder(QStringLiteral("Tervane Software"), QStringLiteral("Kalibrix"),
                             QStringLiteral("Tervane")),
             expected);
}

void TestAppIdentity::versionPrefix_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("release") << "1.0.1.3"
                             << "1.0";
    QTest::newRow("counts characters, not fields") << "10.2.0.1"
                                                   << "10.";
    QTest::newRow("shorter than three") << "7."
                                        << "7.";
    QTest::newRow("empty") << ""
                           << "";
}

void TestAppIdentity::versionPrefix() {
    QFETCH(QString, version);
    QFETCH(QString, prefix);
    QCOMPARE(versionPrefixOf(version), prefix);
}

// The folder returned is of no interest, only the key asked for. The fake is left at its defaults,
// with no documents folder, so the search gets as far as the registry and uses the odd prefix
// "10." unchanged.
void TestAppIdentity::registryKeyFollowsVersionPrefix() {
    FakePlatformServices services;
    appIdentity.versionPrefix = versionPrefixOf(QStringLiteral("10.2.0.1"));
    userFilesFolder(services, QStringLiteral("Tervane Software"), QStringLiteral("Kalibrix"),
                    QStringLiteral("Tervane"));
    QCOMPARE(services.settingReads,
             QStringList{QStringLiteral("Tervane Software|Kalibrix|10.|UserFilesPath")});
}

void TestAppIdentity::initAppInfoReadsEmbeddedValues() {
    // This test program carries the same version values as the viewer.
    FakePlatformServices services;
    // The path of the running test program, because the version values are read from a real file
    // even though the services are fakes.
    services.program = QCoreApplication::applicationFilePath();
    services.settings.insert(kKey, P("/srv/shared"));
    services.folders.insert(P("/srv/shared/Tervane/Kalibrix/"));
    const ScopedPlatformServices inUse(services);

    // The data folder is the return value, while the other results go into appIdentity.
    QCOMPARE(loadAppIdentity(), P("/srv/shared/Tervane/Kalibrix/"));
    QCOMPARE(appIdentity.version, QStringLiteral("1.0.1.3"));
    QCOMPARE(appIdentity.versionPrefix, QStringLiteral("1.0"));
    QCOMPARE(appIdentity.productName, QStringLiteral("Korvel Viewer"));
    QCOMPARE(appIdentity.webAddress, QStringLiteral("https://www.tervane.com"));
    // One read under kKey shows that the prefix was already taken from the version when the folder
    // was looked up; in the other order the key would hold an empty prefix.
    QCOMPARE(services.settingReads, QStringList{kKey});
    QVERIFY(appIdentity.dataFolder.isEmpty()); // stored by the caller
}

// The user's own settings folder comes from the services, asked for the viewer's.
void TestAppIdentity::initAppInfoTakesUserSettingsFolder() {
    FakePlatformServices services;
    services.userFolder = P("/home/me/.config/Tervane Software/");
    const ScopedPlatformServices inUse(services);
    loadAppIdentity();
    QCOMPARE(appIdentity.userSettingsFolder, services.userFolder);
    // Asked once, and for "Korvel Viewer". The data folder is looked up under a different product
    // name, Kalibrix, so the two must not be swapped.
    QCOMPARE(services.userFolderAsks,
             QStringList{QStringLiteral("Tervane Software|Korvel Viewer")});
}

// A file without values and a file that is not there must end in the same fallbacks.
void TestAppIdentity::initAppInfoWithoutVersionValues_data() {
    QTest::addColumn<QString>("program");
    QTest::newRow("program file without version values") << QStringLiteral(PLAIN_EXE);
    QTest::newRow("program file not found") << QStringLiteral("/nonexistent/KorvelViewer");
}

// Without version values the version and prefix stay empty, while the product name and web address
// fall back to built-in texts. None of this is an error to the caller.
void TestAppIdentity::initAppInfoWithoutVersionValues() {
    QFETCH(QString, program);
    FakePlatformServices services;
    services.program = program;
    const ScopedPlatformServices inUse(services);

    const QString folder = loadAppIdentity();
    // QFileInfo::absolutePath() works on the text of the path, so this also holds for the program
    // that does not exist: "/nonexistent/KorvelViewer" gives "/nonexistent/".
    QCOMPARE(folder,
             QDir::toNativeSeparators(QFileInfo(program).absolutePath()) + QDir::separator());
    QCOMPARE(appIdentity.version, QString());
    QCOMPARE(appIdentity.versionPrefix, QString());
    QCOMPARE(appIdentity.productName, QStringLiteral("Korvel Viewer"));
    QCOMPARE(appIdentity.webAddress, makerWebAddress());
    // Keeps the comparison above meaningful, since two empty addresses would match as well.
    QVERIFY(!makerWebAddress().isEmpty());
    // An empty prefix reads the value at the product's own key.
    QCOMPARE(services.settingReads,
             QStringList{QStringLiteral("Tervane Software|Kalibrix||UserFilesPath")});
}

#ifndef Q_OS_WIN
void TestAppIdentity::realServices() {
    const AppPlatformServices& real = realPlatformServices();
    // Compares addresses: with no guard alive, the services in use must be the real object itself,
    // not one that merely behaves like it.
    QCOMPARE(&platformServices(), &real);

    // Canonical paths resolve links, so two spellings of the same file compare equal.
    QCOMPARE(QFileInfo(real.programFilePath()).canonicalFilePath(),
             QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    QCOMPARE(programFolder(), QCoreApplication::applicationDirPath() + "/");
    QString documents;
    QVERIFY(!real.commonDocumentsFolder(documents)); // Linux has none
    QCOMPARE(real.machineSetting(QStringLiteral("Tervane Software Test"),
                                 QStringLiteral("NoSuchProduct"), QStringLiteral("1.0"),
                                 QStringLiteral("UserFilesPath")),
             QString());

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("folder"));
    const QString file = dir.filePath(QStringLiteral("file"));
    QVERIFY(QDir().mkdir(folder));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Opening and closing is enough to leave an empty file, which the links below need as a
    // target.
    f.close();
    QVERIFY(QFile::link(folder, dir.filePath(QStringLiteral("toFolder"))));
    QVERIFY(QFile::link(file, dir.filePath(QStringLiteral("toFile"))));
    // "gone" is never created, and a symbolic link may be made to a name that does not exist.
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone")),
                        dir.filePath(QStringLiteral("dangling"))));

    // A link counts as what it points at: the one to the folder is a folder, the ones to a file or
    // to nothing are not. A trailing slash makes no difference for a folder.
    QVERIFY(real.folderExists(folder));
    QVERIFY(real.folderExists(folder + "/"));
    QVERIFY(real.folderExists(dir.filePath(QStringLiteral("toFolder/"))));
    QVERIFY(!real.folderExists(file));
    QVERIFY(!real.folderExists(dir.filePath(QStringLiteral("toFile"))));
    QVERIFY(!real.folderExists(dir.filePath(QStringLiteral("dangling"))));
    QVERIFY(!real.folderExists(dir.filePath(QStringLiteral("gone"))));
}

void TestAppIdentity::machineSettingIsOneString_data() {
    QTest::addColumn<QByteArray>("conf"); // "<no file>": none
    QTest::addColumn<QString>("expected");

    // Read as a QSettings value, an unquoted comma would split this into a list. The expected
    // result is the whole text.
    QTest::newRow("comma and blank")
        << QByteArray("[1.0]\nUserFilesPath=/srv/Smith, John\n") << "/srv/Smith, John";
    QTest::newRow("several commas, inner blanks kept")
        << QByteArray("[1.0]\nUserFilesPath=/srv/a , b,,c,\n") << "/srv/a , b,,c,";
    QTest::newRow("blanks around the value go")
        << QByteArray("[1.0]\nUserFilesPath= \t/srv/x y \t\n") << "/srv/x y";
    QTest::newRow("quoted, blanks inside the quotes kept")
        << QByteArray("[1.0]\nUserFilesPath=\" /srv/Smith, John \"\n") << " /srv/Smith, John ";
    // Without the C++ escaping the line in the file is /srv/a\\b \"c\" \x41, so it covers an
    // escaped backslash, escaped quotes and a character given by its hex code.
    QTest::newRow("escapes") << QByteArray("[1.0]\nUserFilesPath=/srv/a\\\\b \\\"c\\\" \\x41\n")
                             << "/srv/a\\b \"c\" A";
    // An unquoted semicolon ends the value, and the blank in front of it goes too.
    QTest::newRow("comment after the value")
        << QByteArray("[1.0]\nUserFilesPath=/srv/x, y ; set up by IT\n") << "/srv/x, y";
    // The same key also stands in [2.0] with "/no", so the search must stop at the end of the
    // [1.0] group, and no CR may stay on the value.
    QTest::newRow("CR LF line ends")
        << QByteArray("[General]\r\nA=1\r\n\r\n[1.0]\r\nOther=2\r\nUserFilesPath=/srv/Smith, "
                      "John\r\n[2.0]\r\nUserFilesPath=/no\r\n")
        << "/srv/Smith, John";
    QTest::newRow("UTF-8") << QByteArray("[1.0]\nUserFilesPath=/srv/M\xc3\xbcller, J\xc3\xb6rg\n")
                           << QStringLiteral("/srv/M\u00fcller, J\u00f6rg");
    QTest::newRow("another version's group") << QByteArray("[1.1]\nUserFilesPath=/srv/x\n") << "";
    // "UserFiles" is the beginning of the name asked for; only the whole name counts.
    QTest::newRow("no such key") << QByteArray("[1.0]\nUserFiles=/srv/x\n") << "";
    QTest::newRow("no file") << QByteArray("<no file>") << "";
}

// The value is one text, commas and all, as the registry value it stands for.
void TestAppIdentity::machineSettingIsOneString() {
    QFETCH(QByteArray, conf);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // For the "<no file>" row not even the maker's folder exists.
    if (conf != "<no file>")
        QVERIFY(putKalibrixConf(dir, conf));
    const ScopedSystemSettingsFolder folder(dir.path());
    QCOMPARE(realUserFilesPath(), expected);
}

void TestAppIdentity::machineSettingReadsWhatQSettingsWrote_data() {
    QTest::addColumn<QString>("value");
    QTest::newRow("comma and blank") << QStringLiteral("/srv/Smith, John");
    QTest::newRow("blanks at both ends") << QStringLiteral("  /srv/x  ");
    QTest::newRow("backslash") << QStringLiteral("/srv/a\\b");
    // Left unprotected, the semicolon would start a comment on reading, so this passes only if the
    // quoting done by the writer is undone.
    QTest::newRow("semicolon and equals sign") << QStringLiteral("/srv/a;b=c");
    QTest::newRow("quotes") << QStringLiteral("/srv/\"q\", r");
    QTest::newRow("tab") << QStringLiteral("/srv/a\tb");
    QTest::newRow("beyond Latin-1")
        << QStringLiteral("/srv/\u0417\u0430\u043c\u0435\u0440, \u6f22");
}

// A file that Qt's own settings class wrote reads back as the text it was given.
void TestAppIdentity::machineSettingReadsWhatQSettingsWrote() {
    QFETCH(QString, value);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    {
        // The block destroys the writer before the value is read. The file is named directly, so
        // writing does not depend on the system folder that the guard below sets.
        QSettings writer(kalibrixConf(dir), QSettings::IniFormat);
        // The slash separates group and key, giving UserFilesPath in group [1.0].
        writer.setValue(QStringLiteral("1.0/UserFilesPath"), value);
        writer.sync();
        QCOMPARE(writer.status(), QSettings::NoError);
    }
    const ScopedSystemSettingsFolder folder(dir.path());
    QCOMPARE(realUserFilesPath(), value);
}

// Takes a value with a comma all the way from the file to the resolved folder. The real services
// on Linux report no documents folder, so the machine setting is what decides.
void TestAppIdentity::userFilesPathWithComma() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString shared = dir.filePath(QStringLiteral("Smith, John"));
    QVERIFY(QDir().mkpath(shared + QStringLiteral("/Tervane/Kalibrix")));
    // encodeName() gives the bytes the file system uses for the name. The value is written without
    // quotes, as someone editing the file by hand would.
    QVERIFY(putKalibrixConf(dir, "[1.0]\nUserFilesPath=" + QFile::encodeName(shared) + "\n"));
    const ScopedSystemSettingsFolder folder(dir.path());
    appIdentity.versionPrefix = QStringLiteral("1.0");

    QCOMPARE(userFilesFolder(realPlatformServices(), QStringLiteral("Tervane Software"),
                             QStringLiteral("Kalibrix"), QStringLiteral("Tervane")),
             shared + QStringLiteral("/Tervane/Kalibrix/"));
}

// The user's settings folder is the configuration folder of the XDG rules, one folder per
// maker, as QSettings keeps a user's settings; the product is not a folder of its own.
void TestAppIdentity::userSettingsFolderFollowsXdg_data() {
    QTest::addColumn<QByteArray>("xdgConfigHome"); // empty: not set
    QTest::addColumn<QString>("expected");
    QTest::newRow("XDG_CONFIG_HOME set")
        << QByteArray("/srv/users/me/conf") << "/srv/users/me/conf/Tervane Software/";
    QTest::newRow("not set: ~/.config")
        << QByteArray() << QDir::homePath() + QStringLiteral("/.config/Tervane Software/");
}

void TestAppIdentity::userSettingsFolderFollowsXdg() {
    QFETCH(QByteArray, xdgConfigHome);
    QFETCH(QString, expected);
    const QByteArray before = qgetenv("XDG_CONFIG_HOME");
    // qgetenv() returns an empty array both for an unset variable and for an empty one, so this is
    // recorded separately to restore the right state.
    const bool wasSet = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    if (xdgConfigHome.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", xdgConfigHome);
    const QString folder = realPlatformServices().userSettingsFolder(
        QStringLiteral("Tervane Software"), QStringLiteral("Korvel Viewer"));
    if (wasSet)
        qputenv("XDG_CONFIG_HOME", before);
    else
        qunsetenv("XDG_CONFIG_HOME");
    // Compared only after the environment is restored: a failing QCOMPARE returns at once and
    // would leave the changed variable to the tests that follow.
    QCOMPARE(folder, expected);
}
#endif

// Creates a QCoreApplication without any GUI, which the calls to applicationFilePath() above rely
// on.
QTEST_GUILESS_MAIN(TestAppIdentity)
#include "tst_app_identity.moc"
