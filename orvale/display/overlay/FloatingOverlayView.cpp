/*
 * Presents an overlay card whose whole look hangs on one number, m_appearance, which runs from 0
 * to 1 when the view is first shown and back to 0 on dismissal. An animation writes that number
 * and calls relayout(); the text presentation, the chrome transform and the background then read
 * it for their opacity or scale, so they move together. On a panel without transparency the number
 * jumps straight to its end value. A card that does not follow the pointer can also be dragged,
 * which moves the whole window.
 */
#include "orvale/display/overlay/FloatingOverlayView.h"

#include "orvale/display/overlay/Easing.h"
#include "orvale/display/views/BackdropTint.h"
#include "orvale/display/views/PresentationEffect.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

using namespace OverlayControls;

namespace {

constexpr int appearMs = 300;
constexpr int disappearMs = 250;
constexpr double floatingBarHeight = 24;
constexpr double sidePadding = 16;
constexpr double floatingBarBottomPadding = 12;
constexpr double textTopPadding = 12;

} // namespace

FloatingOverlayView::FloatingOverlayView(OverlayContent& content, SpeechRecognizer& recognizer,
                                         NotchSettings& settings, bool followingCursor, QWidget* parent)
    : OverlayViewBase(content, recognizer, settings, ProgressPolicy::floating(followingCursor), parent),
      m_followingCursor(followingCursor)
{
    // The animation is a member and also a child of this view. Members are destroyed before
    // QObject deletes its children, so it has left the child list by then and is not deleted
    // twice.
    m_appearAnimation.setParent(this);
    m_appearAnimation.setObjectName(QStringLiteral("appear"));
    connect(&m_appearAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_appearance = value.toDouble();
        relayout();
    });
}

FloatingOverlayView::~FloatingOverlayView() = default;

Metrics FloatingOverlayView::metrics() const
{
    return Metrics::floating(m_followingCursor);
}

void FloatingOverlayView::firstShown()
{
    m_appeared = true;
    // A fade needs a window that shows what lies behind it; without one the card shows at once.
    if (translucentPanel())
        Easing::animate(m_appearAnimation, m_appearance, 1, appearMs, Easing::easeOut());
    else
        m_appearance = 1;
}

void FloatingOverlayView::dismissRaised()
{
    m_appeared = false;
    if (translucentPanel()) {
        // Starting from the current m_appearance lets a dismissal during the fade-in continue from
        // there: at 0.4 the card fades from 0.4 to 0 and does not jump to full first.
        Easing::animate(m_appearAnimation, m_appearance, 0, disappearMs, Easing::easeIn());
        return;
    }
    // Without transparency the faded card would be a black box: the panel goes at once.
    m_appearAnimation.stop();
    m_appearance = 0;
    if (window() != this)
        window()->hide();
    relayout();
}

std::optional<QColor> FloatingOverlayView::textBackground() const
{
    // While the card fades, an opaque text background would show as a darker box on it.
    if (settings().floatingGlassEffect() || m_appearance < 1)
        return std::nullopt;
    return QColor(Qt::black);
}

QRectF FloatingOverlayView::bottomBarRect() const
{
    return QRectF(sidePadding, height() - floatingBarBottomPadding - floatingBarHeight,
                  std::max(0.0, width() - 2 * sidePadding), floatingBarHeight);
}

QRectF FloatingOverlayView::textRect() const
{
    const QRectF bar = bottomBarRect();
    // For a 300 × 200 view the bar starts at 200 - 12 - 24 = 164, so the text gets 268 × 152 from
    // (16, 12). A view 48 or less high leaves no room, and the empty rectangle says so.
    const QRectF rect(sidePadding, textTopPadding, width() - 2 * sidePadding, bar.top() - textTopPadding);
    return rect.width() > 0 && rect.height() > 0 ? rect : QRectF();
}

FloatingOverlayView::TextPresentation FloatingOverlayView::textPresentation(double shown) const
{
    // The text shrinks and fades with the card.
    TextPresentation presentation;
    presentation.opacity = m_appearance * shown;
    presentation.scale = cardScale();
    presentation.scaleOrigin = QRectF(rect()).center();
    return presentation;
}

QTransform FloatingOverlayView::chromeTransform() const
{
    const QPointF centre = QRectF(rect()).center();
    const double scale = cardScale();
    // A point p ends at centre + scale × (p - centre), since the last call here is the first
    // applied to a point. With the centre at (200, 100) and scale 0.9, the corner (0, 0) lands on
    // (20, 10).
    QTransform transform;
    transform.translate(centre.x(), centre.y());
    transform.scale(scale, scale);
    transform.translate(-centre.x(), -centre.y());
    return transform;
}

// Background, content clip and window shape take this one outline, so a change to the corners
// reaches the three together.
QPainterPath FloatingOverlayView::cardOutline() const
{
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    return outline;
}

QPainterPath FloatingOverlayView::contentClip() const
{
    return cardOutline();
}

void FloatingOverlayView::paintBackground(QPainter& painter)
{
    if (m_appearance <= 0)
        return;
    painter.save();
    painter.setOpacity(m_appearance);
    const QPainterPath outline = cardOutline();
    if (settings().floatingGlassEffect())
        BackdropTint::paint(painter, outline, true, settings().glassOpacity(), translucentPanel());
    else
        painter.fillPath(outline, Qt::black);
    painter.restore();
}

QRectF FloatingOverlayView::clockRect(const QSizeF& size) const
{
    return QRectF(width() - 10 - size.width(), 6, size.width(), size.height());
}

QGraphicsEffect* FloatingOverlayView::makeClockEffect() const
{
    // The clock stays over the text, and fades and scales with the card.
    return new PresentationEffect;
}

void FloatingOverlayView::layoutChanged()
{
    // Without a compositor the corners are cut from the window itself.
    setWindowShape(QRegion(cardOutline().toFillPolygon().toPolygon()));
}

void FloatingOverlayView::mousePressEvent(QMouseEvent* event)
{
    // Controls get the press first, so that pressing a button does not start a drag.
    if (m_hits->press(event->position()))
        return;
    if (!m_followingCursor && event->button() == Qt::LeftButton) {
        // The movable card is dragged by its background.
        m_moving = true;
        m_moveStartGlobal = event->globalPosition();
        m_moveStartWindow = window()->pos();
        return;
    }
    OverlayViewBase::mousePressEvent(event);
}

void FloatingOverlayView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_moving) {
        // Measured from the press in global coordinates: the view travels with the window, so
        // local positions would shift under the pointer. Using the total distance also keeps
        // rounding errors from adding up.
        const QPointF delta = event->globalPosition() - m_moveStartGlobal;
        window()->move(m_moveStartWindow + delta.toPoint());
        return;
    }
    OverlayViewBase::mouseMoveEvent(event);
}

void FloatingOverlayView::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_moving) {
        m_moving = false;
        return;
    }
    OverlayViewBase::mouseReleaseEvent(event);
}
