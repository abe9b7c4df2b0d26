/*
 * Builds the dark look from a shared style object, a palette and a style sheet, and puts it on
 * widgets. A StyleBook holds no colours of its own: it asks darkPalette and darkStyleSheet afresh
 * at each call, so all books give the same look. mainStyleBook searches the top-level windows for
 * the book to share, while applyDarkStyle works through a temporary one. The style object and the
 * fallback book belong to the application object, so neither is made before it exists.
 */
#include "dialogs/DarkStyle.h"

#include "dialogs/ContrastStyle.h"

#include <QApplication>
#include <QPointer>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace {

const char* const kStyleBookName = "styleBook";
const char* const kMainWindowName = "MainWindow";

} // namespace

StyleBook::StyleBook(QObject* parent) : QObject(parent) {}

QString StyleBook::styleName() const {
    return QStringLiteral("MetroBlack");
}

QPalette StyleBook::palette() const {
    return darkPalette();
}

QString StyleBook::styleSheet() const {
    return darkStyleSheet();
}

// Reaches children at every depth, but only those present now: a widget added later does not get
// its style and palette from this call. A null widget is ignored.
void StyleBook::applyTo(QWidget* widget) const {
    if (widget == nullptr)
        return;
    // A widget's style does not pass to its children, so each present child gets it too.
    if (QStyle* style = fusionStyle()) {
        widget->setStyle(style);
        for (QWidget* child : widget->findChildren<QWidget*>())
            child->setStyle(style);
    }
    widget->setPalette(palette());
    widget->setStyleSheet(styleSheet());
    // Under a style sheet Qt passes no palette on to children, so each child that has no
    // palette of its own takes the book's.
    for (QWidget* child : widget->findChildren<QWidget*>()) {
        // Giving a child the palette sets this attribute too, so a second call leaves that child's
        // palette as it is.
        if (!child->testAttribute(Qt::WA_SetPalette))
            child->setPalette(palette());
    }
}

QPalette darkPalette() {
    const QColor window(0x1e, 0x1e, 0x1e);
    const QColor base(0x00, 0x00, 0x00);
    const QColor button(0x33, 0x33, 0x33);
    const QColor text(0xff, 0xff, 0xff);
    const QColor disabledText(0x80, 0x80, 0x80);
    const QColor highlight(0x1b, 0xa1, 0xe2);

    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(0x26, 0x26, 0x26));
    p.setColor(QPalette::ToolTipBase, window);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, disabledText);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, QColor(0xff, 0x40, 0x40));
    p.setColor(QPalette::Light, QColor(0x4a, 0x4a, 0x4a));
    p.setColor(QPalette::Midlight, QColor(0x3a, 0x3a, 0x3a));
    p.setColor(QPalette::Mid, QColor(0x2a, 0x2a, 0x2a));
    p.setColor(QPalette::Dark, QColor(0x12, 0x12, 0x12));
    p.setColor(QPalette::Shadow, QColor(0x00, 0x00, 0x00));
    p.setColor(QPalette::Highlight, highlight);
    p.setColor(QPalette::HighlightedText, text);
    p.setColor(QPalette::Link, highlight);
    // setColor without a group writes all three colour groups, so the disabled colours must come
    // after the general ones or they would be overwritten.
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Text, disabledText);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x40, 0x40, 0x40));
    return p;
}

// Among rules of equal weight the later one wins: a pressed button is also hovered, and turns blue
// only because the pressed rule follows the hover rule. A rule with # reaches only widgets of that
// object name, so renaming such a widget loses its look.
QString darkStyleSheet() {
    return QStringLiteral(
        "QPushButton { color: #ffffff; background-color: #333333; border: 1px solid #5a5a5a;"
        " padding: 2px 8px; }\n"
        "QPushButton:hover { background-color: #404040; }\n"
        "QPushButton:pressed { background-color: #1ba1e2; }\n"
        "QPushButton:focus { border: 1px solid #1ba1e2; }\n"
        "QPushButton:disabled { color: #808080; border-color: #404040; }\n"
        // The window menu's button: a light icon on the dark banner, at rest and under the
        // mouse, with the focus frame of the other controls.
        "QToolButton#WindowMenuButton { background: transparent; border: 1px solid transparent;"
        " border-radius: 3px; }\n"
        "QToolButton#WindowMenuButton:hover { background-color: #404040; }\n"
        "QToolButton#WindowMenuButton:pressed { background-color: #1ba1e2; }\n"
        "QToolButton#WindowMenuButton:focus { border-color: #1ba1e2; }\n"
        // The grid shows that it has the keyboard.
        "QTableView#grid { border: 1px solid #3a3a3a; }\n"
        "QTableView#grid:focus { border: 1px solid #1ba1e2; }\n"
        // The counts window's tables in the grid's colours.
        "QTableView#usersTable, QTableView#gagesTable { background-color: #000000; color: "
        "#ffffff; gridline-color: #808080; selection-background-color: #ffdead;"
        " selection-color: #000000; border: 1px solid #3a3a3a; }\n"
        "QTableView#usersTable:focus, QTableView#gagesTable:focus { border: 1px solid #1ba1e2; }\n"
        "QLabel#countsSummary, QLabel#usersTableTitle, QLabel#gagesTableTitle { color: #ffffff; "
        "}\n");
}

QStyle* fusionStyle() {
    // The pointer clears itself when the application object deletes the style, so a later
    // application gets a new one.
    static QPointer<QStyle> shared;
    if (shared.isNull() && qApp != nullptr) {
        // If Fusion cannot be made, the pointer stays null and the next call tries again; applyTo
        // then keeps the widget's present style.
        if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
            shared = new ContrastStyle(fusion);
            shared->setParent(qApp);
        }
    }
    return shared.data();
}

void applyDarkStyle(QWidget* widget) {
    // The book may go at once: the widget keeps its own palette and sheet, and the style belongs
    // to the application object.
    const StyleBook look;
    look.applyTo(widget);
}

// Prefers the book of MainWindow wherever that window stands in the list, then the first book
// found in another window, then the fallback. The window name must match exactly, capitals
// included.
StyleBook* mainStyleBook() {
    StyleBook* any = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* book = window->findChild<StyleBook*>(QLatin1String(kStyleBookName),
                                                   Qt::FindDirectChildrenOnly);
        // A window without a book is passed over, even MainWindow, so another window's book can
        // still be taken.
        if (book == nullptr)
            continue;
        if (window->objectName() == QLatin1String(kMainWindowName))
            return book;
        if (any == nullptr)
            any = book;
    }
    if (any != nullptr)
        return any;
    static QPointer<StyleBook> fallback;
    if (fallback.isNull() && qApp != nullptr) {
        fallback = new StyleBook(qApp);
        fallback->setObjectName(QLatin1String(kStyleBookName));
    }
    return fallback.data();
}
