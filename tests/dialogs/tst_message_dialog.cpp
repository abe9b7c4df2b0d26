// The message dialog through its real widgets: the five message types, their buttons,
// results and focus, closing the window, and showMessageDialog's set-up and clean-up.
#include "dialogs/AppMessage.h"
#include "dialogs/DarkStyle.h"
#include "dialogs/MessageDialog.h"

#include "tests/support/AccessibleControls.h"
#include "tests/support/ModalDriver.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QWindow>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

// The three pictures share this one place, so the type only decides which of them is visible.
const QPoint kPicturePlace(21, 19);

// Left to right. The tests rely on this order: captions and rectangles are compared by position,
// and a data row's button number less one is the index here.
QList<QPushButton*> buttonsOf(MessageDialog* dialog) {
    return {dialog->leftButton, dialog->middleButton, dialog->rightButton};
}

QList<QLabel*> picturesOf(MessageDialog* dialog) {
    return {dialog->warningImage, dialog->stopImage, dialog->questionImage};
}

// Shows `dialog` with ask and runs `interact` while it is up; returns ask's result.
int runAsk(MessageDialog* dialog, int type, const std::function<void(MessageDialog*)>& interact,
           ModalDriver& driver, const QString& title = QStringLiteral("Title"),
           const QString& body = QStringLiteral("Body")) {
    // The handler has to be registered first, because ask returns only when the dialog has been
    // closed.
    driver.onShown<MessageDialog>(interact);
    return dialog->ask(title, body, type);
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

// Qt Test calls this before each test function and data row, and skips the test itself if the
// check here fails.
void TestMessageDialog::init() {
    // A test that failed inside a dialog must not leave one behind for the next.
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

void TestMessageDialog::messageTypes_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QStringList>("captions"); // leftButton..3, empty = hidden
    QTest::addColumn<QString>("focused");
    QTest::addColumn<int>("press"); // 1..3
    // The rows expect 1 for OK, 2 for Cancel, 6 for Yes and 7 for No, whichever button carries the
    // caption. "No" gives 7 from the right button in type 1 and from the middle one in type 2.
    QTest::addColumn<int>("result");

    // The captions fill the row from the right. One answer uses the right button alone, two use
    // the middle and right ones, and only three answers need the left one.
    const QStringList ok = {"", "", "OK"};
    const QStringList yesNo = {"", "Yes", "No"};
    const QStringList yesNoCancel = {"Yes", "No", "Cancel"};
    const QStringList okCancel = {"", "OK", "Cancel"};

    // There is a row for each visible button of each type, ten in all. The expected focus is on
    // the leftmost visible button and does not depend on which one is pressed.
    QTest::newRow("WarningOk OK") << 0 << "warningImage" << ok << "rightButton" << 3 << 1;
    QTest::newRow("QuestionYesNo Yes") << 1 << "questionImage" << yesNo << "middleButton" << 2 << 6;
    QTest::newRow("QuestionYesNo No") << 1 << "questionImage" << yesNo << "middleButton" << 3 << 7;
    QTest::newRow("QuestionYesNoCancel Yes")
        << 2 << "questionImage" << yesNoCancel << "leftButton" << 1 << 6;
    QTest::newRow("QuestionYesNoCancel No")
        << 2 << "questionImage" << yesNoCancel << "leftButton" << 2 << 7;
    QTest::newRow("QuestionYesNoCancel Cancel")
        << 2 << "questionImage" << yesNoCancel << "leftButton" << 3 << 2;
    QTest::newRow("StopYesNo Yes") << 3 << "stopImage" << yesNo << "middleButton" << 2 << 6;
    QTest::newRow("StopYesNo No") << 3 << "stopImage" << yesNo << "middleButton" << 3 << 7;
    QTest::newRow("StopOkCancel OK") << 4 << "stopImage" << okCancel << "middleButton" << 2 << 1;
    QTest::newRow("StopOkCancel Cancel")
        << 4 << "stopImage" << okCancel << "middleButton" << 3 << 2;
}

void TestMessageDialog::messageTypes() {
    QFETCH(int, type);
    QFETCH(QString, picture);
    QFETCH(QStringList, captions);
    QFETCH(QString, focused);
    QFETCH(int, press);
    QFETCH(int, result);

    MessageDialog dialog;
    ModalDriver driver;
    // What the handler sees is stored here and compared after ask has returned. A failing QCOMPARE
    // inside the handler would return from the handler alone, before the click that closes the
    // dialog.
    QStringList shownCaptions;
    QStringList shownPictures;
    QList<QPoint> picturePlaces;
    QList<QRect> buttonPlaces;
    QString focusName;
    bool modal = false;
    QStringList unnamed;
    QStringList readOut; // the dialog's name and description, as a screen reader reads them
    const int got = runAsk(
        &dialog, type,
        [&](MessageDialog* shown) {
            // isModal tells only how the dialog is set up; the second half shows that it really is
            // the modal widget in force at that moment.
            modal = shown->isModal() && QApplication::activeModalWidget() == shown;
            unnamed = unnamedControls(shown);
            QAccessibleInterface* read = QAccessible::queryAccessibleInterface(shown);
            // The order, name and then description, is the one readOut is compared in at the end.
            readOut << read->text(QAccessible::Name) << read->text(QAccessible::Description);
            for (QPushButton* button : buttonsOf(shown)) {
                // A hidden button still adds an entry, an empty one, so the list keeps three
                // places and lines up with the captions column.
                shownCaptions << (button->isVisible() ? button->text() : QString());
                buttonPlaces << button->geometry();
            }
            for (QLabel* image : picturesOf(shown)) {
                // Hidden pictures add nothing here, so comparing with a list of one name also
                // proves that no second picture is showing.
                if (image->isVisible())
                    shownPictures << image->objectName();
                // Positions are taken for hidden pictures too, which is why three equal points are
                // expected below.
                picturePlaces << image->pos();
            }
            // With no focus widget the name stays empty and the comparison with the focused column
            // fails.
            if (QWidget* focus = shown->focusWidget())
                focusName = focus->objectName();
            // This comes last because the click ends the dialog. A press value of 3 picks index 2,
            // the right button.
            QTest::mouseClick(buttonsOf(shown)[press - 1], Qt::LeftButton);
        },
        driver);

    // Checked before the collected values, which would still be at their starting state if the
    // handler had not run.
    QVERIFY(driver.seen());
    QVERIFY(!driver.leftOpen());
    QVERIFY(modal);
    QCOMPARE(got, result);
    QCOMPARE(dialog.messageType(), type);
    QCOMPARE(shownCaptions, captions);
    QCOMPARE(shownPictures, QStringList{picture});
    QCOMPARE(picturePlaces, QList<QPoint>(3, kPicturePlace));
    // The buttons keep their places whatever the type.
    QCOMPARE(buttonPlaces, (QList<QRect>{{28, 97, 80, 22}, {160, 97, 80, 22}, {293, 97, 80, 22}}));
    QCOMPARE(focusName, focused);
    QCOMPARE(unnamed, QStringList());
    QCOMPARE(readOut, QStringList({"Title", "Body"}));
}

void TestMessageDialog::keysPressFocusedButton_data() {
    // No button is named in these rows. The result is that of the leftmost visible button, the one
    // messageTypes expects to have the focus: Yes (6) for types 1 to 3, and OK (1) for types 0 and
    // 4.
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result");

    QTest::newRow("WarningOk Enter") << 0 << int(Qt::Key_Return) << 1;
    QTest::newRow("QuestionYesNo Enter") << 1 << int(Qt::Key_Return) << 6;
    QTest::newRow("QuestionYesNoCancel Enter") << 2 << int(Qt::Key_Return) << 6;
    // Qt gives the main Enter key and the keypad one different codes, Key_Return and Key_Enter, so
    // each needs its own row.
    QTest::newRow("QuestionYesNoCancel keypad Enter") << 2 << int(Qt::Key_Enter) << 6;
    QTest::newRow("QuestionYesNoCancel Space") << 2 << int(Qt::Key_Space) << 6;
    QTest::newRow("StopYesNo Space") << 3 << int(Qt::Key_Space) << 6;
    QTest::newRow("StopOkCancel Enter") << 4 << int(Qt::Key_Return) << 1;
}

void TestMessageDialog::keysPressFocusedButton() {
    QFETCH(int, type);
    QFETCH(int, key);
    QFETCH(int, result);

    MessageDialog dialog;
    ModalDriver driver;
    const int got = runAsk(
        &dialog, type,
        [&](MessageDialog* shown) {
            QWidget* focus = shown->focusWidget();
            QVERIFY(focus != nullptr);
            // The key goes to whatever widget has the focus, not to a button chosen by the test,
            // so a wrong starting focus shows up as a wrong result.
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

    // Five types closed in two ways make ten rows, with names such as "type 3 Escape".
    for (int type = 0; type <= 4; ++type) {
        QTest::addRow("type %d closed", type) << type << false;
        QTest::addRow("type %d Escape", type) << type << true;
    }
}

void TestMessageDialog::closingTheWindowGivesCancel() {
    QFETCH(int, type);
    QFETCH(bool, byEscape);

    MessageDialog dialog;
    ModalDriver driver;
    const int got = runAsk(
        &dialog, type,
        [&](MessageDialog* shown) {
            // The key is sent to the focused button. A key press that a widget does not take
            // passes on to its parent, which is how Escape reaches the dialog.
            if (byEscape)
                QTest::keyClick(shown->focusWidget(), Qt::Key_Escape);
            else
                shown->windowHandle()->close(); // as the window manager closes it
        },
        driver);

    QVERIFY(driver.seen());
    QVERIFY(!driver.leftOpen());
    // Cancel is expected even from types 0, 1 and 3, which have no Cancel button, so a caller can
    // get 2 from any of the five types.
    QCOMPARE(got, 2);
}

void TestMessageDialog::secondMessFocusesItsOwnButton() {
    // The button clicked last keeps the focus unless ask moves it.
    MessageDialog dialog;
    // Both calls below use the same dialog, since the test is about what the first one leaves
    // behind.
    ModalDriver driver;
    // Clicking Cancel puts the focus on the right button, where type 1 has its "No".
    QCOMPARE(
        runAsk(
            &dialog, QuestionYesNoCancel,
            [](MessageDialog* shown) { QTest::mouseClick(shown->rightButton, Qt::LeftButton); },
            driver),
        2);
    QString focusName;
    const int got = runAsk(
        &dialog, QuestionYesNo,
        [&](MessageDialog* shown) {
            focusName = shown->focusWidget() ? shown->focusWidget()->objectName() : QString();
            // If the focus had stayed on the right button, Enter would press "No" and give 7
            // instead of the 6 expected below.
            QTest::keyClick(shown->focusWidget(), Qt::Key_Return);
        },
        driver);
    QCOMPARE(focusName, QStringLiteral("middleButton"));
    QCOMPARE(got, 6);
}

// Type 9 lies outside the known range of 0 to 4. It is expected to behave as type 0 does: the
// warning picture, a single OK on the right, and result 1.
void TestMessageDialog::unknownTypeShowsOk() {
    MessageDialog dialog;
    ModalDriver driver;
    QStringList visible;
    const int got = runAsk(
        &dialog, 9,
        [&](MessageDialog* shown) {
            // Each entry joins name and caption, as in "rightButton=OK", so one comparison proves
            // both which buttons show and what they say.
            for (QPushButton* button : buttonsOf(shown))
                if (button->isVisible())
                    visible << button->objectName() + "=" + button->text();
            QVERIFY(shown->warningImage->isVisible());
            QTest::mouseClick(shown->rightButton, Qt::LeftButton);
        },
        driver);

    QVERIFY(!driver.leftOpen());
    QCOMPARE(visible, QStringList{"rightButton=OK"});
    QCOMPARE(got, 1);
}

// Checks the dialog twice, first as constructed and then while ask shows it, because ask changes
// the heights of the two labels.
void TestMessageDialog::layoutAfterCreationAndMess() {
    MessageDialog dialog;
    QCOMPARE(dialog.size(), QSize(393, 142));
    QVERIFY(!(dialog.windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(!(dialog.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(dialog.windowFlags() & Qt::WindowMinimizeButtonHint));
    // The dialog has not been shown yet, so isVisible would be false for all its children.
    // isHidden is true for these labels only if they were hidden themselves.
    QVERIFY(dialog.stopImage->isHidden());
    QVERIFY(dialog.questionImage->isHidden());
    for (QLabel* image : picturesOf(&dialog))
        QCOMPARE(image->geometry(), QRect(kPicturePlace, QSize(50, 50)));
    QCOMPARE(dialog.titleLabel->geometry(), QRect(87, 3, 298, 40));
    QCOMPARE(dialog.bodyLabel->geometry(), QRect(84, 36, 283, 40));
    QVERIFY(dialog.titleLabel->font().bold());
    // pixelSize is -1 for a font sized in points, so this also requires the size to be set in
    // pixels.
    QCOMPARE(dialog.titleLabel->font().pixelSize(), 16);
    QVERIFY(dialog.titleLabel->wordWrap());
    QVERIFY(dialog.bodyLabel->wordWrap());
    // nextInFocusChain gives the direct neighbour, so these two checks also rule out another
    // widget between the buttons in the tab order.
    QCOMPARE(dialog.leftButton->nextInFocusChain(), dialog.middleButton);
    QCOMPARE(dialog.middleButton->nextInFocusChain(), dialog.rightButton);
    for (QLabel* image : picturesOf(&dialog))
        QVERIFY(!image->pixmap().isNull());

    ModalDriver driver;
    QSize titleSize, bodySize;
    QString title, body;
    // The window caption is separate from the title passed to ask: the caption must stay "Caption"
    // while the title label shows "A title".
    dialog.setTitleCaption(QStringLiteral("Caption"));
    QString caption;
    runAsk(
        &dialog, 0,
        [&](MessageDialog* shown) {
            // The sizes are read while the dialog is up, after ask has set them.
            titleSize = shown->titleLabel->size();
            bodySize = shown->bodyLabel->size();
            title = shown->titleLabel->text();
            body = shown->bodyLabel->text();
            caption = shown->windowTitle();
            shown->rightButton->click();
        },
        driver, QStringLiteral("A title"), QStringLiteral("A longer body text"));
    // The widths stay as they were at creation. The title goes from 40 to 37 pixels high and the
    // body from 40 to 51.
    QCOMPARE(titleSize, QSize(298, 37));
    QCOMPARE(bodySize, QSize(283, 51));
    QCOMPARE(title, QStringLiteral("A title"));
    QCOMPARE(body, QStringLiteral("A longer body text"));
    QCOMPARE(caption, QStringLiteral("Caption"));
}

void TestMessageDialog::textColourSurvivesStyleBook() {
    // Declared outside the loop so that it outlives the dialogs, which are given its address.
    StyleBook book;
    // Both orders are tried, each on a new dialog: a style book set after the colour must not
    // replace it, and a colour set after the book must still take effect.
    for (bool colourFirst : {true, false}) {
        MessageDialog dialog;
        if (colourFirst)
            dialog.setTextColor(0xFF123456);
        dialog.setStyleBook(&book);
        if (!colourFirst)
            dialog.setTextColor(0xFF123456);
        QCOMPARE(dialog.styleBook(), &book);
        QCOMPARE(dialog.textColor(), QRgb(0xFF123456));
        // What is drawn: both labels in that colour, on the dark window.
        dialog.show();
        // Qt polishes a widget when it is first shown, and a style can change palettes then, so
        // the colours are read only after this point.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // foregroundRole names the palette entry the label draws its text with. Asking for a fixed
        // role could pass while the text appears in another colour.
        for (QLabel* label : {dialog.titleLabel, dialog.bodyLabel})
            QCOMPARE(label->palette().color(label->foregroundRole()).rgba(), 0xFF123456u);
        QCOMPARE(dialog.palette().color(QPalette::Window), darkPalette().color(QPalette::Window));
        dialog.hide();
    }
}

void TestMessageDialog::emptyTitleAndBody() {
    MessageDialog dialog;
    ModalDriver driver;
    // Both start as "x", so finding them empty afterwards proves that the handler read empty
    // labels.
    QString title = QStringLiteral("x"), body = QStringLiteral("x");
    bool buttonsShown = false;
    const int got = runAsk(
        &dialog, 1,
        [&](MessageDialog* shown) {
            title = shown->titleLabel->text();
            body = shown->bodyLabel->text();
            buttonsShown = shown->middleButton->isVisible() && shown->rightButton->isVisible();
            shown->rightButton->click();
        },
        driver, QString(), QString());
    QCOMPARE(title, QString());
    QCOMPARE(body, QString());
    QVERIFY(buttonsShown);
    QCOMPARE(got, 7);
}

void TestMessageDialog::appMessageCaptionStyleAndColour() {
    ModalDriver driver;
    // A QPointer turns null when its object is destroyed, so it can be tested after the call,
    // where a plain pointer would dangle.
    QPointer<MessageDialog> seen;
    QString caption, title, body;
    // Starts at 0, which differs from the opaque white expected below, so a handler that did not
    // run cannot pass.
    QRgb colour = 0;
    StyleBook* book = nullptr;
    // showMessageDialog creates the dialog itself and returns only a number, so the handler is the
    // one place where the test can reach it.
    driver.onShown<MessageDialog>([&](MessageDialog* shown) {
        seen = shown;
        caption = shown->windowTitle();
        title = shown->titleLabel->text();
        body = shown->bodyLabel->text();
        colour = shown->textColor();
        book = shown->styleBook();
        // The dialog is a window of its own with no parent, so no parent will delete it.
        QVERIFY(shown->parentWidget() == nullptr);
        shown->rightButton->click();
    });
    const int got = showMessageDialog(QStringLiteral("Need Field to Search"),
                                      QStringLiteral("Choose Field From Dropdown"), WarningOk);

    QVERIFY(driver.seen());
    QCOMPARE(got, 1);
    QCOMPARE(caption, QStringLiteral("Korvel"));
    QCOMPARE(title, QStringLiteral("Need Field to Search"));
    QCOMPARE(body, QStringLiteral("Choose Field From Dropdown"));
    QCOMPARE(colour, QRgb(0xFFFFFFFF));
    // Needed before the comparison, since two null pointers would compare equal.
    QVERIFY(book != nullptr);
    QCOMPARE(book, mainStyleBook());
    QVERIFY2(seen.isNull(), "the dialog must be freed when showMessageDialog returns");
}

void TestMessageDialog::appMessageUsesMainWindowStyleBook() {
    // A decoy: this window is created first and also owns a style book named "styleBook". Looking
    // for that name alone could find the wrong one; only mainWindow is named "MainWindow" and
    // shown.
    QWidget other;
    auto* otherBook = new StyleBook(&other);
    otherBook->setObjectName(QStringLiteral("styleBook"));
    QWidget mainWindow;
    mainWindow.setObjectName(QStringLiteral("MainWindow"));
    // The window owns its book as a child and deletes it, so neither book is deleted by hand.
    auto* mainBook = new StyleBook(&mainWindow);
    mainBook->setObjectName(QStringLiteral("styleBook"));
    mainWindow.show();

    ModalDriver driver;
    StyleBook* book = nullptr;
    driver.onShown<MessageDialog>([&](MessageDialog* shown) {
        book = shown->styleBook();
        shown->middleButton->click();
    });
    // The handler clicks the middle button, which is OK for this type, hence 1.
    QCOMPARE(showMessageDialog(QStringLiteral("t"), QStringLiteral("b"), StopOkCancel), 1);
    QCOMPARE(book, mainBook);
}

void TestMessageDialog::appMessagesInARowUseSeparateDialogs() {
    ModalDriver driver;
    QPointer<MessageDialog> first;
    driver.onShown<MessageDialog>([&](MessageDialog* shown) {
        first = shown;
        shown->middleButton->click(); // "No"
    });
    QCOMPARE(showMessageDialog(QStringLiteral("one"), QString(), QuestionYesNoCancel), 7);
    // The first dialog must be gone before the second call starts.
    QVERIFY(first.isNull());

    QStringList visible;
    // The handler is registered again for the second call, with its own closure.
    driver.onShown<MessageDialog>([&](MessageDialog* shown) {
        for (QPushButton* button : buttonsOf(shown))
            if (button->isVisible())
                visible << button->objectName() + "=" + button->text();
        shown->rightButton->click();
    });
    QCOMPARE(showMessageDialog(QStringLiteral("two"), QString(), WarningOk), 1);
    // Buttons left over from the three-button question would add entries such as "leftButton=Yes"
    // to this list.
    QCOMPARE(visible, QStringList{"rightButton=OK"});
}

QTEST_MAIN(TestMessageDialog)
#include "tst_message_dialog.moc"
