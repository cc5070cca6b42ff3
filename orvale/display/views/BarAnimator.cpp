/*
 * Eases a list of levels from what is on screen to new targets, driven by a repeating timer.
 * setTargets captures the starting levels and the start time, and step() interpolates from them
 * until the duration has passed, then stops the timer.
 */
#include "orvale/display/views/BarAnimator.h"

#include "orvale/display/views/LevelMetrics.h"

#include <QDateTime>
#include <QEasingCurve>
#include <QPointF>

namespace {

constexpr int frameMs = 16;

QEasingCurve easeOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

} // namespace

BarAnimator::BarAnimator(std::function<void()> update, QObject* parent)
    : QObject(parent), m_update(std::move(update))
{
    m_timer.setInterval(frameMs);
    connect(&m_timer, &QTimer::timeout, this, &BarAnimator::step);
}

void BarAnimator::setTargets(const QVector<double>& levels)
{
    QVector<double> clamped;
    clamped.reserve(levels.size());
    for (double level : levels)
        clamped.append(LevelMetrics::clampLevel(level));
    // Repeating the same targets must not restart the easing, or frequent identical updates would
    // keep delaying its end.
    if (clamped == m_targets)
        return;
    // Bars are identified by index: a new bar starts at its level, an old one moves from where it is.
    QVector<double> from = clamped;
    // Going from 3 bars to 5, the first 3 start at their shown levels and the last 2 at their
    // targets.
    for (qsizetype i = 0; i < std::min(from.size(), m_shown.size()); ++i)
        from[i] = m_shown[i];
    m_from = from;
    m_shown = from;
    m_targets = clamped;
    m_startMs = QDateTime::currentMSecsSinceEpoch();
    m_timer.start();
    if (m_update)
        m_update();
}

void BarAnimator::step()
{
    static const QEasingCurve curve = easeOut();
    const double t =
        std::min(1.0, double(QDateTime::currentMSecsSinceEpoch() - m_startMs) / LevelMetrics::barAnimationMs);
    const double eased = curve.valueForProgress(t);
    // Indexing all three lists together relies on setTargets giving them equal lengths.
    for (qsizetype i = 0; i < m_shown.size(); ++i)
        m_shown[i] = m_from[i] + (m_targets[i] - m_from[i]) * eased;
    if (t >= 1.0)
        m_timer.stop();
    if (m_update)
        m_update();
}
