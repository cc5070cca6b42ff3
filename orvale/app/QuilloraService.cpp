/*
 * Carries a text from the user's script or from outside to the prompter surfaces, and follows the
 * reading until it ends. readText() checks the text, ends any director session and begins
 * publishing; goToPage() then turns pages within that reading, and overlayClosed() leads to its
 * end. m_directorSession decides at several points whether the user's pages may be used at all.
 * m_readingSerial goes up at the start and end of a reading, so that delayed work can tell that
 * its reading is over.
 */
#include "orvale/app/QuilloraService.h"

#include "orvale/app/DirectorSurface.h"
#include "orvale/app/ExternalDisplaySurface.h"
#include "orvale/app/OverlaySurface.h"
#include "orvale/app/ViewerSurface.h"
#include "orvale/core/DocumentCaps.h"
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
    : QObject(parent), m_settings(settings),
      m_overlayController(parts.overlayController ? std::move(parts.overlayController)
                                                  : std::make_unique<NotchOverlayController>(settings)),
      m_externalDisplayController(std::make_unique<ExternalDisplayController>(settings)),
      m_browserServer(std::make_unique<BrowserServer>(settings)),
      m_directorServer(std::make_unique<DirectorServer>(settings)), m_documents(m_script)
{
    // The surfaces made below hold references to the controllers, the servers and this recogniser.
    // Those owners are declared before the surfaces in the class and so are destroyed after them;
    // keep that order.
    SpeechRecognizer& recognizer = m_overlayController->speechRecognizer();
    m_overlaySurface =
        parts.overlay ? std::move(parts.overlay) : std::make_unique<OverlaySurface>(*m_overlayController);
    m_externalSurface =
        parts.externalDisplay
            ? std::move(parts.externalDisplay)
            : std::make_unique<ExternalDisplaySurface>(*m_externalDisplayController, recognizer);
    m_viewerSurface = parts.viewer ? std::move(parts.viewer)
                                   : std::make_unique<ViewerSurface>(*m_browserServer, recognizer);
    m_directorSurface = parts.director ? std::move(parts.director)
                                       : std::make_unique<DirectorSurface>(*m_directorServer, recognizer);
    QPointer<QuilloraService> self(this);
    m_overlaySurface->setOnClosed([self] {
        if (self)
            self->overlayClosed();
    });
    m_publisher.addSurface(*m_overlaySurface);
    m_publisher.addSurface(*m_directorSurface, true);
    m_publisher.addSurface(*m_externalSurface);
    m_publisher.addSurface(*m_viewerSurface);

    // The overlay reaches the page moves and the settings only through what is installed here.
    m_overlaySurface->setPageNavigator([this] { advanceToNextPage(); },
                                       [this](qint64 index) { goToPage(index); });
    installSettingsSwitches();
}

QuilloraService::~QuilloraService()
{
    // The QPointer in these hooks is cleared only in the QObject destructor, after the servers are
    // already destroyed. Emptying the hooks first keeps a settings change from reaching them in
    // between.
    m_settings.setBrowserServerSwitch({});
    m_settings.setDirectorModeSwitch({});
}

QuilloraService& QuilloraService::shared()
{
    // Never deleted, so no destructor runs during static teardown at exit.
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
            // Switched off stops the server, and switched on starts both listeners only when no
            // HTTP listener exists. The stop() before the start clears what an earlier run may
            // have left; a server already listening is not disturbed.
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
    // Emitted on every call, even when the value stays the same.
    emit directorIsReadingChanged();
}

bool QuilloraService::hasNextPage() const
{
    return !m_directorSession && m_script.hasNextPage();
}

std::optional<QString> QuilloraService::refusalOf(const QString& text, const QString& whose)
{
    // Held to the caps of a one-page document, as the editor holds the user's pages: the
    // prompter lays the page out as the editor does.
    const std::optional<DocumentCaps::Cap> cap = DocumentCaps::passedBy(QStringList{text});
    if (!cap)
        return std::nullopt;
    return QStringLiteral("%1 was not read: %2").arg(whose, DocumentCaps::describe(*cap));
}

