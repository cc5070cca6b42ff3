/*
 * Draws a live preview of the prompter with sample text that follows the settings as they change.
 * settingChanged sorts the keys: some are passed on to the scroll view or the clock, while a new
 * size or placement starts an animation. Animation steps write m_shownSize, m_cornerPhase or
 * m_offsetPhase and call relayout, which places text and clock, updates the window mask where one
 * is needed and asks for a repaint. Both phases run from 0, the notch, to 1, the floating window.
 * Layout, mask and painting all take their geometry from shapeRect, so they agree.
 */
#include "orvale/settings/NotchPreviewContent.h"

#include "orvale/core/PromptFont.h"
#include "orvale/core/SharedColors.h"
#include "orvale/display/overlay/Easing.h"
#include "orvale/display/views/BackdropTint.h"
#include "orvale/display/views/DynamicIslandShape.h"
#include "orvale/display/views/ElapsedTimeView.h"
#include "orvale/display/views/SpeechScrollView.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include <cmath>

namespace {

constexpr double floatingTopBand = 14;
constexpr double textPadding = 20;
constexpr double scrollPadding = 16;
constexpr double scrollTop = 10;
constexpr double clockTrailing = 12;
constexpr int cornerMs = 250;
constexpr int springMs = 600;
constexpr int riseDelayMs = 250;
constexpr int flareDelayMs = 300;
constexpr int resizeMs = 150;

// A damped spring of response 0.4 s and damping fraction 0.85, settled within springMs.
qreal spring(qreal progress)
{
    // Ends exactly on 1. The formula still gives about 1.0004 there, and relayout and paintEvent
    // compare the phase with 0 and 1 to decide which outlines show.
    if (progress >= 1)
        return 1;
    // Halfway, at 0.3 s, the result is about 0.996, and near 0.38 s it peaks at about 1.006. The
    // offset phase can therefore go slightly beyond 0 or 1, so code that uses it must accept such
    // values.
    const double t = progress * springMs / 1000.0;
    const double omega = 2 * M_PI / 0.4;
    const double zeta = 0.85;
    const double damped = omega * std::sqrt(1 - zeta * zeta);
    return 1 - std::exp(-zeta * omega * t) *
                   (std::cos(damped * t) + zeta * omega / damped * std::sin(damped * t));
}

QEasingCurve springCurve()
{
    QEasingCurve curve;
    curve.setCustomType(spring);
    return curve;
}

bool timed(ListeningMode mode)
{
    return mode != ListeningMode::wordTracking;
}

} // namespace

const QStringList& NotchPreviewContent::sampleWords()
{
    static const QStringList words =
        QStringLiteral("Lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor [pause] "
                       "incididunt ut labore "
                       "et dolore magna aliqua Ut enim ad minim veniam quis nostrud exercitation ullamco "
                       "laboris nisi ut aliquip "
                       "ex ea commodo consequat Duis aute irure dolor in reprehenderit in voluptate velit "
                       "esse cillum dolore eu "
                       "fugiat nulla pariatur Excepteur sint occaecat cupidatat non proident sunt in culpa "
                       "qui officia deserunt "
                       "mollit anim id est laborum Sed ut perspiciatis unde omnis iste natus error sit "
                       "voluptatem accusantium "
                       "doloremque laudantium totam rem aperiam eaque ipsa quae ab illo inventore veritatis "
                       "et quasi architecto "
                       "beatae vitae dicta sunt explicabo Nemo enim ipsam voluptatem quia voluptas sit "
                       "aspernatur aut odit aut "
                       "fugit sed quia consequuntur magni dolores eos qui ratione voluptatem sequi nesciunt")
            .split(u' ', Qt::SkipEmptyParts);
    return words;
}

