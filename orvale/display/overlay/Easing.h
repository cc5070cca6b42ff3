#pragma once

#include <QEasingCurve>
#include <QPointF>

// The animation curves of the overlay: cubic Béziers of the usual ease-in, ease-out and
// ease-in-out shapes.
namespace Easing {
QEasingCurve easeIn();
QEasingCurve easeOut();
QEasingCurve easeInOut();
} // namespace Easing
