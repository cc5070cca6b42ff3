/*
 * Shows elapsed time as text and repaints when the displayed second changes. The first show takes
 * a start reading from m_clock, and each timeout repaints and then arms a single-shot timer for
 * the next second. The static functions share clockFont, so that measuring and drawing agree.
 */
#include "orvale/display/views/ElapsedTimeView.h"

#include "orvale/core/PromptFont.h"
#include "orvale/display/views/LevelMetrics.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

// The timer is shared by every view and starts on the first call, which makes 0 a possible
// reading; that is why m_startMs uses −1 for not started.
qint64 monotonicMs()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}

} // namespace

ElapsedTimeView::ElapsedTimeView(QWidget* parent) : QWidget(parent), m_clock(monotonicMs)
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        update();
        scheduleNextSecond();
    });
}

void ElapsedTimeView::setFontSize(double points)
{
    if (points == m_fontSize)
        return;
    m_fontSize = points;
    updateGeometry();
    update();
}

// Set the clock before counting starts, because m_startMs is a reading of the clock in use at that
// moment. An empty function brings back the monotonic clock.
void ElapsedTimeView::setClock(Clock clock)
{
    m_clock = clock ? std::move(clock) : Clock(monotonicMs);
}

void ElapsedTimeView::startIfNeeded()
{
    if (m_startMs >= 0)
        return;
    m_startMs = m_clock();
    scheduleNextSecond();
}

qint64 ElapsedTimeView::elapsedSeconds() const
{
    if (m_startMs < 0)
        return 0;
    // An injected clock may run backwards, so a negative difference counts as 0.
    return std::max<qint64>(0, (m_clock() - m_startMs) / 1000);
}

QString ElapsedTimeView::text() const
{
    return LevelMetrics::formatElapsed(elapsedSeconds());
}

QFont ElapsedTimeView::clockFont(double fontSize)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    PromptFont::setPixelSizeF(font, fontSize);
    font.setWeight(QFont::Medium);
    font.setStyleHint(QFont::Monospace);
    return font;
}

double ElapsedTimeView::bandHeight(double topBarHeight, double fontSize)
{
    // The minimum grows with the font: at 22 points it is 14 × 22 / 11 = 28.
    return std::max(topBarHeight, bandMinimum * fontSize / 11);
}

QRectF ElapsedTimeView::drawnRect(const QRectF& rect, const QString& text, double fontSize,
                                  Qt::Alignment alignment)
{
    // The ink, not the line: a line's box is taller than its digits.
    const QFontMetricsF metrics(clockFont(fontSize));
    const QRectF line = metrics.boundingRect(rect, int(alignment) | Qt::TextSingleLine, text);
    // tightBoundingRect is relative to the baseline origin, so it is moved to the line's left edge
    // and down by the ascent to the baseline.
    return metrics.tightBoundingRect(text).translated(line.left(), line.top() + metrics.ascent());
}

void ElapsedTimeView::paint(QPainter& painter, const QRectF& rect, const QString& text, double fontSize,
                            Qt::Alignment alignment)
{
    painter.save();
    painter.setFont(clockFont(fontSize));
    QColor color(Qt::white);
    color.setAlphaF(0.5f);
    painter.setPen(color);
    painter.drawText(rect, int(alignment) | Qt::TextSingleLine, text);
    painter.restore();
}

QSize ElapsedTimeView::sizeHint() const
{
    const QFontMetricsF metrics(clockFont(m_fontSize));
    return QSize(int(std::ceil(metrics.horizontalAdvance(QStringLiteral("00:00")))) + 1,
                 int(std::ceil(metrics.height())));
}

void ElapsedTimeView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    startIfNeeded();
}

void ElapsedTimeView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), text(), m_fontSize);
}

void ElapsedTimeView::scheduleNextSecond()
{
    const qint64 elapsed = std::max<qint64>(0, m_clock() - m_startMs);
    // Measuring from the start time keeps late timeouts from adding up: at 2350 ms the wait is 650
    // ms. On an exact second it is 1000, never 0.
    m_timer.start(int(1000 - elapsed % 1000));
}