NotchPreviewContent::NotchPreviewContent(NotchSettings& settings, double menuBarHeight, bool translucent,
                                         QWidget* parent)
    : QWidget(parent), m_settings(settings), m_menuBarHeight(menuBarHeight), m_translucent(translucent),
      m_shownSize(settings.notchWidth(), settings.textAreaHeight())
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // Both phases start at the end state of the current mode, so the preview opens at rest instead
    // of morphing in.
    const double phase = settings.overlayMode() == OverlayMode::floating ? 1 : 0;
    m_cornerPhase = phase;
    m_offsetPhase = phase;

    m_scroll = new SpeechScrollView(this);
    m_scroll->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_scroll->setWords(sampleWords());

    m_scrollTimer.setInterval(50);
    m_scrollTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_scrollTimer, &QTimer::timeout, this, &NotchPreviewContent::advancePreview);
    m_scrollTimer.start();

    connect(&m_cornerAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setCornerPhase(value.toDouble()); });
    connect(&m_offsetAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setOffsetPhase(value.toDouble()); });
    connect(&m_sizeAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_shownSize = value.toSizeF();
        relayout();
    });
    m_morphStep.setSingleShot(true);

    connect(&m_settings, &NotchSettings::changed, this, &NotchPreviewContent::settingChanged);
    syncScrollView();
    syncClock();
    relayout();
}

NotchPreviewContent::~NotchPreviewContent() = default;

void NotchPreviewContent::advancePreview()
{
    // The timer also runs in word tracking, where each tick returns here, so a mode change needs
    // no start or stop.
    if (!timed(m_settings.listeningMode()))
        return;
    // The factor 0.05 is the timer's 50 ms in seconds, and the two must change together. At 3
    // words/s a tick adds 0.15 words, so 20 ticks make 3.
    m_previewWordProgress += m_settings.scrollSpeed() * 0.05;
    if (m_previewWordProgress >= double(sampleWords().size()))
        m_previewWordProgress = 0;
    m_scroll->setSmoothWordProgress(m_previewWordProgress);
}

void NotchPreviewContent::morphShape(OverlayMode mode)
{
    // Drops the second step of an earlier morph, both its timer and its connection. Without the
    // disconnect, old handlers would run along with the new one and drive the shape both ways.
    m_morphStep.stop();
    m_morphStep.disconnect(this);
    if (mode == OverlayMode::floating) {
        // To floating, the corners round first and the shape moves 250 ms later, as the corners
        // finish. Both start from the phase now shown, so reversing midway doesn't jump.
        Easing::animate(m_cornerAnimation, m_cornerPhase, 1, cornerMs, Easing::easeInOut());
        connect(&m_morphStep, &QTimer::timeout, this,
                [this] { Easing::animate(m_offsetAnimation, m_offsetPhase, 1, springMs, springCurve()); });
        m_morphStep.start(riseDelayMs);
        return;
    }
    // Back to the notch, the shape returns first and the corners flare after 300 ms. By then the
    // spring has covered about 99.6% of the way.
    Easing::animate(m_offsetAnimation, m_offsetPhase, 0, springMs, springCurve());
    connect(&m_morphStep, &QTimer::timeout, this,
            [this] { Easing::animate(m_cornerAnimation, m_cornerPhase, 0, cornerMs, Easing::easeInOut()); });
    m_morphStep.start(flareDelayMs);
}

void NotchPreviewContent::settingChanged(NotchSettings::Key key)
{
    switch (key) {
    case NotchSettings::Key::overlayMode:
        morphShape(m_settings.overlayMode());
        // The backdrop behind the text follows the placement.
        syncScrollView();
        break;
    case NotchSettings::Key::listeningMode:
        // A timed mode starts from the first word. Word tracking keeps the progress, which its
        // ticks leave alone.
        if (timed(m_settings.listeningMode()))
            m_previewWordProgress = 0;
        syncScrollView();
        break;
    case NotchSettings::Key::notchWidth:
    case NotchSettings::Key::textAreaHeight:
        // start() does nothing on a running animation, hence the stop. Starting from m_shownSize,
        // a new value during a resize continues from the size on screen.
        m_sizeAnimation.stop();
        m_sizeAnimation.setStartValue(m_shownSize);
        m_sizeAnimation.setEndValue(QSizeF(m_settings.notchWidth(), m_settings.textAreaHeight()));
        m_sizeAnimation.setDuration(resizeMs);
        m_sizeAnimation.setEasingCurve(Easing::easeInOut());
        m_sizeAnimation.start();
        break;
    case NotchSettings::Key::showElapsedTime:
        syncClock();
        relayout();
        break;
    case NotchSettings::Key::fontSizePreset:
    case NotchSettings::Key::fontFamilyPreset:
    case NotchSettings::Key::fontColorPreset:
    case NotchSettings::Key::cueColorPreset:
    case NotchSettings::Key::cueBrightness:
    case NotchSettings::Key::scrollSpeed:
        syncScrollView();
        break;
    case NotchSettings::Key::overlayTransparency:
    case NotchSettings::Key::overlayTransparencyOpacity:
    case NotchSettings::Key::floatingGlassEffect:
    case NotchSettings::Key::glassOpacity:
        syncScrollView();
        update();
        break;
    default:
        break;
    }
}

