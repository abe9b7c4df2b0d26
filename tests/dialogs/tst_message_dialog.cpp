// The message dialog through its real widgets: the five message types, their buttons,
// results and focus, closing the window, and show_app_message's set-up and clean-up.
#include "dialogs/AppMessage.h"
#include "dialogs/DarkStyle.h"
#include "dialogs/MymessageFMX.h"

#include "tests/support/ModalDriver.h"

#include <QLabel>
#include <QPushButton>
#include <QWindow>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

const QPoint kPicturePlace(21, 19);

QList<QPushButton*> buttons_of(TMy* dialog) {
    return {dialog->Button1, dialog->Button2, dialog->Button3};
}

QList<QLabel*> pictures_of(TMy* dialog) {
    return {dialog->ImageWarning, dialog->ImageStop, dialog->ImageQuestion};
}

// Shows `dialog` with Mess and runs `interact` while it is up; returns Mess's result.
int run_mess(TMy* dialog, int type, const std::function<void(TMy*)>& interact, ModalDriver& driver,
             const QString& title = QStringLiteral("Title"),
             const QString& body = QStringLiteral("Body")) {
    driver.onShown<TMy>(interact);
    return dialog->Mess(title, body, type);
}

} // namespace

class TestMessageDialog : public QObject {
    Q_OBJECT

private slots:
    void init();

    void messageTypes_data();
    void messageTypes();
    void keysPressFocusedButton_data();
    void keysPressFocusedButton();
    void closingTheWindowGivesCancel_data();
    void closingTheWindowGivesCancel();
    void secondMessFocusesItsOwnButton();
    void unknownTypeShowsOk();
    void layoutAfterCreationAndMess();
    void textColourSurvivesStyleBook();
    void emptyTitleAndBody();

    void appMessageCaptionStyleAndColour();
    void appMessageUsesMainWindowStyleBook();
    void appMessagesInARowUseSeparateDialogs();
};

void TestMessageDialog::init() {
    // A test that failed inside a dialog must not leave one behind for the next.
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

void TestMessageDialog::messageTypes_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QStringList>("captions"); // Button1..3, empty = hidden
    QTest::addColumn<QString>("focused");
    QTest::addColumn<int>("press"); // 1..3
    QTest::addColumn<int>("result");

    const QStringList ok = {"", "", "OK"};
    const QStringList yesNo = {"", "Yes", "No"};
    const QStringList yesNoCancel = {"Yes", "No", "Cancel"};
    const QStringList okCancel = {"", "OK", "Cancel"};

    QTest::newRow("WarningOk OK") << 0 << "ImageWarning" << ok << "Button3" << 3 << 1;
    QTest::newRow("QuestionYesNo Yes") << 1 << "ImageQuestion" << yesNo << "Button2" << 2 << 6;
    QTest::newRow("QuestionYesNo No") << 1 << "ImageQuestion" << yesNo << "Button2" << 3 << 7;
    QTest::newRow("QuestionYesNoCancel Yes")
        << 2 << "ImageQuestion" << yesNoCancel << "Button1" << 1 << 6;
    QTest::newRow("QuestionYesNoCancel No")
        << 2 << "ImageQuestion" << yesNoCancel << "Button1" << 2 << 7;
    QTest::newRow("QuestionYesNoCancel Cancel")
        << 2 << "ImageQuestion" << yesNoCancel << "Button1" << 3 << 2;
    QTest::newRow("StopYesNo Yes") << 3 << "ImageStop" << yesNo << "Button2" << 2 << 6;
    QTest::newRow("StopYesNo No") << 3 << "ImageStop" << yesNo << "Button2" << 3 << 7;
    QTest::newRow("StopOkCancel OK") << 4 << "ImageStop" << okCancel << "Button2" << 2 << 1;
    QTest::newRow("StopOkCancel Cancel") << 4 << "ImageStop" << okCancel << "Button2" << 3 << 2;
}

