// The program's own modal message box: a bold title line, a body text, one of three
// pictures and one to three buttons, set up by ask for one of five message types.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QRgb>
#include <QString>
#include <QtGlobal>

#include "dialogs/DarkStyle.h"

class QLabel;
class QPushButton;

// The message types that ask accepts.
enum MessageType : int {
    WarningOk = 0,           // warning picture; OK
    QuestionYesNo = 1,       // question picture; Yes, No
    QuestionYesNoCancel = 2, // question picture; Yes, No, Cancel
    StopYesNo = 3,           // stop picture; Yes, No
    StopOkCancel = 4,        // stop picture; OK, Cancel
};

// Modal results, numbered as the platform numbers them.
constexpr int kResultNone = 0;
constexpr int kResultOk = 1;
constexpr int kResultCancel = 2;
constexpr int kResultYes = 6;
constexpr int kResultNo = 7;

class MessageDialog : public QDialog {
    Q_OBJECT
public:
    explicit MessageDialog(QWidget* parent = nullptr);

    // Sets the dialog up for the message, shows it modally and returns the modal result it
    // ended with (1, 2, 6 or 7; 2 when the window is closed instead of a button pressed).
    // A type outside 0..4 is shown as WarningOk.
    int ask(QString title, QString body, int type);

    StyleBook* styleBook() const { return styleBook_; }
    // Applies the style book's look to the dialog (null keeps the current look).
    void setStyleBook(StyleBook* book);
    QString titleCaption() const { return titleCaption_; }
    void setTitleCaption(const QString& caption) { titleCaption_ = caption; }
    // The font colour of titleLabel; setting it colours titleLabel and bodyLabel.
    QRgb textColor() const;
    void setTextColor(QRgb color);
    // The message type of the current ask call.
    int messageType() const { return messageType_; }

    // Creation step: the three pictures share warningImage's place, the labels get their
    // created sizes. Runs from the constructor.
    void arrangeContents();

    // The parts of the dialog, each with its member's name as its objectName.
    QLabel* titleLabel;
    QLabel* bodyLabel;
    QLabel* warningImage;
    QLabel* stopImage;
    QLabel* questionImage;
    QPushButton* leftButton;
    QPushButton* middleButton;
    QPushButton* rightButton;

public slots:
    // Closing the window (title bar, window system, Escape) ends with Cancel.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setUpButton(QPushButton* button, const QString& caption, int result);
    void centerOnMainWindow();

    QString titleCaption_;
    int messageType_ = WarningOk;
    QPointer<StyleBook> styleBook_;
    QPushButton* focusedButton_ = nullptr;
};
