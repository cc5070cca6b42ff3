/*
 * Runs a reading session: show clears the last session, loads the words, picks a screen and opens
 * one panel for the chosen mode, with a separate stop button when the panel follows the pointer.
 * Page moves and dismissals are asked for by raising flags in the recogniser or the page model,
 * and a 100 ms poll answers them. Esc, the stop button and a dismissal flag all lead to the same
 * delayed teardown, which closes the panels and then runs the completion. A session number raised
 * by show makes work scheduled for an earlier session do nothing.
 */
#include "orvale/display/NotchOverlayController.h"

#include "orvale/core/NotchSettings.h"
#include "orvale/core/TextRules.h"
#include "orvale/display/overlay/EscKeyFilter.h"
#include "orvale/display/overlay/OverlayViews.h"
#include "orvale/display/overlay/PanelGeometry.h"
#include "orvale/platform/panels/PanelWindow.h"
#include "orvale/platform/panels/ScreenSource.h"

#include <QGuiApplication>
#include <QPointer>
#include <QRegion>

NotchOverlayController::NotchOverlayController(NotchSettings& settings,
                                               std::unique_ptr<SpeechRecognizer> recognizer, QObject* parent)
    : QObject(parent), m_settings(settings),
      m_speechRecognizer(recognizer ? std::move(recognizer) : std::make_unique<SpeechRecognizer>(settings))
{
    m_pollTimer.setInterval(pollIntervalMs);
    connect(&m_pollTimer, &QTimer::timeout, this, &NotchOverlayController::pollRecognizer);
    m_mouseTrackingTimer.setTimerType(Qt::PreciseTimer);
    m_cursorTrackingTimer.setTimerType(Qt::PreciseTimer);
}

NotchOverlayController::~NotchOverlayController()
{
    // The Esc filter goes first, so that no key press can reach handleEscape while the panels are
    // being deleted.
    m_escMonitor.reset();
    // The views read the recogniser and the page model, which go with this controller.
    delete m_stopButtonPanel.data();
    delete m_panel.data();
}

QWidget* NotchOverlayController::panel() const
{
    return m_panel.data();
}

QWidget* NotchOverlayController::stopButtonPanel() const
{
    return m_stopButtonPanel.data();
}

ScreenSource& NotchOverlayController::screenSource() const
{
    return m_screenSource ? *m_screenSource : ScreenSource::system();
}

// The callbacks outlive a session: neither resetSession nor tearDown clears them, so they need
// setting only once.
void NotchOverlayController::setPageNavigator(std::function<void()> advanceToNextPage,
                                              std::function<void(qint64)> goToPage)
{
    m_advanceToNextPage = std::move(advanceToNextPage);
    m_goToPage = std::move(goToPage);
}

void NotchOverlayController::setContentText(const QString& text, bool hasNextPage)
{
    const QStringList words = splitTextIntoWords(text);
    m_overlayContent.setWords(words);
    m_overlayContent.setTotalCharCount(totalCharCount(words));
    m_overlayContent.setHasNextPage(hasNextPage);
}

