/*
 * Shows one of three bodies in a widget, the text being read, the done view or the page picker,
 * and fades between them. Changes in the content, recogniser, settings and progress driver arrive
 * as signals and mostly end in relayout(), which picks the body, hands the text state to a child
 * scroll view and stores layouts and clickable rectangles. Painting draws from those stored
 * layouts, and mouse events are matched against the rectangles to become calls on the recogniser,
 * content or driver. The first show event starts the driver and lets the text appear; until then a
 * body change takes effect without animation.
 */
#include "orvale/display/overlay/OverlayViewBase.h"

#include "orvale/core/PromptFont.h"
#include "orvale/core/SharedColors.h"
#include "orvale/display/overlay/Easing.h"
#include "orvale/display/views/ElapsedTimeView.h"
#include "orvale/display/views/PresentationEffect.h"
#include "orvale/display/views/PromptProgressDriver.h"
#include "orvale/display/views/ScrollWheelView.h"
#include "orvale/display/views/SpeechScrollView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

using namespace OverlayControls;

namespace {

// Every change that follows from the page's end animates over 0.5 s; the picker fades in the
// platform's default time.
constexpr int doneTransitionMs = 500;
constexpr int pickerTransitionMs = 350;
constexpr int countdownChangeMs = 300;

} // namespace

