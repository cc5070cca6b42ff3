#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// Painted stand-ins for the symbols of the overlay's controls, drawn to fill a square.
enum class PromptIcon {
    stop,
    forward,
    backwardEnd,
    play,
    pause,
    mic,
    micSlash,
    xmark,
    checkmarkCircle,
};

namespace PromptIcons {

// Draws `icon` centred in `rect` at the size of the smaller side, in `color`.
void paint(QPainter& painter, PromptIcon icon, const QRectF& rect, const QColor& color);

} // namespace PromptIcons