void NotchOverlayController::show(const QString& text, bool hasNextPage, std::function<void()> onComplete)
{
    m_onComplete = std::move(onComplete);
    QPointer<NotchOverlayController> self(this);
    // Reads m_advanceToNextPage when it runs, not now, so a navigator set after show still takes
    // effect.
    m_onNextPage = [self] {
        if (self && self->m_advanceToNextPage)
            self->m_advanceToNextPage();
    };
    // Cleared here because a dismissal asked for by the recogniser leaves the flag set after its
    // teardown, and dismiss would then do nothing in the new session.
    m_isDismissing = false;
    // Raised so that a teardown still waiting from the last session finds another number and
    // leaves this one alone.
    ++m_session;
    resetSession();
    // Has to follow resetSession, which stops the poll timer through closePanels.
    startPolling();
    setContentText(text, hasNextPage);

    // Only a reading begun in orvale's own window (Start) brings the keyboard along: the main
    // window that had it hides. One begun from outside (a link, Read Clipboard, another program on
    // the bus) leaves it with the program that has it, the slides; a click on the plate takes it.
    const bool hadKeyboard = QGuiApplication::applicationState() == Qt::ApplicationActive;
    NotchSettings& settings = this->settings();
    const ScreenSource& source = screenSource();
    const QList<ScreenInfo> screens = source.screens();
    const std::optional<int> chosen =
        PanelGeometry::sessionScreen(screens, source.mainScreenIndex(), settings.notchDisplayMode(),
                                     settings.pinnedScreenID(), source.pointerPosition());
    if (!chosen) {
        // No screen at all: nothing can open, and the reading ends at once so that the
        // hidden main window comes back.
        m_pollTimer.stop();
        // Queued, so that the completion runs from the event loop after show has returned. If
        // another show comes first, the numbers differ and its completion stays untouched.
        const quint64 session = m_session;
        QMetaObject::invokeMethod(
            this,
            [this, session] {
                if (session != m_session)
                    return;
                // Emptied before the call, so that a completion which starts a new session can
                // store its own without losing it.
                if (const std::function<void()> done = std::exchange(m_onComplete, nullptr))
                    done();
            },
            Qt::QueuedConnection);
        return;
    }
    const ScreenInfo& screen = screens.at(*chosen);

    const OverlayMode mode = settings.overlayMode();
    const bool following = mode == OverlayMode::floating && settings.followCursorWhenUndocked();
    switch (mode) {
    case OverlayMode::fullscreen: {
        const std::optional<int> full =
            PanelGeometry::fullscreenScreen(screens, settings.fullscreenScreenID(), chosen);
        showFullscreen(screens.at(full.value_or(*chosen)));
        break;
    }
    case OverlayMode::floating:
        if (following)
            showFloatingFollowingCursor();
        else
            showFloating(screen);
        break;
    case OverlayMode::pinned:
        showPinned(screen);
        break;
    }
    // The following panel moves with the pointer, so closing by mouse needs a button that stays in
    // one place.
    if (following && !m_stopButtonPanel)
        showStopButtonPanel(screen);
    // Esc is then answered from the moment the prompter shows. Nothing is grabbed, so other
    // programs keep their Esc once clicked.
    PanelWindow* keyboard = following ? m_stopButtonPanel.data() : m_panel.data();
    if (keyboard && hadKeyboard)
        keyboard->takeKeyboard();

    // Comes last, so that the panel and its view exist before speech is followed. Classic mode
    // does not start the recogniser, but the poll still reads its flags.
    if (settings.listeningMode() != ListeningMode::classic)
        m_speechRecognizer->start(text);
}

void NotchOverlayController::updateContent(const QString& text, bool hasNextPage)
{
    const QStringList words = splitTextIntoWords(text);
    // Progress and requests left from the previous page are cleared before the new words arrive; a
    // stale advance flag would skip the new page at the next poll.
    m_speechRecognizer->setRecognizedCharCount(0);
    m_speechRecognizer->setShouldDismiss(false);
    m_speechRecognizer->setShouldAdvancePage(false);
    m_speechRecognizer->setLastSpokenText(QString());
    m_overlayContent.beginPage();
    m_overlayContent.setWords(words);
    m_overlayContent.setTotalCharCount(totalCharCount(words));
    m_overlayContent.setHasNextPage(hasNextPage);
    if (settings().listeningMode() != ListeningMode::classic)
        m_speechRecognizer->start(text);
}

void NotchOverlayController::setPanel(PanelWindow* panel)
{
    // The old panel is closed only when another one, or null, replaces it; passing the current
    // panel again keeps it open.
    if (m_panel && m_panel != panel)
        m_panel->orderOutAndDelete();
    m_panel = panel;
    emit panelChanged();
}

void NotchOverlayController::showPinned(const ScreenInfo& screen)
{
    NotchSettings& settings = this->settings();
    const double width = settings.notchWidth();
    const double textHeight = settings.textAreaHeight();
    const double menuBar = PanelGeometry::menuBarHeight(screen);

    auto tracker = std::make_shared<NotchFrameTracker>();
    tracker->setScreenMidX(screen.frame.center().x());
    tracker->setScreenTop(screen.frame.top());
    tracker->setVisibleWidth(width);
    // The height covers the menu bar strip and the text below it: 150 of text under a bar of 24
    // makes 174.
    tracker->setVisibleHeight(textHeight + menuBar);
    m_frameTracker = tracker;
    m_currentScreenID = screen.id;

    auto* panel = new PanelWindow(PanelKind::pinned);
    panel->setGeometry(PanelGeometry::pinnedFrame(screen, width, textHeight).toRect());
    panel->setContent(OverlayViews::makePinnedView(m_overlayContent, *m_speechRecognizer, settings, menuBar,
                                                   textHeight, PanelGeometry::maxExtraHeight, tracker,
                                                   panel->isTranslucent()));
    // Attached after the view is built, so size changes made during the building are only stored:
    // updatePanelFrame does nothing without a panel.
    tracker->setPanel(panel);
    panel->keepAboveOthers();
    panel->bringToFront();
    setPanel(panel);

    if (settings.notchDisplayMode() == NotchDisplayMode::followMouse)
        startMouseTracking();
    installEscMonitor();
}

