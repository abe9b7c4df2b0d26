// The settings window: shows the configured check-out log database and lets the user pick
// another one, which is written to the settings file at once and opened at the next start, or
// type one, which Save stores. It says in which file the settings are kept.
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
    // Save: a path typed or pasted into checkedDatabaseEdit (blanks and one pair of enclosing
    // double quotes dropped) that names another file than the configured one is stored, once
    // a file exists there. When none does, the user is told so, the edit keeps the focus and
    // false comes back: the window stays open. Throws the settings file's AppError.
    bool storeTypedDatabase();
    // Shows in settingsFileLabel the file in which the settings are kept.
    void showSettingsFile();

    // The parts of the window, each with its member's name as its objectName. checkedDatabaseLabel,
    // checkedDatabaseEdit, checkedDatabaseButton, autoRefreshBox, settingsFileLabel and the two
    // buttons are shown, and Tab reaches each control among them; the others stay hidden.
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
    QLabel* settingsFileLabel; // where the settings are kept
    QPushButton* saveButton;   // stores a typed path, closes with 1
    QPushButton* cancelButton; // "Cancel", closes with 2

public slots:
    // Closing the window from its title bar (or with Escape) ends with Cancel (2).
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QToolButton* makeFolderButton(const char* name, const char* imageName, int tag, QLabel*& image);
};

// The settings window (one for the program): set from its construction to its destruction.
extern SettingsWindow* settingsWindow;
