/*
 * Joins the scroll model, the word layout and the painter into one widget. Input goes to the
 * model, which answers through callbacks with target offsets; two animations carry the drawn
 * offsets towards them, and painting uses the sum of both drawn values. The model in turn asks the
 * layout for word positions, so the layout must have its words, font and width before the model is
 * told to refresh. Painting fades the edges either with the opaque background colour or with an
 * alpha mask in a separate image.
 */
#include "orvale/display/views/SpeechScrollView.h"

#include "orvale/display/overlay/Easing.h"
#include "orvale/display/views/QtFontMeasure.h"
#include "orvale/display/views/ScrollWheelView.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <cmath>

namespace {

// Further than this between press and release is a drag, not a tap.
constexpr double tapSlop = 6.0;
constexpr double fadeShare = 0.05;

// A damped spring of response 0.3 s and damping fraction 0.7, run over 0.6 s.
constexpr int springDurationMs = 600;

qreal springCurve(qreal progress)
{
    const double omega = 2.0 * M_PI / 0.3;
    const double zeta = 0.7;
    const double damped = omega * std::sqrt(1.0 - zeta * zeta);
    const double t = progress * springDurationMs / 1000.0;
    // At 0.6 s the remaining swing is about 0.00015 of the distance, so returning exactly 1 lands
    // on the target without a visible jump.
    if (progress >= 1.0)
        return 1.0;
    return 1.0 - std::exp(-zeta * omega * t) *
                     (std::cos(damped * t) + zeta * omega / damped * std::sin(damped * t));
}

} // namespace

SpeechScrollView::SpeechScrollView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_wheel = new ScrollWheelView(this);
    m_wheel->setOnScroll([this](double delta) {
        if (m_interactive)
            m_model.handleScroll(delta);
    });
    // The end is passed on even while not interactive, so a scroll that began before
    // setInteractive(false) is still finished in the model.
    m_wheel->setOnScrollEnd([this] { m_model.handleScrollEnd(); });

    connect(&m_scrollAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_shownScroll = value.toDouble();
        update();
    });
    connect(&m_manualAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_shownManual = value.toDouble();
        update();
    });
    configureModel();
}

SpeechScrollView::~SpeechScrollView() = default;

// Wires the current model to this view. A freshly constructed ScrollModel has none of these
// callbacks, so resetView() must call this again after replacing the model.
void SpeechScrollView::configureModel()
{
    ScrollModel::Callbacks callbacks;
    callbacks.scrollOffsetChanged = [this](double offset, ScrollAnimation animation) {
        animateScroll(offset, animation);
    };
    callbacks.manualOffsetChanged = [this](double offset, ScrollAnimation animation) {
        animateManual(offset, animation);
    };
    callbacks.onWordTap = [this](qint64 charOffset) {
        if (m_onWordTap)
            m_onWordTap(charOffset);
    };
    callbacks.onManualScroll = [this](bool began, double progress) {
        if (m_onManualScroll)
            m_onManualScroll(began, progress);
    };
    callbacks.scheduleReanchor = [this] {
        // The generation is captured by value and compared when the timer fires: a tap made in
        // generation 3 is ignored once a reset has moved the counter to 4. Passing this as the
        // timer's context also drops the call if the view is destroyed first.
        const quint64 generation = m_modelGeneration;
        QTimer::singleShot(ScrollModel::reanchorDelayMs, this, [this, generation] {
            if (generation == m_modelGeneration)
                m_model.reanchorAfterTap();
        });
    };
    m_model.setCallbacks(std::move(callbacks));
    m_model.setPositionProvider(
        [this](double offset, double viewportHeight) { return positionsAt(offset, viewportHeight); });
}

void SpeechScrollView::setWords(const QStringList& words)
{
    if (words == m_layout.words())
        return;
    m_layout.setWords(words);
    // Must follow setWords() on the layout, because the lengths are read from the page built for
    // the new words.
    updateWordLengths();
    update();
}

void SpeechScrollView::updateWordLengths()
{
    const auto page = m_layout.cachedLayout();
    std::vector<qint64> lengths;
    lengths.reserve(page->items.size());
    for (const WordItem& item : page->items)
        lengths.push_back(item.length);
    m_model.setWordLengths(lengths);
}

void SpeechScrollView::setHighlightedCharCount(qint64 count)
{
    if (count == m_layout.highlightedCharCount())
        return;
    m_layout.setHighlightedCharCount(count);
    m_model.setHighlightedCharCount(count);
    update();
}

void SpeechScrollView::setFont(const QFont& font)
{
    // The layout's identity is tested too, so a font equal to the painter's initial one still
    // reaches a layout that has not been given any measure.
    if (font == m_painter.font() && font.key() == m_painter.font().key() &&
        !m_layout.font().identity.isEmpty())
        return;
    m_painter.setFont(font);
    // The layout gets the new measure before the model reads the point size from it, and positions
    // are refreshed last, when both agree on the font.
    m_layout.setFont(qtFontMeasure(font));
    m_model.setPointSize(m_layout.font().pointSize);
    m_model.refreshPositions();
    update();
}

