/*
 * Exercises the page and WebSocket listeners of the viewer and director servers with real sockets
 * on loopback, down to exact bytes. A server sits on one port and takes its WebSocket connections
 * on the next one up, so port + 1 recurs throughout. Servers and clients share the test's thread:
 * the system can complete a connection alone, but nothing is answered until the event loop runs in
 * qWait, qWaitFor or a QTRY macro. Besides the answers themselves, the tests cover starting and
 * stopping, the rules for Host and Origin, timeouts, the limits on page slots and the encoding of
 * frames.
 */
#include "RemoteTestSupport.h"

#include "orvale/remote/BrowserServer.h"
#include "orvale/remote/DirectorServer.h"
#include "orvale/remote/RemoteHub.h"
#include "orvale/remote/RemoteTransport.h"

#include <QHostInfo>
#include <QNetworkInterface>
#include <QSignalSpy>
#include <QTest>

#include <sys/socket.h>

using namespace remotetest;

namespace {

// Sends a request on a fresh connection and reads until the server closes it.
struct PageFetch {
    // Everything received, head and body together. It stays empty when the connection failed and
    // also when it was closed unanswered, so an empty answer alone doesn't tell the two apart.
    QByteArray answer;
    // True only if the connection ended within the time limit and without an error other than the
    // server's ordinary close.
    bool closedCleanly = false;
};

// With halfClose the client ends its side once the request is out, as some clients do.
PageFetch fetch(int port, const QByteArray& request, bool halfClose = false,
                const QHostAddress& from = QHostAddress())
{
    PageFetch result;
    QTcpSocket socket;
    if (!from.isNull() && !socket.bind(from))
        return result;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    // This blocks without running the event loop, yet it works: the system completes the
    // connection from the listening socket's queue before the server has accepted it.
    if (!socket.waitForConnected(3000))
        return result;
    bool reset = false;
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &socket, [&](QAbstractSocket::SocketError error) {
        // The server closing its side is the normal end of an answer, and Qt reports that as an
        // error too. Anything else, such as a connection reset, means the answer may have been cut
        // short.
        if (error != QAbstractSocket::RemoteHostClosedError)
            reset = true;
    });
    socket.write(request);
    if (halfClose) {
        // Qt buffers writes, so the whole request has to reach the system first; shutting down the
        // socket beneath that buffer would cut off what is still in it.
        while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(3000)) {
        }
        ::shutdown(int(socket.socketDescriptor()), SHUT_WR);
    }
    // qWaitFor runs the event loop, so the server in this thread can answer. Each pass collects
    // what has come in so far, and the read after the loop takes anything that arrived since the
    // last pass.
    const bool closed = QTest::qWaitFor(
        [&] {
            result.answer += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        },
        8000);
    result.answer += socket.readAll();
    result.closedCleanly = closed && !reset;
    return result;
}

// The exact head, header order included. Content-Length counts the bytes of the body, even where
// the head is sent without one.
QByteArray expectedHead(const QByteArray& body, const char* cache)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\nCache-Control: " + cache + "\r\nConnection: close\r\n\r\n";
}

QByteArray expectedResponse(const QByteArray& body, const char* cache)
{
    return expectedHead(body, cache) + body;
}

// The viewer or the director server, listening on a free port pair.
std::unique_ptr<RemoteServer> startServer(TestSettings& settings, bool director, int port)
{
    std::unique_ptr<RemoteServer> server;
    if (director) {
        settings.setDirectorServerPort(quint16(port));
        auto directorServer = std::make_unique<DirectorServer>(settings);
        // The token has to be set before a client logs in; stopSendsGoingAway reads it back from
        // the server and sends it.
        directorServer->setAuthToken(DirectorServer::generateAuthToken());
        server = std::move(directorServer);
    } else {
        settings.setBrowserServerPort(quint16(port));
        server = std::make_unique<BrowserServer>(settings);
    }
    server->stop();
    server->startHttpListener();
    server->startWebSocketListener();
    return server;
}

} // namespace

// A slot ending in _data supplies rows for the slot of the same name, which Qt Test then runs once
// a row. No server is kept between tests or rows.
class TestRemoteTransport : public QObject {
    Q_OBJECT
private slots:
    void everyRequestGetsThePage_data();
    void everyRequestGetsThePage();
    void directorPageIsNotCachedAndHoldsNoToken();
    void headGetsTheHeadAlone_data();
    void headGetsTheHeadAlone();
    void stopSendsGoingAway_data();
    void stopSendsGoingAway();
    void connectAndCloseIsHarmless();
    void takenPortLeavesServerNotRunning_data();
    void takenPortLeavesServerNotRunning();
    void highestPortUsesTheLastWebSocketPort();
    void stopTwiceIsStopOnce();
    void originAndHost_data();
    void originAndHost();
    void acceptableHost_data();
    void acceptableHost();
    void acceptableOrigin_data();
    void acceptableOrigin();
    void idlePageConnectionIsClosed();
    void oneClientCannotTakeEveryPageSlot();
    void busyClientsLeaveSlotsForNewOnes();
    void silentConnectionGivesWayWhenSlotsRunShort_data();
    void silentConnectionGivesWayWhenSlotsRunShort();
    void clientOf_data();
    void clientOf();
    void unfinishedHandshakeIsClosed();
    void handshakeClosedInTheSameWriteIsNotKept();
    void serverFrames_data();
    void serverFrames();
};

