// A property animation that is switched on and off: enabling it starts it from its start
// value, disabling it stops it and leaves the property at its stop value. It drives the
// property through a setter, so any number-valued property of any object can be animated.
#pragma once

#include <QEasingCurve>
#include <QObject>
#include <QVariantAnimation>
#include <functional>

class FloatAnimation : public QObject {
    Q_OBJECT
public:
    using Setter = std::function<void(qreal value)>;

    FloatAnimation(QObject* parent, Setter setter);

    qreal startValue() const { return startValue_; }
    void setStartValue(qreal value) { startValue_ = value; }
    qreal stopValue() const { return stopValue_; }
    void setStopValue(qreal value) { stopValue_ = value; }
    // One run from start to stop value, in milliseconds (auto-reverse adds the way back).
    int duration() const { return duration_; }
    void setDuration(int ms);
    bool loop() const { return loop_; }
    void setLoop(bool loop);
    bool autoReverse() const { return autoReverse_; }
    void setAutoReverse(bool autoReverse);
    // The curve of one run; the way back retraces it.
    QEasingCurve interpolation() const { return interpolation_; }
    void setInterpolation(const QEasingCurve& curve) { interpolation_ = curve; }

    bool isEnabled() const { return enabled_; }
    // Starting from the start value on false -> true, stopping on true -> false.
    void setEnabled(bool enabled);
    bool isRunning() const { return timeline_.state() == QAbstractAnimation::Running; }

    // The property value at a time since the start (milliseconds, wrapping when looping).
    qreal valueAt(int ms) const;
    // Moves a running animation to a time since its start (for tests and inspection).
    void setCurrentTime(int ms) { timeline_.setCurrentTime(ms); }

private:
    void updateTimeline();
    qreal valueForProgress(qreal progress) const;

    Setter setter_;
    QVariantAnimation timeline_;
    qreal startValue_ = 0;
    qreal stopValue_ = 0;
    int duration_ = 200;
    bool loop_ = false;
    bool autoReverse_ = false;
    bool enabled_ = false;
    QEasingCurve interpolation_{QEasingCurve::Linear};
};
