#include "orvale/display/NotchOverlayController.h"

#include "orvale/app/core/TextRules.h"

NotchOverlayController::NotchOverlayController(std::unique_ptr<SpeechRecognizer> recognizer, QObject* parent)
    : QObject(parent)
    , m_speechRecognizer(recognizer ? std::move(recognizer) : std::make_unique<SpeechRecognizer>())
{
}

NotchOverlayController::~NotchOverlayController() = default;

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
    setContentText(text, hasNextPage);
}

void NotchOverlayController::updateContent(const QString& text, bool hasNextPage)
{
    setContentText(text, hasNextPage);
}

void NotchOverlayController::dismiss()
{
    m_speechRecognizer->stop();
    if (auto done = std::exchange(m_onComplete, nullptr))
        done();
}
