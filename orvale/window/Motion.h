#pragma once

#include <QEasingCurve>

class QVariantAnimation;

// Animation settings shared by the window's views. Tests switch motion off so that every
// animated value reaches its end at once.
namespace Motion {

bool enabled();
void setEnabled(bool enabled);

// A spring of the given response, as an overshooting curve when the damping lets it ring.
QEasingCurve spring(double dampingFraction);
int durationMs(double responseSeconds);

// The animation's value now: its start value before it has first run.
double valueOf(const QVariantAnimation& animation);

// Starts `animation` from its current value to `end`, or jumps there when motion is off.
void animateTo(QVariantAnimation& animation, double end, int durationMs, const QEasingCurve& curve,
               int delayMs = 0);

} // namespace Motion
