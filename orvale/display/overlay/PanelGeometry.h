#pragma once

#include "orvale/core/SettingsOptions.h"
#include "orvale/platform/panels/ScreenSource.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

// Where each overlay panel goes and which screen it uses. Plain rules over screen lists,
// in Qt's global coordinates (y grows downwards): a screen's top edge is frame.top(), and
// the band above its free area (the desktop's top bar) is available.top() - frame.top().
namespace PanelGeometry {

constexpr double followOffsetX = 8;
constexpr double floatingLift = 100;
constexpr double stopButtonSize = 36;
constexpr double stopButtonGap = 8;
constexpr double maxExtraHeight = 350;

// Height of the band above the free area of a screen; never negative.
double menuBarHeight(const ScreenInfo& screen);

// Hangs from the top edge, centred, W wide and T plus the top band tall.
QRectF pinnedFrame(const ScreenInfo& screen, double width, double textHeight);
// Centred horizontally, its centre 100 above the screen's centre.
QRectF floatingFrame(const ScreenInfo& screen, double width, double textHeight);
QSizeF floatingMinimumSize(double textHeight);
QSizeF floatingMaximumSize(double textHeight);
// Top-left corner 8 right of the pointer, at the pointer's height.
QRectF followingFrame(const QPointF& pointer, double width, double textHeight);
// Where the following panel goes for the pointer: as followingFrame, but its top never
// rises above the free area of the screen that holds the pointer.
QRectF followCursorFrame(const QList<ScreenInfo>& screens, const QPointF& pointer, const QSizeF& size);
QRectF stopButtonFrame(const ScreenInfo& screen);

// The pointer-in-rectangle test: left and top edges inside, right and bottom outside.
bool containsPoint(const QRectF& rect, const QPointF& point);
// The first screen, in list order, whose frame holds the point.
std::optional<int> screenIndexAt(const QList<ScreenInfo>& screens, const QPointF& point);
std::optional<int> screenIndexWithId(const QList<ScreenInfo>& screens, quint32 id);

// The screen of a reading session: the pinned screen (fixed display) or the screen under
// the pointer (follow mouse), falling back to the main screen, then to the first.
std::optional<int> sessionScreen(const QList<ScreenInfo>& screens, std::optional<int> mainIndex,
                                 NotchDisplayMode mode, quint32 pinnedScreenID, const QPointF& pointer);
// The full-screen overlay's screen: the chosen one when set and present, else the session's.
std::optional<int> fullscreenScreen(const QList<ScreenInfo>& screens, quint32 fullscreenScreenID,
                                    std::optional<int> sessionIndex);
// The external display: a screen other than the main one, the chosen one when present.
std::optional<int> externalTargetScreen(const QList<ScreenInfo>& screens, std::optional<int> mainIndex,
                                        quint32 externalScreenID);

} // namespace PanelGeometry
