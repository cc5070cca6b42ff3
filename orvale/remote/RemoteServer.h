#pragma once

#include "orvale/remote/RemoteHub.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class NotchSettings;

// What the viewer and the director server have in common: the hub with its listeners,
// connections and tick, and the port the settings give it. Each server adds its messages:
// what a new connection is sent, what a message does, and what each tick sends.
class RemoteServer : public QObject {
    Q_OBJECT
public:
    ~RemoteServer() override;

    // Both servers send their state at most once per tick.
    static constexpr int tickMs = 100;

    // Present exactly while the page listener exists.
    bool hasHttpListener() const;
    bool hasWebSocketListener() const;
    bool hasBroadcastTimer() const;
    // Why the last start left a listener missing; empty while both run or after stop.
    QString lastError() const;
    int pagePort() const;
    int webSocketPort() const;
    int connectionCount() const;

    virtual void stop();
    // The page listener on the configured port, the WebSocket listener on the next one.
    void startHttpListener();
    void startWebSocketListener();
    void startBroadcastTimer();
    // Stops the tick.
    void stopBroadcastTimer();

    // The whole response to every page request.
    QByteArray pageResponse() const;

signals:
    // A listener came or went, or lastError changed.
    void listenersChanged();
    void connectionCountChanged();

protected:
    // What sets one server apart: how its page is cached, the page, the setting that names its
    // page port, and its limits (RemoteHub::Options says what each means).
    struct Setup {
        const char* cacheControl = "";
        QByteArray (*page)(int webSocketPort) = nullptr;
        quint16 (NotchSettings::*port)() const = nullptr;
        quint64 maxIncomingMessage = 0;
        qint64 maxUnsentBytes = 0;
        int maxConnections = 0;
        int maxWaiting = RemoteHub::Options().maxWaiting;
        int maxWaitingPerClient = RemoteHub::Options().maxWaitingPerClient;
    };

    // The settings store is not owned.
    RemoteServer(NotchSettings& settings, const Setup& setup, QObject* parent);

    NotchSettings& settings() const;
    RemoteHub& hub() const { return *m_hub; }

    // A WebSocket connection the hub admitted.
    virtual void acceptWebSocket(quint64 id) = 0;
    // A message from a connection; dropped unless the server reads them.
    virtual void handleMessage(quint64 id, const QByteArray& message);
    // One tick of the broadcast timer.
    virtual void broadcastState() = 0;

private:
    static RemoteHub::Options hubOptions(const Setup& setup);
    // The page port the settings name at this moment.
    int configuredPort() const;

    NotchSettings& m_settings;
    quint16 (NotchSettings::*m_port)() const;
    RemoteHub* m_hub = nullptr;
};
