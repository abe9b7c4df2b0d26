/*
 * Shows one message with a picture and up to three buttons and returns the answer. The constructor
 * builds all labels, pictures and buttons once; ask then fills them in, picks by type which to
 * show and runs the dialog modally. Each button carries its result in a property, which the click
 * handler passes to done, and that ends exec inside ask. Set the style and text colour before
 * calling ask, which does not return until the dialog closes.
 */
#include "dialogs/MessageDialog.h"

#include "dialogs/MessagePictures.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

namespace {

constexpr int kClientWidth = 393;
constexpr int kClientHeight = 142;
constexpr int kPictureSide = 50;
const QPoint kPicturePlace(21, 19);
const char* const kModalResult = "ModalResult";

QLabel* makeLabel(QWidget* parent, const char* name, const QRect& geometry) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Markup in a message is shown as typed, not interpreted.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* makePicture(QWidget* parent, const char* name, const QPixmap& pixmap) {
    auto* image = new QLabel(parent);
    image->setObjectName(QLatin1String(name));
    image->setGeometry(QRect(kPicturePlace, QSize(kPictureSide, kPictureSide)));
    image->setPixmap(pixmap);
    image->setScaledContents(true);
    return image;
}

QPushButton* makeButton(QWidget* parent, const char* name, int x) {
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(x, 97, 80, 22);
    // Makes Enter press the button that has the focus, so tabbing to another answer and pressing
    // Enter gives that answer, not the default one.
    button->setAutoDefault(true);
    button->setProperty(kModalResult, kResultNone);
    return button;
}

// The window the dialog centres on: the main window when it is shown, else the active one.
QWidget* mainWindowFor(const QWidget* dialog) {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != dialog && window->isVisible() &&
            window->objectName() == QLatin1String("MainWindow"))
            return window;
    QWidget* active = QApplication::activeWindow();
    // The dialog cannot be centred on itself; null makes centerOnMainWindow use the screen.
    return active != dialog ? active : nullptr;
}

} // namespace

MessageDialog::MessageDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("MessageDialog"));
    setFixedSize(kClientWidth, kClientHeight);

    titleLabel = makeLabel(this, "titleLabel", QRect(87, 3, 298, 40));
    QFont titleFont = titleLabel->font();
    titleFont.setPixelSize(16);
    titleFont.setBold(true);
    titleLabel->setFont(titleFont);
    bodyLabel = makeLabel(this, "bodyLabel", QRect(84, 36, 283, 51));

    warningImage = makePicture(this, "warningImage", warningPicture(kPictureSide));
    stopImage = makePicture(this, "stopImage", stopPicture(kPictureSide));
    questionImage = makePicture(this, "questionImage", questionPicture(kPictureSide));

    leftButton = makeButton(this, "leftButton", 28);
    middleButton = makeButton(this, "middleButton", 160);
    rightButton = makeButton(this, "rightButton", 293);
    QWidget::setTabOrder(leftButton, middleButton);
    QWidget::setTabOrder(middleButton, rightButton);
    // The result is read at the click, not here, so one connection serves whatever answer ask
    // gives the button later.
    for (QPushButton* button : {leftButton, middleButton, rightButton})
        connect(button, &QPushButton::clicked, this,
                [this, button] { done(button->property(kModalResult).toInt()); });

    arrangeContents();
}

// Sets the state before the first ask: only the warning picture is left unhidden, and the other
// two take exactly its place. ask sets the label sizes again.
void MessageDialog::arrangeContents() {
    stopImage->hide();
    questionImage->hide();
    stopImage->move(warningImage->pos());
    questionImage->move(warningImage->pos());
    titleLabel->resize(298, 40);
    bodyLabel->resize(283, 40);
}

void MessageDialog::setStyleBook(StyleBook* book) {
    styleBook_ = book;
    if (book != nullptr)
        book->applyTo(this);
}

QRgb MessageDialog::textColor() const {
    // setTextColor gives both labels the same colour, so the title can answer for both.
    return titleLabel->palette().color(QPalette::WindowText).rgba();
}

// Gives the labels palettes of their own, which StyleBook::applyTo leaves alone. Called before
// setStyleBook, it would keep the labels from taking the book's other colours.
void MessageDialog::setTextColor(QRgb color) {
    const QColor textColor = QColor::fromRgba(color);
    for (QLabel* label : {titleLabel, bodyLabel}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, textColor);
        palette.setColor(QPalette::Text, textColor);
        label->setPalette(palette);
    }
}

