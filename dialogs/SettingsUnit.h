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

class TSettingsForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 640;
    static constexpr int kClientHeight = 480;

    // Builds the window and sets SettingsForm; the creation handler runs apart (start-up).
    explicit TSettingsForm(QWidget* parent = nullptr);
    ~TSettingsForm() override;

    // The creation handler, run once at start-up: CheckedDatabaseEdit shows the configured
    // database path, RefreshCheckBox the stored Auto Refresh.
    void FormCreate();
    // Both folder buttons: picks a file and puts it into the edit that the button's "Tag"
    // names (1 GagesDatabaseEdit, 2 CheckedDatabaseEdit), then writes the text of
    // CheckedDatabaseEdit to the settings file. A cancelled pick changes nothing. Throws
    // the settings file's AppError when it cannot be written.
    void SpeedButton1Click(QObject* Sender);
    // The "Auto Refresh" box: stores its state in the settings file at once. When that
    // fails, the box goes back and the AppError leaves.
    void RefreshCheckBoxClick(bool on);

    // The design's components (objectName = member name). Label2, CheckedDatabaseEdit,
    // SpeedButton2, RefreshCheckBox and the two buttons are shown; the others stay hidden.
    QLabel* Label1;
    QLineEdit* GagesDatabaseEdit;
    QToolButton* SpeedButton1;
    QLabel* Image1;
    QLabel* Label2;
    QLineEdit* CheckedDatabaseEdit;
    QToolButton* SpeedButton2;
    QLabel* Image2;
    QLabel* Label3;
    QLabel* Label4;
    QPlainTextEdit* UserMemo;
    QCheckBox* RefreshCheckBox;
    QPushButton* SaveButton; // closes with 1
    QPushButton* Button2;    // "Cancel", closes with 2

public slots:
    // Closing the window from its title bar (or with Escape) ends with Cancel (2).
    void reject() override;

private:
    QToolButton* makeFolderButton(const char* name, const char* imageName, int tag, QLabel*& image);
};

// The settings window (one for the program): set from its construction to its destruction.
extern TSettingsForm* SettingsForm;
