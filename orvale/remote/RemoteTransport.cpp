#include "orvale/remote/RemoteTransport.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>
#include <QWebSocketCorsAuthenticator>
#include <QWebSocketServer>

#include <sys/socket.h>

#include <algorithm>
#include <iterator>
#include <memory>

namespace {

// After the answer the rest of a request is read and dropped for a while, so that the
// kernel closes with FIN rather than a reset that could cut the page short.
constexpr int lingerMs = 2'000;
constexpr qint64 lingerDiscardLimit = 1024 * 1024;
constexpr quint64 outgoingFrameSize = 16 * 1024 * 1024;
constexpr QByteArrayView headMethod("HEAD ");

void dropSocket(QTcpSocket* socket)
{
    socket->abort();
    socket->deleteLater();
}

void resumeAfterAcceptErrors(QTcpServer* listener)
{
    // Running out of descriptors pauses accepting; come back once some may have been freed.
    QObject::connect(listener, &QTcpServer::acceptError, listener, [listener] {
        QTimer::singleShot(RemoteTransport::acceptResumeDelayMs, listener,
                           [listener] { listener->resumeAccepting(); });
    });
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

bool RemoteTransport::startHttpListener(int port)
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
    resumeAfterAcceptErrors(listener);
    m_httpListener = listener;
    m_lastError.clear();
    emit listenersChanged();
    return true;
}

bool RemoteTransport::startWebSocketListener(int port)
{
    // A server is both listeners or neither: pages that cannot connect, or a socket that no
    // page announces, would only look like a server that works.
    if (!m_httpListener) {
        if (m_lastError.isEmpty())
            m_lastError =
                listenError("WebSocket listener", port, QStringLiteral("the page listener is not running"));
        emit listenersChanged();
        return false;
    }
    const auto fail = [this, port](const QString& reason) {
        m_lastError = listenError("WebSocket listener", port, reason);
        m_httpListener->close();
        delete m_httpListener.data();
        emit listenersChanged();
        return false;
    };
    if (port < 2 || port > 65535)
        return fail(QStringLiteral("the port is out of range"));
    // A listener of our own hands each connection to Qt's handshake, so that the TCP
    // connection under an admitted WebSocket is known and can take frames built once.
    auto* listener = new QTcpServer(this);
    if (!listener->listen(QHostAddress::Any, quint16(port))) {
        const QString reason = listener->errorString();
        delete listener;
        return fail(reason);
    }
    auto* handshakes = new QWebSocketServer(QString(), QWebSocketServer::NonSecureMode, listener);
    connect(handshakes, &QWebSocketServer::originAuthenticationRequired, this, &RemoteTransport::checkOrigin);
    connect(handshakes, &QWebSocketServer::newConnection, this, &RemoteTransport::acceptWebSocket);
    connect(listener, &QTcpServer::newConnection, this, &RemoteTransport::acceptWebSocketConnection);
    resumeAfterAcceptErrors(listener);
    m_wsListener = listener;
    m_handshakes = handshakes;
    m_lastError.clear();
    emit listenersChanged();
    return true;
}

void RemoteTransport::stop()
{
    const bool had = m_httpListener || m_wsListener || !m_lastError.isEmpty();
    if (m_httpListener) {
        m_httpListener->close();
        delete m_httpListener.data();
    }
    if (m_wsListener) {
        // Handshakes still running go with it; admitted connections were handed over.
        m_wsListener->close();
        delete m_wsListener.data();
    }
    m_lastError.clear();
    if (had)
        emit listenersChanged();
}

int RemoteTransport::pagePort() const
{
    return m_httpListener ? int(m_httpListener->serverPort()) : m_requestedPagePort;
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

qint64 RemoteTransport::now() const
{
    if (m_options.clock)
        return m_options.clock();
    static const QElapsedTimer steady = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return steady.elapsed();
}

void RemoteTransport::acceptPageConnection()
{
    while (m_httpListener && m_httpListener->hasPendingConnections()) {
        QTcpSocket* socket = m_httpListener->nextPendingConnection();
        const QHostAddress client = clientOf(socket->peerAddress());
        const int ofClient = m_pageExchangesByClient.value(client);
        const int free = maxPageExchanges - int(m_pageExchanges.size());
        if (ofClient >= maxPageExchangesPerClient ||
            ((free <= 0 || (ofClient > 0 && free <= reservedPageExchanges)) && !freeSilentPageSlot())) {
            dropSocket(socket);
            continue;
        }
        m_pageExchanges.insert(
            socket, PageExchange{.client = client, .acceptedAt = now(), .sequence = m_nextPageSequence++});
        ++m_pageExchangesByClient[client];
        connect(socket, &QObject::destroyed, this, [this, socket] { releasePageSlot(socket); });
        // An exchange in flight outlives a stop of the listener.
        socket->setParent(this);
        servePage(socket);
    }
}

bool RemoteTransport::freeSilentPageSlot()
{
    // The longest silent of the client that holds the most, so that a few greedy clients
    // lose theirs first.
    QTcpSocket* chosen = nullptr;
    int chosenHeld = 0;
    quint64 chosenSequence = 0;
    const qint64 latest = now() - silentPageGiveWayMs;
    for (auto it = m_pageExchanges.cbegin(); it != m_pageExchanges.cend(); ++it) {
        const PageExchange& exchange = it.value();
        if (!exchange.silent || exchange.acceptedAt > latest)
            continue;
        const int held = m_pageExchangesByClient.value(exchange.client);
        if (!chosen || held > chosenHeld || (held == chosenHeld && exchange.sequence < chosenSequence)) {
            chosen = it.key();
            chosenHeld = held;
            chosenSequence = exchange.sequence;
        }
    }
    if (!chosen)
        return false;
    // Its slot is free now, not once the socket is deleted.
    releasePageSlot(chosen);
    dropSocket(chosen);
    return true;
}

void RemoteTransport::releasePageSlot(QTcpSocket* socket)
{
    const auto exchange = m_pageExchanges.find(socket);
    if (exchange == m_pageExchanges.end())
        return;
    const auto it = m_pageExchangesByClient.find(exchange->client);
    if (it != m_pageExchangesByClient.end() && --*it <= 0)
        m_pageExchangesByClient.erase(it);
    m_pageExchanges.erase(exchange);
}

void RemoteTransport::servePage(QTcpSocket* socket)
{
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
        const auto slot = m_pageExchanges.find(socket);
        if (slot != m_pageExchanges.end())
            slot->silent = false;
        if (exchange->answered) {
            if (!exchange->shutDown)
                return;
            exchange->discarded += socket->skip(socket->bytesAvailable());
            if (exchange->discarded > lingerDiscardLimit)
                dropSocket(socket);
            return;
        }
        exchange->answered = true;
        // The request is never parsed: every request gets the page. Until the page has gone
        // out nothing more is read: Qt closes a socket as soon as it reads the end of the
        // request, and a client that half-closed after asking would lose the queued page.
        QByteArray response = pageResponse(webSocketPort());
        // HEAD asks for the head alone; it is the one thing read of the request.
        if (socket->peek(headMethod.size()).startsWith(headMethod))
            response.truncate(response.indexOf("\r\n\r\n") + 4);
        socket->setReadBufferSize(std::max<qint64>(1, socket->bytesAvailable()));
        socket->write(response);
        deadline->start(pageIdleTimeoutMs);
    });
    connect(socket, &QTcpSocket::bytesWritten, socket, [socket, exchange, deadline] {
        if (!exchange->answered || exchange->shutDown || socket->bytesToWrite() > 0)
            return;
        exchange->shutDown = true;
        ::shutdown(int(socket->socketDescriptor()), SHUT_WR);
        deadline->start(lingerMs);
        // Now the rest of the request is read and dropped until the client closes.
        exchange->discarded += socket->skip(socket->bytesAvailable());
        socket->setReadBufferSize(maxRequestBytes);
    });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::errorOccurred, socket, [socket] { dropSocket(socket); });
}

