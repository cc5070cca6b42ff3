/*
 * Constructs the concrete widget for each kind of overlay panel and hands it back as a plain
 * QWidget, so callers need none of the view headers. No parent is passed to the constructors,
 * which leaves the caller to take ownership of each result.
 */
#include "orvale/display/overlay/OverlayViews.h"

#include "orvale/display/overlay/ExternalDisplayView.h"
#include "orvale/display/overlay/FloatingOverlayView.h"
#include "orvale/display/overlay/NotchOverlayView.h"
#include "orvale/display/views/StopButtonView.h"

namespace OverlayViews {

QWidget* makePinnedView(OverlayContent& content, SpeechRecognizer& recognizer, NotchSettings& settings,
                        double menuBarHeight, double baseTextHeight, double maxExtraHeight,
                        std::shared_ptr<NotchFrameTracker> tracker, bool translucent)
{
    // Moving the tracker passes on this function's own reference; copies the caller kept still
    // share the same object.
    auto* view = new NotchOverlayView(content, recognizer, settings, menuBarHeight, baseTextHeight,
                                      maxExtraHeight, std::move(tracker));
    // Set before the view is returned, so the flag is in place before a caller can show it.
    view->setTranslucentPanel(translucent);
    return view;
}

QWidget* makeFloatingView(OverlayContent& content, SpeechRecognizer& recognizer, NotchSettings& settings,
                          bool followingCursor, bool translucent)
{
    auto* view = new FloatingOverlayView(content, recognizer, settings, followingCursor);
    view->setTranslucentPanel(translucent);
    return view;
}

QWidget* makeExternalDisplayView(OverlayContent& content, SpeechRecognizer& recognizer,
                                 NotchSettings& settings, std::optional<MirrorAxis> mirrorAxis)
{
    // No translucency flag is taken here, unlike in the other three factories.
    return new ExternalDisplayView(content, recognizer, settings, mirrorAxis);
}

QWidget* makeStopButtonView(std::function<void()> onStop, bool translucent)
{
    auto* view = new StopButtonView();
    view->setOnStop(std::move(onStop));
    view->setTranslucentPanel(translucent);
    return view;
}

} // namespace OverlayViews