void TestRemoteTransport::everyRequestGetsThePage_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<bool>("halfClose");
    // A single byte with no line ending is already enough to be answered.
    QTest::newRow("one byte") << QByteArray("x") << false;
    QTest::newRow("GET root") << QByteArray("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n") << false;
    QTest::newRow("POST elsewhere") << QByteArray("POST /x HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc")
                                    << false;
    QTest::newRow("favicon") << QByteArray("GET /favicon.ico HTTP/1.1\r\n\r\n") << false;
    // A long request with no line break. If the server closed while input was still unread, TCP
    // would send a reset, which could destroy the answer and would make closedCleanly false.
    QTest::newRow("100000 bytes") << QByteArray(100000, 'a') << false;
    // In the half-closed rows the end of the client's stream can reach the server together with
    // the request. It must not be taken for a client that has gone, because the client is still
    // reading.
    QTest::newRow("half-closed GET") << QByteArray("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n") << true;
    QTest::newRow("half-closed one byte") << QByteArray("x") << true;
    QTest::newRow("half-closed 100000 bytes") << QByteArray(100000, 'a') << true;
}

void TestRemoteTransport::everyRequestGetsThePage()
{
    QFETCH(QByteArray, request);
    QFETCH(bool, halfClose);
    TestSettings settings;
    const int port = freePortPair();
    settings.setBrowserServerPort(quint16(port));
    BrowserServer server(settings);
    server.stop();
    server.startHttpListener();
    server.startWebSocketListener();
    QVERIFY(server.hasHttpListener());

    const PageFetch page = fetch(port, request, halfClose);
    // The page is built for the WebSocket port, not the port it is fetched from, because its
    // script has to connect there.
    const QByteArray body = BrowserServer::pageHTML(port + 1);
    // Comparing the whole answer also checks Content-Length, which would come out too small if it
    // counted characters instead of bytes.
    QCOMPARE(page.answer, expectedResponse(body, "no-cache"));
    QVERIFY(page.closedCleanly);
    // The page's characters outside ASCII make bytes and characters differ.
    QVERIFY(body.size() != QString::fromUtf8(body).size());
    QVERIFY(body.contains(QByteArray("const WSP = ") + QByteArray::number(port + 1) + ","));
}

void TestRemoteTransport::directorPageIsNotCachedAndHoldsNoToken()
{
    TestSettings settings;
    const int port = freePortPair();
    settings.setDirectorServerPort(quint16(port));
    DirectorServer server(settings);
    server.stop();
    server.setAuthToken(DirectorServer::generateAuthToken());
    server.startHttpListener();
    server.startWebSocketListener();
    const PageFetch page = fetch(port, "GET / HTTP/1.1\r\n\r\n");
    // no-store forbids keeping a copy at all, whereas the viewer's no-cache allows one that is
    // checked again before use.
    QCOMPARE(page.answer, expectedResponse(DirectorServer::pageHTML(port + 1), "no-store"));
    // An empty token would fail here as well, since a byte array contains the empty one.
    QVERIFY(!page.answer.contains(server.authToken().toLatin1()));
    QVERIFY(!page.answer.contains("__ORVALE"));
}

