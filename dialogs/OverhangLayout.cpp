#include "dialogs/OverhangLayout.h"

OverhangLayout::OverhangLayout(QWidget* parent, QPointF position, QSize size)
    : QWidget(parent), FSize(size) {
    setPosition(position);
}

void OverhangLayout::setPosition(QPointF position) {
    FPosition = position;
    setGeometry(qRound(position.x()) - kOverhang, qRound(position.y()) - kOverhang,
                FSize.width() + 2 * kOverhang, FSize.height() + 2 * kOverhang);
}

void OverhangLayout::place(QWidget* child, int x, int y, int width, int height) {
    child->setGeometry(x + kOverhang, y + kOverhang, width, height);
}
