#include "dialogs/FloatAnimation.h"

FloatAnimation::FloatAnimation(QObject* parent, Setter setter)
    : QObject(parent), setter_(std::move(setter)) {
    // The timeline runs linearly over [0, 1]; the curve and the way back are applied here.
    timeline_.setStartValue(0.0);
    timeline_.setEndValue(1.0);
    updateTimeline();
    connect(&timeline_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (FEnabled && setter_)
            setter_(valueForProgress(value.toReal()));
    });
}

void FloatAnimation::setDuration(int ms) {
    FDuration = qMax(1, ms);
    updateTimeline();
}

void FloatAnimation::setLoop(bool loop) {
    FLoop = loop;
    updateTimeline();
}

void FloatAnimation::setAutoReverse(bool autoReverse) {
    FAutoReverse = autoReverse;
    updateTimeline();
}

void FloatAnimation::updateTimeline() {
    timeline_.setDuration(FAutoReverse ? 2 * FDuration : FDuration);
    timeline_.setLoopCount(FLoop ? -1 : 1);
}

qreal FloatAnimation::valueForProgress(qreal progress) const {
    qreal phase = progress;
    if (FAutoReverse)
        phase = progress <= 0.5 ? 2 * progress : 2 - 2 * progress;
    return FStartValue + (FStopValue - FStartValue) * FInterpolation.valueForProgress(phase);
}

qreal FloatAnimation::valueAt(int ms) const {
    const int total = timeline_.duration();
    if (FLoop)
        ms %= total;
    return valueForProgress(qBound(0.0, qreal(ms) / total, 1.0));
}

void FloatAnimation::setEnabled(bool enabled) {
    if (enabled == FEnabled)
        return;
    FEnabled = enabled;
    if (enabled) {
        timeline_.stop();
        timeline_.setCurrentTime(0);
        if (setter_)
            setter_(FStartValue);
        timeline_.start();
    } else {
        timeline_.stop();
        if (setter_)
            setter_(FStopValue);
    }
}