void TestRemoteTransport::headGetsTheHeadAlone_data()
{
    QTest::addColumn<bool>("director");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<bool>("headOnly");
    const QByteArray head("HEAD / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    QTest::newRow("viewer") << false << head << true;
    QTest::newRow("director") << true << head << true;
    // Neither the path, the query nor the HTTP version changes how HEAD is answered.
    QTest::newRow("HEAD of another path") << false << QByteArray("HEAD /x?y HTTP/1.0\r\n\r\n") << true;
    // The method has to be compared as a whole word: matching the first four letters alone would
    // drop the body for HEADER.
    QTest::newRow("a method that starts with HEAD")
        << false << QByteArray("HEADER / HTTP/1.1\r\n\r\n") << false;
    QTest::newRow("HEAD in the path") << false << QByteArray("GET /HEAD HTTP/1.1\r\n\r\n") << false;
}

void TestRemoteTransport::headGetsTheHeadAlone()
{
    QFETCH(bool, director);
    QFETCH(QByteArray, request);
    QFETCH(bool, headOnly);
    TestSettings settings;
    const int port = freePortPair();
    const auto server = startServer(settings, director, port);
    QVERIFY(server->hasHttpListener());
    const QByteArray body = director ? DirectorServer::pageHTML(port + 1) : BrowserServer::pageHTML(port + 1);
    const char* cache = director ? "no-store" : "no-cache";
    const PageFetch page = fetch(port, request);
    // A HEAD answer still carries the Content-Length of the full page, so the body is needed to
    // work out what to expect in both cases.
    QCOMPARE(page.answer, headOnly ? expectedHead(body, cache) : expectedResponse(body, cache));
    QVERIFY(page.closedCleanly);
}

void TestRemoteTransport::stopSendsGoingAway_data()
{
    QTest::addColumn<bool>("director");
    QTest::addColumn<bool>("authenticated");
    QTest::newRow("viewer") << false << false;
    // A director client counts as a connection before its token is accepted, so a stop has to
    // close it too.
    QTest::newRow("director waiting for its token") << true << false;
    QTest::newRow("director") << true << true;
}

void TestRemoteTransport::stopSendsGoingAway()
{
    QFETCH(bool, director);
    QFETCH(bool, authenticated);
    TestSettings settings;
    const int port = freePortPair();
    const auto server = startServer(settings, director, port);
    Client client;
    client.open(port + 1);
    QVERIFY(client.waitOpen());
    // The client can see the connection open before the server has counted it, and a stop at that
    // moment might miss it.
    QTRY_COMPARE(server->connectionCount(), 1);
    if (authenticated) {
        // The cast is valid because the only row with authenticated set also has director set.
        auto* directorServer = static_cast<DirectorServer*>(server.get());
        client.socket.sendTextMessage(
            QStringLiteral("{\"type\":\"auth\",\"text\":\"%1\"}").arg(directorServer->authToken()));
        QTRY_COMPARE(directorServer->authenticatedCount(), 1);
    }
    server->stop();
    // The count drops within stop itself, while the close still has to be answered, so this is
    // checked without waiting.
    QCOMPARE(server->connectionCount(), 0);
    QTRY_VERIFY(client.closed);
    // Going away is close code 1001, by which a page can tell a planned stop from a lost
    // connection.
    QCOMPARE(client.socket.closeCode(), QWebSocketProtocol::CloseCodeGoingAway);
    // The server's side goes once the close is answered.
    QTRY_COMPARE(server->findChildren<QWebSocket*>().size(), 0);
}

void TestRemoteTransport::connectAndCloseIsHarmless()
{
    TestSettings settings;
    const int port = freePortPair();
    settings.setBrowserServerPort(quint16(port));
    BrowserServer server(settings);
    server.startHttpListener();
    // No event loop runs between these connects, so all twenty wait for the server together. That
    // is more than one address may hold, and any left behind would keep the fetch below from being
    // served.
    for (int i = 0; i < 20; ++i) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(port));
        QVERIFY(socket.waitForConnected(3000));
        socket.abort();
    }
    // The dropped connections hold this client's page slots until the server has read their
    // ends, however soon it gets to; then a page is served again.
    QTRY_VERIFY(fetch(port, "GET /").answer.startsWith("HTTP/1.1 200 OK\r\n"));
}

// The value is added to the page port: 0 blocks the page port itself, 1 the WebSocket port above
// it.
void TestRemoteTransport::takenPortLeavesServerNotRunning_data()
{
    QTest::addColumn<int>("taken");
    QTest::newRow("page port") << 0;
    QTest::newRow("WebSocket port") << 1;
}

void TestRemoteTransport::takenPortLeavesServerNotRunning()
{
    QFETCH(int, taken);
    TestSettings settings;
    const int port = freePortPair();
    settings.setBrowserServerPort(quint16(port));
    QTcpServer squatter;
    QVERIFY(squatter.listen(QHostAddress::Any, quint16(port + taken)));

    BrowserServer server(settings);
    QSignalSpy changed(&server, &BrowserServer::listenersChanged);
    server.stop();
    server.startHttpListener();
    server.startWebSocketListener();
    // The server runs with both listeners or with neither. With taken = 1 the page port is free
    // and can be opened first, so it must be given up again when the WebSocket port fails.
    QVERIFY(!server.hasHttpListener());
    QVERIFY(!server.hasWebSocketListener());
    QVERIFY(server.lastError().contains(QString::number(port + taken)));
    // A failed start has to be announced as well, not only a successful one.
    QVERIFY(changed.count() >= 1);
    // Nothing of it is left listening on the port that was free.
    QTcpServer other;
    // This is the port that was free: port + 1 for taken = 0, and port for taken = 1.
    QVERIFY(other.listen(QHostAddress::Any, quint16(port + 1 - taken)));
    // The probe has to let the port go, or the restart below would fail on it.
    other.close();

    // Switching on again once the port is free restarts both.
    squatter.close();
    // stop clears the error of the failed start, so the message doesn't outlive its cause.
    server.stop();
    QVERIFY(server.lastError().isEmpty());
    server.startHttpListener();
    server.startWebSocketListener();
    QVERIFY(server.hasHttpListener());
    QVERIFY(server.hasWebSocketListener());
    QVERIFY(server.lastError().isEmpty());
}

