#pragma once

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QWebSocketServer>

#include <functional>

class QTcpSocket;
class QTimer;
class QWebSocket;
class QWebSocketCorsAuthenticator;

// The machinery both servers share: a page listener that answers every connection with one
// page, and a WebSocket listener on the next port that admits only the server's own pages.
// Everything runs on the main thread.
class RemoteTransport : public QObject {
    Q_OBJECT
public:
    struct Options {
        // "no-cache" for the viewer, "no-store" for the director.
        QByteArray cacheControl;
        // The page body, given the WebSocket port it has to announce.
        std::function<QByteArray(int webSocketPort)> page;
        // Largest incoming WebSocket message a connection may send until told otherwise.
        quint64 maxIncomingMessage = 64 * 1024;
        // Milliseconds on a monotonic clock; a steady clock when empty (tests set their own).
        std::function<qint64()> clock{};
    };

    // Page exchanges in flight at once; further connections are closed at accept.
    static constexpr int maxPageExchanges = 32;
    // Of those, what one client may hold, so that one client cannot lock others out.
    static constexpr int maxPageExchangesPerClient = 8;
    // And how many stay for clients holding none: a client that holds some takes another only
    // while more than these are free, so a few busy clients never fill every slot.
    static constexpr int reservedPageExchanges = 8;
    // When no slot is left for a new client, a page connection that has sent nothing for so
    // long gives way to it: a browser asks at once.
    static constexpr int silentPageGiveWayMs = 2'000;
    static constexpr int pageIdleTimeoutMs = 10'000;
    static constexpr qint64 maxRequestBytes = 16 * 1024;
    static constexpr int handshakeTimeoutMs = 5'000;
    static constexpr int acceptResumeDelayMs = 1'000;

    explicit RemoteTransport(Options options, QObject* parent = nullptr);
    ~RemoteTransport() override;

    // Each returns false and sets lastError when the listener cannot be made. The WebSocket
    // listener starts only beside the page listener, and when it cannot, that one closes too.
    bool startHttpListener(int port);
    bool startWebSocketListener(int port);
    // Closes both listeners; admitted connections are their receiver's to close.
    void stop();

    bool hasHttpListener() const { return m_httpListener != nullptr; }
    int pageExchangeCount() const { return int(m_pageExchanges.size()); }
    bool hasWebSocketListener() const { return m_wsListener != nullptr; }
    int pagePort() const;
    int webSocketPort() const;
    // Empty while both listeners that were asked for are up.
    QString lastError() const { return m_lastError; }

    // The whole response for one page request.
    QByteArray pageResponse(int webSocketPort) const;
    static QByteArray pageResponse(const QByteArray& body, const QByteArray& cacheControl);

    // Host names under which a page of this machine can legitimately be loaded: an address
    // of this machine, localhost, the machine's name and that name under .local.
    static bool isAcceptableHost(const QString& host);
    // Origin absent, or http on an acceptable host at the running page port.
    static bool isAcceptableOrigin(const QString& origin, int pagePort);
    // The address a client is counted under (an IPv4-mapped IPv6 address as plain IPv4).
    static QHostAddress clientAddress(const QHostAddress& peer);
    // Whom page slots and waiting connections are counted against: an IPv4 address, or an
    // IPv6 client's /64, which one machine holds whole and can draw any number of addresses from.
    static QHostAddress clientOf(const QHostAddress& peer);

signals:
    // A WebSocket that passed the Origin and Host checks, with its limits set, and the TCP
    // connection beneath it, which takes whole server frames. The receiver takes the WebSocket
    // over (it owns its connection).
    void webSocketAdmitted(QWebSocket* socket, QTcpSocket* connection);
    // A listener came or went, or lastError changed.
    void listenersChanged();

private:
    struct PageExchange {
        QHostAddress client;
        qint64 acceptedAt = 0;
        // Order of acceptance, for connections accepted in the same millisecond.
        quint64 sequence = 0;
        bool silent = true;
    };

    qint64 now() const;
    void acceptPageConnection();
    // Makes room for a new client by letting a silent page connection go; false when none may.
    bool freeSilentPageSlot();
    void releasePageSlot(QTcpSocket* socket);
    void servePage(QTcpSocket* socket);
    void acceptWebSocketConnection();
    void acceptWebSocket();
    void checkOrigin(QWebSocketCorsAuthenticator* authenticator);

    Options m_options;
    QPointer<QTcpServer> m_httpListener;
    QPointer<QTcpServer> m_wsListener;
    // Runs the WebSocket handshakes of the connections m_wsListener accepts.
    QPointer<QWebSocketServer> m_handshakes;
    // Connections in their handshake, with their deadlines.
    QHash<QTcpSocket*, QTimer*> m_handshaking;
    QHash<QTcpSocket*, PageExchange> m_pageExchanges;
    QHash<QHostAddress, int> m_pageExchangesByClient;
    quint64 m_nextPageSequence = 0;
    int m_requestedPagePort = 0;
    QString m_lastError;
};
