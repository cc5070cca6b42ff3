/*
 * Draws a capsule around a live waveform and fades and scales it in and out. One animated value
 * from 0 to 1 drives everything: setShown aims it at an end, each change repaints, and paintEvent
 * turns it into opacity and scale. The waveform is a child widget holding the levels, so the
 * capsule's painter does not affect it.
 */
#include "orvale/window/DictationPill.h"

#include "orvale/display/views/AudioWaveformView.h"
#include "orvale/window/Motion.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

// Margin on every side for the shadow, which reaches furthest below the capsule: 6 pixels of
// spread plus 4 of offset, 10 of these 12.
constexpr int shadowRoom = 12;
constexpr int appearanceMs = 250;
constexpr double hiddenScale = 0.8;

} // namespace

DictationPill::DictationPill(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_waveform = new AudioWaveformView(this);
    m_waveform->setColor(QColor(255, 59, 48));
    m_waveform->setAccessibleName(tr("Microphone level"));
    m_waveform->setLevels(QVector<double>(40, 0.0));
    m_appearance.setStartValue(0.0);
    m_appearance.setEndValue(0.0);
    connect(&m_appearance, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // Hiding waits for the fade-out to reach 0. The m_shown test keeps a 0 at the start of a
        // fade-in from hiding the pill again.
        if (value.toDouble() <= 0.0 && !m_shown)
            hide();
        // The child would not fade or scale with the capsule, so it appears only at full size.
        m_waveform->setVisible(value.toDouble() >= 1.0);
        update();
    });
    hide();
}

QSize DictationPill::sizeHint() const
{
    const int width = std::min(maximumWaveformWidth, m_waveform->sizeHint().width());
    return {width + 2 * paddingH + 2 * shadowRoom, waveformHeight + 2 * paddingV + 2 * shadowRoom};
}

void DictationPill::setLevels(const QVector<double>& levels)
{
    m_waveform->setLevels(levels);
}

const QVector<double>& DictationPill::levels() const
{
    return m_waveform->levels();
}

void DictationPill::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    // Shown before the animation starts, so that the fade-in has a visible widget to paint.
    if (shown)
        show();
    Motion::animateTo(m_appearance, shown ? 1.0 : 0.0, appearanceMs, QEasingCurve(QEasingCurve::InOutQuad));
    // Without motion, the end state is set here directly.
    if (!Motion::enabled()) {
        m_waveform->setVisible(shown);
        setVisible(shown);
    }
}

double DictationPill::progress() const
{
    const QVariant v = m_appearance.currentValue();
    return v.isValid() ? v.toDouble() : (m_shown ? 1.0 : 0.0);
}

void DictationPill::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Takes off the same margins that sizeHint adds.
    const QRect inner = rect().adjusted(shadowRoom + paddingH, shadowRoom + paddingV, -shadowRoom - paddingH,
                                        -shadowRoom - paddingV);
    m_waveform->setGeometry(inner);
}

void DictationPill::paintEvent(QPaintEvent*)
{
    const double t = progress();
    if (t <= 0.0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(t);
    const QRectF capsule = QRectF(rect()).adjusted(shadowRoom, shadowRoom, -shadowRoom, -shadowRoom);
    // Halfway, at 0.5, the scale is 0.9.
    const double scale = hiddenScale + (1.0 - hiddenScale) * t;
    painter.translate(capsule.center());
    painter.scale(scale, scale);
    painter.translate(-capsule.center());
    const double radius = capsule.height() / 2.0;
    // A soft shadow 4 pixels down, then the material's stand-in.
    for (int i = 6; i >= 1; --i) {
        QPainterPath ring;
        ring.addRoundedRect(capsule.adjusted(-i, -i + 4, i, i + 4), radius + i, radius + i);
        // The filled shapes overlap, so the shadow darkens towards the capsule; alpha runs from 1
        // at i = 6 to 10 at i = 1.
        painter.fillPath(ring, QColor(0, 0, 0, int(0.15 * 255 / 6.0 * (7 - i) / 3.5)));
    }
    QPainterPath body;
    body.addRoundedRect(capsule, radius, radius);
    QColor fill = palette().color(QPalette::Window);
    fill.setAlphaF(0.92f);
    painter.fillPath(body, fill);
}