void TestRemoteTransport::highestPortUsesTheLastWebSocketPort()
{
    TestSettings settings;
    // The largest page port that leaves room for the WebSocket port, since port numbers end at
    // 65535. These ports are fixed instead of searched for, so the test is skipped where either
    // one is taken.
    settings.setBrowserServerPort(65534);
    BrowserServer server(settings);
    server.startHttpListener();
    server.startWebSocketListener();
    if (!server.hasHttpListener() || !server.hasWebSocketListener())
        QSKIP("ports 65534/65535 are in use on this machine");
    QCOMPARE(server.webSocketPort(), 65535);
}

void TestRemoteTransport::stopTwiceIsStopOnce()
{
    TestSettings settings;
    const int port = freePortPair();
    settings.setBrowserServerPort(quint16(port));
    BrowserServer server(settings);
    server.startHttpListener();
    server.startWebSocketListener();
    // Gives the first stop an active feed and a running timer to clear. The second finds nothing
    // left to do and must leave the same state.
    server.setFeed({.contentActive = true});
    server.startBroadcastTimer();
    server.stop();
    server.stop();
    QVERIFY(!server.hasHttpListener());
    QVERIFY(!server.hasWebSocketListener());
    QVERIFY(!server.hasBroadcastTimer());
    QVERIFY(!server.feed().contentActive);
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    QVERIFY(!socket.waitForConnected(1000));
}

// In the origins, %P marks the place of the page port, which isn't known until the test has picked
// one.
void TestRemoteTransport::originAndHost_data()
{
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<QString>("origin");
    QTest::addColumn<bool>("admitted");
    // Browsers send an Origin with WebSocket requests, but other clients may not, so its absence
    // is no ground for refusal.
    QTest::newRow("no origin") << QByteArray("127.0.0.1") << QString() << true;
    QTest::newRow("own page") << QByteArray("127.0.0.1") << QStringLiteral("http://127.0.0.1:%P") << true;
    QTest::newRow("localhost page") << QByteArray("localhost") << QStringLiteral("http://localhost:%P")
                                    << true;
    QTest::newRow("foreign site") << QByteArray("127.0.0.1") << QStringLiteral("http://evil.example")
                                  << false;
    QTest::newRow("other port") << QByteArray("127.0.0.1") << QStringLiteral("http://127.0.0.1:1") << false;
    QTest::newRow("https origin") << QByteArray("127.0.0.1") << QStringLiteral("https://127.0.0.1:%P")
                                  << false;
    // Host and Origin agree here, and the port is right. Agreement isn't enough: the name itself
    // must belong to this machine.
    QTest::newRow("rebound name") << QByteArray("evil.example") << QStringLiteral("http://evil.example:%P")
                                  << false;
    // Either name would pass alone, but a page has to connect to the same host it was loaded from.
    QTest::newRow("host differs from origin")
        << QByteArray("127.0.0.1") << QStringLiteral("http://localhost:%P") << false;
    // Host is checked even when there is no Origin to compare it with.
    QTest::newRow("rebound name without origin") << QByteArray("evil.example") << QString() << false;
    // Only the first label of the host name is used, so box.example.net gives box.
    const QByteArray name = QHostInfo::localHostName().section(QLatin1Char('.'), 0, 0).toLatin1();
    QTest::newRow("machine name page")
        << name << QStringLiteral("http://%1:%P").arg(QString::fromLatin1(name)) << true;
    // Starts with the machine's name but lies in another domain, so a comparison by prefix would
    // wrongly let it in.
    const QByteArray lookalike = name + ".attacker.example";
    QTest::newRow("rebound name starting with the machine name")
        << lookalike << QStringLiteral("http://%1:%P").arg(QString::fromLatin1(lookalike)) << false;
}

void TestRemoteTransport::originAndHost()
{
    QFETCH(QByteArray, host);
    QFETCH(QString, origin);
    QFETCH(bool, admitted);
    TestSettings settings;
    const int port = freePortPair();
    settings.setBrowserServerPort(quint16(port));
    BrowserServer server(settings);
    server.startHttpListener();
    server.startWebSocketListener();

    origin.replace(QLatin1String("%P"), QString::number(port));
    QTcpSocket socket;
    // The two ports differ on purpose. Host names the WebSocket port being contacted, Origin the
    // page port the page came from.
    const QByteArray status =
        rawHandshake(socket, port + 1, host + ":" + QByteArray::number(port + 1), origin.toLatin1());
    // A foreign Origin on a good Host has to be refused in the handshake itself. The other
    // refusals may also come as a close after a 101, which the final check allows for.
    if (origin.startsWith(QLatin1String("http://evil")) && host != "evil.example")
        QVERIFY(status.contains("403"));
    if (admitted) {
        QVERIFY2(status.contains("101"), status.constData());
        QTRY_COMPARE(server.connectionCount(), 1);
    } else {
        // Refused in the handshake, or closed right after it without ever being admitted.
        QTRY_VERIFY(socket.state() == QAbstractSocket::UnconnectedState || !status.contains("101"));
        QCOMPARE(server.connectionCount(), 0);
    }
}

