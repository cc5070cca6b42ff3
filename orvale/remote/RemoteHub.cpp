/*
 * Keeps the list of live WebSocket connections, from admission by the transport to their end, and
 * passes their messages on under a numeric id. A connection starts out waiting and gets broadcasts
 * only after subscribe(); the two groups have separate limits. Outgoing data is framed here and
 * written straight to the TCP socket beneath, after a check on how much is still unsent. That
 * check can remove the connection from the list, so pointers and references into the list must not
 * be used after a write or a drop.
 */
#include "orvale/remote/RemoteHub.h"

#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>
#include <limits>
#include <utility>

RemoteHub::RemoteHub(Options options, QObject* parent) : QObject(parent), m_options(std::move(options))
{
    m_transport = new RemoteTransport(m_options.transport, this);
    m_timer.setInterval(m_options.tickMs);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &RemoteHub::tick);
    connect(m_transport, &RemoteTransport::listenersChanged, this, &RemoteHub::listenersChanged);
    connect(m_transport, &RemoteTransport::webSocketAdmitted, this, &RemoteHub::admit);
}

RemoteHub::~RemoteHub() = default;

void RemoteHub::stop()
{
    stopTimer();
    m_transport->stop();
    // The list is emptied before the sockets are closed, so connectionCount() is already zero when
    // the one signal below goes out.
    const QList<Connection> connections = std::exchange(m_connections, {});
    // Told, so that a page knows the server went rather than the network.
    for (const Connection& connection : connections)
        endWithClose(connection.socket, QWebSocketProtocol::CloseCodeGoingAway);
    if (!connections.isEmpty())
        emit connectionCountChanged();
}

void RemoteHub::startTimer()
{
    // Started afresh: the first tick comes a whole interval from now.
    m_timer.start();
}

void RemoteHub::stopTimer()
{
    m_timer.stop();
}

bool RemoteHub::hasRoomFor(const QHostAddress& client) const
{
    // Subscribers at their limit turn away newcomers too, as these could not subscribe anyway.
    if (subscriberCount() >= m_options.maxConnections)
        return false;
    int waiting = 0;
    int waitingOfClient = 0;
    for (const Connection& connection : m_connections) {
        if (connection.subscribed)
            continue;
        ++waiting;
        if (connection.client == client)
            ++waitingOfClient;
    }
    return waiting < m_options.maxWaiting && waitingOfClient < m_options.maxWaitingPerClient;
}

void RemoteHub::admit(QWebSocket* socket, QTcpSocket* wire)
{
    // The limit per client counts by this key, so all addresses within one IPv6 /64 share it.
    const QHostAddress client = RemoteTransport::clientOf(socket->peerAddress());
    if (!hasRoomFor(client)) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    // The hub takes ownership, so the socket outlives the listener it came through.
    socket->setParent(this);
    // Ids are not reused. The handlers below capture the id instead of a pointer, so a late signal
    // from a forgotten connection finds nothing.
    const ConnectionId id = m_nextId++;
    m_connections.append(Connection{.id = id, .socket = socket, .wire = wire, .client = client});
    if (wire) {
        // Qt answers pings and closes by itself, after each read: what it queued counts
        // towards the limit as much as our own frames. Reading no more than one message at a
        // time keeps what one read can make it queue that small.
        wire->setReadBufferSize(readLimit(socket->maxAllowedIncomingFrameSize()));
        connect(wire, &QIODevice::readyRead, this, [this, id] {
            if (const Connection* connection = find(id))
                enforceUnsentLimit(*connection, 0);
        });
    }
    // Text is turned back into UTF-8, so receivers see text and binary messages alike.
    connect(socket, &QWebSocket::textMessageReceived, this,
            [this, id](const QString& message) { emit messageReceived(id, message.toUtf8()); });
    connect(socket, &QWebSocket::binaryMessageReceived, this,
            [this, id](const QByteArray& message) { emit messageReceived(id, message); });
    connect(socket, &QWebSocket::disconnected, this, [this, id] { drop(id); });
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this, id] { drop(id); });
    emit connectionCountChanged();
    // Emitted last, when the connection is listed and wired, so a receiver may send to it,
    // subscribe it or drop it at once.
    emit connectionAdded(id);
}

const RemoteHub::Connection* RemoteHub::find(ConnectionId id) const
{
    const auto it = std::find_if(m_connections.begin(), m_connections.end(),
                                 [id](const Connection& connection) { return connection.id == id; });
    return it == m_connections.end() ? nullptr : &*it;
}

int RemoteHub::subscriberCount() const
{
    return int(std::count_if(m_connections.begin(), m_connections.end(),
                             [](const Connection& connection) { return connection.subscribed; }));
}

bool RemoteHub::subscribe(ConnectionId id)
{
    const auto it = std::find_if(m_connections.begin(), m_connections.end(),
                                 [id](const Connection& connection) { return connection.id == id; });
    if (it == m_connections.end())
        return false;
    // Subscribing twice succeeds and takes no second place, even when the limit is reached.
    if (it->subscribed)
        return true;
    // Checked again here: several connections may have been admitted while one place was free, and
    // only the first to subscribe gets it.
    if (subscriberCount() >= m_options.maxConnections)
        return false;
    it->subscribed = true;
    return true;
}

bool RemoteHub::isSubscribed(ConnectionId id) const
{
    const Connection* connection = find(id);
    return connection && connection->subscribed;
}

