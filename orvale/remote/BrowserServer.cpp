#include "orvale/remote/BrowserServer.h"

#include "orvale/core/NotchSettings.h"
#include "orvale/core/SharedColors.h"
#include "orvale/remote/JsonWriter.h"
#include "orvale/remote/RemoteHub.h"
#include "orvale/remote/WebPages.h"
#include "orvale/speech/SpeechRecognizer.h"

#include <algorithm>

namespace {

constexpr int tickMs = 100;

} // namespace

BrowserServer::BrowserServer(NotchSettings& settings, QObject* parent) : QObject(parent), m_settings(settings)
{
    init();
}

void BrowserServer::init()
{
    m_hub = new RemoteHub(
        RemoteHub::Options{
            .transport = {.cacheControl = QByteArrayLiteral("no-cache"),
                          .page = [](int port) { return pageHTML(port); },
                          .maxIncomingMessage = maxIncomingMessage},
            .maxConnections = maxViewers,
            .maxUnsentBytes = maxUnsentBytes,
            .tickMs = tickMs,
        },
        this);
    connect(m_hub, &RemoteHub::listenersChanged, this, &BrowserServer::listenersChanged);
    connect(m_hub, &RemoteHub::connectionCountChanged, this, &BrowserServer::connectionCountChanged);
    connect(m_hub, &RemoteHub::connectionAdded, this, &BrowserServer::acceptWebSocketConnection);
    // Viewers have nothing to say; their messages are dropped.
    connect(m_hub, &RemoteHub::tick, this, &BrowserServer::broadcastCurrentState);
}

BrowserServer::~BrowserServer() = default;

NotchSettings& BrowserServer::settings() const
{
    return m_settings;
}

bool BrowserServer::hasHttpListener() const
{
    return m_hub->hasHttpListener();
}

bool BrowserServer::hasWebSocketListener() const
{
    return m_hub->hasWebSocketListener();
}

bool BrowserServer::hasBroadcastTimer() const
{
    return m_hub->hasTimer();
}

QString BrowserServer::lastError() const
{
    return m_hub->lastError();
}

int BrowserServer::pagePort() const
{
    return m_hub->pagePort();
}

int BrowserServer::webSocketPort() const
{
    return m_hub->webSocketPort();
}

int BrowserServer::connectionCount() const
{
    return m_hub->connectionCount();
}

void BrowserServer::stop()
{
    m_hub->stop();
    contentActive = false;
}

void BrowserServer::startHttpListener()
{
    m_hub->startHttpListener(int(settings().browserServerPort()));
}

void BrowserServer::startWebSocketListener()
{
    m_hub->startWebSocketListener(int(settings().browserServerPort()) + 1);
}

void BrowserServer::acceptWebSocketConnection(quint64 id)
{
    m_hub->subscribe(id);
    // A viewer that comes back between readings (after a restart, say) must not keep
    // showing the text it had before.
    if (!contentActive) {
        const QByteArray bytes = encode(BrowserState::inactive());
        if (!bytes.isEmpty())
            m_hub->send(id, bytes);
    }
}

void BrowserServer::startBroadcastTimer()
{
    m_hub->startTimer();
}

void BrowserServer::stopBroadcastTimer()
{
    m_hub->stopTimer();
}

qint64 BrowserServer::charCount(double wordPosition)
{
    m_progressRule.setWords(words);
    return m_progressRule.charOffset(wordPosition, totalCharCount);
}

double BrowserServer::advancedWordProgress(double scrollSpeed)
{
    m_progressRule.setWords(words);
    m_progressRule.setPosition(timerWordProgress);
    m_progressRule.advance(scrollSpeed, tickMs / 1000.0);
    return m_progressRule.position();
}

void BrowserServer::broadcastCurrentState()
{
    if (!contentActive || m_hub->connectionCount() == 0)
        return;
    NotchSettings& store = settings();
    const ListeningMode mode = store.listeningMode();
    const bool finished = totalCharCount >= 1 && charCount(timerWordProgress) >= totalCharCount;
    SpeechRecognizer* recognizer = speechRecognizer.data();

    qint64 highlighted = 0;
    switch (mode) {
    case ListeningMode::wordTracking:
        highlighted = recognizer ? recognizer->recognizedCharCount() : 0;
        break;
    case ListeningMode::classic:
        if (!finished)
            timerWordProgress = advancedWordProgress(store.scrollSpeed());
        highlighted = charCount(timerWordProgress);
        break;
    case ListeningMode::silencePaused:
        if (!finished && recognizer && recognizer->isListening() && recognizer->isSpeaking())
            timerWordProgress = advancedWordProgress(store.scrollSpeed());
        highlighted = charCount(timerWordProgress);
        break;
    }

    BrowserState state;
    state.words = words;
    state.highlightedCharCount = std::min(totalCharCount, highlighted);
    state.totalCharCount = totalCharCount;
    state.audioLevels = recognizer ? recognizer->audioLevels() : QVector<double>();
    state.isListening = recognizer && recognizer->isListening();
    state.isDone = totalCharCount >= 1 && highlighted >= totalCharCount &&
                   (mode == ListeningMode::wordTracking || hasNextPage);
    state.fontColor = cssColor(store.fontColorPreset());
    state.cueColor = cssColor(store.cueColorPreset());
    state.hasNextPage = hasNextPage;
    state.isActive = true;
    state.highlightWords = mode == ListeningMode::wordTracking;
    state.lastSpokenText = recognizer ? recognizer->lastSpokenText() : QString();
    broadcast(state);
}

void BrowserServer::broadcast(const BrowserState& state)
{
    if (m_hub->connectionCount() == 0)
        return;
    m_hub->broadcast(encode(state));
}

QByteArray BrowserServer::encode(const BrowserState& state)
{
    JsonWriter json;
    json.beginObject();
    json.key("words");
    json.value(state.words);
    json.key("highlightedCharCount");
    json.value(state.highlightedCharCount);
    json.key("totalCharCount");
    json.value(state.totalCharCount);
    json.key("audioLevels");
    json.value(state.audioLevels);
    json.key("isListening");
    json.value(state.isListening);
    json.key("isDone");
    json.value(state.isDone);
    json.key("fontColor");
    json.value(state.fontColor);
    json.key("cueColor");
    json.value(state.cueColor);
    json.key("hasNextPage");
    json.value(state.hasNextPage);
    json.key("isActive");
    json.value(state.isActive);
    json.key("highlightWords");
    json.value(state.highlightWords);
    json.key("lastSpokenText");
    json.value(state.lastSpokenText);
    json.endObject();
    return json.result();
}

QByteArray BrowserServer::pageHTML(int webSocketPort)
{
    return WebPages::viewerPage(webSocketPort);
}

QByteArray BrowserServer::makeHttpResponse() const
{
    return m_hub->pageResponse();
}
