#include "orvale/remote/RemoteTransport.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkRequest>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>
#include <QWebSocketCorsAuthenticator>
#include <QWebSocketServer>

#include <sys/socket.h>

#include <algorithm>
#include <memory>

namespace {

// After the answer the rest of a request is read and dropped for a while, so that the
// kernel closes with FIN rather than a reset that could cut the page short.
constexpr int lingerMs = 2'000;
constexpr qint64 lingerDiscardLimit = 1024 * 1024;
constexpr quint64 outgoingFrameSize = 16 * 1024 * 1024;

void dropSocket(QTcpSocket* socket)
{
    socket->abort();
    socket->deleteLater();
}

QString listenError(const char* what, int port, const QString& reason)
{
    return QStringLiteral("The %1 could not listen on port %2: %3")
        .arg(QLatin1String(what))
        .arg(port)
        .arg(reason);
}

} // namespace

RemoteTransport::RemoteTransport(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options))
{
}

RemoteTransport::~RemoteTransport() = default;

bool RemoteTransport::startPageListener(int port)
{
    m_requestedPagePort = port;
    if (port < 1 || port > 65534) {
        m_lastError = listenError("page listener", port, QStringLiteral("the port is out of range"));
        emit listenersChanged();
        return false;
    }
    auto* listener = new QTcpServer(this);
    if (!listener->listen(QHostAddress::Any, quint16(port))) {
        m_lastError = listenError("page listener", port, listener->errorString());
        delete listener;
        emit listenersChanged();
        return false;
    }
    connect(listener, &QTcpServer::newConnection, this, &RemoteTransport::acceptPageConnection);
    // Running out of descriptors pauses accepting; come back once some may have been freed.
    connect(listener, &QTcpServer::acceptError, listener, [listener] {
        QTimer::singleShot(acceptResumeDelayMs, listener, [listener] { listener->resumeAccepting(); });
    });
    m_pageListener = listener;
    m_lastError.clear();
    emit listenersChanged();
    return true;
}

bool RemoteTransport::startWebSocketListener(int port)
{
    if (port < 2 || port > 65535) {
        m_lastError = listenError("WebSocket listener", port, QStringLiteral("the port is out of range"));
        emit listenersChanged();
        return false;
    }
    auto* listener = new QWebSocketServer(QString(), QWebSocketServer::NonSecureMode, this);
    listener->setHandshakeTimeout(std::chrono::milliseconds(handshakeTimeoutMs));
    if (!listener->listen(QHostAddress::Any, quint16(port))) {
        m_lastError = listenError("WebSocket listener", port, listener->errorString());
        delete listener;
        emit listenersChanged();
        return false;
    }
    connect(listener, &QWebSocketServer::originAuthenticationRequired, this, &RemoteTransport::checkOrigin);
    connect(listener, &QWebSocketServer::newConnection, this, &RemoteTransport::acceptWebSocket);
    connect(listener, &QWebSocketServer::acceptError, listener, [listener] {
        QTimer::singleShot(acceptResumeDelayMs, listener, [listener] { listener->resumeAccepting(); });
    });
    m_wsListener = listener;
    if (m_pageListener)
        m_lastError.clear();
    emit listenersChanged();
    return true;
}

void RemoteTransport::stop()
{
    const bool had = m_pageListener || m_wsListener || !m_lastError.isEmpty();
    if (m_pageListener) {
        m_pageListener->close();
        delete m_pageListener.data();
    }
    if (m_wsListener) {
        m_wsListener->close();
        delete m_wsListener.data();
    }
    m_lastError.clear();
    if (had)
        emit listenersChanged();
}

int RemoteTransport::pagePort() const
{
    return m_pageListener ? int(m_pageListener->serverPort()) : m_requestedPagePort;
}

int RemoteTransport::webSocketPort() const
{
    return m_wsListener ? int(m_wsListener->serverPort()) : pagePort() + 1;
}

QByteArray RemoteTransport::pageResponse(const QByteArray& body, const QByteArray& cacheControl)
{
    QByteArray response;
    response.reserve(body.size() + 160);
    response.append("HTTP/1.1 200 OK\r\n"
                    "Content-Type: text/html; charset=utf-8\r\n"
                    "Content-Length: ");
    response.append(QByteArray::number(body.size()));
    response.append("\r\nCache-Control: ");
    response.append(cacheControl);
    response.append("\r\nConnection: close\r\n\r\n");
    response.append(body);
    return response;
}

