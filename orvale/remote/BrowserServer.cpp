/*
 * Computes the reading state on each tick and sends it to the connected browsers as JSON. The feed
 * supplies the words, the length and the recogniser; the listening mode decides whether the
 * highlight follows recognised speech or a timed position. That timed position lives in the feed
 * and is moved on only by broadcastState(), while m_progressRule is a calculator reloaded from the
 * feed before use.
 */
#include "orvale/remote/BrowserServer.h"

#include "orvale/core/NotchSettings.h"
#include "orvale/core/SharedColors.h"
#include "orvale/remote/JsonWriter.h"
#include "orvale/remote/RemoteHub.h"
#include "orvale/remote/WebPages.h"
#include "orvale/speech/SpeechRecognizer.h"

#include <algorithm>
#include <utility>

BrowserServer::BrowserServer(NotchSettings& settings, QObject* parent)
    : RemoteServer(settings,
                   {.cacheControl = "no-cache",
                    .page = &pageHTML,
                    .port = &NotchSettings::browserServerPort,
                    .maxIncomingMessage = maxIncomingMessage,
                    .maxUnsentBytes = maxUnsentBytes,
                    .maxConnections = maxViewers},
                   parent)
{
    // Viewers have nothing to say; their messages are dropped.
}

BrowserServer::~BrowserServer() = default;

void BrowserServer::setFeed(BrowserFeed feed)
{
    m_feed = std::move(feed);
}

// Clearing contentActive makes later ticks return early until setFeed() brings in an active feed.
void BrowserServer::stop()
{
    RemoteServer::stop();
    m_feed.contentActive = false;
}

// During a reading nothing is sent from here; the next tick's broadcast carries the full state.
void BrowserServer::acceptWebSocket(quint64 id)
{
    hub().subscribe(id);
    // A viewer that comes back between readings (after a restart, say) must not keep
    // showing the text it had before.
    if (!m_feed.contentActive) {
        const QByteArray bytes = encode(BrowserState::inactive());
        if (!bytes.isEmpty())
            hub().send(id, bytes);
    }
}

qint64 BrowserServer::charCount(double wordPosition)
{
    m_progressRule.setWords(m_feed.words);
    return m_progressRule.charOffset(wordPosition, m_feed.totalCharCount);
}

// Returns the new position without storing it, so the caller decides whether the feed moves.
// tickMs is divided by 1000 because the step is given in seconds.
double BrowserServer::advancedWordProgress(double scrollSpeed)
{
    m_progressRule.setWords(m_feed.words);
    m_progressRule.setPosition(m_feed.timerWordProgress);
    m_progressRule.advance(scrollSpeed, tickMs / 1000.0);
    return m_progressRule.position();
}

// The early return also freezes the timed position: with no connections the highlight does not
// advance.
void BrowserServer::broadcastState()
{
    if (!m_feed.contentActive || hub().connectionCount() == 0)
        return;
    NotchSettings& store = settings();
    const ListeningMode mode = store.listeningMode();
    // Measured before this tick's step, so the timed position stops moving once it has reached the
    // end. An empty page never counts as finished.
    const bool finished =
        m_feed.totalCharCount >= 1 && charCount(m_feed.timerWordProgress) >= m_feed.totalCharCount;
    // Null once the recogniser is destroyed, hence the checks on each use below.
    SpeechRecognizer* recognizer = m_feed.speechRecognizer.data();

    qint64 highlighted = 0;
    switch (mode) {
    case ListeningMode::wordTracking:
        highlighted = recognizer ? recognizer->recognizedCharCount() : 0;
        break;
    case ListeningMode::classic:
        if (!finished)
            m_feed.timerWordProgress = advancedWordProgress(store.scrollSpeed());
        highlighted = charCount(m_feed.timerWordProgress);
        break;
    case ListeningMode::silencePaused:
        // The position holds still through silence and moves only while speech is heard.
        if (!finished && recognizer && recognizer->isListening() && recognizer->isSpeaking())
            m_feed.timerWordProgress = advancedWordProgress(store.scrollSpeed());
        highlighted = charCount(m_feed.timerWordProgress);
        break;
    }

    BrowserState state;
    state.words = m_feed.words;
    // The recogniser's count may pass the page length, so what is sent is capped.
    state.highlightedCharCount = std::min(m_feed.totalCharCount, highlighted);
    state.totalCharCount = m_feed.totalCharCount;
    state.audioLevels = recognizer ? recognizer->audioLevels() : QVector<double>();
    state.isListening = recognizer && recognizer->isListening();
    // With 120 characters, reaching 120 is done at once in word tracking, but in the timed modes
    // only if another page follows.
    state.isDone = m_feed.totalCharCount >= 1 && highlighted >= m_feed.totalCharCount &&
                   (mode == ListeningMode::wordTracking || m_feed.hasNextPage);
    state.fontColor = cssColor(store.fontColorPreset());
    state.cueColor = cssColor(store.cueColorPreset());
    state.hasNextPage = m_feed.hasNextPage;
    state.isActive = true;
    state.highlightWords = mode == ListeningMode::wordTracking;
    state.lastSpokenText = recognizer ? recognizer->lastSpokenText() : QString();
    broadcast(state);
}

// Checking for connections first saves encoding a state that nobody would receive.
void BrowserServer::broadcast(const BrowserState& state)
{
    if (hub().connectionCount() == 0)
        return;
    hub().broadcast(encode(state));
}

QByteArray BrowserServer::encode(const BrowserState& state)
{
    return JsonWriter::record(state);
}

QByteArray BrowserServer::pageHTML(int webSocketPort)
{
    return WebPages::viewerPage(webSocketPort);
}
