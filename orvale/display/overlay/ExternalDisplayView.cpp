/*
 * Places the prompter's text, bottom bar and clock on a black view, with text size and margins
 * derived from its width. When a mirror axis is set, one scale of 1 or -1 per direction drives the
 * drawing of the text and the clock and the rectangles reported for them, while the bottom bar
 * keeps its plain place. Clicks on the mirrored text are flipped back by an event filter before
 * the text view handles them.
 */
#include "orvale/display/overlay/ExternalDisplayView.h"

#include "orvale/core/PromptFont.h"
#include "orvale/display/views/PresentationEffect.h"
#include "orvale/display/views/SpeechScrollView.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

constexpr double band = 20;
constexpr double externalBarHeight = 40;
constexpr double barBottom = 40;

} // namespace

ExternalDisplayView::ExternalDisplayView(OverlayContent& content, SpeechRecognizer& recognizer,
                                         NotchSettings& settings, std::optional<MirrorAxis> mirrorAxis,
                                         QWidget* parent)
    : OverlayViewBase(content, recognizer, settings, ProgressPolicy::externalDisplay(), parent),
      m_mirrorAxis(mirrorAxis)
{
    // Qt does not erase behind an opaque widget, so paintBackground has to fill the whole
    // rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Taps on the mirrored text land on the word drawn under them.
    if (m_mirrorAxis)
        scrollView()->installEventFilter(this);
}

ExternalDisplayView::~ExternalDisplayView() = default;

double ExternalDisplayView::textSize(double width)
{
    // Widths up to 672 give 48 and widths from 1344 give 96; in between, a width of 980 gives 70.
    return std::clamp(width / 14.0, 48.0, 96.0);
}

double ExternalDisplayView::sideMargin(double width)
{
    // The floor of 40 applies below a width of 500; at 1920 the margin is 153.6.
    return std::max(width * 0.08, 40.0);
}

QPointF ExternalDisplayView::mirrorScale(std::optional<MirrorAxis> axis)
{
    if (!axis)
        return QPointF(1, 1);
    switch (*axis) {
    case MirrorAxis::horizontal:
        return QPointF(-1, 1);
    case MirrorAxis::vertical:
        return QPointF(1, -1);
    case MirrorAxis::both:
        return QPointF(-1, -1);
    }
    return QPointF(1, 1);
}

QTransform ExternalDisplayView::mirrorTransform() const
{
    // Flips about the centre: with a horizontal mirror at width 1920, x 100 becomes 1820 and 1820
    // becomes 100. The transform is its own inverse, which is why toLayout can use it unchanged.
    const QPointF scale = mirrorScale(m_mirrorAxis);
    const QPointF centre = QRectF(rect()).center();
    QTransform t;
    t.translate(centre.x(), centre.y());
    t.scale(scale.x(), scale.y());
    t.translate(-centre.x(), -centre.y());
    return t;
}

QPointF ExternalDisplayView::toLayout(const QPointF& point) const
{
    return mirrorTransform().map(point);
}

QFont ExternalDisplayView::textFont() const
{
    return PromptFont::systemFont(textSize(width()), QFont::DemiBold);
}

QRectF ExternalDisplayView::bottomBarRect() const
{
    const double margin = sideMargin(width());
    return QRectF(margin, height() - barBottom - externalBarHeight, std::max(0.0, width() - 2 * margin),
                  externalBarHeight);
}

QRectF ExternalDisplayView::micButtonRect() const
{
    const OverlayControls::BarLayout& bar = barLayout();
    return bar.buttons.isEmpty() ? QRectF() : bar.buttons.first().rect;
}

QRectF ExternalDisplayView::nextPageButtonRect() const
{
    if (body() != ProgressBody::doneView || !doneLayout().hasNextPage)
        return {};
    return doneLayout().nextPage;
}

QRectF ExternalDisplayView::unmirroredTextRect() const
{
    const double margin = sideMargin(width());
    const QRectF bar = bottomBarRect();
    // One band stays free above the text and one between text and bar: at height 1080 the bar
    // starts at 1000 and the text runs from 20 to 980.
    const QRectF r(margin, band, width() - 2 * margin, bar.top() - band - band);
    return r.width() > 0 && r.height() > 0 ? r : QRectF();
}

QRectF ExternalDisplayView::textRect() const
{
    return mirrorTransform().mapRect(unmirroredTextRect());
}

ExternalDisplayView::TextPresentation ExternalDisplayView::textPresentation(double shown) const
{
    TextPresentation presentation;
    presentation.opacity = shown;
    presentation.mirror = mirrorScale(m_mirrorAxis);
    return presentation;
}

void ExternalDisplayView::paintBackground(QPainter& painter)
{
    painter.fillRect(rect(), Qt::black);
}

QRectF ExternalDisplayView::clockRect(const QSizeF& size) const
{
    // The plain place is 40 from the right edge; a horizontal mirror puts it 40 from the left.
    return mirrorTransform().mapRect(QRectF(width() - 40 - size.width(), 20, size.width(), size.height()));
}

QGraphicsEffect* ExternalDisplayView::makeClockEffect() const
{
    if (!m_mirrorAxis)
        return nullptr;
    auto* effect = new PresentationEffect;
    effect->setMirror(mirrorScale(m_mirrorAxis));
    return effect;
}

bool ExternalDisplayView::eventFilter(QObject* watched, QEvent* event)
{
    // The event sent below passes through this filter again; without m_remapping it would be
    // flipped back and forth without end.
    if (watched == scrollView() && m_mirrorAxis && !m_remapping &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPointF scale = mirrorScale(m_mirrorAxis);
        const QSizeF size = scrollView()->size();
        QPointF local = mouse->position();
        if (scale.x() < 0)
            local.setX(size.width() - local.x());
        if (scale.y() < 0)
            local.setY(size.height() - local.y());
        // With a horizontal mirror, a click at x 100 in a text view 800 wide is sent on at 700 and
        // the original is consumed. A click that the flip leaves in place takes the normal path.
        if (local != mouse->position()) {
            QMouseEvent mapped(mouse->type(), local, scrollView()->mapToGlobal(local), mouse->button(),
                               mouse->buttons(), mouse->modifiers());
            m_remapping = true;
            QCoreApplication::sendEvent(scrollView(), &mapped);
            m_remapping = false;
            return true;
        }
    }
    return OverlayViewBase::eventFilter(watched, event);
}
