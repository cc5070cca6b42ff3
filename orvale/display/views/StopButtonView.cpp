/*
 * Draws a round button and reports a click when the left button goes down and comes up on the
 * disc. Painting is a static function that scales to the given rectangle, so it can also draw
 * outside a widget. Hit testing uses the circle instead of the widget's square bounds.
 */
#include "orvale/display/views/StopButtonView.h"

#include "orvale/display/views/PromptIcons.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

StopButtonView::StopButtonView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(diameter, diameter);
    setCursor(Qt::PointingHandCursor);
}

QColor StopButtonView::discColor()
{
    QColor red = QColor::fromRgbF(1.0f, 0.23f, 0.19f);
    red.setAlphaF(0.85f);
    return red;
}

void StopButtonView::paint(QPainter& painter, const QRectF& rect, bool translucent)
{
    painter.save();
    if (translucent) {
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath disc;
        disc.addEllipse(rect);
        painter.fillPath(disc, discColor());
    } else {
        QColor opaque = discColor();
        opaque.setAlphaF(1);
        // Fills the whole rectangle, corners included; the round outline then comes from the
        // window's shape. Antialiasing is switched on afterwards, for the symbol alone.
        painter.fillRect(rect, opaque);
        painter.setRenderHint(QPainter::Antialiasing);
    }
    // The symbol at 14 points fills a square a little over half the disc's radius.
    const double side = 14.0 * rect.width() / diameter;
    PromptIcons::paint(painter, PromptIcon::stop,
                       QRectF(rect.center() - QPointF(side / 2, side / 2), QSizeF(side, side)), Qt::white);
    painter.restore();
}

QSize StopButtonView::sizeHint() const
{
    return QSize(diameter, diameter);
}

void StopButtonView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_translucentPanel);
}

bool StopButtonView::onDisc(const QPointF& point) const
{
    // Squared distances avoid a root. From the centre (18, 18), the top point (18, 0) gives 324
    // against 324 and counts as inside, while the corner (0, 0) gives 648 and misses.
    const QPointF d = point - QRectF(rect()).center();
    const double radius = width() / 2.0;
    return d.x() * d.x() + d.y() * d.y() <= radius * radius;
}

void StopButtonView::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton && onDisc(event->position());
    event->accept();
}

void StopButtonView::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton && onDisc(event->position());
    // Cleared before the callback runs, so each press yields at most one click.
    m_pressed = false;
    event->accept();
    if (click && m_onStop)
        m_onStop();
}
