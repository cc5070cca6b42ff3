/*
 * Draws the push button as usual and, while it has focus, strokes a rounded ring over it.
 */
#include "orvale/settings/FooterButton.h"

#include <QPainter>
#include <QPainterPath>

FooterButton::FooterButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

void FooterButton::paintEvent(QPaintEvent* event)
{
    QPushButton::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath ring;
    // Inset by 1, half the pen's width, so the stroke isn't clipped at the widget's edge.
    ring.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 5, 5);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(ring);
}
