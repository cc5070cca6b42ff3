#pragma once

#include <QRect>

#include <functional>
#include <optional>

class NotchSettings;

// What the settings sheet asks of its live overlay preview; NotchPreviewController is the
// real one.
class PreviewControl {
public:
    virtual ~PreviewControl() = default;

    // Brings an existing panel to the front, or builds one at the top of the main screen.
    virtual void show(NotchSettings& settings) = 0;
    // Removes the panel; the next show builds a new one.
    virtual void dismiss() = 0;
    // Hides the panel and keeps it for the next show.
    virtual void orderOut() = 0;
    virtual void startFollowingCursor(NotchSettings& settings) = 0;
    virtual void stopFollowingCursor() = 0;
    // Holds the frame to return to, that is: follows the pointer.
    virtual bool isFollowing() const = 0;
    // Where the miniature is drawn on the screen once it has settled, while the panel is up
    // and stays in its place (not while it follows the pointer); nothing otherwise.
    virtual std::optional<QRect> drawnArea(const NotchSettings& settings) const = 0;
    // Called whenever the panel or its miniature has moved, changed size or come up.
    virtual void setAreaChangedHandler(std::function<void()> handler) = 0;
};
