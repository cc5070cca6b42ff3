#pragma once

#include "orvale/display/OverlayContent.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <optional>

class NotchSettings;
class PanelWindow;
class ScreenSource;
class SpeechRecognizer;
struct ScreenInfo;

// The prompter on an external display, with a page model of its own: one full-screen
// panel on a screen other than the main one, plain or mirrored. Main thread only.
class ExternalDisplayController : public QObject {
    Q_OBJECT
public:
    // The settings store decides what is shown; not owned.
    explicit ExternalDisplayController(NotchSettings& settings, QObject* parent = nullptr);
    ~ExternalDisplayController() override;

    OverlayContent& overlayContent() { return m_overlayContent; }

    NotchSettings& settings() const { return m_settings; }
    // By default the desktop's screens; not owned.
    void setScreenSource(ScreenSource* source) { m_screenSource = source; }
    ScreenSource& screenSource() const;

    // Decides from the settings whether anything is shown.
    void show(SpeechRecognizer* recognizer, const QStringList& words, qint64 totalCharCount,
              bool hasNextPage);
    void hide();

    // The screen to use, or none (a single screen never gets the external panel).
    std::optional<ScreenInfo> externalTargetScreen() const;

    QWidget* panel() const;
    bool isCheckingDismiss() const { return m_dismissCheck.isActive(); }

    static constexpr int dismissCheckIntervalMs = 100;
    static constexpr int closeDelayMs = 1000;

signals:
    void panelChanged();

private:
    OverlayContent m_overlayContent;
    QPointer<SpeechRecognizer> m_speechRecognizer;

    void checkDismiss();
    void closePanel();

    QPointer<PanelWindow> m_panel;
    QTimer m_dismissCheck;
    // Counts opened panels, so that a closing step scheduled for one never closes a later one.
    quint64 m_generation = 0;
    NotchSettings& m_settings;
    ScreenSource* m_screenSource = nullptr;
};
