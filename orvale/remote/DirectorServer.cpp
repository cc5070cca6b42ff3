#include "orvale/remote/DirectorServer.h"

#include "orvale/speech/SpeechRecognizer.h"

#include <sys/random.h>

#include <array>

DirectorServer::DirectorServer(QObject* parent) : QObject(parent) {}

DirectorServer::~DirectorServer() = default;

QString DirectorServer::generateAuthToken()
{
    std::array<unsigned char, 32> bytes{};
    size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t n = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (n <= 0)
            return {};
        filled += size_t(n);
    }
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size())).toHex());
}

bool DirectorServer::hasHttpListener() const
{
    return false;
}

bool DirectorServer::hasBroadcastTimer() const
{
    return false;
}

void DirectorServer::stop()
{
    contentActive = false;
}

void DirectorServer::startHTTPListener() {}

void DirectorServer::startWebSocketListener() {}

void DirectorServer::startBroadcastTimer() {}

void DirectorServer::stopBroadcastTimer() {}

void DirectorServer::sendState(const DirectorState&) {}