void TestRemoteTransport::acceptableHost_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("accepted");
    const QString name = QHostInfo::localHostName().section(QLatin1Char('.'), 0, 0);
    // An empty name would turn the rows below into different cases, such as a bare .local, so the
    // test stops here.
    QVERIFY(!name.isEmpty());
    QTest::newRow("loopback") << QStringLiteral("127.0.0.1") << true;
    QTest::newRow("other loopback") << QStringLiteral("127.0.0.2") << true;
    // An IPv6 address in a Host header stands in brackets, and it is passed on with them.
    QTest::newRow("ipv6 loopback") << QStringLiteral("[::1]") << true;
    QTest::newRow("mapped loopback") << QStringLiteral("[::ffff:127.0.0.1]") << true;
    // Uses the first IPv4 address that isn't loopback. On a machine without one the row is left
    // out; more than one would only give rows of the same name.
    for (const QHostAddress& own : QNetworkInterface::allAddresses()) {
        if (own.isLoopback() || own.protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        QTest::newRow("address of this machine") << own.toString() << true;
        break;
    }
    QTest::newRow("address of another machine") << QStringLiteral("192.0.2.7") << false;
    QTest::newRow("ipv6 address of another machine") << QStringLiteral("[2001:db8::7]") << false;
    // This parses as an address but names no particular machine, so being an address isn't enough.
    QTest::newRow("any address") << QStringLiteral("0.0.0.0") << false;
    QTest::newRow("localhost") << QStringLiteral("localhost") << true;
    QTest::newRow("localhost in capitals") << QStringLiteral("LOCALHOST") << true;
    QTest::newRow("machine name") << name << true;
    QTest::newRow("machine name in capitals") << name.toUpper() << true;
    QTest::newRow("machine name under .local") << name + QStringLiteral(".local") << true;
    // From here the names mostly just resemble accepted ones. If the machine is called box, then
    // box and box.local pass, while boxx, xbox, evil.box and box.localx don't: whole labels have
    // to match, with nothing before or after them.
    QTest::newRow("machine name under another domain") << name + QStringLiteral(".attacker.example") << false;
    QTest::newRow(".local name under another domain")
        << name + QStringLiteral(".local.attacker.example") << false;
    QTest::newRow("machine name with more letters") << name + QStringLiteral("x") << false;
    QTest::newRow("machine name after other letters") << QStringLiteral("x") + name << false;
    QTest::newRow("machine name as a lower label") << QStringLiteral("evil.") + name << false;
    QTest::newRow("machine name under .localx") << name + QStringLiteral(".localx") << false;
    QTest::newRow("localhost under another domain") << QStringLiteral("localhost.attacker.example") << false;
    QTest::newRow("address under another domain") << QStringLiteral("127.0.0.1.attacker.example") << false;
    QTest::newRow("foreign name") << QStringLiteral("evil.example") << false;
    QTest::newRow("empty") << QString() << false;
}

void TestRemoteTransport::acceptableHost()
{
    QFETCH(QString, host);
    QFETCH(bool, accepted);
    QCOMPARE(RemoteTransport::isAcceptableHost(host), accepted);
}

// These origins are judged against page port 7373.
void TestRemoteTransport::acceptableOrigin_data()
{
    QTest::addColumn<QString>("origin");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("absent") << QString() << true;
    QTest::newRow("ip literal") << QStringLiteral("http://127.0.0.1:7373") << true;
    QTest::newRow("ipv6 literal") << QStringLiteral("http://[::1]:7373") << true;
    QTest::newRow("address of another machine") << QStringLiteral("http://192.0.2.7:7373") << false;
    QTest::newRow("wrong port") << QStringLiteral("http://127.0.0.1:7374") << false;
    // An http origin without a port means port 80, which isn't 7373.
    QTest::newRow("default port") << QStringLiteral("http://127.0.0.1") << false;
    // Browsers send the word null for pages without a usable origin of their own, such as
    // sandboxed frames. It differs from having no Origin at all, which the first row accepts.
    QTest::newRow("null") << QStringLiteral("null") << false;
    QTest::newRow("foreign name") << QStringLiteral("http://evil.example:7373") << false;
    QTest::newRow("name starting with the machine name")
        << QStringLiteral("http://%1.attacker.example:7373")
               .arg(QHostInfo::localHostName().section(QLatin1Char('.'), 0, 0))
        << false;
}

void TestRemoteTransport::acceptableOrigin()
{
    QFETCH(QString, origin);
    QFETCH(bool, accepted);
    QCOMPARE(RemoteTransport::isAcceptableOrigin(origin, 7373), accepted);
}

