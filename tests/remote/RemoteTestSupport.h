/*
 * Provides clients for the remote server tests: one that records what it receives, and pieces that
 * speak WebSocket by hand over plain TCP. PingingStaller combines those pieces, upgrading with
 * rawHandshake and then sending frames from clientTextFrame. Waiting for an answer runs the Qt
 * event loop, so a server in the same thread can reply meanwhile.
 */
#pragma once

#include "support/FreePorts.h"
#include "support/TestSettings.h"

#include "orvale/core/NotchSettings.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWebSocket>

#include <memory>

namespace remotetest {

using testsupport::freePortPair;
using testsupport::TestSettings;

// A WebSocket client that keeps every text message it receives.
struct Client {
    QWebSocket socket;
    QStringList messages;
    bool closed = false;
    explicit Client(const QString& origin = QString()) : socket(origin)
    {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, &socket,
                         [this](const QString& message) { messages.append(message); });
        QObject::connect(&socket, &QWebSocket::disconnected, &socket, [this] { closed = true; });
    }
    void open(int port) { socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port))); }
    bool waitOpen()
    {
        // A refusal sets closed and ends the wait before the 5 seconds are up, so the state has to
        // be checked once more afterwards.
        return QTest::qWaitFor([this] { return socket.state() == QAbstractSocket::ConnectedState || closed; },
                               5000) &&
               socket.state() == QAbstractSocket::ConnectedState;
    }
};

// Raw WebSocket handshake with chosen headers; returns the first line of the answer.
inline QByteArray rawHandshake(QTcpSocket& socket, int port, const QByteArray& host, const QByteArray& origin)
{
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    if (!socket.waitForConnected(3000))
        return {};
    QByteArray request = "GET / HTTP/1.1\r\nHost: " + host +
                         "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                         "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n";
    // An empty origin leaves the header out altogether, as a client that is not a browser may do.
    if (!origin.isEmpty())
        request += "Origin: " + origin + "\r\n";
    request += "\r\n";
    socket.write(request);
    QByteArray answer;
    const bool ended = QTest::qWaitFor(
        [&] {
            answer += socket.readAll();
            return answer.contains("\r\n\r\n") || socket.state() != QAbstractSocket::ConnectedState;
        },
        5000);
    if (!ended)
        return {};
    return answer.left(answer.indexOf("\r\n"));
}

// One masked client frame with FIN: text (0x1) unless told otherwise.
inline QByteArray clientTextFrame(const QByteArray& payload, char opcode = 0x1)
{
    QByteArray frame;
    frame.append(char(0x80 | opcode));
    const qsizetype n = payload.size();
    // Up to 125 the length fits beside the mask bit; 126 announces two length bytes and 127 eight,
    // high byte first. A payload of 300 is written as 126, 1, 44.
    if (n < 126) {
        frame.append(char(0x80 | n));
    } else if (n < 65536) {
        frame.append(char(0x80 | 126)).append(char(n >> 8)).append(char(n & 0xff));
    } else {
        frame.append(char(0x80 | 127));
        for (int shift = 56; shift >= 0; shift -= 8)
            frame.append(char((quint64(n) >> shift) & 0xff));
    }
    const char mask[4] = {0x11, 0x22, 0x33, 0x44};
    frame.append(mask, 4);
    for (qsizetype i = 0; i < n; ++i)
        frame.append(char(payload.at(i) ^ mask[i % 4]));
    return frame;
}

// A client that never reads again after its handshake, then sends pings by the megabyte:
// every one is answered with a pong that the server has to queue.
struct PingingStaller {
    QTcpSocket socket;
    bool handshake(int port)
    {
        socket.setReadBufferSize(4096);
        const bool upgraded = rawHandshake(socket, port, "127.0.0.1", QByteArray()).contains("101");
        // Only now, because the handshake still had to read its answer. With almost no room on
        // this side, unread pongs pile up at the server.
        socket.setReadBufferSize(1);
        socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
        return upgraded;
    }
    void flood(int megabytes = 24)
    {
        // 125 bytes is the most a control frame may carry. With 2 header and 4 mask bytes a ping
        // takes 131, so a burst is 1,048,000 bytes and 24 megabytes need 25 bursts. The writes are
        // only queued; the event loop must run to send them.
        const QByteArray ping = clientTextFrame(QByteArray(125, 'p'), 0x9);
        const QByteArray burst = ping.repeated(8000);
        for (qsizetype sent = 0; sent < qsizetype(megabytes) * 1024 * 1024; sent += burst.size())
            socket.write(burst);
    }
};

} // namespace remotetest
