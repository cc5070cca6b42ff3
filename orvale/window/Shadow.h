#pragma once

#include <QColor>
#include <QImage>

// Soft drop shadows painted behind shapes; X11 windows have no shadow facility of their own.
namespace Shadow {

// The silhouette of `source` (its alpha) in `color`, blurred by about `radius` pixels and
// grown by the radius on every side.
QImage of(const QImage& source, double radius, const QColor& color);

} // namespace Shadow