void TestRemoteTransport::idlePageConnectionIsClosed()
{
    TestSettings settings;
    const int port = freePortPair();
    settings.setBrowserServerPort(quint16(port));
    BrowserServer server(settings);
    server.startHttpListener();
    QTcpSocket idle;
    idle.connectToHost(QHostAddress::LocalHost, quint16(port));
    QVERIFY(idle.waitForConnected(3000));
    // Stops a second short of the limit to show that the connection isn't closed early. The check
    // after it waits at most 3 seconds, so the close may come about 2 seconds late.
    QTest::qWait(RemoteTransport::pageIdleTimeoutMs - 1000);
    QCOMPARE(idle.state(), QAbstractSocket::ConnectedState);
    QTRY_COMPARE_WITH_TIMEOUT(idle.state(), QAbstractSocket::UnconnectedState, 3000);
    // The close is silent: a client that sent nothing gets no page.
    QCOMPARE(idle.bytesAvailable(), 0);
}

void TestRemoteTransport::oneClientCannotTakeEveryPageSlot()
{
    TestSettings settings;
    const int port = freePortPair();
    settings.setBrowserServerPort(quint16(port));
    BrowserServer server(settings);
    server.startHttpListener();
    server.startWebSocketListener();
    const QHostAddress greedy(QStringLiteral("127.0.0.1"));
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < RemoteTransport::maxPageExchangesPerClient; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        // The limit goes by client address, so these sockets must all share one.
        QVERIFY(idle.back()->bind(greedy));
        idle.back()->connectToHost(QHostAddress::LocalHost, quint16(port));
        QVERIFY(idle.back()->waitForConnected(3000));
    }
    // Runs the event loop, so that the server has accepted them all before the limit is tried.
    QTest::qWait(100);
    // One more from the same address is closed unanswered; another client is still served.
    const PageFetch refused = fetch(port, "GET / HTTP/1.1\r\n\r\n", false, greedy);
    QVERIFY(refused.answer.isEmpty());
    const PageFetch other =
        fetch(port, "GET / HTTP/1.1\r\n\r\n", false, QHostAddress(QStringLiteral("127.0.0.2")));
    QCOMPARE(other.answer, expectedResponse(BrowserServer::pageHTML(port + 1), "no-cache"));
    // Once the first client lets one go, it is served again.
    idle.pop_back();
    // The slot is free only after the server has noticed that the connection ended, which again
    // takes the event loop.
    QTest::qWait(100);
    QVERIFY(fetch(port, "GET / HTTP/1.1\r\n\r\n", false, greedy).answer.startsWith("HTTP/1.1 200 OK\r\n"));
}

void TestRemoteTransport::busyClientsLeaveSlotsForNewOnes()
{
    TestSettings settings;
    const int port = freePortPair();
    settings.setBrowserServerPort(quint16(port));
    BrowserServer server(settings);
    server.startHttpListener();
    // Four clients each try for all they may hold, as many as there are slots in all.
    constexpr int busy = RemoteTransport::maxPageExchanges / RemoteTransport::maxPageExchangesPerClient;
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int client = 1; client <= busy; ++client) {
        for (int i = 0; i < RemoteTransport::maxPageExchangesPerClient; ++i) {
            idle.push_back(std::make_unique<QTcpSocket>());
            QVERIFY(idle.back()->bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(client))));
            idle.back()->connectToHost(QHostAddress::LocalHost, quint16(port));
            QVERIFY(idle.back()->waitForConnected(3000));
        }
    }
    // Counts from the clients' side. At first every socket looks connected, since the system
    // completed the connections; the refused ones drop out as the event loop runs in the QTRY
    // below.
    const auto held = [&idle] {
        return std::count_if(idle.begin(), idle.end(), [](const auto& socket) {
            return socket->state() == QAbstractSocket::ConnectedState;
        });
    };
    // Each client past the free slots beyond the reserve gets one of the reserve and no more.
    const int unreserved = RemoteTransport::maxPageExchanges - RemoteTransport::reservedPageExchanges;
    // If 8 of 32 slots are reserved and a client may hold 8, three clients fill the 24 open slots
    // and the fourth gets a single reserved one, so 25 connections stay.
    QTRY_COMPARE(held(), unreserved + 1);
    // Two further addresses are each served from the reserve, although the busy clients still hold
    // their slots.
    for (int client = busy + 1; client <= busy + 2; ++client) {
        const PageFetch page = fetch(port, "GET / HTTP/1.1\r\n\r\n", false,
                                     QHostAddress(QStringLiteral("127.0.0.%1").arg(client)));
        QVERIFY2(page.answer.startsWith("HTTP/1.1 200 OK\r\n"), qPrintable(QString::number(client)));
    }
}

void TestRemoteTransport::silentConnectionGivesWayWhenSlotsRunShort_data()
{
    QTest::addColumn<QList<int>>("held");
    QTest::addColumn<bool>("greedyGoFirst");
    // Both rows add up to 32 connections, 3 times 8 plus 8 times 1 here and 32 times 1 below. The
    // large holders connect first, while there are still slots outside the reserve for a client
    // that wants more than one.
    QTest::newRow("three addresses holding eight, eight holding one")
        << QList<int>{8, 8, 8, 1, 1, 1, 1, 1, 1, 1, 1} << true;
    QTest::newRow("32 addresses holding one") << QList<int>(32, 1) << false;
}

