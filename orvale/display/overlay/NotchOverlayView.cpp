/*
 * Drives a plate that opens from a small notch and closes back into it, with text and controls
 * inside. Two numbers carry the state: m_expansion sets the plate's size and m_contentOpacity the
 * fade of what it holds. The animation groups write them and call relayout(), and the geometry
 * methods work out their rectangles from them afresh. Hovering near the bottom reveals a grip
 * through m_gripShown, and dragging it changes m_extraHeight, which feeds fullHeight() and so the
 * layout. Dismissal stops the opening group before it starts the closing one, since both write the
 * same numbers.
 */
#include "orvale/display/overlay/NotchOverlayView.h"

#include "orvale/display/NotchFrameTracker.h"
#include "orvale/display/overlay/Easing.h"
#include "orvale/display/views/BackdropTint.h"
#include "orvale/display/views/DynamicIslandShape.h"
#include "orvale/display/views/ElapsedTimeView.h"
#include "orvale/display/views/LevelMetrics.h"
#include "orvale/display/views/SpeechScrollView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QSequentialAnimationGroup>

#include <algorithm>

using namespace OverlayControls;

namespace {

constexpr int openMs = 400;
constexpr int contentDelayMs = 350;
constexpr int contentFadeInMs = 250;
constexpr int contentFadeOutMs = 150;
constexpr int collapseDelayMs = 100;
constexpr int collapseMs = 300;
constexpr int hoverMs = 200;
constexpr double dragThreshold = 2;
constexpr double notchBarHeight = 24;
constexpr double barSidePadding = 12;
constexpr double notchBarBottomPadding = 10;

} // namespace

NotchOverlayView::NotchOverlayView(OverlayContent& content, SpeechRecognizer& recognizer,
                                   NotchSettings& settings, double menuBarHeight, double baseTextHeight,
                                   double maxExtraHeight, std::shared_ptr<NotchFrameTracker> tracker,
                                   QWidget* parent)
    : OverlayViewBase(content, recognizer, settings, ProgressPolicy::notch(), parent),
      m_menuBarHeight(menuBarHeight), m_baseTextHeight(baseTextHeight), m_maxExtraHeight(maxExtraHeight),
      m_frameTracker(std::move(tracker))
{
    // Each animation writes straight into the member passed as target, so target must live as long
    // as the view. It is created without a parent because the group it is added to takes
    // ownership.
    const auto make = [this](double& target, int ms, const QEasingCurve& curve) {
        auto* animation = new QVariantAnimation;
        animation->setDuration(ms);
        animation->setEasingCurve(curve);
        connect(animation, &QVariantAnimation::valueChanged, this, [this, &target](const QVariant& value) {
            target = value.toDouble();
            relayout();
        });
        return animation;
    };

    // Tests step the groups by name.
    m_open = new QParallelAnimationGroup(this);
    m_open->setObjectName(QStringLiteral("open"));
    m_growAnimation = make(m_expansion, openMs, Easing::easeOut());
    m_growAnimation->setStartValue(0.0);
    m_growAnimation->setEndValue(1.0);
    m_open->addAnimation(m_growAnimation);
    m_contentIn = new QSequentialAnimationGroup;
    m_contentIn->addPause(contentDelayMs);
    m_fadeInAnimation = make(m_contentOpacity, contentFadeInMs, Easing::easeOut());
    m_fadeInAnimation->setStartValue(0.0);
    m_fadeInAnimation->setEndValue(1.0);
    m_contentIn->addAnimation(m_fadeInAnimation);
    m_open->addAnimation(m_contentIn);
    // The signal also reports the pause, so the test picks the moment the fade-in becomes current.
    // Only then does the content count as visible and startClock() get called; a second report
    // changes nothing.
    connect(m_contentIn, &QSequentialAnimationGroup::currentAnimationChanged, this,
            [this](QAbstractAnimation* current) {
                if (current != m_fadeInAnimation || m_contentVisible)
                    return;
                m_contentVisible = true;
                startClock();
                relayout();
            });

    // No start values are set for this group here: dismissRaised() fills them in from the current
    // state. The group lasts 100 + 300 = 400 ms.
    m_close = new QParallelAnimationGroup(this);
    m_close->setObjectName(QStringLiteral("close"));
    m_fadeOutAnimation = make(m_contentOpacity, contentFadeOutMs, Easing::easeIn());
    m_fadeOutAnimation->setEndValue(0.0);
    m_close->addAnimation(m_fadeOutAnimation);
    auto* collapse = new QSequentialAnimationGroup;
    collapse->addPause(collapseDelayMs);
    m_collapseAnimation = make(m_expansion, collapseMs, Easing::easeIn());
    m_collapseAnimation->setEndValue(0.0);
    collapse->addAnimation(m_collapseAnimation);
    m_close->addAnimation(collapse);

    m_gripAnimation.setParent(this);
    m_gripAnimation.setObjectName(QStringLiteral("grip"));
    connect(&m_gripAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_gripShown = value.toDouble();
        relayout();
    });

    // The pointer moving up into the text leaves the bottom area without leaving this view.
    scrollView()->installEventFilter(this);
}

