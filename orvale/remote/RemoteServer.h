#pragma once

#include "orvale/remote/RemoteHub.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class NotchSettings;

// What the viewer and the director server have in common: the hub with its listeners,
// connections and tick, and the port the settings give it. Each server adds its messages.
class RemoteServer : public QObject {
    Q_OBJECT
public:
    ~RemoteServer() override;

    // Both servers send their state at most once per tick.
    static constexpr int tickMs = 100;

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
    // The page listener on the configured port, the WebSocket listener on the next one.
    virtual void startHttpListener();
    virtual void startWebSocketListener();
    virtual void startBroadcastTimer();
    // Stops the tick.
    virtual void stopBroadcastTimer();

    // The whole response to every page request.
    QByteArray pageResponse() const;

signals:
    // A listener came or went, or lastError changed.
    void listenersChanged();
    void connectionCountChanged();

protected:
    // The settings store is not owned.
    RemoteServer(NotchSettings& settings, RemoteHub::Options options, QObject* parent);

    NotchSettings& settings() const;
    RemoteHub& hub() const { return *m_hub; }
    // The page port the settings name at this moment.
    virtual int configuredPort() const = 0;

private:
    NotchSettings& m_settings;
    RemoteHub* m_hub = nullptr;
};
