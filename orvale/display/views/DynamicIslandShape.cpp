/*
 * Builds a closed outline from straight edges and quadratic curves, and blends two such shapes
 * linearly. The sides stand topInset in from the rectangle's edges: for a width of 200 and an
 * inset of 10 they run at x = 10 and x = 190.
 */
#include "orvale/display/views/DynamicIslandShape.h"

QPainterPath DynamicIslandShape::path(const QRectF& rect) const
{
    return path(rect.width(), rect.height());
}

QPainterPath DynamicIslandShape::path(double w, double h) const
{
    const double e = topInset;
    const double r = bottomRadius;
    QPainterPath outline;
    outline.moveTo(0, 0);
    outline.quadTo(e, 0, e, e);
    outline.lineTo(e, h - r);
    // The control point is the square corner itself, so the curve meets the side and the bottom
    // edge tangentially.
    outline.quadTo(e, h, e + r, h);
    outline.lineTo(w - e - r, h);
    outline.quadTo(w - e, h, w - e, h - r);
    outline.lineTo(w - e, e);
    outline.quadTo(w - e, 0, w, 0);
    outline.closeSubpath();
    return outline;
}

DynamicIslandShape DynamicIslandShape::interpolate(const DynamicIslandShape& from,
                                                   const DynamicIslandShape& to, double t)
{
    return {from.topInset + (to.topInset - from.topInset) * t,
            from.bottomRadius + (to.bottomRadius - from.bottomRadius) * t};
}
