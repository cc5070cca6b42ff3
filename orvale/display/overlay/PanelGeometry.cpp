/*
 * Computes panel rectangles and picks screens from plain values, keeping no state between calls.
 * The frame functions take a screen or a pointer position and return a rectangle in global
 * coordinates. The screen functions return an index into the list they were given, so an index
 * holds only as long as that list is unchanged, and an empty optional means that nothing matched.
 */
#include "orvale/display/overlay/PanelGeometry.h"

#include <algorithm>

namespace PanelGeometry {

double menuBarHeight(const ScreenInfo& screen)
{
    // A free area starting 25 below the frame's top gives 25; one starting at or above it gives 0.
    return std::max(0.0, screen.available.top() - screen.frame.top());
}

QRectF pinnedFrame(const ScreenInfo& screen, double width, double textHeight)
{
    // The band is added to the text height because the panel starts at the screen's very top: text
    // 150 under a band of 25 makes a panel 175 tall.
    const double height = textHeight + menuBarHeight(screen);
    return QRectF(screen.frame.center().x() - width * 0.5, screen.frame.top(), width, height);
}

QRectF floatingFrame(const ScreenInfo& screen, double width, double textHeight)
{
    const QPointF centre = screen.frame.center();
    // With the screen's centre at y 540 and a text height of 200, the top is 540 - 100 - 100 =
    // 340, which puts the panel's centre at 440.
    return QRectF(centre.x() - width * 0.5, centre.y() - floatingLift - textHeight * 0.5, width, textHeight);
}

QSizeF floatingMinimumSize(double textHeight)
{
    return QSizeF(280, textHeight);
}

QSizeF floatingMaximumSize(double textHeight)
{
    return QSizeF(500, textHeight + maxExtraHeight);
}

QRectF followingFrame(const QPointF& pointer, double width, double textHeight)
{
    return QRectF(pointer.x() + followOffsetX, pointer.y(), width, textHeight);
}

QRectF followCursorFrame(const QList<ScreenInfo>& screens, const QPointF& pointer, const QSizeF& size)
{
    double top = pointer.y();
    // A pointer outside every screen leaves the top at the pointer's own height.
    if (const auto index = screenIndexAt(screens, pointer)) {
        const double freeTop = screens.at(*index).available.top();
        if (freeTop > top)
            top = freeTop;
    }
    return QRectF(QPointF(pointer.x() + followOffsetX, top), size);
}

QRectF stopButtonFrame(const ScreenInfo& screen)
{
    return QRectF(screen.frame.center().x() - stopButtonSize * 0.5, screen.available.top() + stopButtonGap,
                  stopButtonSize, stopButtonSize);
}

bool containsPoint(const QRectF& rect, const QPointF& point)
{
    // Half-open edges give a point on the border of two adjoining screens to just one: x = 1920
    // belongs to the screen that starts there, not to the one ending there. QRectF::contains would
    // accept both.
    return point.x() >= rect.left() && point.x() < rect.left() + rect.width() && point.y() >= rect.top() &&
           point.y() < rect.top() + rect.height();
}

std::optional<int> screenIndexAt(const QList<ScreenInfo>& screens, const QPointF& point)
{
    for (int i = 0; i < screens.size(); ++i) {
        if (containsPoint(screens.at(i).frame, point))
            return i;
    }
    return std::nullopt;
}

std::optional<int> screenIndexWithId(const QList<ScreenInfo>& screens, quint32 id)
{
    for (int i = 0; i < screens.size(); ++i) {
        if (screens.at(i).id == id)
            return i;
    }
    return std::nullopt;
}

namespace {

std::optional<int> mainOrFirst(const QList<ScreenInfo>& screens, std::optional<int> mainIndex)
{
    // A stale index is ignored: index 2 in a list of two screens falls through to 0.
    if (mainIndex && *mainIndex >= 0 && *mainIndex < screens.size())
        return mainIndex;
    if (!screens.isEmpty())
        return 0;
    return std::nullopt;
}

} // namespace

std::optional<int> sessionScreen(const QList<ScreenInfo>& screens, std::optional<int> mainIndex,
                                 NotchDisplayMode mode, quint32 pinnedScreenID, const QPointF& pointer)
{
    std::optional<int> chosen;
    if (mode == NotchDisplayMode::fixedDisplay)
        chosen = screenIndexWithId(screens, pinnedScreenID);
    else
        chosen = screenIndexAt(screens, pointer);
    // Nothing is chosen when the pinned screen is absent or the pointer is on no screen. After the
    // fallback, the result is empty only for an empty list.
    return chosen ? chosen : mainOrFirst(screens, mainIndex);
}

std::optional<int> fullscreenScreen(const QList<ScreenInfo>& screens, quint32 fullscreenScreenID,
                                    std::optional<int> sessionIndex)
{
    // An ID of 0 means no screen was chosen, so it is never looked up.
    if (fullscreenScreenID != 0) {
        if (const auto index = screenIndexWithId(screens, fullscreenScreenID))
            return index;
    }
    return sessionIndex;
}

std::optional<int> externalTargetScreen(const QList<ScreenInfo>& screens, std::optional<int> mainIndex,
                                        quint32 externalScreenID)
{
    QList<int> candidates;
    for (int i = 0; i < screens.size(); ++i) {
        // Without a main index, every screen is a candidate.
        if (!mainIndex || *mainIndex != i)
            candidates.append(i);
    }
    if (candidates.isEmpty())
        return std::nullopt;
    if (externalScreenID != 0) {
        // Searching the candidates rather than the full list keeps the main screen out even when
        // its ID is the chosen one.
        for (const int i : candidates) {
            if (screens.at(i).id == externalScreenID)
                return i;
        }
    }
    return candidates.first();
}

} // namespace PanelGeometry
