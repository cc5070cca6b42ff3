#pragma once

#include <QEasingCurve>
#include <QPointF>

class QVariantAnimation;

// The animation curves of the overlay: cubic Béziers of the usual ease-in, ease-out and
// ease-in-out shapes.
namespace Easing {
QEasingCurve easeIn();
QEasingCurve easeOut();
QEasingCurve easeInOut();
// Restarts an animation from one value to another.
void animate(QVariantAnimation& animation, double from, double to, int ms, const QEasingCurve& curve);
} // namespace Easing