// The driver's inputs hold the address of `settings` and `this` is captured by the callbacks, so
// the settings must outlive this widget and its driver.
OverlayViewBase::OverlayViewBase(OverlayContent& content, SpeechRecognizer& recognizer,
                                 NotchSettings& settings, ProgressPolicy policy, QWidget* parent)
    : QWidget(parent), m_content(&content), m_recognizer(&recognizer), m_settings(&settings)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setMouseTracking(true);
    m_hits = new HitLayer(this);

    // The settings are passed as functions rather than values, so the driver reads the current
    // mode, speed and page delay whenever it asks and need not be rebuilt after a change.
    ProgressInputs inputs = ProgressInputs::from(&content, &recognizer);
    NotchSettings* store = &settings;
    inputs.listeningMode = [store] { return store->listeningMode(); };
    inputs.scrollSpeed = [store] { return store->scrollSpeed(); };
    inputs.autoNextPage = [store] { return store->autoNextPage(); };
    inputs.autoNextPageDelay = [store] { return store->autoNextPageDelay(); };
    m_driver = new PromptProgressDriver(policy, std::move(inputs),
                                        ProgressActions::forRecognizer(&recognizer), this);
    m_driver->watch(&content, &recognizer);

    m_scroll = new SpeechScrollView(this);
    m_scroll->hide();
    m_scroll->setOnWordTap([this](qint64 offset) { m_driver->handleWordTap(offset); });
    m_scroll->setOnManualScroll(
        [this](bool began, double position) { m_driver->handleManualScroll(began, position); });

    // Tests step these through their start, middle and end.
    m_bodyAnimation.setParent(this);
    m_bodyAnimation.setObjectName(QStringLiteral("bodyTransition"));
    // The text is a child widget with its own opacity and geometry, so update() alone would not
    // fade it; syncText() passes it the new share at every step.
    connect(&m_bodyAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_bodyProgress = value.toDouble();
        syncText();
        update();
    });
    // Once the leaving body is forgotten, bodyShown() gives 0 for it, and the relayout hides the
    // text if that was the body that left.
    connect(&m_bodyAnimation, &QAbstractAnimation::finished, this, [this] {
        m_leavingBody.reset();
        relayout();
    });
    // The animation is a member that also has a QObject parent. Members are destroyed before the
    // base class deletes its children, and the animation then leaves the parent's list, so it is
    // not deleted twice.
    m_countdownAnimation.setParent(this);
    m_countdownAnimation.setObjectName(QStringLiteral("countdownChange"));
    connect(&m_countdownAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_countdownChange = value.toDouble();
        update();
    });

    const auto refresh = [this] { relayout(); };
    connect(m_driver, &PromptProgressDriver::changed, this, refresh);
    connect(&settings, &NotchSettings::changed, this, [this](NotchSettings::Key key) {
        if (key == NotchSettings::Key::showElapsedTime && m_settings->showElapsedTime()) {
            // Switched on again: the clock starts anew.
            const bool running = m_clock.isValid();
            m_clock.invalidate();
            if (running)
                m_clock.start();
            delete m_clockView;
            m_clockView = nullptr;
        }
        relayout();
    });
    connect(&content, &OverlayContent::wordsChanged, this, refresh);
    connect(&content, &OverlayContent::showPagePickerChanged, this, refresh);
    connect(&content, &OverlayContent::pageCountChanged, this, refresh);
    connect(&content, &OverlayContent::currentPageIndexChanged, this, refresh);
    connect(&content, &OverlayContent::pagePreviewsChanged, this, refresh);
    connect(&content, &OverlayContent::hasNextPageChanged, this, refresh);
    // Levels are read while painting and move no rectangle, so a repaint is enough and the
    // frequent signal skips the layout work.
    connect(&recognizer, &SpeechRecognizer::audioLevelsChanged, this, qOverload<>(&QWidget::update));
    connect(&recognizer, &SpeechRecognizer::lastSpokenTextChanged, this, refresh);
    connect(&recognizer, &SpeechRecognizer::isListeningChanged, this, refresh);
    connect(&recognizer, &SpeechRecognizer::recognizedCharCountChanged, this, refresh);
    // The flag also signals when it is lowered; only the raised state leads to dismissal.
    connect(&recognizer, &SpeechRecognizer::shouldDismissChanged, this, [this] {
        if (m_recognizer && m_recognizer->shouldDismiss())
            dismissRaised();
    });

    m_clockTimer.setInterval(1000);
    connect(&m_clockTimer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

OverlayViewBase::~OverlayViewBase() = default;

PromptProgress& OverlayViewBase::progress() const
{
    return m_driver->progress();
}

// When the content is gone, the picker counts as closed.
ProgressBody OverlayViewBase::body() const
{
    return progress().body(m_content && m_content->showPagePicker());
}

// The share of a body from 0 to 1, used both for opacity and for the done view's size. With
// m_bodyProgress at 0.3, the current body gets 0.3, the leaving one 0.7 and the third 0.
double OverlayViewBase::bodyShown(ProgressBody which) const
{
    if (which == m_currentBody)
        return m_bodyProgress;
    if (m_leavingBody && which == *m_leavingBody)
        return 1 - m_bodyProgress;
    return 0;
}

// Can be called repeatedly: a running clock keeps its start time, and the timer that repaints once
// a second is not restarted.
void OverlayViewBase::startClock()
{
    if (!m_clock.isValid())
        m_clock.start();
    if (!m_clockTimer.isActive())
        m_clockTimer.start();
}

// Whole seconds, rounded down: 2999 ms gives 2. Before startClock() the result is 0.
qint64 OverlayViewBase::elapsedSeconds() const
{
    return m_clock.isValid() ? m_clock.elapsed() / 1000 : 0;
}

QFont OverlayViewBase::textFont() const
{
    return PromptFont::font(m_settings->fontFamilyPreset(), pointSize(m_settings->fontSizePreset()),
                            QFont::DemiBold);
}

// Multiplies the view's own fade by the body's share: content opacity 0.8 with a body half shown
// gives 0.4. Scale, mirror and offset keep their defaults.
OverlayViewBase::TextPresentation OverlayViewBase::textPresentation(double shown) const
{
    TextPresentation presentation;
    presentation.opacity = contentOpacity() * shown;
    return presentation;
}

void OverlayViewBase::beginBodyTransition(ProgressBody next)
{
    const ProgressBody previous = m_currentBody;
    m_currentBody = next;
    // The picker opens at its top when entered from another body. On the way out the scroll is
    // kept for this step, since the next entry resets it anyway.
    if (previous != ProgressBody::pagePicker)
        m_pickerScroll = 0;
    if (next == ProgressBody::reading)
        m_scroll->resetView();
    // Nothing is on screen yet, so the new body is fully shown at once and no body is left fading.
    if (!m_shownOnce) {
        m_bodyAnimation.stop();
        m_leavingBody.reset();
        m_bodyProgress = 1;
        return;
    }
    // Turning back mid-way continues from where the body coming back is shown.
    const double from = m_leavingBody == next && m_bodyAnimation.state() == QAbstractAnimation::Running
                            ? 1 - m_bodyProgress
                            : 0;
    // `from` had to be worked out before these two assignments overwrite its sources. If the
    // picker is at 0.3 when the reader turns back, the text is still shown at 0.7; it resumes from
    // 0.7 while the picker, now leaving, continues down from 0.3.
    m_leavingBody = previous;
    m_bodyProgress = from;
    const bool done = previous == ProgressBody::doneView || next == ProgressBody::doneView;
    Easing::animate(m_bodyAnimation, from, 1, done ? doneTransitionMs : pickerTransitionMs,
                    Easing::easeInOut());
}

// Brings everything in line with the current state and may be called at any time. The body is
// settled first because the text, the hit rectangles and the painting depend on m_currentBody;
// layoutChanged() runs once the new layouts are stored.
void OverlayViewBase::relayout()
{
    if (!m_content)
        return;
    const ProgressBody current = body();
    if (current != m_currentBody)
        beginBodyTransition(current);
    syncText();
    layoutBody();
    syncClock();
    layoutChanged();
    update();
}

// Pushes the whole text state into the scroll view. It runs on every relayout and on every step of
// a body transition.
void OverlayViewBase::syncText()
{
    const NotchSettings& s = *m_settings;
    const PromptProgress& p = progress();
    m_scroll->setWords(m_content ? m_content->words() : QStringList());
    m_scroll->setFont(textFont());
    m_scroll->setHighlightColor(presetColor(s.fontColorPreset()));
    m_scroll->setCueColor(presetColor(s.cueColorPreset()));
    m_scroll->setCueOpacities(unreadOpacity(s.cueBrightness()), readOpacity(s.cueBrightness()));
    m_scroll->setSmoothScroll(s.listeningMode() != ListeningMode::wordTracking);
    m_scroll->setSmoothWordProgress(p.timerWordProgress());
    m_scroll->setHighlightedCharCount(p.effectiveCharCount());
    m_scroll->setListening(p.isActive());
    m_scroll->setOpaqueBackground(textBackground());
    // Only the text being read takes the wheel and taps, not one fading out under the done
    // view or the picker.
    m_scroll->setInteractive(m_currentBody == ProgressBody::reading);

    const double shown = bodyShown(ProgressBody::reading);
    const QRectF rect = textRect();
    // An empty text rectangle, a share of 0 or a widget not shown yet all keep the text hidden,
    // and its geometry and effect are then left as they were.
    const bool visible = m_shownOnce && shown > 0 && !rect.isEmpty();
    if (visible) {
        const TextPresentation presentation = textPresentation(shown);
        const QRect geometry = rect.translated(presentation.offset).toAlignedRect();
        if (m_scroll->geometry() != geometry)
            m_scroll->setGeometry(geometry);
        // At full opacity, normal scale and no mirroring the effect would change nothing, so it is
        // removed and the text paints directly instead of through an off-screen image.
        const bool plain =
            presentation.opacity >= 1 && presentation.scale == 1 && presentation.mirror == QPointF(1, 1);
        if (plain) {
            // Qt deletes an effect when it is replaced, so m_textEffect has to read as null
            // afterwards for the next fade to create a new one.
            if (m_textEffect)
                m_scroll->setGraphicsEffect(nullptr);
        } else {
            if (!m_textEffect) {
                m_textEffect = new PresentationEffect;
                m_scroll->setGraphicsEffect(m_textEffect);
            }
            m_textEffect->setOpacity(presentation.opacity);
            // The scale origin is given in this widget's coordinates, but the effect works in
            // those of the scroll view. An origin of (200, 50) with the text placed at (20, 10)
            // becomes (180, 40).
            m_textEffect->setScale(presentation.scale,
                                   presentation.scaleOrigin - QPointF(geometry.topLeft()));
            m_textEffect->setMirror(presentation.mirror);
        }
    }
    if (m_scroll->isVisible() != visible && m_shownOnce)
        m_scroll->setVisible(visible);
}

// Lays out the current body alone. A leaving body keeps its last stored layout, from which it is
// still painted as it fades, but its rectangles are cleared and it no longer takes clicks.
void OverlayViewBase::layoutBody()
{
    const Metrics m = metrics();
    m_hits->clear();
    switch (m_currentBody) {
    case ProgressBody::reading: {
        BarState state;
        state.mode = m_settings->listeningMode();
        state.isPaused = progress().isPaused();
        state.isListening = m_recognizer && m_recognizer->isListening();
        state.pageCount = m_content->pageCount();
        state.hasNextPage = m_content->hasNextPage();
        state.lastSpokenText = m_recognizer ? m_recognizer->lastSpokenText() : QString();
        m_bar = layoutBar(bottomBarRect(), m, state);
        // Buttons and actions are parallel lists, so one index must name the same button in both.
        for (qsizetype i = 0; i < m_bar.buttons.size(); ++i) {
            const QRectF rect = m_bar.buttons.at(i).rect;
            switch (m_bar.actions.at(i)) {
            case BarAction::close:
                m_hits->add({rect, [this] { closeOverlay(); }, {}});
                break;
            // Classic mode has the driver pause the scrolling; the other modes switch the
            // recogniser's listening instead.
            case BarAction::mode:
                if (state.mode == ListeningMode::classic)
                    m_hits->add({rect, [this] { togglePause(); }, {}});
                else
                    m_hits->add({rect, [this] { toggleListening(); }, {}});
                break;
            // On the last page a click goes back to the first page. A long press opens the picker
            // in either case.
            case BarAction::page:
                if (state.hasNextPage)
                    m_hits->add({rect, [this] { requestNextPage(); }, [this] { openPagePicker(); }});
                else
                    m_hits->add({rect, [this] { jumpToFirstPage(); }, [this] { openPagePicker(); }});
                break;
            }
        }
        break;
    }
    case ProgressBody::doneView: {
        const qint64 count = progress().countdownRemaining();
        // m_done still holds the count last laid out, so the comparison must come before
        // layoutDoneView() replaces it. A step from 3 to 2 fades; a countdown starting or ending,
        // such as 0 to 5 or 1 to 0, does not. At progress 0 the view has just been entered, and a
        // count left from an earlier visit is not faded from.
        const qint64 shownCount = m_done.countdownRemaining;
        if (m_bodyProgress > 0 && count != shownCount && count >= 1 && shownCount >= 1) {
            m_previousCount = shownCount;
            Easing::animate(m_countdownAnimation, 0, 1, countdownChangeMs, Easing::easeInOut());
            // Makes the next paint begin with the old number.
            m_countdownChange = 0;
        }
        m_done = layoutDoneView(bodyArea(), m, m_content->hasNextPage(), count);
        if (m_done.nextPageClickable && !m_done.nextPage.isEmpty())
            m_hits->add({m_done.nextPage, [this] { doneButtonClicked(); }, {}});
        break;
    }
    case ProgressBody::pagePicker: {
        m_picker =
            layoutPicker(bodyArea(), m, m_content->pageCount(), m_content->pagePreviews(), m_pickerScroll);
        for (const PickerRow& row : m_picker.rows) {
            // The index is copied into the action because the row belongs to m_picker, which the
            // next layout replaces.
            const int index = row.pageIndex;
            // Rows scrolled partly out of view take clicks only on their visible part, and rows
            // wholly outside take none. A row from 190 to 220 in an area ending at 200 responds
            // from 190 to 200.
            const QRectF rect = row.rect.intersected(m_picker.area);
            if (!rect.isEmpty())
                m_hits->add({rect, [this, index] { jumpToPage(index); }, {}});
        }
        break;
    }
    }
}

// Creates the clock view when first needed and hides it, without deleting it, while it is not
// wanted.
void OverlayViewBase::syncClock()
{
    const bool wanted = m_shownOnce && m_settings->showElapsedTime();
    if (!wanted) {
        if (m_clockView)
            m_clockView->hide();
        return;
    }
    if (!m_clockView) {
        // Probes with a token size before any view exists: an empty answer means there is no place
        // for a clock, so none is created.
        if (clockRect(QSizeF(1, 1)).isEmpty())
            return;
        m_clockView = new ElapsedTimeView(this);
        m_clockView->setFontSize(clockFontSize());
        m_clockView->setGraphicsEffect(makeClockEffect());
    }
    const QRect geometry = clockRect(QSizeF(m_clockView->sizeHint())).toAlignedRect();
    m_clockView->setGeometry(geometry);
    // A clock over the text follows the view's presentation (its fade, scale and mirror).
    if (auto* effect = qobject_cast<PresentationEffect*>(m_clockView->graphicsEffect())) {
        const TextPresentation presentation = textPresentation(1);
        effect->setOpacity(presentation.opacity);
        effect->setScale(presentation.scale, presentation.scaleOrigin - QPointF(geometry.topLeft()));
        effect->setMirror(presentation.mirror);
    }
    m_clockView->show();
    m_clockView->raise();
    // Keeps the text directly beneath the clock, so the two stay in this order where they overlap.
    m_scroll->stackUnder(m_clockView);
}

// Masks the top-level window to `region`, except for a translucent panel. m_hasWindowShape lets
// the first call through even if its region equals the initial m_windowShape; later calls with an
// unchanged region do nothing.
void OverlayViewBase::setWindowShape(const QRegion& region)
{
    if (m_translucentPanel || !window())
        return;
    if (m_hasWindowShape && region == m_windowShape)
        return;
    m_windowShape = region;
    m_hasWindowShape = true;
    window()->setMask(region);
}

void OverlayViewBase::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setTransform(chromeTransform());
    // The background is drawn before the content opacity and clip are set, so it stays in full
    // when the content has faded to 0.
    paintBackground(painter);
    const double opacity = contentOpacity();
    if (opacity <= 0)
        return;
    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    const QPainterPath clip = contentClip();
    if (!clip.isEmpty())
        painter.setClipPath(clip, Qt::IntersectClip);
    // The leaving body goes first, so the arriving one is painted over it. An empty clip path
    // above means no clipping.
    if (m_leavingBody)
        paintBody(painter, *m_leavingBody);
    paintBody(painter, m_currentBody);
    paintForeground(painter);
    painter.restore();
}

