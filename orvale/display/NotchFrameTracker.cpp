/*
 * Turns a size and a screen anchor into the panel's geometry. The size setters apply the new frame
 * at once, even for an unchanged value; the anchor setters only store theirs, so a caller that
 * moves the panel has to apply the frame itself.
 */
#include "orvale/display/NotchFrameTracker.h"

#include "orvale/core/ObservableAssign.h"

#include <cmath>

NotchFrameTracker::NotchFrameTracker(QObject* parent) : QObject(parent) {}

void NotchFrameTracker::setVisibleHeight(double height)
{
    const bool changed = m_visibleHeight != height;
    m_visibleHeight = height;
    if (changed)
        emit visibleHeightChanged();
    updatePanelFrame();
}

void NotchFrameTracker::setVisibleWidth(double width)
{
    const bool changed = m_visibleWidth != width;
    m_visibleWidth = width;
    if (changed)
        emit visibleWidthChanged();
    updatePanelFrame();
}

void NotchFrameTracker::setScreenMidX(double x)
{
    assignAndNotify(this, m_screenMidX, x, &NotchFrameTracker::screenMidXChanged);
}

void NotchFrameTracker::setScreenTop(double y)
{
    assignAndNotify(this, m_screenTop, y, &NotchFrameTracker::screenTopChanged);
}

void NotchFrameTracker::updatePanelFrame()
{
    if (!m_panel)
        return;
    // Centred on the anchor: a midpoint of 960 and a width of 200 give a left edge of 860.
    const QRect frame(int(std::lround(m_screenMidX - m_visibleWidth * 0.5)), int(std::lround(m_screenTop)),
                      int(std::lround(m_visibleWidth)), int(std::lround(m_visibleHeight)));
    m_panel->setGeometry(frame);
}
