#include "orvale/display/overlay/NotchOverlayView.h"

#include "orvale/display/NotchFrameTracker.h"
#include "orvale/display/overlay/Easing.h"
#include "orvale/display/views/AudioWaveformProgressView.h"
#include "orvale/display/views/BackdropTint.h"
#include "orvale/display/views/DynamicIslandShape.h"
#include "orvale/display/views/ElapsedTimeView.h"
#include "orvale/display/views/LevelMetrics.h"
#include "orvale/display/views/PromptProgressDriver.h"
#include "orvale/display/views/SpeechScrollView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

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
constexpr int doneMs = 500;
constexpr double dragThreshold = 2;
constexpr double barHeight = 24;
constexpr double barSidePadding = 12;
constexpr double barBottomPadding = 10;

} // namespace

NotchOverlayView::NotchOverlayView(OverlayContent& content, SpeechRecognizer& recognizer,
                                   NotchSettings& settings, double menuBarHeight, double baseTextHeight,
                                   double maxExtraHeight, std::shared_ptr<NotchFrameTracker> tracker,
                                   QWidget* parent)
    : OverlayViewBase(content, recognizer, settings, ProgressPolicy::notch(), parent),
      m_menuBarHeight(menuBarHeight), m_baseTextHeight(baseTextHeight), m_maxExtraHeight(maxExtraHeight),
      m_frameTracker(std::move(tracker))
{
    const auto bind = [this](QVariantAnimation& animation, double& target) {
        connect(&animation, &QVariantAnimation::valueChanged, this, [this, &target](const QVariant& value) {
            target = value.toDouble();
            syncScrollView();
            updateMask();
            update();
        });
    };
    bind(m_expansionAnimation, m_expansion);
    bind(m_contentAnimation, m_contentOpacity);
    connect(&m_contentAnimation, &QVariantAnimation::valueChanged, this,
            [this] { setTextOpacity(m_contentOpacity); });
    bind(m_gripAnimation, m_gripShown);
    bind(m_doneAnimation, m_doneShown);

    // The pointer moving up into the text leaves the bottom area without leaving this view.
    scrollView()->installEventFilter(this);

    m_contentDelay.setSingleShot(true);
    m_contentDelay.setInterval(contentDelayMs);
    connect(&m_contentDelay, &QTimer::timeout, this, [this] {
        m_contentVisible = true;
        startClock();
        Easing::animate(m_contentAnimation, m_contentOpacity, 1, contentFadeInMs, Easing::easeOut());
    });
    m_collapseDelay.setSingleShot(true);
    m_collapseDelay.setInterval(collapseDelayMs);
    connect(&m_collapseDelay, &QTimer::timeout, this,
            [this] { Easing::animate(m_expansionAnimation, m_expansion, 0, collapseMs, Easing::easeIn()); });
}

NotchOverlayView::~NotchOverlayView() = default;

NotchOverlayView::Plate NotchOverlayView::plate(double panelWidth, double fullHeight, double expansion)
{
    return Plate{notchWidth + (panelWidth - notchWidth) * expansion,
                 notchHeight + (fullHeight - notchHeight) * expansion,
                 collapsedInset + (topInset - collapsedInset) * expansion, 8 + 10 * expansion};
}

double NotchOverlayView::draggedExtraHeight(double startHeight, double translation, double maximum)
{
    return std::max(0.0, std::min(startHeight + translation, maximum));
}

void NotchOverlayView::firstShown()
{
    Easing::animate(m_expansionAnimation, m_expansion, 1, openMs, Easing::easeOut());
    m_contentDelay.start();
}

void NotchOverlayView::dismissRaised()
{
    // A close right after opening must not bring the content back during the collapse.
    m_contentDelay.stop();
    m_contentVisible = false;
    Easing::animate(m_contentAnimation, m_contentOpacity, 0, contentFadeOutMs, Easing::easeIn());
    m_collapseDelay.start();
}

QFont NotchOverlayView::textFont() const
{
    return OverlayViewBase::textFont();
}

QRectF NotchOverlayView::plateRect() const
{
    const Plate p = plate(width(), fullHeight(), m_expansion);
    return QRectF((width() - p.width) / 2, 0, p.width, p.height);
}

QRectF NotchOverlayView::bodyRect() const
{
    const Plate p = plate(width(), fullHeight(), m_expansion);
    const double left = (width() - p.width) / 2 + topInset;
    return QRectF(left, m_menuBarHeight, std::max(0.0, p.width - 2 * topInset),
                  std::max(0.0, fullHeight() - m_menuBarHeight));
}

