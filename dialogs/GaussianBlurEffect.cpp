/*
 * Keeps the blur amount and derives Qt's blur radius from it: the initial 1.0 gives 3 pixels.
 */
#include "dialogs/GaussianBlurEffect.h"

GaussianBlurEffect::GaussianBlurEffect(QObject* parent) : QGraphicsBlurEffect(parent) {
    setBlurHints(QGraphicsBlurEffect::PerformanceHint);
    setBlurAmount(1.0);
}

void GaussianBlurEffect::setBlurAmount(qreal amount) {
    blurAmount_ = amount;
    setBlurRadius(amount * kRadiusPerAmount);
}
