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

    qreal StartValue() const { return FStartValue; }
    void setStartValue(qreal value) { FStartValue = value; }
    qreal StopValue() const { return FStopValue; }
    void setStopValue(qreal value) { FStopValue = value; }
    // One run from start to stop value, in milliseconds (auto-reverse adds the way back).
    int Duration() const { return FDuration; }
    void setDuration(int ms);
    bool Loop() const { return FLoop; }
    void setLoop(bool loop);
    bool AutoReverse() const { return FAutoReverse; }
    void setAutoReverse(bool autoReverse);
    // The curve of one run; the way back retraces it.
    QEasingCurve Interpolation() const { return FInterpolation; }
    void setInterpolation(const QEasingCurve& curve) { FInterpolation = curve; }

    bool Enabled() const { return FEnabled; }
    // Starting from the start value on false -> true, stopping on true -> false.
    void setEnabled(bool enabled);
    bool Running() const { return timeline_.state() == QAbstractAnimation::Running; }

    // The property value at a time since the start (milliseconds, wrapping when looping).
    qreal valueAt(int ms) const;
    // Moves a running animation to a time since its start (for tests and inspection).
    void setCurrentTime(int ms) { timeline_.setCurrentTime(ms); }

private:
    void updateTimeline();
    qreal valueForProgress(qreal progress) const;

    Setter setter_;
    QVariantAnimation timeline_;
    qreal FStartValue = 0;
    qreal FStopValue = 0;
    int FDuration = 200;
    bool FLoop = false;
    bool FAutoReverse = false;
    bool FEnabled = false;
    QEasingCurve FInterpolation{QEasingCurve::Linear};
};