QRectF NotchOverlayView::bottomBarRect() const
{
    const QRectF body = bodyRect();
    const double bottom = fullHeight() - barBottomPadding - gripHeight * m_gripShown;
    return QRectF(body.left() + barSidePadding, bottom - barHeight,
                  std::max(0.0, body.width() - 2 * barSidePadding), barHeight);
}

QRectF NotchOverlayView::gripRect() const
{
    const QRectF body = bodyRect();
    return QRectF(body.left(), fullHeight() - gripHeight * m_gripShown, body.width(), gripHeight);
}

QRectF NotchOverlayView::textRect() const
{
    if (m_contentOpacity <= 0 && !m_contentVisible)
        return {};
    const QRectF body = bodyRect();
    const QRectF bar = bottomBarRect();
    const QRectF rect(body.left() + 12, body.top() + 6, body.width() - 24, bar.top() - (body.top() + 6));
    return rect.width() > 0 && rect.height() > 0 ? rect : QRectF();
}

void NotchOverlayView::updateMask()
{
    if (translucentPanel() || !window())
        return;
    const QRectF plateArea = plateRect();
    const Plate p = plate(width(), fullHeight(), m_expansion);
    const QPainterPath path =
        DynamicIslandShape{p.topInset, p.bottomRadius}.path(plateArea.width(), plateArea.height());
    const QPolygon polygon = path.toFillPolygon().toPolygon().translated(plateArea.topLeft().toPoint());
    window()->setMask(QRegion(polygon));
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
    if (height == m_extraHeight)
        return;
    m_extraHeight = height;
    updateFrameTracker();
    syncScrollView();
    update();
}