void TestMessageDialog::messageTypes() {
    QFETCH(int, type);
    QFETCH(QString, picture);
    QFETCH(QStringList, captions);
    QFETCH(QString, focused);
    QFETCH(int, press);
    QFETCH(int, result);

    TMy dialog;
    ModalDriver driver;
    QStringList shownCaptions;
    QStringList shownPictures;
    QList<QPoint> picturePlaces;
    QList<QRect> buttonPlaces;
    QString focusName;
    bool modal = false;
    const int got = run_mess(
        &dialog, type,
        [&](TMy* shown) {
            modal = shown->isModal() && QApplication::activeModalWidget() == shown;
            for (QPushButton* button : buttons_of(shown)) {
                shownCaptions << (button->isVisible() ? button->text() : QString());
                buttonPlaces << button->geometry();
            }
            for (QLabel* image : pictures_of(shown)) {
                if (image->isVisible())
                    shownPictures << image->objectName();
                picturePlaces << image->pos();
            }
            if (QWidget* focus = shown->focusWidget())
                focusName = focus->objectName();
            QTest::mouseClick(buttons_of(shown)[press - 1], Qt::LeftButton);
        },
        driver);

    QVERIFY(driver.seen());
    QVERIFY(!driver.leftOpen());
    QVERIFY(modal);
    QCOMPARE(got, result);
    QCOMPARE(dialog.MessageType(), type);
    QCOMPARE(shownCaptions, captions);
    QCOMPARE(shownPictures, QStringList{picture});
    QCOMPARE(picturePlaces, QList<QPoint>(3, kPicturePlace));
    // The buttons keep their places whatever the type.
    QCOMPARE(buttonPlaces, (QList<QRect>{{28, 97, 80, 22}, {160, 97, 80, 22}, {293, 97, 80, 22}}));
    QCOMPARE(focusName, focused);
}

void TestMessageDialog::keysPressFocusedButton_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result");

    QTest::newRow("WarningOk Enter") << 0 << int(Qt::Key_Return) << 1;
    QTest::newRow("QuestionYesNo Enter") << 1 << int(Qt::Key_Return) << 6;
    QTest::newRow("QuestionYesNoCancel Enter") << 2 << int(Qt::Key_Return) << 6;
    QTest::newRow("QuestionYesNoCancel keypad Enter") << 2 << int(Qt::Key_Enter) << 6;
    QTest::newRow("QuestionYesNoCancel Space") << 2 << int(Qt::Key_Space) << 6;
    QTest::newRow("StopYesNo Space") << 3 << int(Qt::Key_Space) << 6;
    QTest::newRow("StopOkCancel Enter") << 4 << int(Qt::Key_Return) << 1;
}

void TestMessageDialog::keysPressFocusedButton() {
    QFETCH(int, type);
    QFETCH(int, key);
    QFETCH(int, result);

    TMy dialog;
    ModalDriver driver;
    const int got = run_mess(
        &dialog, type,
        [&](TMy* shown) {
            QWidget* focus = shown->focusWidget();
            QVERIFY(focus != nullptr);
            QTest::keyClick(focus, Qt::Key(key));
        },
        driver);

    QVERIFY(driver.seen());
    QVERIFY(!driver.leftOpen());
    QCOMPARE(got, result);
}

void TestMessageDialog::closingTheWindowGivesCancel_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("byEscape");

    for (int type = 0; type <= 4; ++type) {
        QTest::addRow("type %d closed", type) << type << false;
        QTest::addRow("type %d Escape", type) << type << true;
    }
}

void TestMessageDialog::closingTheWindowGivesCancel() {
    QFETCH(int, type);
    QFETCH(bool, byEscape);

    TMy dialog;
    ModalDriver driver;
    const int got = run_mess(
        &dialog, type,
        [&](TMy* shown) {
            if (byEscape)
                QTest::keyClick(shown->focusWidget(), Qt::Key_Escape);
            else
                shown->windowHandle()->close(); // as the window manager closes it
        },
        driver);

    QVERIFY(driver.seen());
    QVERIFY(!driver.leftOpen());
    QCOMPARE(got, 2);
}

