/*
 * Retargets running or idle QVariantAnimations from their present value, with helpers for curves
 * and durations and one shared switch that makes changes land at once.
 */
#include "orvale/window/Motion.h"

#include <QTimer>
#include <QVariantAnimation>

namespace {

bool motionEnabled = true;

} // namespace

namespace Motion {

bool enabled()
{
    return motionEnabled;
}

void setEnabled(bool enabled)
{
    motionEnabled = enabled;
}

QEasingCurve spring(double dampingFraction)
{
    // From 0.8 up nothing overshoots; 0.5 gives 1.70158 * 0.5 * 2 = 1.70158.
    if (dampingFraction >= 0.8)
        return QEasingCurve(QEasingCurve::OutCubic);
    QEasingCurve curve(QEasingCurve::OutBack);
    // Less damping rings more.
    curve.setOvershoot(1.70158 * (1.0 - dampingFraction) * 2.0);
    return curve;
}

int durationMs(double responseSeconds)
{
    return int(responseSeconds * 1000.0 * 1.4);
}

double valueOf(const QVariantAnimation& animation)
{
    const QVariant v = animation.currentValue();
    return v.isValid() ? v.toDouble() : animation.startValue().toDouble();
}

void animateTo(QVariantAnimation& animation, double end, int duration, const QEasingCurve& curve, int delayMs)
{
    // Read before the new start and end values are set, because setting them recomputes the
    // current value.
    const QVariant current =
        animation.currentValue().isValid() ? animation.currentValue() : animation.startValue();
    animation.stop();
    if (!motionEnabled || duration <= 0) {
        animation.setStartValue(end);
        animation.setEndValue(end);
        animation.setDuration(1);
        animation.start();
        // Reaching the 1 ms duration finishes the run inside this call, so the end value already
        // holds on return.
        animation.setCurrentTime(1);
        return;
    }
    animation.setStartValue(current.isValid() ? current.toDouble() : end);
    animation.setEndValue(end);
    animation.setDuration(duration);
    animation.setEasingCurve(curve);
    if (delayMs <= 0) {
        animation.start();
        return;
    }
    // The animation is the timer's context, so destroying it cancels the delayed start.
    QTimer::singleShot(delayMs, &animation, [&animation] {
        if (animation.state() == QAbstractAnimation::Stopped)
            animation.start();
    });
}

} // namespace Motion