void NotchOverlayController::showFloating(const ScreenInfo& screen)
{
    NotchSettings& settings = this->settings();
    const double textHeight = settings.textAreaHeight();
    auto* panel = new PanelWindow(PanelKind::floating);
    panel->setMovableByBackground(true);
    panel->setMinimumSize(PanelGeometry::floatingMinimumSize(textHeight).toSize());
    panel->setMaximumSize(PanelGeometry::floatingMaximumSize(textHeight).toSize());
    panel->setGeometry(PanelGeometry::floatingFrame(screen, settings.notchWidth(), textHeight).toRect());
    panel->setContent(OverlayViews::makeFloatingView(m_overlayContent, *m_speechRecognizer, settings, false,
                                                     panel->isTranslucent()));
    panel->keepAboveOthers();
    panel->bringToFront();
    setPanel(panel);
    installEscMonitor();
}

// Takes no screen: the first frame comes from the pointer alone, and about 16 ms later
// followCursor starts placing the panel with the screens taken into account.
void NotchOverlayController::showFloatingFollowingCursor()
{
    NotchSettings& settings = this->settings();
    const QPointF pointer = screenSource().pointerPosition();
    auto* panel = new PanelWindow(PanelKind::followingPointer);
    panel->setGeometry(
        PanelGeometry::followingFrame(pointer, settings.notchWidth(), settings.textAreaHeight()).toRect());
    panel->setContent(OverlayViews::makeFloatingView(m_overlayContent, *m_speechRecognizer, settings, true,
                                                     panel->isTranslucent()));
    panel->keepAboveOthers();
    panel->bringToFront();
    setPanel(panel);
    startCursorTracking();
    installEscMonitor();
}

void NotchOverlayController::showFullscreen(const ScreenInfo& screen)
{
    auto* panel = new PanelWindow(PanelKind::fullScreen);
    panel->setGeometry(screen.frame.toRect());
    panel->setContent(OverlayViews::makeExternalDisplayView(m_overlayContent, *m_speechRecognizer, settings(),
                                                            std::nullopt));
    // Set again after the content, so that the panel covers the whole screen even if adding the
    // content changed its size.
    panel->setGeometry(screen.frame.toRect());
    panel->keepAboveOthers();
    panel->bringToFront();
    setPanel(panel);
    installEscMonitor();
}

// The button's panel is kept apart from m_panel, so setPanel leaves it alone and closePanels has
// to close it.
void NotchOverlayController::showStopButtonPanel(const ScreenInfo& screen)
{
    auto* panel = new PanelWindow(PanelKind::stopButton);
    panel->setGeometry(PanelGeometry::stopButtonFrame(screen).toRect());
    // The button keeps the controller for as long as its panel is open; the panel is a
    // child of nothing, so a guard stands in for the strong hold.
    QPointer<NotchOverlayController> self(this);
    panel->setContent(OverlayViews::makeStopButtonView(
        [self] {
            if (self)
                self->dismiss();
        },
        panel->isTranslucent()));
    // Without a compositor the disc is cut from the window itself.
    if (!panel->isTranslucent())
        panel->setMask(QRegion(panel->rect(), QRegion::Ellipse));
    panel->keepAboveOthers();
    panel->bringToFront();
    m_stopButtonPanel = panel;
}

void NotchOverlayController::startTimer(QTimer& timer, int intervalMs,
                                        void (NotchOverlayController::*operation)())
{
    timer.stop();
    // Drops the connection of an earlier start; otherwise each restart would add one more and the
    // operation would run several times a tick.
    timer.disconnect(this);
    timer.setInterval(intervalMs);
    connect(&timer, &QTimer::timeout, this, operation);
    timer.start();
}

void NotchOverlayController::startMouseTracking()
{
    startTimer(m_mouseTrackingTimer, screenFollowIntervalMs, &NotchOverlayController::followMouseScreen);
}

void NotchOverlayController::startCursorTracking()
{
    startTimer(m_cursorTrackingTimer, pointerFollowIntervalMs, &NotchOverlayController::followCursor);
}

void NotchOverlayController::followCursor()
{
    if (!m_panel)
        return;
    const ScreenSource& source = screenSource();
    const QSizeF size(m_panel->width(), m_panel->height());
    const QRectF frame = PanelGeometry::followCursorFrame(source.screens(), source.pointerPosition(), size);
    m_panel->move(frame.topLeft().toPoint());
}

