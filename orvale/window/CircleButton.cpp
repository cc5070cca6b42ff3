/*
 * Paints a round button whose size is the product of two independent animations, one for the
 * active state and one for the press. Each animation step asks for a repaint, and paintEvent reads
 * the current scale. The shadow is costly to make, so one image for each strength is kept until
 * the screen's pixel ratio changes.
 */
#include "orvale/window/CircleButton.h"

#include "orvale/app/SymbolIcon.h"
#include "orvale/core/SharedColors.h"
#include "orvale/window/Motion.h"
#include "orvale/window/Shadow.h"

#include <QEvent>
#include <QPainter>

namespace {

constexpr double shadowOffsetY = 4;

} // namespace

CircleButton::CircleButton(QWidget* parent) : QAbstractButton(parent)
{
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    m_activeScale.setStartValue(1.0);
    m_activeScale.setEndValue(1.0);
    m_pressScale.setStartValue(1.0);
    m_pressScale.setEndValue(1.0);
    connect(&m_activeScale, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(&m_pressScale, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(this, &QAbstractButton::pressed, this,
            [this] { Motion::animateTo(m_pressScale, 0.98, Motion::durationMs(0.3), Motion::spring(0.6)); });
    connect(this, &QAbstractButton::released, this,
            [this] { Motion::animateTo(m_pressScale, 1.0, Motion::durationMs(0.3), Motion::spring(0.6)); });
}

void CircleButton::setSymbol(const QString& symbol)
{
    if (m_symbol == symbol)
        return;
    m_symbol = symbol;
    update();
}

void CircleButton::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    Motion::animateTo(m_activeScale, active ? 1.06 : 1.0, Motion::durationMs(0.35), Motion::spring(0.6));
    update();
}

// Pressing an active button multiplies both factors: 1.06 * 0.98 is about 1.04.
double CircleButton::currentScale() const
{
    return Motion::valueOf(m_activeScale) * Motion::valueOf(m_pressScale);
}

// The widget is a square with room for the shadow, so presses are tested against the resting disc
// of radius 22, whatever the current scale. A point 20 across and 10 down from the centre gives
// 500, more than 484, and misses.
bool CircleButton::hitButton(const QPoint& position) const
{
    const QPointF centre = QRectF(rect()).center();
    const QPointF d = QPointF(position) - centre;
    return d.x() * d.x() + d.y() * d.y() <= (diameter / 2.0) * (diameter / 2.0);
}

void CircleButton::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        update();
}

// Both images are dropped when the pixel ratio differs from the one they were made for, and each
// is made again when next asked for. The returned reference points into the cache, so it holds
// only until a later call replaces that image.
const QImage& CircleButton::shadowImage(bool strong)
{
    const double dpr = devicePixelRatioF();
    if (m_shadowRatio != dpr) {
        m_shadows[0] = QImage();
        m_shadows[1] = QImage();
        m_shadowRatio = dpr;
    }
    QImage& image = m_shadows[strong ? 1 : 0];
    if (image.isNull()) {
        QImage disc(int(diameter * dpr), int(diameter * dpr), QImage::Format_ARGB32_Premultiplied);
        disc.setDevicePixelRatio(dpr);
        disc.fill(Qt::transparent);
        QPainter p(&disc);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawEllipse(QRectF(0, 0, diameter, diameter));
        p.end();
        image = Shadow::of(disc, strong ? 10 : 8, QColor::fromRgbF(0, 0, 0, strong ? 0.3f : 0.2f));
    }
    return image;
}

void CircleButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(drawnOpacity());
    const QPointF centre = QRectF(rect()).center();
    const double scale = currentScale();
    // Moving the centre to the origin and back makes the button scale about its middle instead of
    // its top left corner.
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-centre);

    const QImage& shadow = shadowImage(m_active);
    const QSizeF shadowSize = QSizeF(shadow.size()) / shadow.devicePixelRatio();
    painter.drawImage(
        QPointF(centre.x() - shadowSize.width() / 2, centre.y() - shadowSize.height() / 2 + shadowOffsetY),
        shadow);

    const QRectF disc(centre.x() - diameter / 2.0, centre.y() - diameter / 2.0, diameter, diameter);
    painter.setPen(Qt::NoPen);
    painter.setBrush(appAccentColor());
    painter.drawEllipse(disc);
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.setBrush(Qt::NoBrush);
        // The ring lies 3 outside the disc; with its pen it reaches 4, well within the margin of
        // 16.
        painter.drawEllipse(disc.adjusted(-3, -3, 3, 3));
    }
    // The symbol at 16 points, semibold: about 19 pixels of drawing.
    SymbolIcon::paint(painter, m_symbol, QRectF(centre - QPointF(9.5, 9.5), QSizeF(19, 19)), Qt::white);
}
