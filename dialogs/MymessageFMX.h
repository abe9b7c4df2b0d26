// The program's own modal message box: a bold title line, a body text, one of three
// pictures and one to three buttons, set up by Mess for one of five message types.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QtGlobal>

#include "dialogs/DarkStyle.h"

class QLabel;
class QPushButton;

// 32-bit ARGB colour.
using TAlphaColor = quint32;

// The message types that Mess accepts.
enum TMessageType : int {
    WarningOk = 0,           // warning picture; OK
    QuestionYesNo = 1,       // question picture; Yes, No
    QuestionYesNoCancel = 2, // question picture; Yes, No, Cancel
    StopYesNo = 3,           // stop picture; Yes, No
    StopOkCancel = 4,        // stop picture; OK, Cancel
};

// Modal results, numbered as the platform numbers them.
constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;
constexpr int mrYes = 6;
constexpr int mrNo = 7;

class TMy : public QDialog {
    Q_OBJECT
public:
    explicit TMy(QWidget* parent = nullptr);

    // Sets the dialog up for the message, shows it modally and returns the modal result it
    // ended with (1, 2, 6 or 7; 2 when the window is closed instead of a button pressed).
    // A type outside 0..4 is shown as WarningOk.
    int Mess(QString Title, QString Body, int MessageType);

    TStyleBook* MyStylebook() const { return FStylebook; }
    // Applies the style book's look to the dialog (null keeps the current look).
    void setMyStylebook(TStyleBook* book);
    QString TitleCaption() const { return FTitleCaption; }
    void setTitleCaption(const QString& caption) { FTitleCaption = caption; }
    // The font colour of TitleLabel; setting it colours TitleLabel and BodyLabel.
    TAlphaColor TextColor() const;
    void setTextColor(TAlphaColor color);
    // The message type of the current Mess call.
    int MessageType() const { return FMessageType; }

    // Creation step: the three pictures share ImageWarning's place, the labels get their
    // created sizes. Runs from the constructor.
    void FormCreate();

    // The design's components (objectName = member name).
    QLabel* TitleLabel;
    QLabel* BodyLabel;
    QLabel* ImageWarning;
    QLabel* ImageStop;
    QLabel* ImageQuestion;
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button3;

public slots:
    // Closing the window (title bar, window system, Escape) ends with Cancel.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setUpButton(QPushButton* button, const QString& caption, int result);
    void centerOnMainWindow();

    QString FTitleCaption;
    int FMessageType = WarningOk;
    QPointer<TStyleBook> FStylebook;
    QPushButton* focusedButton_ = nullptr;
};