void TestRemoteTransport::silentConnectionGivesWayWhenSlotsRunShort()
{
    QFETCH(QList<int>, held);
    QFETCH(bool, greedyGoFirst);
    // The transport takes the time from this variable, so the test can move it without waiting. It
    // is declared before the transport, whose clock refers to it.
    qint64 clock = 0;
    RemoteTransport transport({.cacheControl = "no-cache",
                               .page = [](int) { return QByteArray("page"); },
                               .clock = [&clock] { return clock; }});
    const int port = freePortPair();
    QVERIFY(transport.startHttpListener(port));
    struct Silent {
        // The last number of the 127.0.0.x address the socket is bound to.
        int address;
        std::unique_ptr<QTcpSocket> socket;
    };
    std::vector<Silent> silent;
    // Addresses count from 1 but the list from 0, hence the minus one here and in the final check.
    for (int address = 1; address <= held.size(); ++address) {
        for (int i = 0; i < held.at(address - 1); ++i) {
            auto socket = std::make_unique<QTcpSocket>();
            QVERIFY(socket->bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(address))));
            socket->connectToHost(QHostAddress::LocalHost, quint16(port));
            QVERIFY(socket->waitForConnected(3000));
            silent.push_back({address, std::move(socket)});
        }
    }
    // All 32 are accepted while the clock stands at 0, so they have been silent for the same time
    // and only their order of arrival sets them apart.
    QTRY_COMPARE(transport.pageExchangeCount(), RemoteTransport::maxPageExchanges);
    // Lies outside the addresses used above, so it holds no slot of its own and is refused only
    // because the slots are taken.
    const QHostAddress fresh(QStringLiteral("127.0.0.100"));
    const QByteArray page = RemoteTransport::pageResponse("page", "no-cache");

    // Every slot is taken, and none has been silent long enough to give way.
    QVERIFY(fetch(port, "GET / HTTP/1.1\r\n\r\n", false, fresh).answer.isEmpty());
    // One millisecond short of the limit a silent connection still keeps its slot; at the limit
    // itself it may be let go.
    clock = RemoteTransport::silentPageGiveWayMs - 1;
    QVERIFY(fetch(port, "GET / HTTP/1.1\r\n\r\n", false, fresh).answer.isEmpty());
    clock = RemoteTransport::silentPageGiveWayMs;
    QCOMPARE(fetch(port, "GET / HTTP/1.1\r\n\r\n", false, fresh).answer, page);

    // The one let go: of a client holding the most, the longest silent.
    const auto gone = [&silent] {
        std::vector<int> addresses;
        // The sockets are walked in the order they connected, so the result has that order too,
        // which the check by position at the end relies on.
        for (const Silent& s : silent) {
            if (s.socket->state() == QAbstractSocket::UnconnectedState)
                addresses.push_back(s.address);
        }
        return addresses;
    };
    QTRY_COMPARE(gone().size(), size_t(1));
    // Each new client is served, in a free slot or in the place of another silent one.
    for (int client = 101; client <= 103; ++client) {
        QCOMPARE(fetch(port, "GET / HTTP/1.1\r\n\r\n", false,
                       QHostAddress(QStringLiteral("127.0.0.%1").arg(client)))
                     .answer,
                 page);
    }
    const std::vector<int> lost = gone();
    // The list still has its starting numbers. A large holder may shrink from 8 to 7 on the way,
    // but each connection lost must come from an address that began with 8. Where every address
    // holds one, they go by age: address 1 first, then 2 and so on.
    for (size_t i = 0; i < lost.size(); ++i) {
        if (greedyGoFirst)
            QCOMPARE(held.at(lost.at(i) - 1), 8);
        else
            QCOMPARE(lost.at(i), int(i) + 1);
    }
    // The served pages have given back their slots by now, so just the remaining silent
    // connections count.
    QTRY_COMPARE(transport.pageExchangeCount(), RemoteTransport::maxPageExchanges - int(gone().size()));
}