NotchOverlayView::~NotchOverlayView() = default;

// Each value runs linearly from notch to panel. For a panel 400 wide and a full height of 237,
// expansion 0.5 gives 200 + 200 × 0.5 = 300 wide, 37 + 200 × 0.5 = 137 high, a top inset of 12 and
// a bottom radius of 13.
NotchOverlayView::Plate NotchOverlayView::plate(double panelWidth, double fullHeight, double expansion)
{
    return Plate{notchWidth + (panelWidth - notchWidth) * expansion,
                 notchHeight + (fullHeight - notchHeight) * expansion,
                 collapsedInset + (topInset - collapsedInset) * expansion, 8 + 10 * expansion};
}

// With a start of 50 and a maximum of 200, a drag of 180 gives 200 and one of -80 gives 0. Taking
// the minimum first makes 0 win even over a negative maximum.
double NotchOverlayView::draggedExtraHeight(double startHeight, double translation, double maximum)
{
    return std::max(0.0, std::min(startHeight + translation, maximum));
}

void NotchOverlayView::firstShown()
{
    m_open->start();
}

void NotchOverlayView::dismissRaised()
{
    // A close right after opening must not bring the content back during the collapse.
    m_open->stop();
    m_contentVisible = false;
    // Both closing animations begin at the present values, so an opening cut short at expansion
    // 0.6 shrinks from 0.6 and does not first jump to full size.
    m_fadeOutAnimation->setStartValue(m_contentOpacity);
    m_collapseAnimation->setStartValue(m_expansion);
    m_close->start();
}

QRectF NotchOverlayView::plateRect() const
{
    const Plate p = plate(width(), fullHeight(), m_expansion);
    return QRectF((width() - p.width) / 2, 0, p.width, p.height);
}

QPainterPath NotchOverlayView::plateOutline() const
{
    const QRectF plateArea = plateRect();
    const Plate p = plate(width(), fullHeight(), m_expansion);
    return DynamicIslandShape{p.topInset, p.bottomRadius}
        .path(plateArea.width(), plateArea.height())
        .translated(plateArea.topLeft());
}

QRectF NotchOverlayView::bodyArea() const
{
    // The width follows the growing plate but the height is the full one from the start, so text
    // and bar do not slide vertically as the plate grows. The side inset is the constant topInset,
    // not the plate's current one: a collapsed plate of 200 leaves 200 - 32 = 168.
    const Plate p = plate(width(), fullHeight(), m_expansion);
    const double left = (width() - p.width) / 2 + topInset;
    const double band = topBandHeight();
    return QRectF(left, band, std::max(0.0, p.width - 2 * topInset), std::max(0.0, fullHeight() - band));
}

double NotchOverlayView::topBandHeight() const
{
    return ElapsedTimeView::bandHeight(m_menuBarHeight);
}

QRectF NotchOverlayView::clockRect() const
{
    const QRectF area = bodyArea();
    return QRectF(area.left(), 0, std::max(0.0, area.width() - 12), topBandHeight());
}

QRectF NotchOverlayView::bottomBarRect() const
{
    const QRectF body = bodyArea();
    // With a full height of 200 the bar spans 166 to 190; a fully shown grip of 16 lifts it to 150
    // to 174. The text's height is derived from this bar, so it shrinks by the same 16.
    const double bottom = fullHeight() - notchBarBottomPadding - gripHeight * m_gripShown;
    return QRectF(body.left() + barSidePadding, bottom - notchBarHeight,
                  std::max(0.0, body.width() - 2 * barSidePadding), notchBarHeight);
}

QRectF NotchOverlayView::gripRect() const
{
    const QRectF body = bodyArea();
    return QRectF(body.left(), fullHeight() - gripHeight * m_gripShown, body.width(), gripHeight);
}

QRectF NotchOverlayView::textRect() const
{
    // Both conditions are needed. When the fade-in begins the opacity is still 0 but the content
    // counts as visible, and during the fade-out it no longer counts as visible but must stay laid
    // out until its opacity reaches 0.
    if (m_contentOpacity <= 0 && !m_contentVisible)
        return {};
    const QRectF body = bodyArea();
    const QRectF bar = bottomBarRect();
    const QRectF rect(body.left() + 12, body.top() + 6, body.width() - 24, bar.top() - (body.top() + 6));
    return rect.width() > 0 && rect.height() > 0 ? rect : QRectF();
}

void NotchOverlayView::layoutChanged()
{
    // Without a compositor the window itself takes the plate's shape, on every frame of the
    // plate's animation and on every change of its height.
    setWindowShape(QRegion(plateOutline().toFillPolygon().toPolygon()));
}

NotchOverlayView::TextPresentation NotchOverlayView::textPresentation(double shown) const
{
    // The text enters from the top edge as it fades in, and leaves the same way.
    TextPresentation presentation;
    presentation.opacity = m_contentOpacity * shown;
    // At shown 0.25 and a text height of 200 the text sits 150 above its place; at 1 it is in
    // place. m_contentOpacity fades the text but does not move it.
    presentation.offset = QPointF(0, -(1 - shown) * textRect().height());
    return presentation;
}