void MessageDialog::setUpButton(QPushButton* button, const QString& caption, int result) {
    button->setText(caption);
    // Named by its caption; the description says what the answer does.
    button->setAccessibleDescription(
        result == kResultCancel ? QStringLiteral("Closes the message without an answer")
                                : QStringLiteral("Answers %1 and closes the message").arg(caption));
    button->setProperty(kModalResult, result);
    button->show();
}

int MessageDialog::ask(QString title, QString body, int type) {
    messageType_ = type;
    setWindowTitle(titleCaption_);
    titleLabel->setText(title);
    bodyLabel->setText(body);
    // A screen reader reads a dialog's name and description as it opens: the message itself.
    setAccessibleName(title);
    setAccessibleDescription(body);
    // The title now covers y 3 to 40 and the body 36 to 87, which leaves 10 pixels above the
    // buttons at 97.
    titleLabel->resize(298, 37);
    bodyLabel->resize(283, 51);

    // Clears what an earlier ask left, so a reused dialog shows no old button and has no second
    // default.
    for (QPushButton* button : {leftButton, middleButton, rightButton}) {
        button->hide();
        button->setDefault(false);
        button->setProperty(kModalResult, kResultNone);
    }
    for (QLabel* image : {warningImage, stopImage, questionImage})
        image->hide();

    const QString ok = QStringLiteral("OK");
    const QString yes = QStringLiteral("Yes");
    const QString no = QStringLiteral("No");
    const QString cancel = QStringLiteral("Cancel");
    // Stays the choice for WarningOk and unknown types, which set no picture below.
    QLabel* picture = warningImage;
    // Answers fill the row from the right: a single one uses the right button, two use the middle
    // and right, three use all. The Yes or OK button gets the focus and is the default.
    switch (type) {
    case QuestionYesNo:
        picture = questionImage;
        setUpButton(middleButton, yes, kResultYes);
        setUpButton(rightButton, no, kResultNo);
        focusedButton_ = middleButton;
        break;
    case QuestionYesNoCancel:
        picture = questionImage;
        setUpButton(leftButton, yes, kResultYes);
        setUpButton(middleButton, no, kResultNo);
        setUpButton(rightButton, cancel, kResultCancel);
        focusedButton_ = leftButton;
        break;
    case StopYesNo:
        picture = stopImage;
        setUpButton(middleButton, yes, kResultYes);
        setUpButton(rightButton, no, kResultNo);
        focusedButton_ = middleButton;
        break;
    case StopOkCancel:
        picture = stopImage;
        setUpButton(middleButton, ok, kResultOk);
        setUpButton(rightButton, cancel, kResultCancel);
        focusedButton_ = middleButton;
        break;
    case WarningOk:
    default:
        // An unknown type is shown as a warning so the user can still read and dismiss it.
        setUpButton(rightButton, ok, kResultOk);
        focusedButton_ = rightButton;
        break;
    }
    picture->show();
    // The focus moves when the dialog is shown (showEvent); Enter presses this button.
    focusedButton_->setDefault(true);

    if (parentWidget() == nullptr)
        centerOnMainWindow();
    return exec();
}

// Escape ends here. The result is Cancel for every type, so a caller that offers only Yes and No
// must expect it too.
void MessageDialog::reject() {
    done(kResultCancel);
}

void MessageDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (focusedButton_ != nullptr)
        focusedButton_->setFocus(Qt::OtherFocusReason);
}

void MessageDialog::centerOnMainWindow() {
    QWidget* main = mainWindowFor(this);
    // Stays invalid when there is neither a window nor a screen, and the dialog is then not moved.
    QRect area;
    if (main != nullptr) {
        area = main->frameGeometry();
        // Keeps the dialog above the main window and tells the window manager they belong together.
        if (windowHandle() == nullptr)
            create();
        if (windowHandle() != nullptr && main->windowHandle() != nullptr)
            windowHandle()->setTransientParent(main->windowHandle());
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        area = screen->availableGeometry();
    }
    // Centres by the client size, halved to 196 and 71. A main window of 800 by 600 at (100, 100)
    // has its centre at (499, 399), so the dialog goes to (303, 328).
    if (area.isValid())
        move(area.center() - QPoint(kClientWidth / 2, kClientHeight / 2));
}