void RemoteHub::setMaxIncomingMessage(ConnectionId id, quint64 bytes)
{
    const Connection* connection = find(id);
    if (!connection || !connection->socket)
        return;
    // Frame, message and read buffer limits move together; a read buffer left at the old, smaller
    // size could never hold a frame of the new one.
    connection->socket->setMaxAllowedIncomingFrameSize(bytes);
    connection->socket->setMaxAllowedIncomingMessageSize(bytes);
    if (connection->wire)
        connection->wire->setReadBufferSize(readLimit(bytes));
}

qint64 RemoteHub::readLimit(quint64 maxFrame)
{
    // A whole frame of the largest size allowed must fit, or Qt would wait for it for ever.
    constexpr qint64 headerBytes = 14;
    // Halving the largest qint64 leaves room to add the header without overflow. A limit of 8192
    // bytes gives a read buffer of 8206.
    return qint64(std::min<quint64>(maxFrame, quint64(std::numeric_limits<qint64>::max() / 2))) + headerBytes;
}

// Looks at what is queued before the next message is added. With maxUnsentBytes at 1048576, a
// 500000-byte message raises the limit to 1500000, while a 100-byte one leaves it at 1048576.
// After false the reference passed in may be dangling, since drop() erases the entry.
bool RemoteHub::enforceUnsentLimit(const Connection& connection, qint64 messageSize)
{
    QWebSocket* socket = connection.socket;
    if (!socket)
        return false;
    // A client that stopped reading would otherwise make its buffer grow without end.
    if (socket->bytesToWrite() > std::max<qint64>(m_options.maxUnsentBytes, 3 * messageSize)) {
        drop(connection.id);
        return false;
    }
    return true;
}

void RemoteHub::drop(ConnectionId id)
{
    end(id, std::nullopt);
}

void RemoteHub::close(ConnectionId id, QWebSocketProtocol::CloseCode code)
{
    end(id, code);
}

void RemoteHub::end(ConnectionId id, std::optional<QWebSocketProtocol::CloseCode> code)
{
    const auto it = std::find_if(m_connections.begin(), m_connections.end(),
                                 [id](const Connection& connection) { return connection.id == id; });
    if (it == m_connections.end())
        return;
    // Copied before the erase, which destroys the entry that holds it.
    const QPointer<QWebSocket> socket = it->socket;
    m_connections.erase(it);
    if (code) {
        endWithClose(socket, *code);
    } else if (socket) {
        // Disconnected first, or abort() would raise disconnected and lead back into drop().
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    // Emitted after the removal, so receivers read the new count; an unknown id returns above
    // without a signal.
    emit connectionCountChanged();
}

void RemoteHub::endWithClose(QWebSocket* socket, QWebSocketProtocol::CloseCode code)
{
    if (!socket)
        return;
    // Cuts only the hub's own handlers; the deletion connected next has the socket itself as
    // receiver and stays.
    socket->disconnect(this);
    connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
    // Owned by the socket, so that it goes with it.
    auto* grace = new QTimer(socket);
    grace->setSingleShot(true);
    connect(grace, &QTimer::timeout, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    grace->start(closeGraceMs);
    socket->close(code);
}

QByteArray RemoteHub::textFrame(const QByteArray& message)
{
    const quint64 size = quint64(message.size());
    QByteArray frame;
    frame.reserve(message.size() + 10);
    // FIN bit plus opcode 1, a whole text message in one frame.
    frame.append(char(0x81));
    if (size < 126) {
        frame.append(char(size));
    } else if (size <= 0xffff) {
        // Up to 125 the length fits in the second byte; from 126 to 65535 that byte is 126 and two
        // bytes follow, high byte first. A message of 300 bytes gives 126, 0x01, 0x2c.
        frame.append(char(126)).append(char(size >> 8)).append(char(size & 0xff));
    } else {
        // Larger sizes are marked 127 and take eight bytes, highest first, which makes the longest
        // header the 10 bytes reserved above.
        frame.append(char(127));
        for (int shift = 56; shift >= 0; shift -= 8)
            frame.append(char((size >> shift) & 0xff));
    }
    frame.append(message);
    return frame;
}

void RemoteHub::write(const Connection& connection, const QByteArray& frame, qint64 messageSize)
{
    QWebSocket* socket = connection.socket;
    if (!enforceUnsentLimit(connection, messageSize))
        return;
    // Nothing follows a close frame.
    QTcpSocket* wire = connection.wire;
    if (socket->state() != QAbstractSocket::ConnectedState || !wire ||
        wire->state() != QAbstractSocket::ConnectedState)
        return;
    // The frame is shared, not copied, by every connection's write buffer; Qt's own sockets
    // write whole frames, so one written between them keeps the stream intact.
    wire->write(frame);
}

void RemoteHub::send(ConnectionId id, const QByteArray& message)
{
    if (const Connection* connection = find(id))
        write(*connection, textFrame(message), message.size());
}

void RemoteHub::broadcast(const QByteArray& message)
{
    // An empty message, such as JsonWriter's result after a failure, is not sent.
    if (m_connections.isEmpty() || message.isEmpty())
        return;
    const QByteArray frame = textFrame(message);
    // A copy, because write() may drop a slow connection and so change m_connections during the
    // loop.
    const QList<Connection> targets = m_connections;
    for (const Connection& connection : targets) {
        if (connection.subscribed)
            write(connection, frame, message.size());
    }
}
