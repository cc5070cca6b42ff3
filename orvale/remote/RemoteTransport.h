#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QHostAddress;
#include <QTcpServer>
class QTcpSocket;
class QWebSocket;
class QWebSocketCorsAuthenticator;
#include <QWebSocketServer>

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
    };

    // Page exchanges in flight at once; further connections are closed at accept.
    static constexpr int maxPageExchanges = 32;
    static constexpr int pageIdleTimeoutMs = 10'000;
    static constexpr qint64 maxRequestBytes = 16 * 1024;
    static constexpr int handshakeTimeoutMs = 5'000;
    static constexpr int acceptResumeDelayMs = 1'000;

    explicit RemoteTransport(Options options, QObject* parent = nullptr);
    ~RemoteTransport() override;

    // Each returns false and sets lastError when the listener cannot be made.
    bool startPageListener(int port);
    bool startWebSocketListener(int port);
    // Closes both listeners; connections are the servers' to close.
    void stop();

    bool hasPageListener() const { return m_pageListener != nullptr; }
    bool hasWebSocketListener() const { return m_wsListener != nullptr; }
    int pagePort() const;
    int webSocketPort() const;
    // Empty while both listeners that were asked for are up.
    QString lastError() const { return m_lastError; }

    // The whole response for one page request.
    QByteArray pageResponse(int webSocketPort) const;
    static QByteArray pageResponse(const QByteArray& body, const QByteArray& cacheControl);

    // Host names under which a page of this machine can legitimately be loaded.
    static bool isAcceptableHost(const QString& host);
    // Origin absent, or http on an acceptable host at the running page port.
    static bool isAcceptableOrigin(const QString& origin, int pagePort);

signals:
    // A WebSocket that passed the Origin and Host checks, with its limits set. The receiver
    // takes it over (it is parented to the WebSocket listener until then).
    void webSocketAdmitted(QWebSocket* socket);
    // A listener came or went, or lastError changed.
    void listenersChanged();

private:
    void acceptPageConnection();
    void acceptWebSocket();
    void checkOrigin(QWebSocketCorsAuthenticator* authenticator);
    void finishPageExchange(QTcpSocket* socket);

    Options m_options;
    QPointer<QTcpServer> m_pageListener;
    QPointer<QWebSocketServer> m_wsListener;
    int m_pageExchanges = 0;
    int m_requestedPagePort = 0;
    QString m_lastError;
};