// Paints a body from its stored layout, multiplying its share into the opacity already set. For
// the reading body this is just the bottom bar, since the text is a child widget that paints
// itself.
void OverlayViewBase::paintBody(QPainter& painter, ProgressBody which)
{
    const double shown = bodyShown(which);
    if (shown <= 0)
        return;
    painter.save();
    painter.setOpacity(painter.opacity() * shown);
    switch (which) {
    case ProgressBody::reading:
        paintBar(painter, m_bar, m_recognizer ? m_recognizer->audioLevels() : QVector<double>(),
                 progress().progressFraction());
        break;
    case ProgressBody::doneView: {
        // The done view grows out of its centre as it fades in, and shrinks back as it leaves.
        const QPointF centre = m_done.area.center();
        // The lower limit keeps the transform invertible however small the share is. Scaling about
        // the centre leaves that point fixed: with the centre at x 100 and a scale of 0.5, x 140
        // lands at 120.
        const double scale = std::max(0.00001, shown);
        painter.translate(centre);
        painter.scale(scale, scale);
        painter.translate(-centre);
        paintDoneView(painter, m_done, metrics(), m_previousCount, m_countdownChange);
        break;
    }
    case ProgressBody::pagePicker:
        paintPicker(painter, m_picker, metrics(), m_content ? m_content->pagePreviews() : QStringList(),
                    m_content ? m_content->currentPageIndex() : 0);
        break;
    }
    painter.restore();
}