void NotchPreviewContent::syncScrollView()
{
    const NotchSettings& s = m_settings;
    const bool smooth = timed(s.listeningMode());
    m_scroll->setFont(PromptFont::font(s.fontFamilyPreset(), pointSize(s.fontSizePreset()), QFont::DemiBold));
    m_scroll->setHighlightColor(presetColor(s.fontColorPreset()));
    m_scroll->setCueColor(presetColor(s.cueColorPreset()));
    m_scroll->setCueOpacities(unreadOpacity(s.cueBrightness()), readOpacity(s.cueBrightness()));
    m_scroll->setSmoothScroll(smooth);
    m_scroll->setSmoothWordProgress(m_previewWordProgress);
    m_scroll->setHighlightedCharCount(smooth ? 5 * qint64(sampleWords().size()) : highlightedCount);
    m_scroll->setListening(smooth);
    keepReadingWordInPlace();
    // The text's edge fade blends into the backdrop when the backdrop is opaque.
    const bool glass = s.overlayMode() == OverlayMode::floating
                           ? s.floatingGlassEffect()
                           : s.overlayMode() == OverlayMode::pinned && s.overlayTransparency();
    // A transparency of 0.3 becomes a layer of 0.7. These choices match those in paintEvent and
    // have to stay in step with them, or the fade would end in another colour than the backdrop.
    const double layer =
        s.overlayMode() == OverlayMode::floating ? s.glassOpacity() : 1 - s.overlayTransparencyOpacity();
    const QColor backdrop = BackdropTint::backdropColor(glass, layer, m_translucent);
    m_scroll->setOpaqueBackground(backdrop.alpha() == 255 ? std::optional<QColor>(backdrop) : std::nullopt);
}

void NotchPreviewContent::syncClock()
{
    if (!m_settings.showElapsedTime()) {
        delete m_clock;
        return;
    }
    if (m_clock)
        return;
    // A new clock starts from zero.
    m_clock = new ElapsedTimeView(this);
    m_clock->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_clock->setFontSize(11);
    // A child created after its parent is on screen stays hidden until shown explicitly.
    m_clock->show();
}

double NotchPreviewContent::topBand() const
{
    return topBandAt(m_offsetPhase);
}

// At phase 0 this is the menu bar's band, at 1 the floating one, and at 0.5 their average, so the
// band changes height smoothly as the shape moves.
double NotchPreviewContent::topBandAt(double offsetPhase) const
{
    // Each look's band holds the clock, as the prompter's does.
    return ElapsedTimeView::bandHeight(m_menuBarHeight) * (1 - offsetPhase) +
           ElapsedTimeView::bandHeight(floatingTopBand) * offsetPhase;
}

QRectF NotchPreviewContent::shapeAt(const QSizeF& textSize, double offsetPhase) const
{
    // Centred across the widget: in a width of 500, a text width of 300 starts at x = 100. The
    // band is added on top of the text height, so the height setting covers the text area alone.
    return QRectF((width() - textSize.width()) / 2, offsetPhase * floatingDrop, textSize.width(),
                  topBandAt(offsetPhase) + textSize.height());
}

QRectF NotchPreviewContent::shapeRect() const
{
    return shapeAt(m_shownSize, m_offsetPhase);
}

QRectF NotchPreviewContent::restingShapeRect() const
{
    // Uses the stored size and mode, not the animated ones, so it gives the final rectangle even
    // while a morph or resize is running.
    return shapeAt(QSizeF(m_settings.notchWidth(), m_settings.textAreaHeight()),
                   m_settings.overlayMode() == OverlayMode::floating ? 1 : 0);
}

