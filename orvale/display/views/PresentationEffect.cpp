/*
 * Redraws a widget's rendered pixmap with an opacity, a scale and a mirror. The setters ignore
 * unchanged values and otherwise request a repaint; draw() and boundingRectFor() both use
 * transformFor(), so the reported bounds match where the pixels land.
 */
#include "orvale/display/views/PresentationEffect.h"

#include <QPainter>
#include <QTransform>

PresentationEffect::PresentationEffect(QObject* parent) : QGraphicsEffect(parent) {}

void PresentationEffect::setOpacity(double opacity)
{
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    update();
}

void PresentationEffect::setScale(double scale, const QPointF& origin)
{
    if (scale == m_scale && origin == m_origin)
        return;
    m_scale = scale;
    m_origin = origin;
    // The scale and its origin move the drawn area, so the cached bounds must be refreshed.
    // Mirroring by ±1 about the centre maps the rectangle onto itself and needs no such call.
    updateBoundingRect();
    update();
}

void PresentationEffect::setMirror(const QPointF& mirror)
{
    if (mirror == m_mirror)
        return;
    m_mirror = mirror;
    update();
}

bool PresentationEffect::isIdentity() const
{
    return m_opacity >= 1 && m_scale == 1 && m_mirror == QPointF(1, 1);
}

// The operations apply to a point in reverse order of the calls: first the mirror about the area's
// centre, then the scale about m_origin.
QTransform PresentationEffect::transformFor(const QRectF& area) const
{
    QTransform transform;
    transform.translate(m_origin.x(), m_origin.y());
    transform.scale(m_scale, m_scale);
    transform.translate(-m_origin.x(), -m_origin.y());
    transform.translate(area.center().x(), area.center().y());
    transform.scale(m_mirror.x(), m_mirror.y());
    transform.translate(-area.center().x(), -area.center().y());
    return transform;
}

QRectF PresentationEffect::boundingRectFor(const QRectF& sourceRect) const
{
    // Scaled about a point outside it, the widget is drawn beside its own rectangle.
    return transformFor(sourceRect).mapRect(sourceRect).united(sourceRect);
}

void PresentationEffect::draw(QPainter* painter)
{
    if (isIdentity()) {
        drawSource(painter);
        return;
    }
    if (m_opacity <= 0)
        return;
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    // The pixmap's size is in device pixels: 400 wide at a ratio of 2 covers 200 logical units.
    const QRectF area(offset, QSizeF(pixmap.size()) / pixmap.devicePixelRatio());
    const QTransform transform = transformFor(area);
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setOpacity(painter->opacity() * m_opacity);
    // Combining with the existing transform keeps the painter's own position and scaling.
    painter->setWorldTransform(transform, true);
    painter->drawPixmap(offset, pixmap);
    painter->restore();
}