// Later shows change nothing here. m_shownOnce is set before relayout() so that the text and clock
// may appear, and the body is taken over directly so that the opening one is not treated as a
// transition.
void OverlayViewBase::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    m_currentBody = body();
    m_driver->start();
    firstShown();
    relayout();
}

void OverlayViewBase::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

// Hit rectangles are stored in layout coordinates, so the pointer position is converted first.
// Events the hit layer does not take go to the base class.
void OverlayViewBase::mousePressEvent(QMouseEvent* event)
{
    if (m_hits->press(toLayout(event->position())))
        return;
    QWidget::mousePressEvent(event);
}

void OverlayViewBase::mouseMoveEvent(QMouseEvent* event)
{
    if (m_hits->move(toLayout(event->position())))
        return;
    QWidget::mouseMoveEvent(event);
}

void OverlayViewBase::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_hits->release(toLayout(event->position())))
        return;
    QWidget::mouseReleaseEvent(event);
}

// Outside the picker the event is ignored, so Qt can offer it to the parent. Within it the event
// is accepted even at the end of the scroll range, where the unchanged value saves a relayout.
void OverlayViewBase::wheelEvent(QWheelEvent* event)
{
    if (m_currentBody != ProgressBody::pagePicker) {
        event->ignore();
        return;
    }
    const double delta = ScrollWheelView::deltaOf(event->pixelDelta(), event->angleDelta());
    const double scroll = scrolledPicker(m_picker, m_pickerScroll, delta);
    event->accept();
    if (scroll == m_pickerScroll)
        return;
    m_pickerScroll = scroll;
    relayout();
}

