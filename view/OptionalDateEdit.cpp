/*
 * Stands for an empty date with the box's minimum date, which QDateEdit shows as the prompt.
 * optionalDate() turns that minimum into an invalid date and setOptionalDate() turns an invalid
 * date back into it, so both must go by the same minimum.
 */
#include "view/OptionalDateEdit.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

// Earlier than any date a log holds: the box's "no date".
const QDate kNoDate(1800, 1, 1);

} // namespace

OptionalDateEdit::OptionalDateEdit(const QString& prompt, QWidget* parent) : QDateEdit(parent) {
    setCalendarPopup(true);
    setMinimumDate(kNoDate);
    setSpecialValueText(prompt);
    // Set before the connection below, so construction emits no optionalDateChanged().
    setDate(kNoDate);
    calendarWidget()->installEventFilter(this);
    connect(this, &QDateEdit::dateChanged, this, &OptionalDateEdit::optionalDateChanged);
}

QDate OptionalDateEdit::optionalDate() const {
    return date() == minimumDate() ? QDate() : date();
}

void OptionalDateEdit::setOptionalDate(const QDate& date) {
    setDate(date.isValid() ? date : minimumDate());
}

void OptionalDateEdit::keyPressEvent(QKeyEvent* event) {
    // Only a fully selected text empties the box; otherwise the key edits the date as usual.
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) &&
        (optionalDate().isValid() && lineEdit()->selectedText() == lineEdit()->text())) {
        clearDate();
        return;
    }
    QDateEdit::keyPressEvent(event);
}

bool OptionalDateEdit::eventFilter(QObject* watched, QEvent* event) {
    // An empty box's calendar would open in the year 1800.
    if (watched == calendarWidget() && event->type() == QEvent::Show && !optionalDate().isValid()) {
        const QDate today = QDate::currentDate();
        calendarWidget()->setCurrentPage(today.year(), today.month());
    }
    return QDateEdit::eventFilter(watched, event);
}
