/*
 * Joins one server's settings and limits to a hub that does the network work. The constructor
 * turns the Setup into hub options and routes the hub's signals to the virtual methods, through
 * which a derived server handles connections, messages and ticks. The rest forwards to the hub.
 * The page listener has to be started before the WebSocket listener, which the transport refuses
 * to open alone.
 */
#include "orvale/remote/RemoteServer.h"

#include "orvale/core/NotchSettings.h"

#include <utility>

RemoteHub::Options RemoteServer::hubOptions(const Setup& setup)
{
    // The page is passed as a function, not as finished bytes, because it needs the WebSocket port
    // in use when a request is answered.
    return {
        .transport = {.cacheControl = QByteArray(setup.cacheControl),
                      .page = setup.page,
                      .maxIncomingMessage = setup.maxIncomingMessage},
        .maxConnections = setup.maxConnections,
        .maxWaiting = setup.maxWaiting,
        .maxWaitingPerClient = setup.maxWaitingPerClient,
        .maxUnsentBytes = setup.maxUnsentBytes,
        .tickMs = tickMs,
    };
}

RemoteServer::RemoteServer(NotchSettings& settings, const Setup& setup, QObject* parent)
    : QObject(parent), m_settings(settings), m_port(setup.port), m_hub(new RemoteHub(hubOptions(setup), this))
{
    connect(m_hub, &RemoteHub::listenersChanged, this, &RemoteServer::listenersChanged);
    connect(m_hub, &RemoteHub::connectionCountChanged, this, &RemoteServer::connectionCountChanged);
    // Virtual: each server's own steps, called once it is whole.
    connect(m_hub, &RemoteHub::connectionAdded, this, &RemoteServer::acceptWebSocket);
    connect(m_hub, &RemoteHub::messageReceived, this, &RemoteServer::handleMessage);
    connect(m_hub, &RemoteHub::tick, this, &RemoteServer::broadcastState);
}

RemoteServer::~RemoteServer() = default;

// Ignores the message, so a server that only sends need not override it.
void RemoteServer::handleMessage(quint64, const QByteArray&) {}

int RemoteServer::configuredPort() const
{
    // Calls the getter through the member pointer each time, so a changed setting counts from the
    // next start; a running listener keeps its port.
    return int((m_settings.*m_port)());
}

NotchSettings& RemoteServer::settings() const
{
    return m_settings;
}

bool RemoteServer::hasHttpListener() const
{
    return m_hub->hasHttpListener();
}

bool RemoteServer::hasWebSocketListener() const
{
    return m_hub->hasWebSocketListener();
}

bool RemoteServer::hasBroadcastTimer() const
{
    return m_hub->hasTimer();
}

QString RemoteServer::lastError() const
{
    return m_hub->lastError();
}

int RemoteServer::pagePort() const
{
    return m_hub->pagePort();
}

int RemoteServer::webSocketPort() const
{
    return m_hub->webSocketPort();
}

int RemoteServer::connectionCount() const
{
    return m_hub->connectionCount();
}

void RemoteServer::stop()
{
    // Connections end here too, but subclass state is untouched; an override has to call this as
    // well.
    m_hub->stop();
}

void RemoteServer::startHttpListener()
{
    m_hub->startHttpListener(configuredPort());
}

void RemoteServer::startWebSocketListener()
{
    // Port arithmetic in int: the WebSocket port of 65534 is 65535.
    m_hub->startWebSocketListener(configuredPort() + 1);
}

void RemoteServer::startBroadcastTimer()
{
    m_hub->startTimer();
}

void RemoteServer::stopBroadcastTimer()
{
    m_hub->stopTimer();
}

QByteArray RemoteServer::pageResponse() const
{
    return m_hub->pageResponse();
}
