/*
 * Turns wheel events seen by the owner's top-level window into scroll deltas followed by one end
 * call. attach() moves the event filter to the current window, eventFilter() passes on each
 * nonzero delta and restarts a one-shot timer, and either that timer or an end phase leads to
 * endScroll().
 */
#include "orvale/display/views/ScrollWheelView.h"

#include <QWheelEvent>
#include <QWindow>

ScrollWheelView::ScrollWheelView(QWidget* owner) : QObject(owner), m_owner(owner)
{
    m_endTimer.setSingleShot(true);
    m_endTimer.setInterval(scrollEndDelayMs);
    connect(&m_endTimer, &QTimer::timeout, this, &ScrollWheelView::endScroll);
}

ScrollWheelView::~ScrollWheelView()
{
    detach();
}

void ScrollWheelView::attach()
{
    QWindow* window = m_owner && m_owner->window() ? m_owner->window()->windowHandle() : nullptr;
    if (window == m_window.data())
        return;
    // Leaving the old window first keeps the filter on one window at a time and cancels an end
    // still pending from it.
    detach();
    if (!window)
        return;
    m_window = window;
    window->installEventFilter(this);
}

void ScrollWheelView::detach()
{
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = nullptr;
    m_endTimer.stop();
}

double ScrollWheelView::deltaOf(const QPoint& pixelDelta, const QPoint& angleDelta)
{
    if (!pixelDelta.isNull())
        return pixelDelta.y();
    // A wheel notch is 120; a line of 10 points per notch.
    return angleDelta.y() / 12.0;
}

bool ScrollWheelView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Wheel || watched != m_window.data() || !m_owner)
        return false;
    // A hidden widget scrolls nothing.
    if (!m_owner->isVisible())
        return false;
    const auto* wheel = static_cast<QWheelEvent*>(event);
    const double delta = deltaOf(wheel->pixelDelta(), wheel->angleDelta());
    if (delta != 0 && m_onScroll)
        m_onScroll(delta);
    // The wheel reports no end of its own here, so the end comes after a pause.
    if (wheel->phase() == Qt::ScrollEnd) {
        // Stopping the timer first keeps its timeout from reporting the same end twice.
        m_endTimer.stop();
        endScroll();
    } else {
        m_endTimer.start();
    }
    return false;
}

void ScrollWheelView::endScroll()
{
    if (m_onScrollEnd)
        m_onScrollEnd();
}