QByteArray RemoteTransport::pageResponse(int webSocketPort) const
{
    return pageResponse(m_options.page(webSocketPort), m_options.cacheControl);
}

void RemoteTransport::acceptPageConnection()
{
    while (m_pageListener && m_pageListener->hasPendingConnections()) {
        QTcpSocket* socket = m_pageListener->nextPendingConnection();
        if (m_pageExchanges >= maxPageExchanges) {
            dropSocket(socket);
            continue;
        }
        // An exchange in flight outlives a stop of the listener.
        socket->setParent(this);
        ++m_pageExchanges;
        connect(socket, &QObject::destroyed, this, [this] { --m_pageExchanges; });
        socket->setReadBufferSize(maxRequestBytes);

        auto* deadline = new QTimer(socket);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, socket, [socket] { dropSocket(socket); });
        deadline->start(pageIdleTimeoutMs);

        struct Exchange {
            bool answered = false;
            bool shutDown = false;
            qint64 discarded = 0;
        };
        auto exchange = std::make_shared<Exchange>();

        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, exchange, deadline] {
            if (exchange->answered) {
                exchange->discarded += socket->skip(socket->bytesAvailable());
                if (exchange->discarded > lingerDiscardLimit)
                    dropSocket(socket);
                return;
            }
            exchange->answered = true;
            // The request is never parsed: every request gets the page.
            socket->skip(socket->bytesAvailable());
            socket->write(pageResponse(webSocketPort()));
            deadline->start(pageIdleTimeoutMs);
        });
        connect(socket, &QTcpSocket::bytesWritten, socket, [socket, exchange, deadline] {
            if (!exchange->answered || exchange->shutDown || socket->bytesToWrite() > 0)
                return;
            exchange->shutDown = true;
            ::shutdown(int(socket->socketDescriptor()), SHUT_WR);
            deadline->start(lingerMs);
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::errorOccurred, socket, [socket] { dropSocket(socket); });
    }
}

bool RemoteTransport::isAcceptableHost(const QString& host)
{
    if (host.isEmpty())
        return false;
    QString bare = host;
    if (bare.startsWith(QLatin1Char('[')) && bare.endsWith(QLatin1Char(']')))
        bare = bare.mid(1, bare.size() - 2);
    QHostAddress address;
    if (address.setAddress(bare))
        return true;
    if (bare.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // The machine's own name, bare or with a local domain (myhost, myhost.local).
    const QString firstLabel = bare.section(QLatin1Char('.'), 0, 0);
    const QString own = QHostInfo::localHostName().section(QLatin1Char('.'), 0, 0);
    return !own.isEmpty() && firstLabel.compare(own, Qt::CaseInsensitive) == 0;
}

bool RemoteTransport::isAcceptableOrigin(const QString& origin, int pagePort)
{
    if (origin.isEmpty())
        return true;
    const QUrl url(origin);
    if (!url.isValid() || url.scheme() != QLatin1String("http") || !url.path().isEmpty())
        return false;
    return isAcceptableHost(url.host()) && url.port(80) == pagePort;
}

void RemoteTransport::checkOrigin(QWebSocketCorsAuthenticator* authenticator)
{
    authenticator->setAllowed(isAcceptableOrigin(authenticator->origin(), pagePort()));
}

void RemoteTransport::acceptWebSocket()
{
    while (m_wsListener && m_wsListener->hasPendingConnections()) {
        QWebSocket* socket = m_wsListener->nextPendingConnection();
        if (!socket)
            break;
        // A page of another name that resolves here (DNS rebinding) must not get in: the Host
        // must be one of this machine's, and a present Origin must name the same host.
        const QString host = socket->requestUrl().host();
        const QString origin = socket->origin();
        const bool sameHost = origin.isEmpty() || QUrl(origin).host().compare(host, Qt::CaseInsensitive) == 0;
        if (!isAcceptableHost(host) || !sameHost) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setMaxAllowedIncomingFrameSize(m_options.maxIncomingMessage);
        socket->setMaxAllowedIncomingMessageSize(m_options.maxIncomingMessage);
        socket->setOutgoingFrameSize(
            std::min<quint64>(outgoingFrameSize, QWebSocket::maxOutgoingFrameSize()));
        emit webSocketAdmitted(socket);
    }
}
