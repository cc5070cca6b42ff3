#include "orvale/display/overlay/FloatingOverlayView.h"

#include "orvale/display/overlay/Easing.h"
#include "orvale/display/views/AudioWaveformProgressView.h"
#include "orvale/display/views/BackdropTint.h"
#include "orvale/display/views/ElapsedTimeView.h"
#include "orvale/display/views/LevelMetrics.h"
#include "orvale/display/views/SpeechScrollView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>

using namespace OverlayControls;

namespace {

constexpr int appearMs = 300;
constexpr int disappearMs = 250;
constexpr int doneMs = 500;
constexpr double barHeight = 24;
constexpr double sidePadding = 16;
constexpr double barBottomPadding = 12;
constexpr double textTopPadding = 12;

} // namespace

FloatingOverlayView::FloatingOverlayView(OverlayContent& content, SpeechRecognizer& recognizer,
                                         NotchSettings& settings, bool followingCursor, QWidget* parent)
    : OverlayViewBase(content, recognizer, settings, ProgressPolicy::floating(followingCursor), parent),
      m_followingCursor(followingCursor)
{
    connect(&m_appearAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_appearance = value.toDouble();
        setTextOpacity(m_appearance);
        if (clockView())
            clockView()->setVisible(m_appearance > 0.5 && this->settings().showElapsedTime());
        update();
    });
    connect(&m_doneAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_doneShown = value.toDouble();
        update();
    });
    setTextOpacity(m_appearance);
}

FloatingOverlayView::~FloatingOverlayView() = default;

void FloatingOverlayView::firstShown()
{
    updateMask();
    m_appeared = true;
    Easing::animate(m_appearAnimation, m_appearance, 1, appearMs, Easing::easeOut());
}

void FloatingOverlayView::dismissRaised()
{
    m_appeared = false;
    Easing::animate(m_appearAnimation, m_appearance, 0, disappearMs, Easing::easeIn());
}

std::optional<QColor> FloatingOverlayView::textBackground() const
{
    if (settings().floatingGlassEffect())
        return std::nullopt;
    return QColor(Qt::black);
}

QRectF FloatingOverlayView::bottomBarRect() const
{
    return QRectF(sidePadding, height() - barBottomPadding - barHeight,
                  std::max(0.0, width() - 2 * sidePadding), barHeight);
}

QRectF FloatingOverlayView::textRect() const
{
    const QRectF bar = bottomBarRect();
    const QRectF rect(sidePadding, textTopPadding, width() - 2 * sidePadding, bar.top() - textTopPadding);
    return rect.width() > 0 && rect.height() > 0 ? rect : QRectF();
}

void FloatingOverlayView::bodyChanged(ProgressBody current)
{
    if (current == ProgressBody::doneView)
        Easing::animate(m_doneAnimation, 0, 1, doneMs, Easing::easeInOut());
    else
        m_doneShown = 0;
    if (current != ProgressBody::pagePicker)
        m_pickerScroll = 0;
}

