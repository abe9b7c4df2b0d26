/*
 * Shows a modal message in a fixed-size window and reports which button ended it. The constructor
 * builds all labels, pictures and buttons once; each Mess call hides and resets them, then shows
 * the set its message type needs. Every button carries its modal result as a property, which the
 * click handler passes to done, and that value comes back from exec as Mess's return value.
 * focusedButton_ links Mess to showEvent, which gives that button the focus once the dialog
 * appears.
 */
#include "dialogs/MymessageFMX.h"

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

QLabel* make_label(QWidget* parent, const char* name, const QRect& geometry) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Plain text keeps a message that contains markup characters from being rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* make_picture(QWidget* parent, const char* name, const QPixmap& pixmap) {
    auto* image = new QLabel(parent);
    image->setObjectName(QLatin1String(name));
    image->setGeometry(QRect(kPicturePlace, QSize(kPictureSide, kPictureSide)));
    image->setPixmap(pixmap);
    // The pixmap is fitted to the label's 50 x 50 area whatever its own pixel count is.
    image->setScaledContents(true);
    return image;
}

QPushButton* make_button(QWidget* parent, const char* name, int x) {
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(x, 97, 80, 22);
    // An auto-default button becomes the default while it has the focus, so Enter presses the
    // button the user has tabbed to.
    button->setAutoDefault(true);
    button->setProperty(kModalResult, mrNone);
    return button;
}

// The window the dialog centres on: the main window when it is shown, else the active one.
QWidget* main_window_for(const QWidget* dialog) {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != dialog && window->isVisible() &&
            window->objectName() == QLatin1String("MainForm"))
            return window;
    // When the dialog itself is active the result is null, and centerOnMainWindow falls back to
    // the primary screen.
    QWidget* active = QApplication::activeWindow();
    return active != dialog ? active : nullptr;
}

} // namespace

// CustomizeWindowHint drops the default title-bar hints, so only the title is requested and no
// close button.
TMy::TMy(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("My"));
    setFixedSize(kClientWidth, kClientHeight);

    TitleLabel = make_label(this, "TitleLabel", QRect(87, 3, 298, 40));
    QFont titleFont = TitleLabel->font();
    titleFont.setPixelSize(16);
    titleFont.setBold(true);
    TitleLabel->setFont(titleFont);
    BodyLabel = make_label(this, "BodyLabel", QRect(84, 36, 283, 51));

    ImageWarning = make_picture(this, "ImageWarning", warning_picture(kPictureSide));
    ImageStop = make_picture(this, "ImageStop", stop_picture(kPictureSide));
    ImageQuestion = make_picture(this, "ImageQuestion", question_picture(kPictureSide));

    Button1 = make_button(this, "Button1", 28);
    Button2 = make_button(this, "Button2", 160);
    Button3 = make_button(this, "Button3", 293);
    QWidget::setTabOrder(Button1, Button2);
    QWidget::setTabOrder(Button2, Button3);
    // The result is read at click time, not at connection time, so this one connection stays right
    // when Mess gives a button another meaning.
    for (QPushButton* button : {Button1, Button2, Button3})
        connect(button, &QPushButton::clicked, this,
                [this, button] { done(button->property(kModalResult).toInt()); });

    // Has to come after the labels and pictures are created, because it uses their pointers.
    FormCreate();
}

void TMy::FormCreate() {
    ImageStop->hide();
    ImageQuestion->hide();
    ImageStop->move(ImageWarning->pos());
    ImageQuestion->move(ImageWarning->pos());
    TitleLabel->resize(298, 40);
    BodyLabel->resize(283, 40);
}

void TMy::setMyStylebook(TStyleBook* book) {
    // The dialog does not own the book; the QPointer turns null if the book is destroyed first.
    FStylebook = book;
    if (book != nullptr)
        book->applyTo(this);
}

TAlphaColor TMy::TextColor() const {
    return TitleLabel->palette().color(QPalette::WindowText).rgba();
}

void TMy::setTextColor(TAlphaColor color) {
    // fromRgba keeps the alpha byte, which a QColor built directly from the number would ignore.
    const QColor textColor = QColor::fromRgba(color);
    for (QLabel* label : {TitleLabel, BodyLabel}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, textColor);
        palette.setColor(QPalette::Text, textColor);
        label->setPalette(palette);
    }
}