void NotchOverlayController::followMouseScreen()
{
    if (!m_panel || !m_frameTracker)
        return;
    const ScreenSource& source = screenSource();
    const QList<ScreenInfo> screens = source.screens();
    const std::optional<int> index = PanelGeometry::screenIndexAt(screens, source.pointerPosition());
    // A pointer outside the known screens leaves the panel where it is.
    if (!index)
        return;
    const ScreenInfo& screen = screens.at(*index);
    // While the pointer stays on one screen, the geometry is not set again every 300 ms.
    if (screen.id == m_currentScreenID)
        return;
    m_currentScreenID = screen.id;
    // These setters store the new anchor without moving the panel, so later size changes stay on
    // this screen and the move itself is made below in one step. On a screen at x 1920 that is
    // 1920 wide, the centre is 2880 and a panel 200 wide starts at 2780.
    m_frameTracker->setScreenMidX(screen.frame.center().x());
    m_frameTracker->setScreenTop(screen.frame.top());
    const double w = m_frameTracker->visibleWidth();
    const double h = m_frameTracker->visibleHeight();
    m_panel->setGeometry(QRectF(screen.frame.center().x() - w * 0.5, screen.frame.top(), w, h).toRect());
}

void NotchOverlayController::installEscMonitor()
{
    removeEscMonitor();
    QPointer<NotchOverlayController> self(this);
    m_escMonitor = std::make_unique<EscKeyFilter>([self] {
        if (self)
            self->handleEscape();
    });
}

void NotchOverlayController::removeEscMonitor()
{
    m_escMonitor.reset();
}

// With the page picker open, the first Esc closes only the picker; the next one ends the session.
void NotchOverlayController::handleEscape()
{
    if (m_overlayContent.showPagePicker())
        m_overlayContent.setShowPagePicker(false);
    else
        dismiss();
}

// Leaves the main panel open: resetSession and tearDown close it afterwards through
// setPanel(nullptr). The poll stops here too, so a new session has to start it again.
void NotchOverlayController::closePanels()
{
    m_mouseTrackingTimer.stop();
    m_cursorTrackingTimer.stop();
    if (m_stopButtonPanel)
        m_stopButtonPanel->orderOutAndDelete();
    m_stopButtonPanel = nullptr;
    removeEscMonitor();
    m_pollTimer.stop();
}

// Leaves m_onComplete alone, since show has already stored the new session's completion there.
void NotchOverlayController::resetSession()
{
    closePanels();
    m_speechRecognizer->stop();
    m_speechRecognizer->setRecognizedCharCount(0);
    setPanel(nullptr);
    m_frameTracker.reset();
    m_speechRecognizer->setShouldDismiss(false);
    m_speechRecognizer->setShouldAdvancePage(false);
}

void NotchOverlayController::startPolling()
{
    m_pollTimer.start();
}

void NotchOverlayController::pollRecognizer()
{
    if (m_speechRecognizer->shouldAdvancePage()) {
        // Cleared before the callback, which may load a new page; clearing it afterwards could
        // wipe a request raised in the meantime.
        m_speechRecognizer->setShouldAdvancePage(false);
        if (m_onNextPage)
            m_onNextPage();
    }
    if (const std::optional<qint64> index = m_overlayContent.jumpToPageIndex()) {
        m_overlayContent.setJumpToPageIndex(std::nullopt);
        if (m_goToPage)
            m_goToPage(*index);
    }
    // The recogniser's flag stays raised until tearDown, so m_isDismissing keeps the polls that
    // run during the delay from scheduling further teardowns.
    if (m_speechRecognizer->shouldDismiss() && !m_isDismissing) {
        m_isDismissing = true;
        scheduleTearDown(true);
    }
}

void NotchOverlayController::dismiss()
{
    if (m_isDismissing)
        return;
    // Set before the recogniser's flag is raised, so that the poll does not take that flag for a
    // new request.
    m_isDismissing = true;
    m_speechRecognizer->setShouldDismiss(true);
    m_speechRecognizer->stop();
    scheduleTearDown(false);
}

// For example, session 1 is dismissed at 0 ms and show opens session 2 at 200 ms: the timer at 400
// ms compares 1 with 2 and does nothing.
void NotchOverlayController::scheduleTearDown(bool leaveDismissing)
{
    const quint64 session = m_session;
    QPointer<NotchOverlayController> self(this);
    QTimer::singleShot(teardownDelayMs, this, [self, session, leaveDismissing] {
        // A new session started in the meantime keeps its panel and its completion.
        if (self && self->m_session == session)
            self->tearDown(leaveDismissing);
    });
}

// The completion runs last, when the panels, the tracker and the timers are already dealt with, so
// it can call show without this code undoing the new session.
void NotchOverlayController::tearDown(bool leaveDismissing)
{
    closePanels();
    setPanel(nullptr);
    m_frameTracker.reset();
    m_speechRecognizer->setShouldDismiss(false);
    if (!leaveDismissing)
        m_isDismissing = false;
    // Taken: it belongs to the session just torn down, and a later dismiss must not run it again.
    // The completion may also start the next session, which installs its own.
    if (const std::function<void()> done = std::exchange(m_onComplete, nullptr))
        done();
}
