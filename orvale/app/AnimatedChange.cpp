/*
 * Holds the one animation in force while a change runs, so that a view updated during it can take
 * over its time and curve.
 */
#include "orvale/app/AnimatedChange.h"

#include <QVariantAnimation>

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
    // Clears the state even when change() throws, so the next change does not count as nested.
    struct Reset {
        ~Reset() { running.reset(); }
    } reset;
    change();
}

std::optional<Animation> current()
{
    return running;
}

bool animate(QVariantAnimation& animation, double from, double to, bool onScreen)
{
    // An animation still running would go on towards the old value.
    animation.stop();
    if (!running || running->durationMs <= 0 || !onScreen || from == to)
        return false;
    animation.setStartValue(from);
    animation.setEndValue(to);
    animation.setDuration(running->durationMs);
    animation.setEasingCurve(running->curve);
    animation.start();
    return true;
}

} // namespace AnimatedChange
