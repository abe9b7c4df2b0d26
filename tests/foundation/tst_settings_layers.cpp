// The shared Korvel.ini and the user's own: which one a key is read from, which one a write
// goes to, and which one the settings window names, for every state the two can be in. A
// shared file that cannot be written is made so that root cannot write it either: a folder in
// its place, or a file without any write permission, which the settings writer refuses as
// Windows refuses a read-only file.
#include "data/SettingsFile.h"
#include "data/error/AppError.h"
#include "data/identity/AppIdentity.h"
#include "data/settings/Profile.h"
#include "data/settings/SettingsLayers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kSection = QStringLiteral("Korvel");
const QString kReadOnly = QStringLiteral("<read-only>");

// What a file holds, or how it stands: "<none>" missing, "<folder>" a folder in its place,
// "<read-only>" followed by the content of a file nobody may write.
void makeFile(const QString& path, const QString& state) {
    if (state == QLatin1String("<none>"))
        return;
    if (state == QLatin1String("<folder>")) {
        QVERIFY(QDir().mkpath(path));
        return;
    }
    const bool readOnly = state.startsWith(kReadOnly);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write((readOnly ? state.mid(kReadOnly.size()) : state).toUtf8());
    file.close();
    if (readOnly)
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadUser |
                                    QFileDevice::ReadGroup | QFileDevice::ReadOther));
}

bool holds(const QString& file, const QString& key, QString& value) {
    return !file.isEmpty() && readProfileValue(kSection, key, file, value);
}

} // namespace

class TestSettingsLayers : public QObject {
    Q_OBJECT

private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
    }
    void cleanup() {
        // Read-only files go with their folder all the same.
        appIdentity.dataFolder.clear();
        appIdentity.userSettingsFolder.clear();
        dir_.reset();
    }

    void layers_data();
    void layers();

private:
    std::unique_ptr<QTemporaryDir> dir_;
};

void TestSettingsLayers::layers_data() {
    QTest::addColumn<QString>("shared"); // the shared Korvel.ini, as makeFile takes it
    // The user's Korvel.ini as makeFile takes it ("<none>": its folder is not made yet),
    // "<no folder>" when the system gives none, "<blocked>" when its folder cannot be made.
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("database");  // "CheckedDatabase" as read
    QTest::addColumn<QString>("readFrom");  // "shared", "user" or "" for neither
    QTest::addColumn<QString>("writtenTo"); // where "ColumnStates" goes; "error " + the file named
    QTest::addColumn<QString>("keptIn");    // the file the settings window names

    const QString admin =
        QStringLiteral("[Korvel]\r\nCheckedDatabase=\\\\srv\\logs\\admin.mdb\r\n");
    const QString adminPath = QStringLiteral("\\\\srv\\logs\\admin.mdb");
    const QString mine = QStringLiteral("[Korvel]\r\nCheckedDatabase=/home/me/mine.mdb\r\n");

    QTest::newRow("writable shared file, no user folder")
        << admin << "<no folder>" << adminPath << "shared"
        << "shared"
        << "shared";
    QTest::newRow("writable shared file: the user's file is not made")
        << admin << "<none>" << adminPath << "shared"
        << "shared"
        << "shared";
    QTest::newRow("no shared file in a folder that takes files") << "<none>"
                                                                 << "<none>"
                                                                 << ""
                                                                 << ""
                                                                 << "shared"
                                                                 << "shared";
    QTest::newRow("shared file cannot be written: the user's file, its folder made") << "<folder>"
                                                                                     << "<none>"
                                                                                     << ""
                                                                                     << ""
                                                                                     << "user"
                                                                                     << "user";
    QTest::newRow("administrator's read-only file is read, the user's takes the writes")
        << kReadOnly + admin << "<none>" << adminPath << "shared"
        << "user"
        << "user";
    QTest::newRow("the user's key wins over the administrator's")
        << kReadOnly + admin << mine << "/home/me/mine.mdb"
        << "user"
        << "user"
        << "user";
    QTest::newRow("a key the user's file lacks is read from the shared one")
        << admin << "[Korvel]\r\nAutoRefresh=1\r\n"
        << adminPath << "shared"
        << "user"
        << "user";
    QTest::newRow("the user's file by the profile rules: letter case, quotes")
        << kReadOnly + admin << "[korvel]\r\ncheckeddatabase=\"my log.mdb\"\r\n"
        << "my log.mdb"
        << "user"
        << "user"
        << "user";
    QTest::newRow("an empty value in the user's file still wins")
        << admin << "[Korvel]\r\nCheckedDatabase=\r\n"
        << ""
        << "user"
        << "user"
        << "user";
    QTest::newRow("neither can be written: the user's file is named") << "<folder>"
                                                                      << "<blocked>"
                                                                      << ""
                                                                      << ""
                                                                      << "error user"
                                                                      << "user";
    QTest::newRow("shared file cannot be written, no user folder: the shared file is named")
        << "<folder>"
        << "<no folder>"
        << ""
        << ""
        << "error shared"
        << "shared";
}

