/*
 * Declares the factories that give a panel its content widget, one for each kind of panel. They
 * return QWidget pointers, so code that includes this header does not depend on the concrete view
 * classes.
 */
#pragma once

#include "orvale/core/SettingsOptions.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

// Declarations are enough here: these types appear only as references or inside a shared_ptr,
// which accepts an incomplete type.
class NotchFrameTracker;
class NotchSettings;
class OverlayContent;
class SpeechRecognizer;

// Builds the view that fills each kind of overlay panel.
namespace OverlayViews {

QWidget* makePinnedView(OverlayContent& content, SpeechRecognizer& recognizer, NotchSettings& settings,
                        double menuBarHeight, double baseTextHeight, double maxExtraHeight,
                        std::shared_ptr<NotchFrameTracker> tracker, bool translucent);
QWidget* makeFloatingView(OverlayContent& content, SpeechRecognizer& recognizer, NotchSettings& settings,
                          bool followingCursor, bool translucent);
QWidget* makeExternalDisplayView(OverlayContent& content, SpeechRecognizer& recognizer,
                                 NotchSettings& settings, std::optional<MirrorAxis> mirrorAxis);
QWidget* makeStopButtonView(std::function<void()> onStop, bool translucent);

} // namespace OverlayViews
