// The settings window: shows the configured check-out log database and lets the user pick
// another one, which is written to the settings file at once and opened at the next start.
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

class SettingsWindow : public QDialog {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 640;
    static constexpr int kClientHeight = 480;

    // Builds the window and sets settingsWindow; the start-up runs initialize()
    // afterwards.
    explicit SettingsWindow(QWidget* parent = nullptr);
    ~SettingsWindow() override;

    // Run once by the start-up: checkedDatabaseEdit shows the configured
    // database path, autoRefreshBox the stored Auto Refresh.
    void initialize();
    // Both folder buttons: picks a file and puts it into the edit that the button's "Tag"
    // names (1 gagesDatabaseEdit, 2 checkedDatabaseEdit), then writes the text of
    // checkedDatabaseEdit to the settings file. A cancelled pick changes nothing. Throws
    // the settings file's AppError when it cannot be written.
    void pickDatabaseFile(QObject* button);
    // The "Auto Refresh" box: stores its state in the settings file at once. When that
    // fails, the box goes back and the AppError leaves.
    void storeAutoRefresh(bool on);

    // The parts of the window, each with its member's name as its objectName. checkedDatabaseLabel,
    // checkedDatabaseEdit, checkedDatabaseButton, autoRefreshBox and the two buttons are shown; the
    // others stay hidden.
    QLabel* gagesDatabaseLabel;
    QLineEdit* gagesDatabaseEdit;
    QToolButton* gagesDatabaseButton;
    QLabel* gagesDatabaseImage;
    QLabel* checkedDatabaseLabel;
    QLineEdit* checkedDatabaseEdit;
    QToolButton* checkedDatabaseButton;
    QLabel* checkedDatabaseImage;
    QLabel* userNamesLabel;
    QLabel* userNamesHint;
    QPlainTextEdit* userNamesEdit;
    QCheckBox* autoRefreshBox;
    QPushButton* saveButton;   // closes with 1
    QPushButton* cancelButton; // "Cancel", closes with 2

public slots:
    // Closing the window from its title bar (or with Escape) ends with Cancel (2).
    void reject() override;

private:
    QToolButton* makeFolderButton(const char* name, const char* imageName, int tag, QLabel*& image);
};

// The settings window (one for the program): set from its construction to its destruction.
extern SettingsWindow* settingsWindow;
