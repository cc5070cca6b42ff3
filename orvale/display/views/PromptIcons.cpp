/*
 * Draws each control symbol from basic shapes whose coordinates are fractions of a square's side,
 * so that it scales with the given rectangle. paint() fits the square, sets a fill without an
 * outline as the starting state, and switches on the icon. Cases that need lines change the pen
 * themselves, and the outer save and restore undo whatever they or strokeMic leave set.
 */
#include "orvale/display/views/PromptIcons.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

// Points right: the tip lies on the right edge at half the height.
QPainterPath triangle(double x, double y, double w, double h)
{
    QPainterPath path;
    path.moveTo(x, y);
    path.lineTo(x + w, y + h / 2);
    path.lineTo(x, y + h);
    path.closeSubpath();
    return path;
}

// Leaves its own pen and no brush on the painter, so a caller that draws afterwards must set what
// it needs.
void strokeMic(QPainter& painter, const QRectF& r, const QColor& color)
{
    const double s = r.width();
    // The width has a floor of 1 to keep small icons visible: a side of 10 would give 0.9.
    QPen pen(color, std::max(1.0, s * 0.09), Qt::SolidLine, Qt::RoundCap);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    const QRectF capsule(r.left() + s * 0.34, r.top() + s * 0.04, s * 0.32, s * 0.56);
    // The radius is half the capsule's width of 0.32, which makes both ends semicircles.
    painter.drawRoundedRect(capsule, s * 0.16, s * 0.16);
    // Without this the open cradle path would be filled as well as stroked.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(pen);
    QPainterPath cradle;
    cradle.moveTo(r.left() + s * 0.22, r.top() + s * 0.42);
    // The control points lie at 0.82 but the curve's lowest point is 0.25 × 0.42 + 0.75 × 0.82 =
    // 0.72, just above the stem's start at 0.74; the pen width joins them.
    cradle.cubicTo(r.left() + s * 0.22, r.top() + s * 0.82, r.right() - s * 0.22, r.top() + s * 0.82,
                   r.right() - s * 0.22, r.top() + s * 0.42);
    painter.drawPath(cradle);
    painter.drawLine(QPointF(r.center().x(), r.top() + s * 0.74),
                     QPointF(r.center().x(), r.top() + s * 0.92));
}

} // namespace

namespace PromptIcons {

void paint(QPainter& painter, PromptIcon icon, const QRectF& rect, const QColor& color)
{
    const double s = std::min(rect.width(), rect.height());
    // A rectangle of 40 by 20 gives a square of 20 starting 10 from its left edge.
    const QRectF r(rect.center().x() - s / 2, rect.center().y() - s / 2, s, s);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    const QPen stroke(color, std::max(1.0, s * 0.13), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (icon) {
    case PromptIcon::stop:
        painter.drawRoundedRect(r.adjusted(s * 0.1, s * 0.1, -s * 0.1, -s * 0.1), s * 0.14, s * 0.14);
        break;
    case PromptIcon::forward:
        // The two triangles span 0.04 to 0.5 and 0.5 to 0.96, so the first tip touches the second
        // one's base.
        painter.drawPath(triangle(r.left() + s * 0.04, r.top() + s * 0.2, s * 0.46, s * 0.6));
        painter.drawPath(triangle(r.left() + s * 0.5, r.top() + s * 0.2, s * 0.46, s * 0.6));
        break;
    case PromptIcon::backwardEnd: {
        painter.drawRect(QRectF(r.left() + s * 0.14, r.top() + s * 0.18, s * 0.12, s * 0.64));
        // triangle() points only right, so this left-pointing one is built by hand, its tip at 0.3
        // just clear of the bar that ends at 0.26.
        QPainterPath back;
        back.moveTo(r.right() - s * 0.12, r.top() + s * 0.18);
        back.lineTo(r.left() + s * 0.3, r.center().y());
        back.lineTo(r.right() - s * 0.12, r.bottom() - s * 0.18);
        back.closeSubpath();
        painter.drawPath(back);
        break;
    }
    case PromptIcon::play:
        painter.drawPath(triangle(r.left() + s * 0.22, r.top() + s * 0.12, s * 0.64, s * 0.76));
        break;
    case PromptIcon::pause:
        painter.drawRoundedRect(QRectF(r.left() + s * 0.2, r.top() + s * 0.12, s * 0.2, s * 0.76), s * 0.05,
                                s * 0.05);
        painter.drawRoundedRect(QRectF(r.left() + s * 0.6, r.top() + s * 0.12, s * 0.2, s * 0.76), s * 0.05,
                                s * 0.05);
        break;
    case PromptIcon::mic:
        strokeMic(painter, r, color);
        break;
    case PromptIcon::micSlash:
        strokeMic(painter, r, color);
        // strokeMic has set a thinner pen, so the slash needs its own, and drawing it last puts it
        // over the microphone.
        painter.setPen(stroke);
        painter.drawLine(QPointF(r.left() + s * 0.12, r.top() + s * 0.1),
                         QPointF(r.right() - s * 0.12, r.bottom() - s * 0.1));
        break;
    case PromptIcon::xmark:
        // Lines are drawn by the pen alone, which is still Qt::NoPen at this point.
        painter.setPen(stroke);
        painter.drawLine(QPointF(r.left() + s * 0.2, r.top() + s * 0.2),
                         QPointF(r.right() - s * 0.2, r.bottom() - s * 0.2));
        painter.drawLine(QPointF(r.right() - s * 0.2, r.top() + s * 0.2),
                         QPointF(r.left() + s * 0.2, r.bottom() - s * 0.2));
        break;
    case PromptIcon::checkmarkCircle: {
        painter.drawEllipse(r);
        // The tick shows the dark backdrop of the done views through the disc.
        QPen check(Qt::black, std::max(1.0, s * 0.1), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(check);
        // A brush left on would fill the area between the tick's two arms.
        painter.setBrush(Qt::NoBrush);
        QPainterPath tick;
        tick.moveTo(r.left() + s * 0.28, r.top() + s * 0.52);
        tick.lineTo(r.left() + s * 0.44, r.top() + s * 0.67);
        tick.lineTo(r.right() - s * 0.27, r.top() + s * 0.35);
        painter.drawPath(tick);
        break;
    }
    }
    painter.restore();
}

} // namespace PromptIcons
