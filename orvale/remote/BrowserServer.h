#pragma once

#include "orvale/core/TimedWordProgress.h"
#include "orvale/remote/BrowserState.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVector>

class NotchSettings;
class RemoteHub;
class SpeechRecognizer;

// Publishes the prompter to browsers: a page on browserServerPort and a WebSocket
// stream of states on the next port. The constructor starts nothing.
class BrowserServer : public QObject {
    Q_OBJECT
public:
    // The settings store is not owned.
    explicit BrowserServer(NotchSettings& settings, QObject* parent = nullptr);
    ~BrowserServer() override;

    static constexpr int maxViewers = 100;
    static constexpr quint64 maxIncomingMessage = 64 * 1024;
    // A viewer whose unsent data passes this (or three states, when larger) is dropped.
    static constexpr qint64 maxUnsentBytes = 1024 * 1024;

    // The session feed, written by the reading service.
    QStringList words;
    qint64 totalCharCount = 0;
    bool hasNextPage = false;
    QPointer<SpeechRecognizer> speechRecognizer;
    double timerWordProgress = 0;
    bool contentActive = false;

    // Present exactly while the page listener exists.
    virtual bool hasHttpListener() const;
    bool hasWebSocketListener() const;
    virtual bool hasBroadcastTimer() const;
    // Why the last start left a listener missing; empty while both run or after stop.
    QString lastError() const;
    int pagePort() const;
    int webSocketPort() const;
    int connectionCount() const;

    virtual void stop();
    virtual void startHttpListener();
    virtual void startWebSocketListener();
    virtual void startBroadcastTimer();
    // Invalidates and clears the broadcast timer.
    virtual void stopBroadcastTimer();
    virtual void broadcast(const BrowserState& state);

    // One tick: computes the state and broadcasts it (nothing while idle or unwatched).
    void broadcastCurrentState();
    // Characters highlighted at a timed word position.
    qint64 charCount(double wordPosition);
    QByteArray makeHttpResponse() const;

    static QByteArray encode(const BrowserState& state);
    static QByteArray pageHTML(int webSocketPort);

signals:
    // A listener came or went, or lastError changed.
    void listenersChanged();
    void connectionCountChanged();

private:
    void init();
    NotchSettings& settings() const;
    void acceptWebSocketConnection(quint64 id);
    // timerWordProgress moved on by one tick at the scroll speed.
    double advancedWordProgress(double scrollSpeed);

    NotchSettings& m_settings;
    RemoteHub* m_hub = nullptr;
    TimedWordProgress m_progressRule;
};