QHostAddress RemoteTransport::clientAddress(const QHostAddress& peer)
{
    bool isIPv4 = false;
    const quint32 v4 = peer.toIPv4Address(&isIPv4);
    if (isIPv4)
        return QHostAddress(v4);
    QHostAddress address = peer;
    address.setScopeId(QString());
    return address;
}

QHostAddress RemoteTransport::clientOf(const QHostAddress& peer)
{
    const QHostAddress address = clientAddress(peer);
    if (address.protocol() != QAbstractSocket::IPv6Protocol)
        return address;
    Q_IPV6ADDR bytes = address.toIPv6Address();
    std::fill(std::begin(bytes.c) + 8, std::end(bytes.c), quint8(0));
    return QHostAddress(bytes);
}

bool RemoteTransport::isAcceptableHost(const QString& host)
{
    if (host.isEmpty())
        return false;
    QString bare = host;
    if (bare.startsWith(QLatin1Char('[')) && bare.endsWith(QLatin1Char(']')))
        bare = bare.mid(1, bare.size() - 2);
    QHostAddress address;
    if (address.setAddress(bare)) {
        // Only an address of this machine: a page on any other would not be ours.
        const QHostAddress wanted = clientAddress(address);
        if (wanted.isLoopback())
            return true;
        const QList<QHostAddress> own = QNetworkInterface::allAddresses();
        return std::any_of(own.begin(), own.end(),
                           [&wanted](const QHostAddress& mine) { return clientAddress(mine) == wanted; });
    }
    const auto same = [&bare](const QString& name) { return bare.compare(name, Qt::CaseInsensitive) == 0; };
    if (same(QStringLiteral("localhost")))
        return true;
    // The machine's own name, bare or under .local; never a longer name that merely starts
    // with it, which anyone can point at this machine (DNS rebinding).
    const QString full = QHostInfo::localHostName();
    const QString name = full.section(QLatin1Char('.'), 0, 0);
    if (name.isEmpty())
        return false;
    return same(full) || same(name) || same(name + QStringLiteral(".local"));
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

void RemoteTransport::acceptWebSocketConnection()
{
    while (m_wsListener && m_handshakes && m_wsListener->hasPendingConnections()) {
        QTcpSocket* socket = m_wsListener->nextPendingConnection();
        // Qt's handshake has no deadline when it is handed a connection. Both the deadline and
        // the clean-up below go away with the timer once the WebSocket is admitted.
        auto* deadline = new QTimer(socket);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, deadline, [socket] { dropSocket(socket); });
        connect(socket, &QTcpSocket::disconnected, deadline, [socket] { socket->deleteLater(); });
        deadline->start(handshakeTimeoutMs);
        m_handshaking.insert(socket, deadline);
        connect(socket, &QObject::destroyed, this, [this, socket] { m_handshaking.remove(socket); });
        m_handshakes->handleConnection(socket);
    }
}