QPainterPath NotchOverlayView::contentClip() const
{
    const QRectF plateArea = plateRect();
    QPainterPath clip;
    clip.addRect(QRectF(plateArea.left(), 0, plateArea.width(), fullHeight()));
    return clip;
}

void NotchOverlayView::updateFrameTracker()
{
    if (!m_frameTracker)
        return;
    m_frameTracker->setVisibleHeight(fullHeight());
    m_frameTracker->setVisibleWidth(settings().notchWidth());
}

void NotchOverlayView::setExtraHeight(double height)
{
    // A drag held at either limit keeps producing the same height, and this return spares the
    // tracker and the layout the repeated work.
    if (height == m_extraHeight)
        return;
    m_extraHeight = height;
    updateFrameTracker();
    relayout();
}

void NotchOverlayView::dragGrip(double translation)
{
    // A negative m_dragStartHeight means no drag is under way. The height is recorded once,
    // because translation is measured from the press: adding it to the already changed
    // m_extraHeight would count the movement again.
    if (m_dragStartHeight < 0)
        m_dragStartHeight = m_extraHeight;
    setExtraHeight(draggedExtraHeight(m_dragStartHeight, translation, m_maxExtraHeight));
}

void NotchOverlayView::endGripDrag()
{
    m_dragStartHeight = -1;
}

void NotchOverlayView::setHovering(bool hovering)
{
    if (hovering == m_isHovering)
        return;
    m_isHovering = hovering;
    Easing::animate(m_gripAnimation, m_gripShown, hovering ? 1 : 0, hoverMs, Easing::easeInOut());
}

void NotchOverlayView::paintBackground(QPainter& painter)
{
    const QPainterPath outline = plateOutline();
    if (settings().overlayTransparency())
        BackdropTint::paint(painter, outline, true, 1.0 - settings().overlayTransparencyOpacity(),
                            translucentPanel());
    else
        painter.fillPath(outline, Qt::black);
}

void NotchOverlayView::paintForeground(QPainter& painter)
{
    if (settings().showElapsedTime())
        ElapsedTimeView::paint(painter, clockRect(), LevelMetrics::formatElapsed(elapsedSeconds()), 11);
    const double grip = m_gripShown * bodyShown(ProgressBody::reading);
    if (grip <= 0)
        return;
    // The grip slides up from the bottom edge as it fades in.
    const QRectF rect = gripRect();
    const QRectF handle(rect.center().x() - 18, rect.top() + 4, 36, 4);
    painter.save();
    painter.setOpacity(painter.opacity() * grip);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dimWhite(0.25));
    painter.drawRoundedRect(handle, 2, 2);
    painter.restore();
}

std::optional<QColor> NotchOverlayView::textBackground() const
{
    if (settings().overlayTransparency())
        return std::nullopt;
    return QColor(Qt::black);
}

void NotchOverlayView::mousePressEvent(QMouseEvent* event)
{
    // A press taken by the grip does not reach the base class, and neither do the moves and the
    // release that follow.
    if (m_gripShown > 0 && gripRect().contains(event->position()) && body() == ProgressBody::reading) {
        m_gripDragging = true;
        m_dragStartGlobalY = event->globalPosition().y();
        return;
    }
    OverlayViewBase::mousePressEvent(event);
}

void NotchOverlayView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_gripDragging) {
        const double translation = event->globalPosition().y() - m_dragStartGlobalY;
        // A move of less than 2 does not start a resize, so a shaky click leaves the height alone.
        // Once the start height is recorded the threshold no longer applies, and the grip can be
        // brought back to exactly where it began.
        if (m_dragStartHeight >= 0 || std::abs(translation) >= dragThreshold)
            dragGrip(translation);
        return;
    }
    const QPointF point = event->position();
    const QRectF bar = bottomBarRect();
    // The hover area adds the bar's side padding and reaches down to the full height, so the
    // pointer can go from the bar to the grip without leaving it.
    const QRectF area(bar.left() - barSidePadding, bar.top(), bar.width() + 2 * barSidePadding,
                      fullHeight() - bar.top());
    setHovering(m_contentVisible && body() == ProgressBody::reading && area.contains(point));
    if (m_gripShown > 0 && gripRect().contains(point))
        setCursor(Qt::SizeVerCursor);
    else
        unsetCursor();
    OverlayViewBase::mouseMoveEvent(event);
}

void NotchOverlayView::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_gripDragging) {
        m_gripDragging = false;
        endGripDrag();
        return;
    }
    OverlayViewBase::mouseReleaseEvent(event);
}

void NotchOverlayView::leaveEvent(QEvent* event)
{
    // A fast drag can carry the pointer out of the view; hiding the grip then would take it away
    // in the middle of the drag.
    if (!m_gripDragging) {
        setHovering(false);
        unsetCursor();
    }
    OverlayViewBase::leaveEvent(event);
}

bool NotchOverlayView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == scrollView() && (event->type() == QEvent::Enter || event->type() == QEvent::MouseMove) &&
        !m_gripDragging) {
        setHovering(false);
        unsetCursor();
    }
    return OverlayViewBase::eventFilter(watched, event);
}
