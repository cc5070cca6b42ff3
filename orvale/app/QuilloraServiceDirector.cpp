#include "orvale/app/QuilloraService.h"

#include "orvale/core/NotchSettings.h"
#include "orvale/core/TextRules.h"
#include "orvale/display/ExternalDisplayController.h"
#include "orvale/display/NotchOverlayController.h"
#include "orvale/remote/BrowserServer.h"
#include "orvale/remote/DirectorServer.h"
#include "orvale/speech/SpeechRecognizer.h"

void QuilloraService::updateDirectorServer()
{
    if (m_settings.directorModeEnabled()) {
        if (m_directorServer->hasHttpListener())
            return;
        m_directorServer->stop();
        m_directorServer->authToken = DirectorServer::generateAuthToken();
        // Without a secure token nobody could be admitted safely, so the server stays off.
        if (m_directorServer->authToken.isEmpty())
            return;
        m_directorServer->startHttpListener();
        m_directorServer->startWebSocketListener();
        wireDirectorCallbacks();
        return;
    }
    m_directorServer->stop();
    if (m_directorIsReading) {
        m_overlayController->dismiss();
        setDirectorIsReading(false);
    }
}

void QuilloraService::wireDirectorCallbacks()
{
    // Wired at every start; connected once.
    DirectorServer* server = m_directorServer.get();
    disconnect(server, &DirectorServer::setTextRequested, this, nullptr);
    disconnect(server, &DirectorServer::updateTextRequested, this, nullptr);
    disconnect(server, &DirectorServer::stopRequested, this, nullptr);
    connect(server, &DirectorServer::setTextRequested, this, &QuilloraService::startDirectorReading);
    connect(server, &DirectorServer::updateTextRequested, this,
            [this](const QString& text, qint64) { updateDirectorText(text); });
    connect(server, &DirectorServer::stopRequested, this, [this] {
        if (m_directorIsReading) {
            m_overlayController->dismiss();
            setDirectorIsReading(false);
        }
    });
}

void QuilloraService::startDirectorReading(const QString& text)
{
    const QString trimmed = trimText(text);
    if (trimmed.isEmpty())
        return;

    // A second text during a session keeps what the first one set aside.
    if (!m_directorSession)
        m_directorSession =
            DirectorSession{m_settings.listeningMode(), m_pages, m_currentPageIndex, m_readPages};
    const ListeningMode previousMode = m_directorSession->previousMode;

    setPages({trimmed});
    setCurrentPageIndex(0);
    setReadPages({});
    m_settings.setListeningMode(ListeningMode::wordTracking);
    setDirectorIsReading(true);

    QPointer<QuilloraService> self(this);
    m_overlayController->show(trimmed, false, [self, previousMode] {
        if (self)
            self->directorReadingEnded(previousMode);
    });

    const QStringList words = splitTextIntoWords(trimmed);
    const qint64 total = totalCharCount(words);
    SpeechRecognizer* recognizer = &m_overlayController->speechRecognizer();
    m_directorServer->speechRecognizer = recognizer;
    m_directorServer->words = words;
    m_directorServer->totalCharCount = total;
    m_directorServer->contentActive = true;
    m_directorServer->startBroadcastTimer();

    m_externalDisplayController->show(recognizer, words, total, false);
    if (m_browserServer->hasHttpListener()) {
        feedViewerServer(words, total, false);
        m_browserServer->contentActive = true;
        m_browserServer->startBroadcastTimer();
    }
}

void QuilloraService::updateDirectorText(const QString& text)
{
    if (!m_directorIsReading)
        return;
    const QString trimmed = trimText(text);
    if (trimmed.isEmpty())
        return;

    setPages({trimmed});
    SpeechRecognizer& recognizer = m_overlayController->speechRecognizer();
    const qint64 readCount = recognizer.recognizedCharCount();
    const QStringList words = splitTextIntoWords(trimmed);
    const qint64 total = totalCharCount(words);

    OverlayContent& content = m_overlayController->overlayContent();
    content.setWords(words);
    content.setTotalCharCount(total);
    content.setHasNextPage(false);
    recognizer.updateText(trimmed, readCount);

    m_directorServer->words = words;
    m_directorServer->totalCharCount = total;

    OverlayContent& external = m_externalDisplayController->overlayContent();
    external.setWords(words);
    external.setTotalCharCount(total);
    if (m_browserServer->hasHttpListener())
        feedViewerServer(words, total, false);
}

void QuilloraService::endDirectorFeed()
{
    m_directorServer->contentActive = false;
    m_directorServer->stopBroadcastTimer();
    m_directorServer->sendState(DirectorState::inactive());
}

void QuilloraService::finishDirectorSession()
{
    if (!m_directorSession)
        return;
    const DirectorSession session = *std::exchange(m_directorSession, std::nullopt);
    setDirectorIsReading(false);
    endDirectorFeed();
    // The user's own script comes back once the director is done with the prompter.
    setPages(session.userPages);
    setCurrentPageIndex(session.userPageIndex);
    setReadPages(session.userReadPages);
    m_settings.setListeningMode(session.previousMode);
}

void QuilloraService::forgetDirectorListeningMode()
{
    if (m_directorSession)
        m_directorSession->previousMode = m_settings.listeningMode();
}

void QuilloraService::directorReadingEnded(ListeningMode previousMode)
{
    const bool hadSession = m_directorSession.has_value();
    if (hadSession) {
        finishDirectorSession();
    } else {
        setDirectorIsReading(false);
        endDirectorFeed();
    }
    m_externalDisplayController->hide();
    endViewerFeed();
    if (!hadSession)
        m_settings.setListeningMode(previousMode);
}
