#pragma once

#include "orvale/remote/RemoteTransport.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWebSocketProtocol>

#include <optional>

class QTcpSocket;
class QWebSocket;

// What the viewer and director servers share: the listeners, the WebSocket connections and
// their cap, the rule for clients that stop reading, the tick timer, and sending one encoded
// state to many clients framed once. Each server keeps only its own messages.
class RemoteHub : public QObject {
    Q_OBJECT
public:
    using ConnectionId = quint64;

    struct Options {
        RemoteTransport::Options transport;
        // Subscribed connections at once: while so many are, a new connection is closed, and
        // one more asking to subscribe is refused.
        int maxConnections = 100;
        // Connections not yet subscribed are counted apart, so that they never keep a
        // subscriber out: at most so many at once, and so many from one client (an IPv4
        // address, an IPv6 client's /64); further ones are closed.
        int maxWaiting = 100;
        int maxWaitingPerClient = 100;
        // A client whose unsent data passes this (or three messages, when larger) is dropped.
        qint64 maxUnsentBytes = 1024 * 1024;
        int tickMs = 100;
    };

    explicit RemoteHub(Options options, QObject* parent = nullptr);
    ~RemoteHub() override;

    bool startHttpListener(int port) { return m_transport->startHttpListener(port); }
    bool startWebSocketListener(int port) { return m_transport->startWebSocketListener(port); }
    // Closes the listeners, stops the timer and ends every connection with a close frame
    // (going away).
    void stop();

    bool hasHttpListener() const { return m_transport->hasHttpListener(); }
    bool hasWebSocketListener() const { return m_transport->hasWebSocketListener(); }
    int pagePort() const { return m_transport->pagePort(); }
    int webSocketPort() const { return m_transport->webSocketPort(); }
    QString lastError() const { return m_transport->lastError(); }
    QByteArray pageResponse() const { return m_transport->pageResponse(webSocketPort()); }

    // The tick: tick() every tickMs while running.
    void startTimer();
    void stopTimer();
    bool hasTimer() const { return m_timer.isActive(); }

    int connectionCount() const { return int(m_connections.size()); }
    int subscriberCount() const;
    bool contains(ConnectionId id) const { return find(id) != nullptr; }
    // From now on the connection receives every broadcast; false, and nothing changes, when
    // maxConnections are subscribed already.
    bool subscribe(ConnectionId id);
    bool isSubscribed(ConnectionId id) const;
    void setMaxIncomingMessage(ConnectionId id, quint64 bytes);

    // One text message to one connection, under the slow-reader rule.
    void send(ConnectionId id, const QByteArray& message);
    // One text message to every subscriber: framed once, the same bytes written to each.
    void broadcast(const QByteArray& message);
    // Closes the connection and forgets it.
    void drop(ConnectionId id);
    // Forgets the connection and ends it with a close frame that tells the peer why.
    void close(ConnectionId id, QWebSocketProtocol::CloseCode code);
    // How long a peer has to answer that close frame before it is cut off.
    static constexpr int closeGraceMs = 2'000;

    // A WebSocket text frame as a server sends it: FIN, no mask.
    static QByteArray textFrame(const QByteArray& message);

signals:
    void connectionAdded(ConnectionId id);
    void messageReceived(ConnectionId id, const QByteArray& message);
    void tick();
    // A listener came or went, or lastError changed.
    void listenersChanged();
    void connectionCountChanged();

private:
    struct Connection {
        ConnectionId id = 0;
        QPointer<QWebSocket> socket;
        QPointer<QTcpSocket> wire;
        QHostAddress client;
        bool subscribed = false;
    };

    void admit(QWebSocket* socket, QTcpSocket* wire);
    bool hasRoomFor(const QHostAddress& client) const;
    // Forgets the connection and ends it: with a close frame when a code is given, else at once.
    void end(ConnectionId id, std::optional<QWebSocketProtocol::CloseCode> code);
    // Sends the close frame; the socket goes once the peer answers, or after closeGraceMs.
    void endWithClose(QWebSocket* socket, QWebSocketProtocol::CloseCode code);
    const Connection* find(ConnectionId id) const;
    void write(const Connection& connection, const QByteArray& frame, qint64 messageSize);
    // Drops the connection when its unsent data passed the limit; tells whether it is kept.
    bool enforceUnsentLimit(const Connection& connection, qint64 messageSize);
    static qint64 readLimit(quint64 maxFrame);

    Options m_options;
    RemoteTransport* m_transport = nullptr;
    QList<Connection> m_connections;
    QTimer m_timer;
    ConnectionId m_nextId = 1;
};