void TestMessageDialog::secondMessFocusesItsOwnButton() {
    // The button clicked last keeps the focus unless Mess moves it.
    TMy dialog;
    ModalDriver driver;
    QCOMPARE(run_mess(
                 &dialog, QuestionYesNoCancel,
                 [](TMy* shown) { QTest::mouseClick(shown->Button3, Qt::LeftButton); }, driver),
             2);
    QString focusName;
    const int got = run_mess(
        &dialog, QuestionYesNo,
        [&](TMy* shown) {
            focusName = shown->focusWidget() ? shown->focusWidget()->objectName() : QString();
            QTest::keyClick(shown->focusWidget(), Qt::Key_Return);
        },
        driver);
    QCOMPARE(focusName, QStringLiteral("Button2"));
    QCOMPARE(got, 6);
}

void TestMessageDialog::unknownTypeShowsOk() {
    TMy dialog;
    ModalDriver driver;
    QStringList visible;
    const int got = run_mess(
        &dialog, 9,
        [&](TMy* shown) {
            for (QPushButton* button : buttons_of(shown))
                if (button->isVisible())
                    visible << button->objectName() + "=" + button->text();
            QVERIFY(shown->ImageWarning->isVisible());
            QTest::mouseClick(shown->Button3, Qt::LeftButton);
        },
        driver);

    QVERIFY(!driver.leftOpen());
    QCOMPARE(visible, QStringList{"Button3=OK"});
    QCOMPARE(got, 1);
}

