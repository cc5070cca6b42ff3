#pragma once

#include "orvale/display/NotchFrameTracker.h"
#include "orvale/display/OverlayContent.h"
#include "orvale/speech/SpeechRecognizer.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class EscKeyFilter;
class NotchSettings;
class PanelWindow;
class ScreenSource;
struct ScreenInfo;

// The prompter overlay of a reading session. Owns the one recogniser and the overlay's
// page model for the whole run. Main thread only.
class NotchOverlayController : public QObject {
    Q_OBJECT
public:
    // A recogniser may be handed in (tests); otherwise the controller makes its own on the same
    // settings store, which is not owned.
    explicit NotchOverlayController(NotchSettings& settings,
                                    std::unique_ptr<SpeechRecognizer> recognizer = {},
                                    QObject* parent = nullptr);
    ~NotchOverlayController() override;

    SpeechRecognizer& speechRecognizer() { return *m_speechRecognizer; }
    OverlayContent& overlayContent() { return m_overlayContent; }

    // The open overlay panel of any mode; none after the teardown.
    QWidget* panel() const;
    QWidget* stopButtonPanel() const;
    NotchFrameTracker* frameTracker() const { return m_frameTracker.get(); }
    bool isDismissing() const { return m_isDismissing; }
    quint32 currentScreenID() const { return m_currentScreenID; }
    bool isPolling() const { return m_pollTimer.isActive(); }
    bool hasEscMonitor() const { return m_escMonitor != nullptr; }

    NotchSettings& settings() const { return m_settings; }
    // By default the desktop's screens; not owned.
    void setScreenSource(ScreenSource* source) { m_screenSource = source; }
    ScreenSource& screenSource() const;
    // The reading service's page moves, which the poll runs when a view asks for them.
    void setPageNavigator(std::function<void()> advanceToNextPage, std::function<void(qint64)> goToPage);

    // Starts a session; a later show replaces the completion without running it.
    void show(const QString& text, bool hasNextPage, std::function<void()> onComplete);
    // A new page within the running session.
    void updateContent(const QString& text, bool hasNextPage);
    // Closes the overlay; the completion runs 0.4 s later.
    void dismiss();

    // Run by the tracking timers; public so that their rules can be driven directly.
    void followCursor();
    void followMouseScreen();

    static constexpr int pollIntervalMs = 100;
    static constexpr int teardownDelayMs = 400;
    static constexpr int screenFollowIntervalMs = 300;
    static constexpr int pointerFollowIntervalMs = 16;

signals:
    // A panel opened or closed.
    void panelChanged();

private:
    void setContentText(const QString& text, bool hasNextPage);

    NotchSettings& m_settings;
    std::unique_ptr<SpeechRecognizer> m_speechRecognizer;
    OverlayContent m_overlayContent;
    std::function<void()> m_onComplete;

    void startMouseTracking();
    void startCursorTracking();
    void showPinned(const ScreenInfo& screen);
    void showFullscreen(const ScreenInfo& screen);
    void showFloating(const ScreenInfo& screen);
    void showFloatingFollowingCursor();
    void showStopButtonPanel(const ScreenInfo& screen);
    void installEscMonitor();
    void removeEscMonitor();
    void resetSession();
    void startPolling();
    void pollRecognizer();
    void tearDown(bool leaveDismissing);
    void scheduleTearDown(bool leaveDismissing);
    void startTimer(QTimer& timer, int intervalMs, void (NotchOverlayController::*operation)());
    void handleEscape();
    void closePanels();
    void setPanel(PanelWindow* panel);

    QPointer<PanelWindow> m_panel;
    std::function<void()> m_onNextPage;
    std::function<void()> m_advanceToNextPage;
    std::function<void(qint64)> m_goToPage;
    QTimer m_pollTimer;
    bool m_isDismissing = false;
    std::shared_ptr<NotchFrameTracker> m_frameTracker;
    QTimer m_mouseTrackingTimer;
    QTimer m_cursorTrackingTimer;
    quint32 m_currentScreenID = 0;
    QPointer<PanelWindow> m_stopButtonPanel;
    std::unique_ptr<EscKeyFilter> m_escMonitor;
    // Counts sessions, so that a teardown scheduled for one never acts on a later one.
    quint64 m_session = 0;
    ScreenSource* m_screenSource = nullptr;
};