void RemoteTransport::acceptWebSocket()
{
    while (m_handshakes && m_handshakes->hasPendingConnections()) {
        QWebSocket* socket = m_handshakes->nextPendingConnection();
        if (!socket)
            break;
        // The connection beneath is the one whose handshake just finished.
        QTcpSocket* connection = nullptr;
        for (QTcpSocket* candidate : m_handshaking.keys()) {
            if (candidate->peerPort() == socket->peerPort() &&
                candidate->peerAddress() == socket->peerAddress()) {
                connection = candidate;
                break;
            }
        }
        if (connection) {
            delete m_handshaking.take(connection);
            // It lives as long as the WebSocket on it, not as long as the listener.
            connection->setParent(socket);
        }
        // A page of another name that resolves here (DNS rebinding) must not get in: the Host
        // must be one of this machine's, and a present Origin must name the same host.
        const QString host = socket->requestUrl().host();
        const QString origin = socket->origin();
        const bool sameHost = origin.isEmpty() || QUrl(origin).host().compare(host, Qt::CaseInsensitive) == 0;
        // A close frame sent with the handshake has already ended it, and no disconnected will follow.
        const bool open = socket->state() == QAbstractSocket::ConnectedState;
        if (!connection || !open || !isAcceptableHost(host) || !sameHost) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setMaxAllowedIncomingFrameSize(m_options.maxIncomingMessage);
        socket->setMaxAllowedIncomingMessageSize(m_options.maxIncomingMessage);
        socket->setOutgoingFrameSize(
            std::min<quint64>(outgoingFrameSize, QWebSocket::maxOutgoingFrameSize()));
        emit webSocketAdmitted(socket, connection);
    }
}
