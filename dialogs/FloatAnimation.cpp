/*
 * Maps a linear timeline to property values and hands them to the setter. While enabled, each
 * timeline change passes through valueForProgress, which applies auto-reverse, then the curve,
 * then the start and stop values. setEnabled writes the start and stop values itself when it
 * switches.
 */
#include "dialogs/FloatAnimation.h"

FloatAnimation::FloatAnimation(QObject* parent, Setter setter)
    : QObject(parent), setter_(std::move(setter)) {
    // The timeline runs linearly over [0, 1]; the curve and the way back are applied here.
    timeline_.setStartValue(0.0);
    timeline_.setEndValue(1.0);
    updateTimeline();
    connect(&timeline_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (enabled_ && setter_)
            setter_(valueForProgress(value.toReal()));
    });
}

void FloatAnimation::setDuration(int ms) {
    // At least 1 ms, so valueAt never divides by zero.
    duration_ = qMax(1, ms);
    updateTimeline();
}

void FloatAnimation::setLoop(bool loop) {
    loop_ = loop;
    updateTimeline();
}

void FloatAnimation::setAutoReverse(bool autoReverse) {
    autoReverse_ = autoReverse;
    updateTimeline();
}

void FloatAnimation::updateTimeline() {
    timeline_.setDuration(autoReverse_ ? 2 * duration_ : duration_);
    timeline_.setLoopCount(loop_ ? -1 : 1);
}

// With auto-reverse the second half runs backwards: progress 0.25 and 0.75 both give phase 0.5.
qreal FloatAnimation::valueForProgress(qreal progress) const {
    qreal phase = progress;
    if (autoReverse_)
        phase = progress <= 0.5 ? 2 * progress : 2 - 2 * progress;
    return startValue_ + (stopValue_ - startValue_) * interpolation_.valueForProgress(phase);
}

qreal FloatAnimation::valueAt(int ms) const {
    const int total = timeline_.duration();
    if (loop_)
        ms %= total;
    return valueForProgress(qBound(0.0, qreal(ms) / total, 1.0));
}

void FloatAnimation::setEnabled(bool enabled) {
    // A run that has ended by itself still counts as enabled; disable it first to start it again.
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    if (enabled) {
        timeline_.stop();
        timeline_.setCurrentTime(0);
        // Written here because the timeline reports only values that changed.
        if (setter_)
            setter_(startValue_);
        timeline_.start();
    } else {
        timeline_.stop();
        if (setter_)
            setter_(stopValue_);
    }
}
