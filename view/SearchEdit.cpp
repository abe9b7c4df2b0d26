/*
 * A line edit with two trailing buttons that reports clicks and key releases as signals and leaves
 * acting on them to the listener. The constructor draws the icons, adds both actions and ties the
 * clear button's visibility to the text. Escape takes the same path as a click on the clear
 * button, so one handler serves both.
 */
#include "view/SearchEdit.h"

#include <QAction>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// The two button pictures, drawn in light grey for the dark look.
QIcon drawIcon(bool magnifier) {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0xd0, 0xd0, 0xd0), 3.0, Qt::SolidLine, Qt::RoundCap));
    if (magnifier) {
        painter.drawEllipse(QPointF(13, 13), 8, 8);
        painter.drawLine(QPointF(19, 19), QPointF(27, 27));
    } else {
        painter.drawLine(QPointF(9, 9), QPointF(23, 23));
        painter.drawLine(QPointF(23, 9), QPointF(9, 23));
    }
    return QIcon(pixmap);
}

} // namespace

SearchEdit::SearchEdit(QWidget* parent)
    : QLineEdit(parent), find_(new QAction(drawIcon(true), QStringLiteral("Find"), this)),
      clear_(new QAction(drawIcon(false), QStringLiteral("Clear"), this)) {
    find_->setObjectName(QStringLiteral("FindButton"));
    clear_->setObjectName(QStringLiteral("ClearButton"));
    addAction(clear_, QLineEdit::TrailingPosition);
    addAction(find_, QLineEdit::TrailingPosition);
    // This has to follow addAction: the buttons it looks up exist only once the line edit has
    // taken the actions.
    describeButtons(find_, QStringLiteral("Filters by the text in the box"));
    describeButtons(clear_, QStringLiteral("Empties the box and shows every entry"));
    // textChanged fires only on a change, so the state for the empty box is set by hand.
    clear_->setVisible(false);
    connect(this, &QLineEdit::textChanged, this,
            [this](const QString& text) { clear_->setVisible(!text.isEmpty()); });
    connect(find_, &QAction::triggered, this, &SearchEdit::findClicked);
    connect(clear_, &QAction::triggered, this, &SearchEdit::clearClicked);
}

// The objects associated with an action include the line edit itself, which the test against this
// leaves out.
void SearchEdit::describeButtons(QAction* action, const QString& description) {
    // The line edit draws each action as a button of its own, which a screen reader reaches.
    for (QObject* object : action->associatedObjects())
        if (auto* button = qobject_cast<QWidget*>(object); button && button != this)
            button->setAccessibleDescription(description);
}

int SearchEdit::keyCode(int qtKey) {
    return qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter ? kEnterKey : qtKey;
}

// With a modifier held, or in an empty box, Escape goes on to QLineEdit like other keys.
void SearchEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier &&
        !text().isEmpty()) {
        event->accept();
        clear_->trigger();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// A held key can send repeated releases; only the one not marked as auto-repeat is reported.
void SearchEdit::keyReleaseEvent(QKeyEvent* event) {
    QLineEdit::keyReleaseEvent(event);
    if (!event->isAutoRepeat())
        emit keyReleased(keyCode(event->key()));
}
