#pragma once

#include <QPainterPath>
#include <QRectF>

// The outline of the pinned overlay: the top edge spans the whole width, the upper corners
// curve inwards over `topInset` into the sides, and the lower corners are cut by curves that
// start `bottomRadius` from the corner. Built in the rectangle's own coordinates (origin at
// its top-left, y down); the rectangle's position is ignored.
//
// Takes: topInset and bottomRadius in points; interpolate() animates both at once.
struct DynamicIslandShape {
    double topInset = 0;
    double bottomRadius = 0;

    QPainterPath path(const QRectF& rect) const;
    QPainterPath path(double width, double height) const;
    static DynamicIslandShape interpolate(const DynamicIslandShape& from, const DynamicIslandShape& to,
                                          double t);
    bool operator==(const DynamicIslandShape& other) const = default;
};
