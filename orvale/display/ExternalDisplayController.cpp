#include "orvale/display/ExternalDisplayController.h"

#include "orvale/speech/SpeechRecognizer.h"

ExternalDisplayController::ExternalDisplayController(QObject* parent) : QObject(parent) {}

ExternalDisplayController::~ExternalDisplayController() = default;

void ExternalDisplayController::show(SpeechRecognizer* recognizer, const QStringList& words, qint64 totalCharCount,
                                     bool hasNextPage)
{
    m_speechRecognizer = recognizer;
    m_overlayContent.setWords(words);
    m_overlayContent.setTotalCharCount(totalCharCount);
    m_overlayContent.setHasNextPage(hasNextPage);
}

void ExternalDisplayController::hide()
{
    m_speechRecognizer = nullptr;
}
