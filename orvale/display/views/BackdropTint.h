#pragma once

#include <QColor>
#include <QPainterPath>

class QPainter;

// The one backdrop rule of the overlay and the settings preview. No blur exists behind a window
// here, so one fixed dark tint stands in for both materials (the pinned overlay's blur and the
// floating card's glass), with the black layer of the configured opacity over it; without a
// compositor the backdrop is opaque black.
namespace BackdropTint {

// The stand-in for the material: black at 0.55.
QColor materialTint();
// The colour that the tint plus a black layer of `blackOpacity` make, as one fill.
QColor backdropColor(bool materialOn, double blackOpacity, bool compositorRunning);
// Fills `outline` with the backdrop.
void paint(QPainter& painter, const QPainterPath& outline, bool materialOn, double blackOpacity,
           bool compositorRunning);

} // namespace BackdropTint
