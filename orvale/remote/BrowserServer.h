#pragma once

#include "orvale/core/TimedWordProgress.h"
#include "orvale/remote/BrowserState.h"
#include "orvale/remote/RemoteServer.h"

#include <QByteArray>
#include <QPointer>
#include <QStringList>
#include <QVector>

class NotchSettings;
class SpeechRecognizer;

// What the reading service tells the viewer server about the page being read.
struct BrowserFeed {
    QStringList words{};
    qint64 totalCharCount = 0;
    bool hasNextPage = false;
    QPointer<SpeechRecognizer> speechRecognizer{};
    // Where the timed highlight stands; each tick moves it on.
    double timerWordProgress = 0;
    // While false, ticks send nothing and a viewer that connects is sent the inactive state.
    bool contentActive = false;
};

// Publishes the prompter to browsers: a page on browserServerPort and a WebSocket
// stream of states on the next port. The constructor starts nothing.
class BrowserServer : public RemoteServer {
    Q_OBJECT
public:
    // The settings store is not owned.
    explicit BrowserServer(NotchSettings& settings, QObject* parent = nullptr);
    ~BrowserServer() override;

    static constexpr int maxViewers = 100;
    static constexpr quint64 maxIncomingMessage = 64 * 1024;
    // A viewer whose unsent data passes this (or three states, when larger) is dropped.
    static constexpr qint64 maxUnsentBytes = 1024 * 1024;

    void setFeed(BrowserFeed feed);
    const BrowserFeed& feed() const { return m_feed; }

    // Also ends the feed's reading.
    void stop() override;
    void broadcast(const BrowserState& state);

    // One tick: computes the state and broadcasts it (nothing while idle or unwatched).
    void broadcastState() override;
    // Characters highlighted at a timed word position.
    qint64 charCount(double wordPosition);

    static QByteArray encode(const BrowserState& state);
    static QByteArray pageHTML(int webSocketPort);

private:
    void acceptWebSocket(quint64 id) override;
    // timerWordProgress moved on by one tick at the scroll speed.
    double advancedWordProgress(double scrollSpeed);

    BrowserFeed m_feed;
    TimedWordProgress m_progressRule;
};
