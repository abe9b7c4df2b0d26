// The settings window: shows the configured check-out log database and lets the user pick
// another one, which is written to the settings file at once and opened at the next start, or
// type one, which Save stores. It says which log is open now when that is another one, and in
// which file the settings are kept, and holds the Auto Refresh and overdue-limit settings.
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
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
    // database path, autoRefreshBox the stored Auto Refresh, overdueDaysBox the stored
    // overdue limit.
    void initialize();
    // The log the program has open now (its connection's database), which is another file
    // than the configured one once the user picked one; empty when none is open. The start-up
    // gives it as it builds the window.
    void setOpenLogPath(const QString& path);
    QString openLogPath() const { return openLogPath_; }
    // Both folder buttons: picks a file and puts it into the edit that the button's "Tag"
    // names (1 gagesDatabaseEdit, 2 checkedDatabaseEdit), then writes the text of
    // checkedDatabaseEdit to the settings file. The dialog starts on the open log (its
    // folder, the file selected), or in the configured log's folder when none is open. A
    // cancelled pick changes nothing. Throws the settings file's AppError when it cannot be
    // written.
    void pickDatabaseFile(QObject* button);
    // The "Auto Refresh" box: stores its state in the settings file at once. When that
    // fails, the box goes back and the AppError leaves.
    void storeAutoRefresh(bool on);
    // The "Overdue after" box: stores its number in the settings file at once. When that
    // fails, the box goes back to the stored number and the AppError leaves.
    void storeOverdueDays(int days);
    // Save: a path typed or pasted into checkedDatabaseEdit (blanks and one pair of enclosing
    // double quotes dropped) that names another file than the configured one is stored, once
    // a file exists there. When none does, the user is told so, the edit keeps the focus and
    // false comes back: the window stays open. Throws the settings file's AppError.
    bool storeTypedDatabase();
    // Shows in settingsFileLabel the file in which the settings are kept.
    void showSettingsFile();
    // Shows openLogLabel with the open log when that is not the configured one; hides it
    // otherwise.
    void showOpenLog();

    // The parts of the window, each with its member's name as its objectName. checkedDatabaseLabel,
    // checkedDatabaseEdit, checkedDatabaseButton, autoRefreshBox, the overdue row,
    // settingsFileLabel and the two buttons are shown, and Tab reaches each control among them;
    // openLogLabel shows when it has something to say; the others stay hidden.
    QLabel* gagesDatabaseLabel;
    QLineEdit* gagesDatabaseEdit;
    QToolButton* gagesDatabaseButton;
    QLabel* gagesDatabaseImage;
    QLabel* checkedDatabaseLabel;
    QLineEdit* checkedDatabaseEdit;
    QToolButton* checkedDatabaseButton;
    QLabel* checkedDatabaseImage;
    QLabel* openLogLabel; // the log open now, when it is not the configured one
    QLabel* userNamesLabel;
    QLabel* userNamesHint;
    QPlainTextEdit* userNamesEdit;
    QCheckBox* autoRefreshBox;
    QLabel* overdueDaysLabel; // "Overdue after", names the box
    QSpinBox* overdueDaysBox;
    QLabel* overdueDaysUnit;   // "days", after the box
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
    void makeOverdueRow();
    // Sets the box without storing what it shows.
    void showOverdueDays(int days);

    QString openLogPath_;
};

// The settings window (one for the program): set from its construction to its destruction.
extern SettingsWindow* settingsWindow;
