#include "tests/support/ViewFixture.h"

#include "data/DataUnit.h"
#include "view/MainUnit.h"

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
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromLatin1(raw).trimmed();
        if (line.startsWith(prefix, Qt::CaseInsensitive))
            return line.mid(prefix.size());
    }
    return {};
}

void TempDataFolder::makeSettingsUnwritable() const {
    QFile::remove(settingsFile());
    QDir().mkpath(settingsFile());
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

std::unique_ptr<fake::File> sample_log() {
    auto file = std::make_unique<fake::File>();
    fake::Table table = fake::gageCheckOut();
    // Days since 1899-12-30: early 2024.
    table.rows.push_back(fake::logRow("SN-003", "carol", 45300.25, 45301.5, 30, 1));
    table.rows.push_back(fake::logRow("SN-001", "alice", 45302.25, 0, 10, 2));
    table.rows.push_back(fake::logRow("AB-002", "bob", 45303.25, 45304.5, 20, 3));
    table.rows.push_back(fake::logRow("SN-010", "dave", 45305.25, 0, 40, 4));
    file->tables.push_back(std::move(table));
    return file;
}

RunningViewer::RunningViewer(QStringList& errors,
                             const std::function<void(TDataModule1&)>& prepare) {
    previousDialogs_ = set_error_dialogs({[&errors](const QString& m) { errors << m; },
                                          [&errors](const QString& m) {
                                              errors << QStringLiteral("Application Error: ") + m;
                                          }});
    module_ = std::make_unique<TDataModule1>();
    DataModule1 = module_.get();
    if (prepare)
        prepare(*module_);
    module_->DataModuleCreate();
    form_ = std::make_unique<TMainForm>();
    MainForm = form_.get();
    form_->FormCreate();
    form_->resize(1000, 600);
    form_->show();
    waitUntilLoaded();
}

bool RunningViewer::waitUntilLoaded() const {
    return QTest::qWaitFor([this] { return !module_->CheckOutQuery->Loading(); }, 10000);
}

RunningViewer::~RunningViewer() {
    form_.reset();
    MainForm = nullptr;
    module_.reset();
    DataModule1 = nullptr;
    set_error_dialogs(previousDialogs_);
}