void QuilloraService::readText(const QString& text)
{
    const QString trimmed = trimText(text);
    if (trimmed.isEmpty())
        return;
    // Checked before anything changes, so a refused text leaves a running reading or director
    // session as it was.
    if (const std::optional<QString> refusal = refusalOf(trimmed, QStringLiteral("The text"))) {
        emit textRefused(*refusal);
        return;
    }
    // This reading replaces a director's overlay and its completion, so that session ends now.
    finishDirectorSession();
    m_launchedExternally = true;
    hideMainWindows();
    // Raised before the new reading begins, so a resume still waiting from the previous one finds
    // another number and does nothing.
    ++m_readingSerial;
    // hasNextPage() answers false while a director session is set, so it is asked only after
    // finishDirectorSession().
    m_publisher.begin(PublishedPage::fromText(trimmed, hasNextPage(), pageStrip()),
                      PagePublisher::Audience::reading);
}

void QuilloraService::readCurrentPage()
{
    const QString trimmed = trimText(m_script.currentPageText());
    // readText() would ignore a blank page too, but by then it would have been marked as read.
    if (trimmed.isEmpty())
        return;
    m_script.markRead(m_script.currentPageIndex());
    readText(trimmed);
}

void QuilloraService::advanceToNextPage()
{
    if (m_directorSession)
        return;
    if (const std::optional<qint64> next = m_script.nextPageIndex())
        goToPage(*next);
}

void QuilloraService::goToPage(qint64 index)
{
    // A director reads their own one page; the user's pages are not theirs to move through.
    if (m_directorSession)
        return;
    // With three pages, the indexes 0 to 2 pass; -1 and 3 are ignored.
    if (index < 0 || index >= m_script.pageCount())
        return;
    if (isBlank(m_script.pageText(index)))
        return;

    // Remembered so that only a prompter that was listening resumes; one the reader had paused
    // stays paused.
    const bool wasListening = m_overlaySurface->isListening();
    if (wasListening)
        m_overlaySurface->pauseListening();

    // The index moves first, because the page text, hasNextPage() and the page strip below are all
    // taken from the script's current state.
    m_script.setCurrentPageIndex(index);
    m_script.markRead(index);
    m_publisher.turnTo(
        PublishedPage::fromText(trimText(m_script.currentPageText()), hasNextPage(), pageStrip()));

    if (wasListening) {
        const quint64 reading = m_readingSerial;
        // With the service as context object, the timer is dropped if the service is destroyed. A
        // page turn does not change the serial, so a resume from an earlier turn of the same
        // reading still counts; if reading 4 has ended, the serial is 5 and the resume is skipped.
        QTimer::singleShot(resumeAfterPageChangeMs, this, [this, reading] {
            // Once the prompter is closing or closed, or another reading has begun, nothing
            // may start listening again.
            ReadingOverlay& overlay = *m_overlaySurface;
            if (reading != m_readingSerial || !m_publisher.isPublishing() || overlay.isDismissing())
                return;
            overlay.resumeListening();
        });
    }
}

QString QuilloraService::pagePreview(const QString& page)
{
    const QString trimmed = trimText(page);
    if (trimmed.isEmpty())
        return {};
    // Counted in graphemes, so an accented letter or emoji is not cut apart. A page of 40 stays
    // whole; one of 41 becomes its first 40 and an ellipsis.
    if (graphemeCount(trimmed) <= previewLength)
        return trimmed;
    return leadingGraphemes(trimmed, previewLength) + QChar(0x2026);
}

PageStrip QuilloraService::pageStrip() const
{
    QStringList previews;
    previews.reserve(m_script.pageCount());
    // A blank page adds an empty preview instead of being left out, so positions in the list match
    // page indexes.
    for (const QString& page : m_script.pages())
        previews.append(pagePreview(page));
    return {.pageCount = m_script.pageCount(),
            .currentPageIndex = m_script.currentPageIndex(),
            .previews = previews};
}

void QuilloraService::hideMainWindows()
{
    emit hideMainWindowsRequested();
}

void QuilloraService::overlayClosed()
{
    // A director session has its own ending, which also gives back the listening mode;
    // readingEnded() does not do that.
    if (m_directorSession)
        directorReadingEnded();
    else
        readingEnded();
}

void QuilloraService::readingEnded()
{
    // A completion that outlived its reading ends nothing.
    if (!m_publisher.isPublishing())
        return;
    // Cancels the effect of a resume still waiting from the last page turn.
    ++m_readingSerial;
    m_publisher.end();
    // The surfaces are told first, then the callback, then the signal. The test is needed because
    // calling an empty std::function throws.
    if (onOverlayDismissed)
        onOverlayDismissed();
    emit readingFinished();
}
