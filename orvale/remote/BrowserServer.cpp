#include "orvale/remote/BrowserServer.h"

#include "orvale/speech/SpeechRecognizer.h"

BrowserServer::BrowserServer(QObject* parent) : QObject(parent) {}

BrowserServer::~BrowserServer() = default;

bool BrowserServer::hasHttpListener() const
{
    return false;
}

bool BrowserServer::hasBroadcastTimer() const
{
    return false;
}

void BrowserServer::stop()
{
    contentActive = false;
}

void BrowserServer::startHTTPListener() {}

void BrowserServer::startWebSocketListener() {}

void BrowserServer::startBroadcastTimer() {}

void BrowserServer::stopBroadcastTimer() {}

void BrowserServer::broadcast(const BrowserState&) {}