QRect NotchPreviewContent::drawnArea() const
{
    return shapeRect().translated(mapToGlobal(QPoint(0, 0))).toAlignedRect();
}

QPainterPath NotchPreviewContent::notchOutline() const
{
    // The inset shrinks from 16 to 0 as the corners round; a corner phase of 0.5 gives 8.
    const QRectF shape = shapeRect();
    return DynamicIslandShape{.topInset = (1 - m_cornerPhase) * 16, .bottomRadius = 18}
        .path(shape.width(), shape.height())
        .translated(shape.topLeft());
}

QPainterPath NotchPreviewContent::floatingOutline() const
{
    QPainterPath path;
    path.addRoundedRect(shapeRect(), 16, 16);
    return path;
}

void NotchPreviewContent::relayout()
{
    const QRectF shape = shapeRect();
    const double top = shape.height() - m_shownSize.height();
    const QRectF column = shape.adjusted(textPadding, 0, -textPadding, 0);
    // The paddings add up to 36 a side: a shape 300 wide leaves 228 for the text. The text begins
    // 10 below the band and runs to the shape's bottom. The lower bound of 0 keeps a very small
    // shape from giving a negative size.
    const QRectF text(column.left() + scrollPadding, column.top() + top + scrollTop,
                      std::max(0.0, column.width() - 2 * scrollPadding),
                      std::max(0.0, shape.bottom() - column.top() - top - scrollTop));
    m_scroll->setGeometry(text.toAlignedRect());
    if (m_clock) {
        const QSize hint = m_clock->sizeHint();
        // The right edge lies 12 inside the column, so 32 inside the shape. The height is the
        // band's, or the hint's if the band is lower.
        m_clock->setGeometry(QRectF(column.right() - clockTrailing - hint.width(), column.top(), hint.width(),
                                    std::max(top, double(hint.height())))
                                 .toAlignedRect());
    }
    keepReadingWordInPlace();
    if (!m_translucent && window() != this && window()) {
        // Only the looks that show: the notch's flares lie outside the floating outline and
        // the floating corners outside the notch's inset sides.
        QPainterPath both;
        // united merges the overlap; two overlapping subpaths would cancel out there under the
        // region's odd-even fill.
        if (m_offsetPhase < 1)
            both = both.united(notchOutline());
        if (m_offsetPhase > 0)
            both = both.united(floatingOutline());
        const QPointF offset = mapTo(window(), QPoint(0, 0));
        window()->setMask(QRegion(both.translated(offset).toFillPolygon().toPolygon()));
    }
    update();
}

void NotchPreviewContent::keepReadingWordInPlace()
{
    // The still text of word tracking keeps its reading word at the centre whatever the font,
    // size or frame; the timed modes place their word on every tick.
    if (!timed(m_settings.listeningMode()))
        m_scroll->placeAtReadingPosition();
}

void NotchPreviewContent::setCornerPhase(double phase)
{
    m_cornerPhase = phase;
    // The corner phase doesn't alter the rectangle, but the mask depends on it, so a repaint alone
    // would not do.
    relayout();
}

void NotchPreviewContent::setOffsetPhase(double phase)
{
    m_offsetPhase = phase;
    relayout();
}

void NotchPreviewContent::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void NotchPreviewContent::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const NotchSettings& s = m_settings;
    // The two looks cross-fade: at phase 0.25 the notch has opacity 0.75 and the floating shape
    // 0.25. When the spring overshoots, one look is skipped and QPainter clamps the other's
    // opacity to 1.
    if (m_offsetPhase < 1) {
        painter.setOpacity(1 - m_offsetPhase);
        const QPainterPath outline = notchOutline();
        if (s.overlayTransparency() && s.overlayMode() == OverlayMode::pinned)
            BackdropTint::paint(painter, outline, true, 1 - s.overlayTransparencyOpacity(), m_translucent);
        else
            painter.fillPath(outline, Qt::black);
    }
    if (m_offsetPhase > 0) {
        painter.setOpacity(m_offsetPhase);
        const QPainterPath outline = floatingOutline();
        if (s.floatingGlassEffect())
            BackdropTint::paint(painter, outline, true, s.glassOpacity(), m_translucent);
        else
            painter.fillPath(outline, Qt::black);
    }
}
