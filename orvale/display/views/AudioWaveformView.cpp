/*
 * Draws a centred row of rounded bars whose heights and opacities follow microphone levels.
 * setLevels hands new levels to the animator, whose callback schedules a repaint, and paintEvent
 * then draws the animator's intermediate levels rather than the targets. The static paint() holds
 * all the drawing and reads no view state, so it works on any painter.
 */
#include "orvale/display/views/AudioWaveformView.h"

#include "orvale/display/views/LevelMetrics.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

AudioWaveformView::AudioWaveformView(QWidget* parent) : QWidget(parent), m_bars([this] { update(); }, this)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void AudioWaveformView::setLevels(const QVector<double>& levels)
{
    m_bars.setTargets(levels);
}

void AudioWaveformView::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void AudioWaveformView::paint(QPainter& painter, const QRectF& rect, const QVector<double>& levels,
                              const QColor& color)
{
    using namespace LevelMetrics;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    double x = rect.center().x() - rowWidth(levels.size()) / 2.0;
    for (double level : levels) {
        const double height = waveformBarHeight(level);
        QColor fill = color;
        // The level's opacity multiplies the colour's own alpha: level 0.5 gives 0.7, so a colour
        // at alpha 0.5 is drawn at 0.35.
        fill.setAlphaF(float(color.alphaF() * waveformBarOpacity(level)));
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(x, rect.center().y() - height / 2.0, barWidth, height),
                                barCornerRadius, barCornerRadius);
        x += barWidth + barSpacing;
    }
    painter.restore();
}

QSize AudioWaveformView::sizeHint() const
{
    // Uses the target count, and 31 is the bar height at level 1 (28 + 3).
    return QSize(int(std::ceil(LevelMetrics::rowWidth(m_bars.targets().size()))), 31);
}

void AudioWaveformView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_bars.shown(), m_color);
}