void TestRemoteTransport::clientOf_data()
{
    QTest::addColumn<QString>("peer");
    QTest::addColumn<QString>("client");
    QTest::newRow("IPv4") << QStringLiteral("192.168.1.20") << QStringLiteral("192.168.1.20");
    // A socket that listens for both protocols reports an IPv4 peer in this mapped form, and it
    // must come out the same as the plain address.
    QTest::newRow("IPv4 mapped") << QStringLiteral("::ffff:192.168.1.20") << QStringLiteral("192.168.1.20");
    // One machine can often use many addresses within its /64, so only the first four groups, here
    // 2001:db8:1:2, tell clients apart. The rest is set to zero.
    QTest::newRow("IPv6 in its /64") << QStringLiteral("2001:db8:1:2:aaaa:bbbb:cccc:dddd")
                                     << QStringLiteral("2001:db8:1:2::");
    QTest::newRow("IPv6 other host, same /64")
        << QStringLiteral("2001:db8:1:2::1") << QStringLiteral("2001:db8:1:2::");
    QTest::newRow("IPv6 next /64") << QStringLiteral("2001:db8:1:3::1") << QStringLiteral("2001:db8:1:3::");
    // The expected address has neither the interface scope nor the lower half.
    QTest::newRow("link-local with scope") << QStringLiteral("fe80::1234%eth0") << QStringLiteral("fe80::");
    // The two differ only in the last bit, which lies in the lower half, so clearing that half
    // leaves the all-zero address.
    QTest::newRow("loopback") << QStringLiteral("::1") << QStringLiteral("::");
}

void TestRemoteTransport::clientOf()
{
    QFETCH(QString, peer);
    QFETCH(QString, client);
    QCOMPARE(RemoteTransport::clientOf(QHostAddress(peer)), QHostAddress(client));
}

void TestRemoteTransport::unfinishedHandshakeIsClosed()
{
    TestSettings settings;
    const int port = freePortPair();
    settings.setBrowserServerPort(quint16(port));
    BrowserServer server(settings);
    server.startHttpListener();
    server.startWebSocketListener();
    // One client sends nothing, the other a request without the blank line that ends it. Neither
    // completes the handshake, so having sent something must not keep the second one open.
    QTcpSocket silent;
    QTcpSocket partial;
    for (QTcpSocket* socket : {&silent, &partial}) {
        socket->connectToHost(QHostAddress::LocalHost, quint16(port + 1));
        QVERIFY(socket->waitForConnected(3000));
    }
    partial.write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n");
    // Both must still be connected a second before the limit, so that a slow handshake gets the
    // full time.
    QTest::qWait(RemoteTransport::handshakeTimeoutMs - 1000);
    QCOMPARE(silent.state(), QAbstractSocket::ConnectedState);
    QCOMPARE(partial.state(), QAbstractSocket::ConnectedState);
    QTRY_COMPARE_WITH_TIMEOUT(silent.state(), QAbstractSocket::UnconnectedState, 3000);
    QTRY_COMPARE_WITH_TIMEOUT(partial.state(), QAbstractSocket::UnconnectedState, 3000);
    QCOMPARE(server.connectionCount(), 0);
}

void TestRemoteTransport::handshakeClosedInTheSameWriteIsNotKept()
{
    TestSettings settings;
    const int port = freePortPair();
    settings.setBrowserServerPort(quint16(port));
    BrowserServer server(settings);
    server.startHttpListener();
    server.startWebSocketListener();
    // Each would otherwise hold a viewer slot with a dead socket until the server stops.
    for (int i = 0; i < 3; ++i) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(port + 1));
        QVERIFY(socket.waitForConnected(3000));
        // An empty close frame, masked as frames from a client must be. It goes out in the same
        // write as the request, so the server may find both in one read and see the connection end
        // as soon as it opens.
        const QByteArray closeFrame("\x88\x80\x11\x22\x33\x44", 6);
        socket.write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                     "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n" +
                     closeFrame);
        QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState, 3000);
    }
    // Not being counted isn't enough: the socket objects belong to the server and must be deleted,
    // or they would pile up while it runs.
    QTRY_COMPARE_WITH_TIMEOUT(server.findChildren<QWebSocket*>().size(), 0, 3000);
    QCOMPARE(server.connectionCount(), 0);
}

// The sizes sit on both sides of each change in the length field. Up to 125 the second byte holds
// the length itself; 126 there announces two more bytes, enough for 65535, and 127 announces
// eight.
void TestRemoteTransport::serverFrames_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArray>("header");
    // The size is passed along where a header contains a zero byte, because a QByteArray made from
    // a plain C string ends at the first zero.
    QTest::newRow("empty") << 0 << QByteArray("\x81\x00", 2);
    QTest::newRow("125 bytes, length in the first byte") << 125 << QByteArray("\x81\x7d");
    QTest::newRow("126 bytes, two-byte length") << 126 << QByteArray("\x81\x7e\x00\x7e", 4);
    QTest::newRow("65535 bytes, two-byte length") << 65535 << QByteArray("\x81\x7e\xff\xff");
    QTest::newRow("65536 bytes, eight-byte length")
        << 65536 << QByteArray("\x81\x7f\x00\x00\x00\x00\x00\x01\x00\x00", 10);
}

void TestRemoteTransport::serverFrames()
{
    QFETCH(int, size);
    QFETCH(QByteArray, header);
    const QByteArray message(size, 'm');
    // The message follows its header unchanged, since frames from a server aren't masked.
    QCOMPARE(RemoteHub::textFrame(message), header + message);
}

QTEST_MAIN(TestRemoteTransport)
#include "tst_remotetransport.moc"