void NotchOverlayView::dragGrip(double translation)
{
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

void NotchOverlayView::layoutControls(const QRectF& bar)
{
    OverlayContent& page = content();
    SpeechRecognizer* rec = recognizer();
    const ListeningMode mode = settings().listeningMode();
    double right = bar.right();
    const auto place = [&right, &bar] {
        const QRectF rect(right - buttonSize, bar.center().y() - buttonSize / 2, buttonSize, buttonSize);
        right -= buttonSize + barSpacing;
        return rect;
    };
    m_hits->add({place(), [this] { closeOverlay(); }, {}});
    m_hits->add(
        {place(), [this, mode] { mode == ListeningMode::classic ? togglePause() : toggleListening(); }, {}});
    if (page.pageCount() >= 2) {
        const bool next = page.hasNextPage();
        m_hits->add({place(), [this, next] { next ? requestNextPage() : jumpToFirstPage(); },
                     [this] { openPagePicker(); }});
    }
    Q_UNUSED(rec);
}

void NotchOverlayView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    m_hits->clear();

    const QRectF plateArea = plateRect();
    const Plate p = plate(width(), fullHeight(), m_expansion);
    const QPainterPath outline = DynamicIslandShape{p.topInset, p.bottomRadius}
                                     .path(plateArea.width(), plateArea.height())
                                     .translated(plateArea.topLeft());
    if (settings().overlayTransparency())
        BackdropTint::paint(painter, outline, true, 1.0 - settings().overlayTransparencyOpacity(),
                            translucentPanel());
    else
        painter.fillPath(outline, Qt::black);

    if (m_contentOpacity <= 0)
        return;
    painter.save();
    painter.setOpacity(m_contentOpacity);
    const QRectF frame(plateArea.left(), 0, plateArea.width(), fullHeight());
    painter.setClipRect(frame);
    const QRectF area = bodyRect();

    if (settings().showElapsedTime() && m_menuBarHeight > 0) {
        const QRectF band(area.left(), 0, std::max(0.0, area.width() - 12), m_menuBarHeight);
        ElapsedTimeView::paint(painter, band, LevelMetrics::formatElapsed(elapsedSeconds()), 11);
    }

    const ProgressBody shown = body();
    OverlayContent& page = content();
    SpeechRecognizer* rec = recognizer();
    if (shown == ProgressBody::pagePicker) {
        paintPicker(painter, area, Metrics::notch(), page.pageCount(), page.pagePreviews(),
                    page.currentPageIndex(), m_pickerScroll);
        for (const PickerRow& row :
             layoutPicker(area, Metrics::notch(), page.pageCount(), page.pagePreviews(), m_pickerScroll)) {
            const int index = row.pageIndex;
            m_hits->add({row.rect.intersected(area), [this, index] { jumpToPage(index); }, {}});
        }
    } else if (shown == ProgressBody::doneView) {
        painter.save();
        const QPointF centre = area.center();
        const double scale = std::max(0.00001, m_doneShown);
        painter.translate(centre);
        painter.scale(scale, scale);
        painter.translate(-centre);
        painter.setOpacity(painter.opacity() * m_doneShown);
        DoneView done;
        done.hasNextPage = page.hasNextPage();
        done.countdownRemaining = progress().countdownRemaining();
        const QRectF button = paintDoneView(painter, area, Metrics::notch(), done);
        painter.restore();
        if (!button.isEmpty())
            m_hits->add({button, [this] { nextPageNow(); }, {}});
    } else {
        const QRectF bar = bottomBarRect();
        const ListeningMode mode = settings().listeningMode();
        // Waveform, then the words heard or a space, then the buttons from the right.
        const QRectF wave(bar.left(), bar.top(), std::min(Metrics::notch().waveformWidth, bar.width()),
                          bar.height());
        painter.save();
        painter.setClipRect(wave, Qt::IntersectClip);
        AudioWaveformProgressView::paint(painter, wave, rec ? rec->audioLevels() : QVector<double>(),
                                         progress().progressFraction());
        painter.restore();

        layoutControls(bar);
        double buttonsLeft = bar.right();
        for (const HitLayer::Element& e : m_hits->elements())
            buttonsLeft = std::min(buttonsLeft, e.rect.left());
        const QList<HitLayer::Element>& elements = m_hits->elements();
        paintRoundButton(painter, elements.at(0).rect, ButtonLook{PromptIcon::xmark, dimWhite(0.6)});
        paintRoundButton(painter, elements.at(1).rect,
                         modeButton(mode, progress().isPaused(), rec && rec->isListening()));
        if (elements.size() > 2)
            paintRoundButton(painter, elements.at(2).rect, pageButton(page.hasNextPage()));

        if (mode == ListeningMode::wordTracking && rec) {
            const double left = wave.right() + barSpacing;
            const QRectF words(left, bar.top(), std::max(0.0, buttonsLeft - barSpacing - left), bar.height());
            paintLine(painter, words, lastWords(rec->lastSpokenText(), 3), systemFont(11, QFont::Medium),
                      dimWhite(0.5), Qt::ElideLeft);
        }

        if (m_gripShown > 0) {
            const QRectF grip = gripRect();
            const QRectF handle(grip.center().x() - 18, grip.top() + 4, 36, 4);
            painter.setOpacity(m_contentOpacity * m_gripShown);
            painter.setPen(Qt::NoPen);
            painter.setBrush(dimWhite(0.25));
            painter.drawRoundedRect(handle, 2, 2);
        }
    }
    painter.restore();
}

std::optional<QColor> NotchOverlayView::textBackground() const
{
    if (settings().overlayTransparency())
        return std::nullopt;
    return QColor(Qt::black);
}

void NotchOverlayView::bodyChanged(ProgressBody current)
{
    if (current == ProgressBody::doneView)
        Easing::animate(m_doneAnimation, 0, 1, doneMs, Easing::easeInOut());
    else
        m_doneShown = 0;
    if (current != ProgressBody::pagePicker)
        m_pickerScroll = 0;
}

void NotchOverlayView::mousePressEvent(QMouseEvent* event)
{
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
        if (m_dragStartHeight >= 0 || std::abs(translation) >= dragThreshold)
            dragGrip(translation);
        return;
    }
    const QPointF point = event->position();
    const QRectF bar = bottomBarRect();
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

void NotchOverlayView::wheelEvent(QWheelEvent* event)
{
    if (body() != ProgressBody::pagePicker) {
        event->ignore();
        return;
    }
    double contentHeight = 0;
    const QRectF area = bodyRect();
    layoutPicker(area, Metrics::notch(), content().pageCount(), content().pagePreviews(), 0, &contentHeight);
    const double delta =
        event->pixelDelta().isNull() ? event->angleDelta().y() / 12.0 : event->pixelDelta().y();
    m_pickerScroll = std::clamp(m_pickerScroll - delta, 0.0, std::max(0.0, contentHeight - area.height()));
    update();
}