void TMy::setUpButton(QPushButton* button, const QString& caption, int result) {
    button->setText(caption);
    button->setProperty(kModalResult, result);
    button->show();
}

int TMy::Mess(QString Title, QString Body, int MessageType) {
    // The type is stored as passed, so MessageType() returns 9 after a call with 9 even though the
    // warning layout is shown.
    FMessageType = MessageType;
    // The caption is copied here, so setTitleCaption has to be called before Mess to affect the
    // window title.
    setWindowTitle(FTitleCaption);
    TitleLabel->setText(Title);
    BodyLabel->setText(Body);
    TitleLabel->resize(298, 37);
    // The body starts at y 36, so a height of 51 ends it at 87, ten pixels above the buttons at
    // 97.
    BodyLabel->resize(283, 51);

    // The same dialog can be asked repeatedly, so buttons, default mark and results left by the
    // previous call are cleared first.
    for (QPushButton* button : {Button1, Button2, Button3}) {
        button->hide();
        button->setDefault(false);
        button->setProperty(kModalResult, mrNone);
    }
    for (QLabel* image : {ImageWarning, ImageStop, ImageQuestion})
        image->hide();

    const QString ok = QStringLiteral("OK");
    const QString yes = QStringLiteral("Yes");
    const QString no = QStringLiteral("No");
    const QString cancel = QStringLiteral("Cancel");
    // The cases fill the button row from the right: one button uses Button3, two use Button2 and
    // Button3, and three use the whole row. The affirmative button gets the focus in each case.
    QLabel* picture = ImageWarning;
    switch (MessageType) {
    case QuestionYesNo:
        picture = ImageQuestion;
        setUpButton(Button2, yes, mrYes);
        setUpButton(Button3, no, mrNo);
        focusedButton_ = Button2;
        break;
    case QuestionYesNoCancel:
        picture = ImageQuestion;
        setUpButton(Button1, yes, mrYes);
        setUpButton(Button2, no, mrNo);
        setUpButton(Button3, cancel, mrCancel);
        focusedButton_ = Button1;
        break;
    case StopYesNo:
        picture = ImageStop;
        setUpButton(Button2, yes, mrYes);
        setUpButton(Button3, no, mrNo);
        focusedButton_ = Button2;
        break;
    case StopOkCancel:
        picture = ImageStop;
        setUpButton(Button2, ok, mrOk);
        setUpButton(Button3, cancel, mrCancel);
        focusedButton_ = Button2;
        break;
    case WarningOk:
    default:
        // An unknown type is shown as a warning so the user can still read and dismiss it.
        setUpButton(Button3, ok, mrOk);
        focusedButton_ = Button3;
        break;
    }
    picture->show();
    // The focus moves when the dialog is shown (showEvent); Enter presses this button.
    focusedButton_->setDefault(true);

    // With a parent, QDialog places itself over that parent.
    if (parentWidget() == nullptr)
        centerOnMainWindow();
    return exec();
}

void TMy::reject() {
    // Passes 2 in place of QDialog's own rejected code 0, so closing the window and pressing
    // Cancel give Mess the same return value.
    done(mrCancel);
}

void TMy::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Null when the dialog is shown without a Mess call having chosen a button.
    if (focusedButton_ != nullptr)
        focusedButton_->setFocus(Qt::OtherFocusReason);
}

void TMy::centerOnMainWindow() {
    QWidget* main = main_window_for(this);
    QRect area;
    if (main != nullptr) {
        area = main->frameGeometry();
        // Keeps the dialog above the main window and tells the window manager they belong together.
        if (windowHandle() == nullptr)
            create();
        // A widget has no window handle until its native window exists, which is why create() runs
        // first.
        if (windowHandle() != nullptr && main->windowHandle() != nullptr)
            windowHandle()->setTransientParent(main->windowHandle());
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        area = screen->availableGeometry();
    }
    // The area stays invalid when there is neither a window nor a screen, and the dialog is then
    // not moved. For a 1920 x 1040 area at the origin the centre is (959, 519); less (196, 71),
    // the dialog goes to (763, 448).
    if (area.isValid())
        move(area.center() - QPoint(kClientWidth / 2, kClientHeight / 2));
}