// Only raises a flag on the recogniser; the page itself is not changed here.
void OverlayViewBase::requestNextPage()
{
    if (m_recognizer)
        m_recognizer->setShouldAdvancePage(true);
}

void OverlayViewBase::jumpToFirstPage()
{
    if (m_content)
        m_content->setJumpToPageIndex(0);
}

void OverlayViewBase::openPagePicker()
{
    if (m_content)
        m_content->setShowPagePicker(true);
}

// The jump is requested before the picker closes, so the index is already set when the closing
// signal triggers a relayout.
void OverlayViewBase::jumpToPage(int index)
{
    if (!m_content)
        return;
    m_content->setJumpToPageIndex(index);
    m_content->setShowPagePicker(false);
}

// The relayout rebuilds the bar, whose mode button depends on the paused state.
void OverlayViewBase::togglePause()
{
    m_driver->togglePause();
    relayout();
}

// No relayout is needed here, because isListeningChanged is connected to one.
void OverlayViewBase::toggleListening()
{
    if (!m_recognizer)
        return;
    if (m_recognizer->isListening())
        m_recognizer->pause();
    else
        m_recognizer->resume();
}

// Listening stops before the dismiss flag goes up; the flag's change signal then leads to
// dismissRaised().
void OverlayViewBase::closeOverlay()
{
    if (!m_recognizer)
        return;
    m_recognizer->stop();
    m_recognizer->setShouldDismiss(true);
}

void OverlayViewBase::nextPageNow()
{
    m_driver->nextPageNow();
}
