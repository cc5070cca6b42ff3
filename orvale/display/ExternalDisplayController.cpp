/*
 * Shows the prompter text on an external screen and takes it down when the recogniser asks for
 * dismissal. Showing first closes any earlier panel, then fills the shared content, builds the new
 * window and starts a timer that polls the recogniser. When dismissal is due, polling stops and a
 * delayed call hides the panel, unless a newer one has replaced it. Observers hear of panels
 * opening and closing through panelChanged.
 */
#include "orvale/display/ExternalDisplayController.h"

#include "orvale/core/NotchSettings.h"
#include "orvale/display/overlay/OverlayViews.h"
#include "orvale/display/overlay/PanelGeometry.h"
#include "orvale/platform/panels/PanelWindow.h"
#include "orvale/platform/panels/ScreenSource.h"
#include "orvale/speech/SpeechRecognizer.h"

ExternalDisplayController::ExternalDisplayController(NotchSettings& settings, QObject* parent)
    : QObject(parent), m_settings(settings)
{
    m_dismissCheck.setInterval(dismissCheckIntervalMs);
    connect(&m_dismissCheck, &QTimer::timeout, this, &ExternalDisplayController::checkDismiss);
}

ExternalDisplayController::~ExternalDisplayController()
{
    // The panel is created without a parent, so it is released here. Deleting null does nothing,
    // and no panelChanged is sent during destruction.
    delete m_panel.data();
}

ScreenSource& ExternalDisplayController::screenSource() const
{
    return m_screenSource ? *m_screenSource : ScreenSource::system();
}

QWidget* ExternalDisplayController::panel() const
{
    return m_panel.data();
}

std::optional<ScreenInfo> ExternalDisplayController::externalTargetScreen() const
{
    const ScreenSource& source = screenSource();
    const QList<ScreenInfo> screens = source.screens();
    const std::optional<int> index =
        PanelGeometry::externalTargetScreen(screens, source.mainScreenIndex(), settings().externalScreenID());
    if (!index)
        return std::nullopt;
    // The index refers to the list passed in above, so the screens must not be fetched again
    // between choosing and reading.
    return screens.at(*index);
}

void ExternalDisplayController::show(SpeechRecognizer* recognizer, const QStringList& words,
                                     qint64 totalCharCount, bool hasNextPage)
{
    NotchSettings& settings = this->settings();
    const ExternalDisplayMode mode = settings.externalDisplayMode();
    if (mode == ExternalDisplayMode::off)
        return;
    const std::optional<ScreenInfo> screen = externalTargetScreen();
    if (!screen)
        return;
    // Comes after the checks for mode and screen, so a call that fails them leaves a panel already
    // showing untouched.
    hide();

    m_overlayContent.setWords(words);
    m_overlayContent.setTotalCharCount(totalCharCount);
    m_overlayContent.setHasNextPage(hasNextPage);
    m_speechRecognizer = recognizer;
    // By now the old panel is closed and the content updated; without a recogniser there is
    // nothing to build the view on, so no panel opens.
    if (!recognizer)
        return;

    // Stays empty outside mirror mode, so the saved axis has no effect on the plain teleprompter
    // view.
    std::optional<MirrorAxis> axis;
    if (mode == ExternalDisplayMode::mirror)
        axis = settings.mirrorAxis();

    auto* panel = new PanelWindow(PanelKind::externalDisplay);
    panel->setGeometry(screen->frame.toRect());
    panel->setContent(OverlayViews::makeExternalDisplayView(m_overlayContent, *recognizer, settings, axis));
    panel->setGeometry(screen->frame.toRect());
    panel->keepAboveOthers();
    panel->bringToFront();
    m_panel = panel;
    // Marks this panel as a new one, so a delayed close still pending for an earlier panel does
    // nothing.
    ++m_generation;
    emit panelChanged();

    m_dismissCheck.start();
}

void ExternalDisplayController::checkDismiss()
{
    if (!m_speechRecognizer || !m_speechRecognizer->shouldDismiss())
        return;
    // Stopping the poll means one dismissal schedules one delayed close instead of another on each
    // tick.
    m_dismissCheck.stop();
    const quint64 generation = m_generation;
    // Passing this as the context cancels the call if the controller is destroyed first. If the
    // panel was hidden meanwhile, hide finds none and sends no signal.
    QTimer::singleShot(closeDelayMs, this, [this, generation] {
        // A panel opened within that second is not this one's to close.
        if (generation == m_generation)
            hide();
    });
}

void ExternalDisplayController::closePanel()
{
    if (m_panel)
        m_panel->orderOutAndDelete();
    m_panel = nullptr;
}

void ExternalDisplayController::hide()
{
    // Remembered before closePanel clears the pointer, so panelChanged is sent only when a panel
    // was really closed, and its receivers already see panel() return null.
    const bool had = m_panel;
    closePanel();
    m_dismissCheck.stop();
    if (had)
        emit panelChanged();
}
