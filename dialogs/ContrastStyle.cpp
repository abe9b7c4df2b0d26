/*
 * Draws focus frames itself and puts a one-pixel outline over the check boxes and radio buttons
 * that the base style has drawn; every other primitive goes to the base style unchanged.
 */
#include "dialogs/ContrastStyle.h"

#include <QPainter>
#include <QStyleOption>

ContrastStyle::ContrastStyle(QStyle* base) : QProxyStyle(base) {}

void ContrastStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                  QPainter* painter, const QWidget* widget) const {
    // An indicator takes the focus colour only when it has the focus and a key moved it there;
    // otherwise it gets the grey outline.
    const bool keyboardFocus =
        option->state.testFlag(State_HasFocus) && option->state.testFlag(State_KeyboardFocusChange);
    switch (element) {
    case PE_FrameFocusRect:
        // Only after a key moved the focus, as Fusion does; then a clear line.
        if (option->state.testFlag(State_KeyboardFocusChange)) {
            painter->save();
            painter->setPen(QColor::fromRgba(kFocusFrame));
            painter->setBrush(Qt::NoBrush);
            // The pen also paints the far edges, so a 20 by 10 area is drawn as 19 by 9 to stay
            // inside.
            painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
            painter->restore();
        }
        return;
    case PE_IndicatorCheckBox:
    case PE_IndicatorRadioButton: {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        // Fusion's fill and mark stay; the outline is drawn over them.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(QPen(QColor::fromRgba(keyboardFocus ? kFocusFrame : kIndicatorOutline), 1));
        painter->setBrush(Qt::NoBrush);
        // Half a pixel in, so the antialiased line fills whole pixels instead of blurring over
        // two.
        const QRectF box = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
        if (element == PE_IndicatorCheckBox)
            painter->drawRect(box);
        else
            painter->drawEllipse(box);
        painter->restore();
        return;
    }
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}