void TestSettingsLayers::layers() {
    QFETCH(QString, shared);
    QFETCH(QString, user);
    QFETCH(QString, database);
    QFETCH(QString, readFrom);
    QFETCH(QString, writtenTo);
    QFETCH(QString, keptIn);

    const QString dataFolder = dir_->filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(dataFolder));
    appIdentity.dataFolder = QDir::toNativeSeparators(dataFolder) + QDir::separator();
    QString userFolder;
    if (user == QLatin1String("<blocked>")) {
        makeFile(dir_->filePath(QStringLiteral("plain")), QStringLiteral("plain file"));
        userFolder = dir_->filePath(QStringLiteral("plain/Tervane Software"));
    } else if (user != QLatin1String("<no folder>")) {
        userFolder = dir_->filePath(QStringLiteral("config/Tervane Software"));
        if (user != QLatin1String("<none>"))
            QVERIFY(QDir().mkpath(userFolder));
    }
    appIdentity.userSettingsFolder =
        userFolder.isEmpty() ? QString() : QDir::toNativeSeparators(userFolder) + QDir::separator();

    const SettingsLayers layers = settingsLayers();
    QCOMPARE(layers.sharedFile, appIdentity.dataFolder + QStringLiteral("Korvel.ini"));
    QCOMPARE(layers.userFile.isEmpty(), userFolder.isEmpty());
    makeFile(layers.sharedFile, shared);
    if (!userFolder.isEmpty() && !user.startsWith(QLatin1Char('<')))
        makeFile(layers.userFile, user);
    const auto fileOf = [&](const QString& which) {
        return which == QLatin1String("shared") ? layers.sharedFile
               : which == QLatin1String("user") ? layers.userFile
                                                : QString();
    };

    const LayeredValue read = readLayered(layers, kSection, QStringLiteral("CheckedDatabase"));
    QCOMPARE(read.value, database);
    QCOMPARE(read.file, fileOf(readFrom));
    QCOMPARE(settingsKeptIn(), fileOf(keptIn));

    QString written;
    QString error;
    try {
        written =
            writeLayered(layers, kSection, QStringLiteral("ColumnStates"), QStringLiteral("6#new"));
    } catch (const AppError& e) {
        error = e.message();
    }
    if (writtenTo.startsWith(QLatin1String("error "))) {
        QCOMPARE(error, QStringLiteral("Unable to write to ") + fileOf(writtenTo.mid(6)));
        return;
    }
    QCOMPARE(error, QString());
    QCOMPARE(written, fileOf(writtenTo));
    // Read back from where it went, and only there; the other settings stay as they were.
    QString value;
    QVERIFY(holds(written, QStringLiteral("ColumnStates"), value));
    QCOMPARE(value, QStringLiteral("6#new"));
    const QString other = written == layers.sharedFile ? layers.userFile : layers.sharedFile;
    QVERIFY(!holds(other, QStringLiteral("ColumnStates"), value));
    QCOMPARE(readLayered(layers, kSection, QStringLiteral("ColumnStates")).value,
             QStringLiteral("6#new"));
    QCOMPARE(readLayered(layers, kSection, QStringLiteral("CheckedDatabase")).value, database);
    if (writtenTo == QLatin1String("shared") && !userFolder.isEmpty())
        QVERIFY(!QFile::exists(layers.userFile));
    // Once the user's file exists, the settings window names it.
    QCOMPARE(settingsKeptIn(), written);
}

QTEST_GUILESS_MAIN(TestSettingsLayers)
#include "tst_settings_layers.moc"