void SpeechScrollView::setHighlightColor(const QColor& color)
{
    if (color == m_painter.highlightColor())
        return;
    m_painter.setHighlightColor(color);
    update();
}

void SpeechScrollView::setCueColor(const QColor& color)
{
    if (color == m_painter.cueColor())
        return;
    m_painter.setCueColor(color);
    update();
}

void SpeechScrollView::setCueOpacities(double unread, double read)
{
    if (unread == m_layout.cueUnreadOpacity() && read == m_layout.cueReadOpacity())
        return;
    m_layout.setCueOpacities(unread, read);
    update();
}

void SpeechScrollView::setSmoothScroll(bool smooth)
{
    // Word highlighting in the layout is the inverse of smooth scrolling in the model. Returning
    // early needs both to match already, so a layout whose flag differs is still brought into
    // line.
    if (smooth == m_model.smoothScroll() && smooth != m_layout.highlightWords())
        return;
    m_layout.setHighlightWords(!smooth);
    m_model.setSmoothScroll(smooth);
    update();
}

void SpeechScrollView::setSmoothWordProgress(double progress)
{
    m_model.setSmoothWordProgress(progress);
}

void SpeechScrollView::setListening(bool listening)
{
    m_model.setListening(listening);
}

void SpeechScrollView::setOpaqueBackground(std::optional<QColor> color)
{
    if (color == m_opaqueBackground)
        return;
    m_opaqueBackground = color;
    // Tells Qt that painting covers the whole widget, so it need not clear the area first. That
    // holds only with a background colour, which render() fills before the text.
    setAttribute(Qt::WA_OpaquePaintEvent, color.has_value());
    update();
}

// Replaces the model but carries over the inputs the owner has set: mode, counts, progress and
// listening state. Manual scrolling and the drawn offsets start again from zero, while the layout
// keeps its words and font.
void SpeechScrollView::resetView()
{
    ++m_modelGeneration;
    m_scrollAnimation.stop();
    m_manualAnimation.stop();
    m_shownScroll = 0;
    m_shownManual = 0;
    // Copied before the replacement, since the old values are replayed into the new model below.
    const ScrollModel previous = m_model;
    m_model = ScrollModel();
    // Callbacks go in before the values are replayed, so that offsets the model reports while
    // taking them reach this view.
    configureModel();
    std::vector<qint64> lengths;
    for (const WordItem& item : m_layout.cachedLayout()->items)
        lengths.push_back(item.length);
    m_model.setWordLengths(lengths);
    m_model.setPointSize(m_layout.font().pointSize);
    m_model.setSmoothScroll(previous.smoothScroll());
    m_model.setHighlightedCharCount(previous.highlightedCharCount());
    m_model.setSmoothWordProgress(previous.smoothWordProgress());
    m_model.setListening(previous.isListening());
    m_model.setHeight(height());
    // A hidden view leaves this step to showEvent().
    if (isVisible())
        m_model.shown(height());
    update();
}

void SpeechScrollView::placeAtReadingPosition()
{
    if (!m_model.isShown())
        return;
    m_model.placeAtCurrentWord();
}

void SpeechScrollView::setInteractive(bool interactive)
{
    if (interactive == m_interactive)
        return;
    m_interactive = interactive;
    m_pressed = false;
    // Clicks then reach what the owner draws over the text.
    setAttribute(Qt::WA_TransparentForMouseEvents, !interactive);
}

// Attaching waits until now because the native window handle may not exist earlier, and the
// top-level window may have changed since the last show. The width is set before shown(), so
// positions come from lines broken at the current width.
void SpeechScrollView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_wheel->attach();
    m_layout.setContainerWidth(width());
    m_model.shown(height());
}

void SpeechScrollView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A stopped animation would leave the text partway, so the drawn offsets are set to the
    // model's own targets.
    m_scrollAnimation.stop();
    m_manualAnimation.stop();
    m_shownScroll = m_model.scrollOffset();
    m_shownManual = m_model.manualOffset();
}

void SpeechScrollView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_layout.setContainerWidth(width());
    m_model.setHeight(height());
    // Refreshed only after the new width has invalidated the line breaks and the model has the new
    // height.
    m_model.refreshPositions();
}

// Answers the model's request for word positions near a given offset. The offset and viewport stay
// set in the layout afterwards, and WordFlowLayout::wordAt() uses them to limit which lines can be
// hit.
std::vector<WordPosition> SpeechScrollView::positionsAt(double textOffset, double viewportHeight)
{
    m_layout.setScrollOffset(textOffset);
    m_layout.setViewportHeight(viewportHeight);
    return m_layout.wordPositions();
}

// Moves the automatic part of the offset; animateManual() does the same for the manual part. They
// run independently, so one can still be moving when the other gets a new target.
void SpeechScrollView::animateScroll(double target, ScrollAnimation animation)
{
    if (!startAnimation(m_scrollAnimation, m_shownScroll, target, animation))
        m_shownScroll = target;
    update();
}

