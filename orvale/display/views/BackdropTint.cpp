/*
 * Folds the fixed tint and the configurable black layer into one colour, so that a backdrop takes
 * a single antialiased fill.
 */
#include "orvale/display/views/BackdropTint.h"

#include <QPainter>

#include <algorithm>

namespace BackdropTint {

QColor materialTint()
{
    return QColor::fromRgbF(0, 0, 0, 0.55f);
}

QColor backdropColor(bool materialOn, double blackOpacity, bool compositorRunning)
{
    // With the material off the result is opaque black, whatever blackOpacity says.
    if (!compositorRunning || !materialOn)
        return QColor(Qt::black);
    // Black over black at two opacities is black at 1 − (1 − a)(1 − b).
    const double tint = materialTint().alphaF();
    const double layer = std::clamp(blackOpacity, 0.0, 1.0);
    // A layer of 0.5 over the 0.55 tint gives 1 − 0.45 × 0.5 = 0.775.
    return QColor::fromRgbF(0, 0, 0, float(1.0 - (1.0 - tint) * (1.0 - layer)));
}

void paint(QPainter& painter, const QPainterPath& outline, bool materialOn, double blackOpacity,
           bool compositorRunning)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(outline, backdropColor(materialOn, blackOpacity, compositorRunning));
    painter.restore();
}

} // namespace BackdropTint
