/*
 * Draws a centred row of level bars whose colour also shows progress. New levels go to m_bars as
 * targets, its callback schedules a repaint, and paintEvent draws the heights m_bars currently
 * shows. Progress is kept here and changes only which bars are lit.
 */
#include "orvale/display/views/AudioWaveformProgressView.h"

#include "orvale/core/SharedColors.h"
#include "orvale/display/views/LevelMetrics.h"

#include <QPainter>

#include <cmath>

AudioWaveformProgressView::AudioWaveformProgressView(QWidget* parent)
    : QWidget(parent), m_bars([this] { update(); }, this)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void AudioWaveformProgressView::setLevels(const QVector<double>& levels)
{
    // No update() is needed here, as repaints for levels come through the callback given to
    // m_bars.
    m_bars.setTargets(levels);
}

void AudioWaveformProgressView::setProgress(double progress)
{
    if (progress == m_progress)
        return;
    m_progress = progress;
    update();
}

void AudioWaveformProgressView::paint(QPainter& painter, const QRectF& rect, const QVector<double>& levels,
                                      double progress)
{
    using namespace LevelMetrics;
    // Saved and restored so that a caller's painter keeps its own pen, brush and hints.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor unlit(Qt::white);
    unlit.setAlphaF(0.15f);
    const QColor lit = appAccentColor();
    // Starting half a row left of the centre keeps the row centred for any number of bars.
    double x = rect.center().x() - rowWidth(levels.size()) / 2.0;
    for (qsizetype i = 0; i < levels.size(); ++i) {
        const double height = progressBarHeight(levels.at(i));
        painter.setBrush(isBarLit(i, levels.size(), progress) ? lit : unlit);
        painter.drawRoundedRect(QRectF(x, rect.center().y() - height / 2.0, barWidth, height),
                                barCornerRadius, barCornerRadius);
        x += barWidth + barSpacing;
    }
    painter.restore();
}

QSize AudioWaveformProgressView::sizeHint() const
{
    // Rounded up because int() alone would cut off a fractional width: 100.4 becomes 101.
    return QSize(int(std::ceil(LevelMetrics::rowWidth(m_bars.targets().size()))), 28);
}

void AudioWaveformProgressView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_bars.shown(), m_progress);
}
