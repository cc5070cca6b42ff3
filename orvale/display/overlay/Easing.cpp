/*
 * Builds the three curves from their inner control points and restarts animations with them.
 */
#include "orvale/display/overlay/Easing.h"

#include <QVariantAnimation>

namespace {

QEasingCurve bezier(double x1, double y1, double x2, double y2)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The spline starts at (0, 0) by itself, so only its end at (1, 1) is given.
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve;
}

} // namespace

namespace Easing {

QEasingCurve easeIn()
{
    return bezier(0.42, 0, 1, 1);
}

QEasingCurve easeOut()
{
    return bezier(0, 0, 0.58, 1);
}

QEasingCurve easeInOut()
{
    return bezier(0.42, 0, 0.58, 1);
}

void animate(QVariantAnimation& animation, double from, double to, int ms, const QEasingCurve& curve)
{
    // Stopped first, so that the new values do not disturb a run in progress.
    animation.stop();
    animation.setStartValue(from);
    animation.setEndValue(to);
    animation.setDuration(ms);
    animation.setEasingCurve(curve);
    animation.start();
}

} // namespace Easing
