/*
 * Provides a widget kOverhang larger than its design size on every side, so children can reach
 * past the design edges without being clipped; setPosition and place apply matching offsets.
 */
#include "dialogs/OverhangLayout.h"

OverhangLayout::OverhangLayout(QWidget* parent, QPointF position, QSize size)
    : QWidget(parent), designSize_(size) {
    setPosition(position);
}

void OverhangLayout::setPosition(QPointF position) {
    position_ = position;
    setGeometry(qRound(position.x()) - kOverhang, qRound(position.y()) - kOverhang,
                designSize_.width() + 2 * kOverhang, designSize_.height() + 2 * kOverhang);
}

void OverhangLayout::place(QWidget* child, int x, int y, int width, int height) {
    child->setGeometry(x + kOverhang, y + kOverhang, width, height);
}