void TestMessageDialog::layoutAfterCreationAndMess() {
    TMy dialog;
    QCOMPARE(dialog.size(), QSize(393, 142));
    QVERIFY(!(dialog.windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(!(dialog.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(dialog.windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(dialog.ImageStop->isHidden());
    QVERIFY(dialog.ImageQuestion->isHidden());
    for (QLabel* image : pictures_of(&dialog))
        QCOMPARE(image->geometry(), QRect(kPicturePlace, QSize(50, 50)));
    QCOMPARE(dialog.TitleLabel->geometry(), QRect(87, 3, 298, 40));
    QCOMPARE(dialog.BodyLabel->geometry(), QRect(84, 36, 283, 40));
    QVERIFY(dialog.TitleLabel->font().bold());
    QCOMPARE(dialog.TitleLabel->font().pixelSize(), 16);
    QVERIFY(dialog.TitleLabel->wordWrap());
    QVERIFY(dialog.BodyLabel->wordWrap());
    QCOMPARE(dialog.Button1->nextInFocusChain(), dialog.Button2);
    QCOMPARE(dialog.Button2->nextInFocusChain(), dialog.Button3);
    for (QLabel* image : pictures_of(&dialog))
        QVERIFY(!image->pixmap().isNull());

    ModalDriver driver;
    QSize titleSize, bodySize;
    QString title, body;
    dialog.setTitleCaption(QStringLiteral("Caption"));
    QString caption;
    run_mess(
        &dialog, 0,
        [&](TMy* shown) {
            titleSize = shown->TitleLabel->size();
            bodySize = shown->BodyLabel->size();
            title = shown->TitleLabel->text();
            body = shown->BodyLabel->text();
            caption = shown->windowTitle();
            shown->Button3->click();
        },
        driver, QStringLiteral("A title"), QStringLiteral("A longer body text"));
    QCOMPARE(titleSize, QSize(298, 37));
    QCOMPARE(bodySize, QSize(283, 51));
    QCOMPARE(title, QStringLiteral("A title"));
    QCOMPARE(body, QStringLiteral("A longer body text"));
    QCOMPARE(caption, QStringLiteral("Caption"));
}

void TestMessageDialog::textColourSurvivesStyleBook() {
    TStyleBook book;
    for (bool colourFirst : {true, false}) {
        TMy dialog;
        if (colourFirst)
            dialog.setTextColor(0xFF123456);
        dialog.setMyStylebook(&book);
        if (!colourFirst)
            dialog.setTextColor(0xFF123456);
        QCOMPARE(dialog.MyStylebook(), &book);
        QCOMPARE(dialog.TextColor(), TAlphaColor(0xFF123456));
        // What is drawn: both labels in that colour, on the dark window.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        for (QLabel* label : {dialog.TitleLabel, dialog.BodyLabel})
            QCOMPARE(label->palette().color(label->foregroundRole()).rgba(), 0xFF123456u);
        QCOMPARE(dialog.palette().color(QPalette::Window), dark_palette().color(QPalette::Window));
        dialog.hide();
    }
}

void TestMessageDialog::emptyTitleAndBody() {
    TMy dialog;
    ModalDriver driver;
    QString title = QStringLiteral("x"), body = QStringLiteral("x");
    bool buttonsShown = false;
    const int got = run_mess(
        &dialog, 1,
        [&](TMy* shown) {
            title = shown->TitleLabel->text();
            body = shown->BodyLabel->text();
            buttonsShown = shown->Button2->isVisible() && shown->Button3->isVisible();
            shown->Button3->click();
        },
        driver, QString(), QString());
    QCOMPARE(title, QString());
    QCOMPARE(body, QString());
    QVERIFY(buttonsShown);
    QCOMPARE(got, 7);
}

void TestMessageDialog::appMessageCaptionStyleAndColour() {
    ModalDriver driver;
    QPointer<TMy> seen;
    QString caption, title, body;
    TAlphaColor colour = 0;
    TStyleBook* book = nullptr;
    driver.onShown<TMy>([&](TMy* shown) {
        seen = shown;
        caption = shown->windowTitle();
        title = shown->TitleLabel->text();
        body = shown->BodyLabel->text();
        colour = shown->TextColor();
        book = shown->MyStylebook();
        QVERIFY(shown->parentWidget() == nullptr);
        shown->Button3->click();
    });
    const int got = show_app_message(QStringLiteral("Need Field to Search"),
                                     QStringLiteral("Choose Field From Dropdown"), WarningOk);

    QVERIFY(driver.seen());
    QCOMPARE(got, 1);
    QCOMPARE(caption, QStringLiteral("Korvel"));
    QCOMPARE(title, QStringLiteral("Need Field to Search"));
    QCOMPARE(body, QStringLiteral("Choose Field From Dropdown"));
    QCOMPARE(colour, TAlphaColor(0xFFFFFFFF));
    QVERIFY(book != nullptr);
    QCOMPARE(book, main_style_book());
    QVERIFY2(seen.isNull(), "the dialog must be freed when show_app_message returns");
}

void TestMessageDialog::appMessageUsesMainWindowStyleBook() {
    QWidget other;
    auto* otherBook = new TStyleBook(&other);
    otherBook->setObjectName(QStringLiteral("StyleBook1"));
    QWidget mainForm;
    mainForm.setObjectName(QStringLiteral("MainForm"));
    auto* mainBook = new TStyleBook(&mainForm);
    mainBook->setObjectName(QStringLiteral("StyleBook1"));
    mainForm.show();

    ModalDriver driver;
    TStyleBook* book = nullptr;
    driver.onShown<TMy>([&](TMy* shown) {
        book = shown->MyStylebook();
        shown->Button2->click();
    });
    QCOMPARE(show_app_message(QStringLiteral("t"), QStringLiteral("b"), StopOkCancel), 1);
    QCOMPARE(book, mainBook);
}

void TestMessageDialog::appMessagesInARowUseSeparateDialogs() {
    ModalDriver driver;
    QPointer<TMy> first;
    driver.onShown<TMy>([&](TMy* shown) {
        first = shown;
        shown->Button2->click(); // "No"
    });
    QCOMPARE(show_app_message(QStringLiteral("one"), QString(), QuestionYesNoCancel), 7);
    QVERIFY(first.isNull());

    QStringList visible;
    driver.onShown<TMy>([&](TMy* shown) {
        for (QPushButton* button : buttons_of(shown))
            if (button->isVisible())
                visible << button->objectName() + "=" + button->text();
        shown->Button3->click();
    });
    QCOMPARE(show_app_message(QStringLiteral("two"), QString(), WarningOk), 1);
    QCOMPARE(visible, QStringList{"Button3=OK"});
}

QTEST_MAIN(TestMessageDialog)
#include "tst_message_dialog.moc"
