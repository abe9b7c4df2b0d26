/*
 * Gives a test a private data folder and runs the real data module and main window on it.
 * TempDataFolder answers the program's folder questions from a temporary directory, so it must
 * exist before a RunningViewer starts and outlive it. RunningViewer redirects the error dialogs,
 * builds module and window in that order, and undoes this in reverse.
 */
#include "tests/support/ViewFixture.h"

#include "data/DataModule.h"
#include "data/settings/Profile.h"
#include "view/MainWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

TempDataFolder::TempDataFolder() {
    const QString folder = dir_.path() + QStringLiteral("/Tervane/Kalibrix");
    QDir().mkpath(folder);
    // Written as the program writes it, as the system's shell gives the documents folder.
    dataFolder_ = QDir::toNativeSeparators(folder) + QDir::separator();
    scoped_ = std::make_unique<ScopedPlatformServices>(*this);
}

// Members go in reverse order of declaration: scoped_ first, while the paths it may be asked for
// still exist, and the temporary directory last.
TempDataFolder::~TempDataFolder() = default;

void TempDataFolder::createDatabaseFile() const {
    QFile file(databaseFile());
    file.open(QIODevice::WriteOnly);
}

void TempDataFolder::writeColumnStates(const QString& text) const {
    QFile file(settingsFile());
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(QStringLiteral("[Korvel]\r\nColumnStates=%1\r\n").arg(text).toLatin1());
}

QString TempDataFolder::storedColumnStates() const {
    QFile file(settingsFile());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString prefix = QStringLiteral("ColumnStates=");
    // Splitting at LF leaves the CR on each line, which trimmed() drops: "ColumnStates=6#80\r"
    // gives "6#80". The first match wins, whatever its section.
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromLatin1(raw).trimmed();
        if (line.startsWith(prefix, Qt::CaseInsensitive))
            return line.mid(prefix.size());
    }
    return {};
}

void TempDataFolder::makeSettingsUnwritable() const {
    // The file has to go first, since mkpath cannot make a folder where a file has that name.
    QFile::remove(settingsFile());
    QDir().mkpath(settingsFile());
}

void TempDataFolder::giveUserSettingsFolder() {
    userFolder_ =
        QDir::toNativeSeparators(dir_.path() + QStringLiteral("/config/Tervane Software")) +
        QDir::separator();
}

QString TempDataFolder::userSettingsFile() const {
    return userFolder_.isEmpty() ? QString() : userFolder_ + QStringLiteral("Korvel.ini");
}

QString TempDataFolder::storedValue(const QString& file, const QString& key) {
    return readProfileString(QStringLiteral("Korvel"), key, QString(), file);
}

QString TempDataFolder::userSettingsFolder(const QString&, const QString&) const {
    return userFolder_;
}

bool TempDataFolder::commonDocumentsFolder(QString& folder) const {
    folder = QDir::toNativeSeparators(dir_.path());
    return true;
}

QString TempDataFolder::programFilePath() const {
    return QCoreApplication::applicationFilePath();
}

bool TempDataFolder::folderExists(const QString& path) const {
    return QFileInfo(path).isDir();
}

std::unique_ptr<fake::File> sampleLog() {
    auto file = std::make_unique<fake::File>();
    fake::Table table = fake::gageCheckOut();
    // Days since 1899-12-30: early 2024.
    table.rows.push_back(fake::logRow("SN-003", "carol", 45300.25, 45301.5, 30, 1));
    // A check-in of 0 shows as an empty time. The orders differ by column: by ID 1, 2, 3, 4, by
    // GageUser 2, 3, 1, 4, by SerialNumber 3, 2, 1, 4.
    table.rows.push_back(fake::logRow("SN-001", "alice", 45302.25, 0, 10, 2));
    table.rows.push_back(fake::logRow("AB-002", "bob", 45303.25, 45304.5, 20, 3));
    table.rows.push_back(fake::logRow("SN-010", "dave", 45305.25, 0, 40, 4));
    file->tables.push_back(std::move(table));
    return file;
}

RunningViewer::RunningViewer(QStringList& errors, const std::function<void(DataModule&)>& prepare,
                             bool waitForLog) {
    // Redirected before anything is built, so start-up errors are recorded too. The handlers hold
    // `errors` by reference, so the list must outlive the viewer.
    previousDialogs_ = setErrorDialogs({[&errors](const QString& m) { errors << m; },
                                        [&errors](const QString& m) {
                                            errors << QStringLiteral("Application Error: ") + m;
                                        }});
    module_ = std::make_unique<DataModule>();
    dataModule = module_.get();
    if (prepare)
        prepare(*module_);
    module_->initialize();
    // The window takes the module's query by reference, so the module must outlive it.
    window_ = std::make_unique<MainWindow>(*module_->logQuery);
    mainWindow = window_.get();
    window_->initialize();
    window_->resize(1000, 600);
    window_->show();
    if (waitForLog)
        waitUntilLoaded();
}

bool RunningViewer::waitUntilLoaded() const {
    // A load that failed also counts as ended; the caller finds its message in `errors`.
    return QTest::qWaitFor([this] { return !module_->logQuery->isLoading(); }, 10000);
}

RunningViewer::~RunningViewer() {
    // The window goes before the module whose query it uses. Each global is cleared only after its
    // object is destroyed, and the dialogs come back last, so errors during shutdown are still
    // recorded.
    window_.reset();
    mainWindow = nullptr;
    module_.reset();
    dataModule = nullptr;
    setErrorDialogs(previousDialogs_);
}
