#include "orvale/app/AnimatedChange.h"

namespace {

std::optional<AnimatedChange::Animation> running;
quint64 lastSerial = 0;

} // namespace

namespace AnimatedChange {

void run(int durationMs, const QEasingCurve& curve, const std::function<void()>& change)
{
    // A change made inside another one belongs to the outer one.
    if (running) {
        change();
        return;
    }
    running = Animation{durationMs, curve, ++lastSerial};
    struct Reset {
        ~Reset() { running.reset(); }
    } reset;
    change();
}

std::optional<Animation> current()
{
    return running;
}

} // namespace AnimatedChange
