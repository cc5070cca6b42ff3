#include "orvale/remote/RemoteServer.h"

#include "orvale/core/NotchSettings.h"

#include <utility>

RemoteServer::RemoteServer(NotchSettings& settings, RemoteHub::Options options, QObject* parent)
    : QObject(parent), m_settings(settings), m_hub(new RemoteHub(std::move(options), this))
{
    connect(m_hub, &RemoteHub::listenersChanged, this, &RemoteServer::listenersChanged);
    connect(m_hub, &RemoteHub::connectionCountChanged, this, &RemoteServer::connectionCountChanged);
}

RemoteServer::~RemoteServer() = default;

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
