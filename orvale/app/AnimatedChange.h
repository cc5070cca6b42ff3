#pragma once

#include <QEasingCurve>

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

} // namespace AnimatedChange