void SpeechScrollView::animateManual(double target, ScrollAnimation animation)
{
    if (!startAnimation(m_manualAnimation, m_shownManual, target, animation))
        m_shownManual = target;
    update();
}

// Returns false when nothing was started, and the caller must then set the drawn value to the
// target itself.
bool SpeechScrollView::startAnimation(QVariantAnimation& animation, double from, double to,
                                      ScrollAnimation kind)
{
    // Stopped in every case, even for a jump, or the earlier animation would go on overwriting the
    // new value.
    animation.stop();
    // A hidden view has nothing to animate: it jumps to the target.
    if (kind == ScrollAnimation::none || !isVisible())
        return false;
    // A new target starts from where the text is drawn now.
    switch (kind) {
    case ScrollAnimation::none:
        return false;
    case ScrollAnimation::linear60ms:
        animation.setDuration(60);
        animation.setEasingCurve(QEasingCurve::Linear);
        break;
    case ScrollAnimation::easeOut500ms:
        animation.setDuration(500);
        animation.setEasingCurve(Easing::easeOut());
        break;
    case ScrollAnimation::easeOut150ms:
        animation.setDuration(150);
        animation.setEasingCurve(Easing::easeOut());
        break;
    case ScrollAnimation::spring: {
        QEasingCurve spring;
        spring.setCustomType(springCurve);
        animation.setDuration(springDurationMs);
        animation.setEasingCurve(spring);
        break;
    }
    }
    animation.setStartValue(from);
    animation.setEndValue(to);
    animation.start();
    return true;
}

void SpeechScrollView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    render(painter);
}

void SpeechScrollView::paintText(QPainter& painter)
{
    const double offset = shownOffset();
    // Converts the visible area into text coordinates. With a drawn offset of -120 and a height of
    // 300, the lines between 120 and 420 are painted.
    const LineWindow lines = m_layout.linesBetween(-offset, height() - offset);
    m_painter.paint(painter, m_layout, QPointF(0, offset), lines);
}

// Also works for a painter on another device, whose pixel ratio is used for the buffer. The
// painter's state is saved and restored, so the caller's clip survives.
void SpeechScrollView::render(QPainter& painter)
{
    const QRectF area(0, 0, width(), height());
    if (area.isEmpty())
        return;
    painter.save();
    painter.setClipRect(area);
    if (m_opaqueBackground) {
        const QColor background = *m_opaqueBackground;
        painter.fillRect(area, background);
        paintText(painter);
        // The fade at both edges, painted in the background colour.
        QColor clear = background;
        // The same colour at zero alpha, so only the opacity changes along the fade. With a height
        // of 400 each fade is 20 points tall.
        clear.setAlpha(0);
        QLinearGradient fade(0, 0, 0, area.height());
        fade.setColorAt(0, background);
        fade.setColorAt(fadeShare, clear);
        fade.setColorAt(1 - fadeShare, clear);
        fade.setColorAt(1, background);
        painter.fillRect(area, fade);
        painter.restore();
        return;
    }
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Rounded up so that a fractional size is fully covered: 301 points at a ratio of 1.5 give 452
    // pixels, not 451.
    const QSize pixels(int(std::ceil(area.width() * ratio)), int(std::ceil(area.height() * ratio)));
    if (m_buffer.size() != pixels) {
        m_buffer = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_buffer.setDevicePixelRatio(ratio);
    }
    // The image is reused between paints, so the previous frame has to be cleared before drawing.
    m_buffer.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the image is drawn below.
        QPainter buffer(&m_buffer);
        buffer.setRenderHints(painter.renderHints());
        paintText(buffer);
        // Transparent at both edges, opaque from 5 % to 95 % of the height.
        QLinearGradient mask(0, 0, 0, area.height());
        mask.setColorAt(0, Qt::transparent);
        mask.setColorAt(fadeShare, Qt::black);
        mask.setColorAt(1 - fadeShare, Qt::black);
        mask.setColorAt(1, Qt::transparent);
        // Keeps what is already drawn in proportion to the mask's alpha. Applied directly to the
        // target, it would also erase whatever lies beneath the text, hence the separate image.
        buffer.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        buffer.fillRect(area, mask);
    }
    painter.drawImage(QPointF(0, 0), m_buffer);
    painter.restore();
}

void SpeechScrollView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    m_pressPos = event->position();
    event->accept();
}

void SpeechScrollView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressed || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_pressed = false;
    event->accept();
    const QPointF delta = event->position() - m_pressPos;
    // A move of (4, 4) is about 5.7 and still a tap; (5, 5) is about 7.1 and counts as a drag.
    if (std::hypot(delta.x(), delta.y()) > tapSlop)
        return;
    // The word under the pointer where it is drawn now.
    const qint64 id = m_layout.wordAt(event->position().x(), event->position().y() - shownOffset());
    if (id < 0)
        return;
    m_model.tapWord(m_layout.cachedLayout()->items.at(id).charOffset);
}
