#include "orvale/app/QuilloraService.h"

#include "orvale/core/NotchSettings.h"
#include "orvale/core/TextRules.h"
#include "orvale/display/ExternalDisplayController.h"
#include "orvale/display/NotchOverlayController.h"
#include "orvale/remote/BrowserServer.h"
#include "orvale/remote/DirectorServer.h"
#include "orvale/speech/SpeechRecognizer.h"

#include <QTimer>

namespace {

constexpr int resumeAfterPageChangeMs = 300;
constexpr qint64 previewLength = 40;

} // namespace

QuilloraService::QuilloraService(NotchSettings& settings, Parts parts, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_overlayController(parts.overlayController ? std::move(parts.overlayController)
                                                  : std::make_unique<NotchOverlayController>())
    , m_externalDisplayController(parts.externalDisplayController ? std::move(parts.externalDisplayController)
                                                                  : std::make_unique<ExternalDisplayController>())
    , m_browserServer(parts.browserServer ? std::move(parts.browserServer)
                                          : std::make_unique<BrowserServer>(settings))
    , m_directorServer(parts.directorServer ? std::move(parts.directorServer)
                                            : std::make_unique<DirectorServer>(settings))
{
    // The overlay reaches the page moves and the settings only through what is installed here.
    m_overlayController->setPageNavigator([this] { advanceToNextPage(); }, [this](qint64 index) { goToPage(index); });
    m_overlayController->setSettings(&m_settings);
    m_externalDisplayController->setSettings(&m_settings);
    installSettingsSwitches();
}

QuilloraService::~QuilloraService()
{
    m_settings.setBrowserServerSwitch({});
    m_settings.setDirectorModeSwitch({});
}

QuilloraService& QuilloraService::shared()
{
    static QuilloraService* instance = new QuilloraService(NotchSettings::shared(), Parts{});
    return *instance;
}

void QuilloraService::installSettingsSwitches()
{
    // The store reaches the servers only through these hooks.
    QPointer<QuilloraService> self(this);
    m_settings.setBrowserServerSwitch([self] {
        if (!self)
            return;
        BrowserServer& server = self->browserServer();
        if (!self->m_settings.browserServerEnabled()) {
            server.stop();
        } else if (!server.hasHttpListener()) {
            server.stop();
            server.startHttpListener();
            server.startWebSocketListener();
        }
    });
    m_settings.setDirectorModeSwitch([self] {
        if (self)
            self->updateDirectorServer();
    });
}

void QuilloraService::setDirectorIsReading(bool value)
{
    m_directorIsReading = value;
    emit directorIsReadingChanged();
}

void QuilloraService::setPages(const QStringList& pages)
{
    m_pages = pages;
    emit pagesChanged();
}

void QuilloraService::setCurrentPageIndex(qint64 index)
{
    m_currentPageIndex = index;
    emit currentPageIndexChanged();
}

void QuilloraService::setReadPages(const QSet<qint64>& pages)
{
    m_readPages = pages;
    emit readPagesChanged();
}

void QuilloraService::setCurrentFileURL(const QUrl& url)
{
    m_currentFileURL = url;
    emit currentFileURLChanged();
}

void QuilloraService::setSavedPages(const QStringList& pages)
{
    m_savedPages = pages;
    emit savedPagesChanged();
}

bool QuilloraService::hasUnsavedChanges() const
{
    return !canonicallyEqual(m_pages, m_savedPages);
}

bool QuilloraService::hasNextPage() const
{
    for (qint64 i = m_currentPageIndex + 1; i >= 1 && i < m_pages.size(); ++i) {
        if (!isBlank(m_pages.at(i)))
            return true;
    }
    return false;
}

QString QuilloraService::currentPageText() const
{
    if (m_currentPageIndex < 0 || m_currentPageIndex >= m_pages.size())
        return {};
    return m_pages.at(m_currentPageIndex);
}

void QuilloraService::readText(const QString& text)
{
    const QString trimmed = trimText(text);
    if (trimmed.isEmpty())
        return;
    // This session replaces a director's completion, so its end has to happen now.
    finishDirectorSession();
    m_launchedExternally = true;
    hideMainWindows();

    QPointer<QuilloraService> self(this);
    m_overlayController->show(trimmed, hasNextPage(), [self] {
        if (self)
            self->readingEnded();
    });
    syncOverlayPages();

    const QStringList words = splitTextIntoWords(trimmed);
    const qint64 total = totalCharCount(words);
    m_externalDisplayController->show(&m_overlayController->speechRecognizer(), words, total, hasNextPage());
    if (m_browserServer->hasHttpListener()) {
        feedViewerServer(words, total, hasNextPage());
        m_browserServer->contentActive = true;
        m_browserServer->startBroadcastTimer();
    }
}

void QuilloraService::readCurrentPage()
{
    const QString trimmed = trimText(currentPageText());
    if (trimmed.isEmpty())
        return;
    QSet<qint64> read = m_readPages;
    read.insert(m_currentPageIndex);
    setReadPages(read);
    readText(trimmed);
}

void QuilloraService::advanceToNextPage()
{
    for (qint64 i = m_currentPageIndex + 1; i >= 1 && i < m_pages.size(); ++i) {
        if (!isBlank(m_pages.at(i))) {
            goToPage(i);
            return;
        }
    }
}

void QuilloraService::goToPage(qint64 index)
{
    if (index < 0 || index >= m_pages.size())
        return;
    if (isBlank(m_pages.at(index)))
        return;

    SpeechRecognizer& recognizer = m_overlayController->speechRecognizer();
    const bool wasListening = recognizer.isListening();
    if (wasListening) {
        recognizer.setIsListening(false);
        recognizer.cleanupRecognition();
        recognizer.stopAudioEngine();
    }

    setCurrentPageIndex(index);
    QSet<qint64> read = m_readPages;
    read.insert(index);
    setReadPages(read);

    const QString trimmed = trimText(currentPageText());
    m_overlayController->updateContent(trimmed, hasNextPage());
    syncOverlayPages();

    const QStringList words = splitTextIntoWords(trimmed);
    const qint64 total = totalCharCount(words);
    OverlayContent& external = m_externalDisplayController->overlayContent();
    external.setWords(words);
    external.setTotalCharCount(total);
    external.setHasNextPage(hasNextPage());
    if (m_browserServer->hasHttpListener())
        feedViewerServer(words, total, hasNextPage());

    if (wasListening) {
        QTimer::singleShot(resumeAfterPageChangeMs, this,
                           [this] { m_overlayController->speechRecognizer().resume(); });
    }
}

QString QuilloraService::pagePreview(const QString& page)
{
    const QString trimmed = trimText(page);
    if (trimmed.isEmpty())
        return {};
    if (graphemeCount(trimmed) <= previewLength)
        return trimmed;
    return leadingGraphemes(trimmed, previewLength) + QChar(0x2026);
}

void QuilloraService::syncOverlayPages()
{
    OverlayContent& content = m_overlayController->overlayContent();
    content.setPageCount(m_pages.size());
    content.setCurrentPageIndex(m_currentPageIndex);
    QStringList previews;
    previews.reserve(m_pages.size());
    for (const QString& page : m_pages)
        previews.append(pagePreview(page));
    content.setPagePreviews(previews);
}

void QuilloraService::hideMainWindows()
{
    emit hideMainWindowsRequested();
}

void QuilloraService::feedViewerServer(const QStringList& words, qint64 total, bool hasNext)
{
    m_browserServer->speechRecognizer = &m_overlayController->speechRecognizer();
    m_browserServer->words = words;
    m_browserServer->totalCharCount = total;
    m_browserServer->hasNextPage = hasNext;
    m_browserServer->timerWordProgress = 0;
}

void QuilloraService::endViewerFeed()
{
    m_browserServer->contentActive = false;
    m_browserServer->stopBroadcastTimer();
    m_browserServer->broadcast(BrowserState::inactive());
}

void QuilloraService::readingEnded()
{
    m_externalDisplayController->hide();
    endViewerFeed();
    if (onOverlayDismissed)
        onOverlayDismissed();
}