void FloatingOverlayView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    m_hits->clear();
    if (m_appearance <= 0)
        return;

    const QRectF card = rect();
    const QPointF centre = card.center();
    const double scale = hiddenScale + (1 - hiddenScale) * m_appearance;
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-centre);
    painter.setOpacity(m_appearance);

    QPainterPath outline;
    outline.addRoundedRect(card, cornerRadius, cornerRadius);
    if (settings().floatingGlassEffect())
        BackdropTint::paint(painter, outline, true, settings().glassOpacity(), translucentPanel());
    else
        painter.fillPath(outline, Qt::black);
    painter.setClipPath(outline);

    OverlayContent& page = content();
    SpeechRecognizer* rec = recognizer();
    const ProgressBody shown = body();
    const Metrics metrics = Metrics::floating();
    if (shown == ProgressBody::pagePicker) {
        paintPicker(painter, card, metrics, page.pageCount(), page.pagePreviews(), page.currentPageIndex(),
                    m_pickerScroll);
        for (const PickerRow& row :
             layoutPicker(card, metrics, page.pageCount(), page.pagePreviews(), m_pickerScroll)) {
            const int index = row.pageIndex;
            m_hits->add({row.rect.intersected(card), [this, index] { jumpToPage(index); }, {}});
        }
    } else if (shown == ProgressBody::doneView) {
        painter.save();
        const double doneScale = std::max(0.00001, m_doneShown);
        painter.translate(centre);
        painter.scale(doneScale, doneScale);
        painter.translate(-centre);
        painter.setOpacity(painter.opacity() * m_doneShown);
        DoneView done;
        done.hasNextPage = page.hasNextPage();
        done.countdownRemaining = progress().countdownRemaining();
        done.capsuleButton = true;
        done.labelOnly = m_followingCursor;
        const QRectF button = paintDoneView(painter, card, metrics, done);
        painter.restore();
        if (!button.isEmpty())
            m_hits->add({button, [this] { nextPageNow(); }, {}});
    } else {
        const QRectF bar = bottomBarRect();
        const ListeningMode mode = settings().listeningMode();
        const QRectF wave(bar.left(), bar.top(), std::min(metrics.waveformWidth, bar.width()), bar.height());
        AudioWaveformProgressView::paint(painter, wave, rec ? rec->audioLevels() : QVector<double>(),
                                         progress().progressFraction());
        double right = bar.right();
        const auto place = [&right, &bar] {
            const QRectF r(right - buttonSize, bar.center().y() - buttonSize / 2, buttonSize, buttonSize);
            right -= buttonSize + barSpacing;
            return r;
        };
        if (!m_followingCursor) {
            const QRectF close = place();
            paintRoundButton(painter, close, ButtonLook{PromptIcon::xmark, dimWhite(0.6)});
            m_hits->add({close, [this] { closeOverlay(); }, {}});
            const QRectF modeRect = place();
            paintRoundButton(painter, modeRect,
                             modeButton(mode, progress().isPaused(), rec && rec->isListening()));
            m_hits->add({modeRect,
                         [this, mode] { mode == ListeningMode::classic ? togglePause() : toggleListening(); },
                         {}});
            if (page.pageCount() >= 2) {
                const bool next = page.hasNextPage();
                const QRectF pageRect = place();
                paintRoundButton(painter, pageRect, pageButton(next));
                m_hits->add({pageRect, [this, next] { next ? requestNextPage() : jumpToFirstPage(); },
                             [this] { openPagePicker(); }});
            }
        }
        if (mode == ListeningMode::wordTracking && rec) {
            const double left = wave.right() + barSpacing;
            const QRectF words(left, bar.top(), std::max(0.0, right - left), bar.height());
            paintLine(painter, words, lastWords(rec->lastSpokenText(), 3), systemFont(11, QFont::Medium),
                      dimWhite(0.5), Qt::ElideLeft);
        }
    }
}

QRectF FloatingOverlayView::clockRect(const QSizeF& size) const
{
    return QRectF(width() - 10 - size.width(), 6, size.width(), size.height());
}

void FloatingOverlayView::updateMask()
{
    // Without a compositor the corners are cut from the window itself.
    if (translucentPanel() || !window())
        return;
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    window()->setMask(QRegion(outline.toFillPolygon().toPolygon()));
}

void FloatingOverlayView::resizeEvent(QResizeEvent* event)
{
    OverlayViewBase::resizeEvent(event);
    updateMask();
}

void FloatingOverlayView::mousePressEvent(QMouseEvent* event)
{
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

void FloatingOverlayView::wheelEvent(QWheelEvent* event)
{
    if (body() != ProgressBody::pagePicker) {
        event->ignore();
        return;
    }
    double contentHeight = 0;
    layoutPicker(rect(), Metrics::floating(), content().pageCount(), content().pagePreviews(), 0,
                 &contentHeight);
    const double delta =
        event->pixelDelta().isNull() ? event->angleDelta().y() / 12.0 : event->pixelDelta().y();
    m_pickerScroll = std::clamp(m_pickerScroll - delta, 0.0, std::max(0.0, contentHeight - height()));
    update();
}
