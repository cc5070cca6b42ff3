#include "orvale/app/QuilloraService.h"

#include "orvale/app/ReadingOverlay.h"
#include "orvale/core/NotchSettings.h"
#include "orvale/core/TextRules.h"
#include "orvale/remote/DirectorServer.h"

void QuilloraService::updateDirectorServer()
{
    if (m_settings.directorModeEnabled()) {
        if (m_directorServer->hasHttpListener())
            return;
        m_directorServer->stop();
        m_directorServer->setAuthToken(DirectorServer::generateAuthToken());
        // Without a secure token nobody could be admitted safely, so the server stays off.
        if (m_directorServer->authToken().isEmpty())
            return;
        m_directorServer->startHttpListener();
        m_directorServer->startWebSocketListener();
        wireDirectorCallbacks();
        return;
    }
    m_directorServer->stop();
    if (m_directorIsReading) {
        m_overlaySurface->dismiss();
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
            m_overlaySurface->dismiss();
            setDirectorIsReading(false);
        }
    });
}

void QuilloraService::startDirectorReading(const QString& text)
{
    const QString trimmed = trimText(text);
    if (trimmed.isEmpty())
        return;
    if (const std::optional<QString> refusal = refusalOf(trimmed, QStringLiteral("The director's text"))) {
        emit textRefused(*refusal);
        return;
    }

    // A second text during a session keeps the mode that the first one set aside.
    if (m_directorSession) {
        m_directorSession->setText(trimmed);
    } else {
        const bool replacesReading = m_publisher.isPublishing();
        m_directorSession.emplace(m_settings.listeningMode(), trimmed);
        // That reading's completion is dropped with its overlay; its end comes with this one's.
        if (replacesReading)
            m_directorSession->setReplacedReading();
    }
    m_settings.setListeningMode(ListeningMode::wordTracking);
    setDirectorIsReading(true);

    ++m_readingSerial;
    // The director's one page: the prompter offers no page button and no picker of the user's
    // own pages.
    const PageStrip strip{.pageCount = 1, .currentPageIndex = 0, .previews = {pagePreview(trimmed)}};
    m_publisher.begin(PublishedPage::fromText(trimmed, false, strip),
                      PagePublisher::Audience::directorReading);
}

void QuilloraService::updateDirectorText(const QString& text)
{
    if (!m_directorIsReading || !m_directorSession)
        return;
    const QString trimmed = trimText(text);
    if (trimmed.isEmpty())
        return;
    // The prompter keeps the text it has.
    if (const std::optional<QString> refusal = refusalOf(trimmed, QStringLiteral("The director's text"))) {
        emit textRefused(*refusal);
        return;
    }
    m_directorSession->setText(trimmed);
    m_publisher.revise(PublishedPage::fromText(trimmed, false));
}

void QuilloraService::finishDirectorSession()
{
    if (!m_directorSession)
        return;
    const DirectorSession session = *std::exchange(m_directorSession, std::nullopt);
    setDirectorIsReading(false);
    if (const std::optional<ListeningMode> mode = session.modeToRestore())
        m_settings.setListeningMode(*mode);
}

void QuilloraService::forgetDirectorListeningMode()
{
    if (m_directorSession)
        m_directorSession->forgetListeningMode();
}

void QuilloraService::directorReadingEnded()
{
    // A completion that outlived its session restores nothing: the user may have chosen
    // another listening mode since.
    if (!m_directorSession)
        return;
    const bool endsReading = m_directorSession->replacedReading();
    ++m_readingSerial;
    m_publisher.end();
    finishDirectorSession();
    if (endsReading) {
        if (onOverlayDismissed)
            onOverlayDismissed();
        emit readingFinished();
    }
}

void QuilloraService::endDirectorSession()
{
    finishDirectorSession();
}
