#pragma once

#include "orvale/display/OverlayContent.h"

#include <QObject>
#include <QPointer>

class SpeechRecognizer;

// The prompter on an external display, with a page model of its own.
class ExternalDisplayController : public QObject {
    Q_OBJECT
public:
    explicit ExternalDisplayController(QObject* parent = nullptr);
    ~ExternalDisplayController() override;

    OverlayContent& overlayContent() { return m_overlayContent; }

    // Decides from the settings whether anything is shown.
    virtual void show(SpeechRecognizer* recognizer, const QStringList& words, qint64 totalCharCount,
                      bool hasNextPage);
    virtual void hide();

protected:
    OverlayContent m_overlayContent;
    QPointer<SpeechRecognizer> m_speechRecognizer;
};
