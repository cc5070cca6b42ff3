#pragma once

// What the harnesses of the remote servers share: an application with an event loop, a settings store of
// their own, free ports on loopback, and bounded waits. Every server is driven over real loopback sockets,
// one input at a time and made afresh for each, so that the transport, the hub and the server all see the
// bytes a client sends, and nothing but those bytes.
#include "FuzzSupport.h"
#include "orvale/core/NotchSettings.h"
#include "orvale/core/SettingsBackend.h"
#include "orvale/remote/BrowserServer.h"
#include "orvale/remote/DirectorServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace fuzz {

inline QCoreApplication& application()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// A settings store in a temporary folder, for the life of the process.
inline NotchSettings& settings()
{
    static QTemporaryDir dir;
    static NotchSettings store(
        std::make_unique<QSettingsBackend>(dir.filePath(QStringLiteral("settings.ini"))));
    return store;
}

// A port P whose P + 1 is free as well.
inline quint16 freePortPair()
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::Any, 0))
            continue;
        const int port = probe.serverPort();
        if (port >= 65534)
            continue;
        QTcpServer next;
        if (next.listen(QHostAddress::Any, quint16(port + 1)))
            return quint16(port);
    }
    return 0;
}

inline void spin()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Runs the event loop until done() holds or the time is up; returns done().
inline bool waitFor(const std::function<bool()>& done, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        spin();
    return done();
}

// Runs the event loop until the socket closes, or nothing new arrived for quietMs; returns what arrived.
inline QByteArray readUntilQuiet(QTcpSocket& socket, int quietMs, int maxMs)
{
    QByteArray answer;
    QElapsedTimer quiet;
    quiet.start();
    const QDeadlineTimer deadline(maxMs);
    while (!deadline.hasExpired()) {
        spin();
        const QByteArray more = socket.readAll();
        if (!more.isEmpty()) {
            answer += more;
            quiet.restart();
        }
        if (socket.state() == QAbstractSocket::UnconnectedState || quiet.elapsed() >= quietMs)
            break;
    }
    return answer + socket.readAll();
}

// No connection of the server's left: every page exchange, handshake and WebSocket has gone.
inline bool idle(const QObject& server)
{
    return server.findChildren<QTcpSocket*>().isEmpty();
}

// The ports both servers listen on, chosen once for the run and kept in the settings store.
inline void choosePorts()
{
    static const bool chosen = [] {
        const quint16 browser = freePortPair();
        // Held while the second pair is chosen, so that the two cannot be the same.
        QTcpServer page;
        QTcpServer webSocket;
        FUZZ_ASSERT(browser != 0 && page.listen(QHostAddress::Any, browser) &&
                    webSocket.listen(QHostAddress::Any, quint16(browser + 1)));
        const quint16 director = freePortPair();
        FUZZ_ASSERT(director != 0);
        settings().setBrowserServerPort(browser);
        settings().setDirectorServerPort(director);
        return true;
    }();
    (void)chosen;
}

// Both servers listening on loopback, made afresh for each input so that nothing one input
// left behind (a command waiting for its interval, a connection, a remembered state) acts in
// the next; counts the director commands acted on.
struct Servers {
    BrowserServer browser{settings()};
    DirectorServer director{settings()};
    int commands = 0;

    Servers()
    {
        browser.startHttpListener();
        browser.startWebSocketListener();
        director.setAuthToken(DirectorServer::generateAuthToken());
        director.startHttpListener();
        director.startWebSocketListener();
        FUZZ_ASSERT(browser.hasHttpListener() && browser.hasWebSocketListener() &&
                    director.hasWebSocketListener());
        QObject::connect(&director, &DirectorServer::setTextRequested, &director, [this] { ++commands; });
        QObject::connect(&director, &DirectorServer::updateTextRequested, &director, [this] { ++commands; });
        QObject::connect(&director, &DirectorServer::stopRequested, &director, [this] { ++commands; });
    }
};

inline std::unique_ptr<Servers> freshServers()
{
    application();
    choosePorts();
    return std::make_unique<Servers>();
}

} // namespace fuzz
