#include "orvale/settings/ToggleSwitch.h"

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
}

QSize ToggleSwitch::sizeHint() const
{
    return {28, 16};
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(track, track.height() / 2, track.height() / 2);
    QColor fill = isChecked() ? appAccentColor() : Style::primaryAt(palette(), 0.18);
    if (!isEnabled())
        fill.setAlphaF(fill.alphaF() * 0.45f);
    painter.fillPath(shape, fill);
    if (hasFocus()) {
        painter.setPen(QPen(appAccentColor().lighter(130), 1.2));
        painter.drawPath(shape);
    }
    const double knob = track.height() - 3;
    const double x = isChecked() ? track.right() - 1.5 - knob : track.left() + 1.5;
    painter.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    painter.setBrush(isEnabled() ? QColor(Qt::white) : QColor(235, 235, 235));
    painter.drawEllipse(QRectF(x, track.top() + 1.5, knob, knob));
}
