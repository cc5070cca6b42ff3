#pragma once

#include <QEasingCurve>

class QVariantAnimation;

#include <functional>
#include <optional>

// A change made through AnimatedChange::run is shown animated, over the given time and along
// the given curve, by every view that shows a value it changes; views that see a change
// outside of it show the new value at once.
namespace AnimatedChange {

struct Animation {
    int durationMs = 0;
    QEasingCurve curve;
    // Tells one change from the next, so a view starts one animation per change.
    quint64 serial = 0;
};

void run(int durationMs, const QEasingCurve& curve, const std::function<void()>& change);
// The animation of the change being made now, if any.
std::optional<Animation> current();

// Starts `animation` from `from` to `to` as the change being made asks when the view showing
// it is on screen. Returns false, with the animation stopped, when the view is to show `to`
// at once.
bool animate(QVariantAnimation& animation, double from, double to, bool onScreen);

} // namespace AnimatedChange
