/*
 * Paints a small switch from a single number, m_phase, which runs from 0 (off) to 1 (on). Every
 * toggled signal picks the end value and either starts m_animation, whose steps write m_phase, or
 * sets the phase at once. paintEvent() derives both the track's colour and the knob's place from
 * it, so the two move together.
 */
#include "orvale/settings/ToggleSwitch.h"

#include "orvale/app/AnimatedChange.h"
#include "orvale/app/Style.h"
#include "orvale/core/SharedColors.h"

#include <QPainter>
#include <QPainterPath>

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_phase = value.toDouble();
        update();
    });
    connect(this, &QAbstractButton::toggled, this, [this](bool checked) {
        const double end = checked ? 1 : 0;
        // A false result means no animation will move the phase, so it is set here; otherwise the
        // knob would stay on its old side.
        if (!AnimatedChange::animate(m_animation, m_phase, end, isVisible())) {
            m_phase = end;
            update();
        }
    });
}

QSize ToggleSwitch::sizeHint() const
{
    return {28, 16};
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // At the hinted 28 by 16 the track is 27 by 15, so its ends are half circles of radius 7.5.
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(track, track.height() / 2, track.height() / 2);
    const QColor off = Style::primaryAt(palette(), 0.18);
    const QColor on = appAccentColor();
    // A straight blend of each channel, alpha included: at phase 0.5 it is the mean of the off and
    // on colours.
    const auto mix = [this](float a, float b) { return a + (b - a) * float(m_phase); };
    QColor fill = QColor::fromRgbF(mix(off.redF(), on.redF()), mix(off.greenF(), on.greenF()),
                                   mix(off.blueF(), on.blueF()), mix(off.alphaF(), on.alphaF()));
    if (!isEnabled())
        fill.setAlphaF(fill.alphaF() * 0.45f);
    painter.fillPath(shape, fill);
    if (hasFocus()) {
        painter.setPen(QPen(appAccentColor().lighter(130), 1.2));
        painter.drawPath(shape);
    }
    const double knob = track.height() - 3;
    const double left = track.left() + 1.5;
    // At 28 by 16 the knob is 12 wide and its left edge travels from 2 at phase 0 to 14 at phase
    // 1, leaving 1.5 to the track on both sides.
    const double x = left + (track.right() - 1.5 - knob - left) * m_phase;
    painter.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    painter.setBrush(isEnabled() ? QColor(Qt::white) : QColor(235, 235, 235));
    painter.drawEllipse(QRectF(x, track.top() + 1.5, knob, knob));
}
