#pragma once

#include "orvale/display/OverlayContent.h"
#include "orvale/speech/SpeechRecognizer.h"

#include <QObject>

#include <functional>
#include <memory>

// The prompter overlay of a reading session. Owns the one recogniser and the overlay's
// page model for the whole run.
class NotchOverlayController : public QObject {
    Q_OBJECT
public:
    // A recogniser may be handed in (tests); otherwise the controller makes its own.
    explicit NotchOverlayController(std::unique_ptr<SpeechRecognizer> recognizer = {}, QObject* parent = nullptr);
    ~NotchOverlayController() override;

    SpeechRecognizer& speechRecognizer() { return *m_speechRecognizer; }
    OverlayContent& overlayContent() { return m_overlayContent; }

    // Starts a session; a later show replaces the completion without running it.
    virtual void show(const QString& text, bool hasNextPage, std::function<void()> onComplete);
    // A new page within the running session.
    virtual void updateContent(const QString& text, bool hasNextPage);
    virtual void dismiss();

protected:
    void setContentText(const QString& text, bool hasNextPage);

    std::unique_ptr<SpeechRecognizer> m_speechRecognizer;
    OverlayContent m_overlayContent;
    std::function<void()> m_onComplete;
};
