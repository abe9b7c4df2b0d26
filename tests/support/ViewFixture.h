// A data folder of its own for each test: the program's identity services point at a
// temporary all-users documents folder, so the data folder, Korvel.ini and the log file live
// there. The log file's content comes from a fake Access source held in memory.
#pragma once

#include "data/identity/PlatformServices.h"
#include "dialogs/ErrorDialog.h"
#include "tests/support/FakeSource.h"

#include <QString>
#include <QTemporaryDir>

#include <QStringList>

#include <functional>
#include <memory>

class DataModule;
class MainWindow;

class TempDataFolder : public AppPlatformServices {
public:
    TempDataFolder();
    ~TempDataFolder() override;

    // The data folder the program resolves, ending with the separator.
    QString dataFolder() const { return dataFolder_; }
    QString settingsFile() const { return dataFolder_ + QStringLiteral("Korvel.ini"); }
    QString databaseFile() const { return dataFolder_ + QStringLiteral("checkedout.mdb"); }

    // Creates an (empty) file at the log's path; the fake source supplies its tables.
    void createDatabaseFile() const;
    // Writes Korvel.ini with the one key ColumnStates.
    void writeColumnStates(const QString& text) const;
    // The value of ColumnStates in Korvel.ini, empty when missing.
    QString storedColumnStates() const;
    // Puts a folder where Korvel.ini belongs, so that no write to it can succeed.
    void makeSettingsUnwritable() const;
    // Gives the user a settings folder of their own (not made yet), as the real services do;
    // without this call there is none.
    void giveUserSettingsFolder();
    // Korvel.ini in the user's settings folder; empty without one.
    QString userSettingsFile() const;
    // A key's value in the Korvel.ini `file`, section "Korvel"; empty when missing.
    static QString storedValue(const QString& file, const QString& key);

    bool commonDocumentsFolder(QString& folder) const override;
    QString machineSetting(const QString&, const QString&, const QString&,
                           const QString&) const override {
        return {};
    }
    QString programFilePath() const override;
    bool folderExists(const QString& path) const override;
    QString userSettingsFolder(const QString& maker, const QString& product) const override;

private:
    QTemporaryDir dir_;
    QString dataFolder_;
    QString userFolder_;
    std::unique_ptr<ScopedPlatformServices> scoped_;
};

// The data module and the main window made and shown as start-up makes them, with every
// error box recorded in `errors` instead of shown; the globals point at them while they
// live. `prepare` runs on the data module before its creation handler (e.g. to give it a
// fake Access source). The log loads in the background; the constructor returns once it has
// loaded (or failed).
class RunningViewer {
public:
    // Returns once the log is loaded, or right away without `waitForLog`.
    explicit RunningViewer(QStringList& errors,
                           const std::function<void(DataModule&)>& prepare = {},
                           bool waitForLog = true);
    ~RunningViewer();
    RunningViewer(const RunningViewer&) = delete;
    RunningViewer& operator=(const RunningViewer&) = delete;

    DataModule* module() const { return module_.get(); }
    MainWindow* window() const { return window_.get(); }
    // Handles events until the log query has no more rows to bring; false after 10 s.
    bool waitUntilLoaded() const;

private:
    ErrorDialogs previousDialogs_;
    std::unique_ptr<DataModule> module_;
    std::unique_ptr<MainWindow> window_;
};

// The check-out log: entry n has ID n.
//  ID  SerialNumber  GageUser  GageID
//  1   SN-003        carol     30
//  2   SN-001        alice     10
//  3   AB-002        bob       20
//  4   SN-010        dave      40
std::unique_ptr<fake::File> sampleLog();
