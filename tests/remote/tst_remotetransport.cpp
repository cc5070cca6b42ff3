#include "RemoteTestSupport.h"

#include "orvale/remote/BrowserServer.h"
#include "orvale/remote/DirectorServer.h"
#include "orvale/remote/RemoteTransport.h"

#include <QtTest>

using namespace remotetest;

namespace {

// Sends a request on a fresh connection and reads until the server closes it.
struct PageFetch {
    QByteArray answer;
    bool closedCleanly = false;
};

PageFetch fetch(int port, const QByteArray& request)
{
    PageFetch result;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    if (!socket.waitForConnected(3000))
        return result;
    bool reset = false;
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &socket, [&](QAbstractSocket::SocketError error) {
        if (error != QAbstractSocket::RemoteHostClosedError)
            reset = true;
    });
    socket.write(request);
    QTest::qWaitFor(
        [&] {
            result.answer += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        },
        8000);
    result.answer += socket.readAll();
    result.closedCleanly = !reset;
    return result;
}

QByteArray expectedResponse(const QByteArray& body, const char* cache)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\nCache-Control: " + cache + "\r\nConnection: close\r\n\r\n" +
           body;
}

} // namespace

class TestRemoteTransport : public QObject {
    Q_OBJECT
private slots:
    void everyRequestGetsThePage_data();
    void everyRequestGetsThePage();
    void directorPageIsNotCachedAndHoldsNoToken();
    void connectAndCloseIsHarmless();
    void takenPortLeavesServerNotRunning();
    void highestPortUsesTheLastWebSocketPort();
    void stopTwiceIsStopOnce();
    void originAndHost_data();
    void originAndHost();
    void acceptableOrigin_data();
    void acceptableOrigin();
    void idlePageConnectionIsClosed();
};

void TestRemoteTransport::everyRequestGetsThePage_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::newRow("one byte") << QByteArray("x");
    QTest::newRow("GET root") << QByteArray("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    QTest::newRow("POST elsewhere") << QByteArray("POST /x HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc");
    QTest::newRow("favicon") << QByteArray("GET /favicon.ico HTTP/1.1\r\n\r\n");
    QTest::newRow("100000 bytes") << QByteArray(100000, 'a');
}

void TestRemoteTransport::everyRequestGetsThePage()
{
    QFETCH(QByteArray, request);
    TestSettings settings;
    const int port = freePortPair();
    settings->setBrowserServerPort(quint16(port));
    BrowserServer server(*settings);
    server.stop();
    server.startHTTPListener();
    server.startWebSocketListener();
    QVERIFY(server.hasHttpListener());

    const PageFetch page = fetch(port, request);
    const QByteArray body = BrowserServer::pageHTML(port + 1);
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
    settings->setDirectorServerPort(quint16(port));
    DirectorServer server(*settings);
    server.stop();
    server.authToken = DirectorServer::generateAuthToken();
    server.startHTTPListener();
    server.startWebSocketListener();
    const PageFetch page = fetch(port, "GET / HTTP/1.1\r\n\r\n");
    QCOMPARE(page.answer, expectedResponse(DirectorServer::pageHTML(port + 1), "no-store"));
    QVERIFY(!page.answer.contains(server.authToken.toLatin1()));
    QVERIFY(!page.answer.contains("__ORVALE"));
}

void TestRemoteTransport::connectAndCloseIsHarmless()
{
    TestSettings settings;
    const int port = freePortPair();
    settings->setBrowserServerPort(quint16(port));
    BrowserServer server(*settings);
    server.startHTTPListener();
    for (int i = 0; i < 20; ++i) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(port));
        QVERIFY(socket.waitForConnected(3000));
        socket.abort();
    }
    QTest::qWait(50);
    QVERIFY(fetch(port, "GET /").answer.startsWith("HTTP/1.1 200 OK\r\n"));
}

void TestRemoteTransport::takenPortLeavesServerNotRunning()
{
    TestSettings settings;
    const int port = freePortPair();
    settings->setBrowserServerPort(quint16(port));
    QTcpServer squatter;
    QVERIFY(squatter.listen(QHostAddress::Any, quint16(port)));

    BrowserServer server(*settings);
    QSignalSpy changed(&server, &BrowserServer::listenersChanged);
    server.stop();
    server.startHTTPListener();
    server.startWebSocketListener();
    QVERIFY(!server.hasHttpListener());
    QVERIFY(server.hasWebSocketListener());
    QVERIFY(server.lastError().contains(QString::number(port)));
    QVERIFY(changed.count() >= 1);

    // Switching on again once the port is free restarts both.
    squatter.close();
    server.stop();
    QVERIFY(server.lastError().isEmpty());
    server.startHTTPListener();
    server.startWebSocketListener();
    QVERIFY(server.hasHttpListener());
    QVERIFY(server.hasWebSocketListener());
    QVERIFY(server.lastError().isEmpty());
}

void TestRemoteTransport::highestPortUsesTheLastWebSocketPort()
{
    TestSettings settings;
    settings->setBrowserServerPort(65534);
    BrowserServer server(*settings);
    server.startHTTPListener();
    server.startWebSocketListener();
    if (!server.hasHttpListener() || !server.hasWebSocketListener())
        QSKIP("ports 65534/65535 are in use on this machine");
    QCOMPARE(server.webSocketPort(), 65535);
}

void TestRemoteTransport::stopTwiceIsStopOnce()
{
    TestSettings settings;
    const int port = freePortPair();
    settings->setBrowserServerPort(quint16(port));
    BrowserServer server(*settings);
    server.startHTTPListener();
    server.startWebSocketListener();
    server.contentActive = true;
    server.startBroadcastTimer();
    server.stop();
    server.stop();
    QVERIFY(!server.hasHttpListener());
    QVERIFY(!server.hasWebSocketListener());
    QVERIFY(!server.hasBroadcastTimer());
    QVERIFY(!server.contentActive);
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    QVERIFY(!socket.waitForConnected(1000));
}

void TestRemoteTransport::originAndHost_data()
{
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<QString>("origin");
    QTest::addColumn<bool>("admitted");
    QTest::newRow("no origin") << QByteArray("127.0.0.1") << QString() << true;
    QTest::newRow("own page") << QByteArray("127.0.0.1") << QStringLiteral("http://127.0.0.1:%P") << true;
    QTest::newRow("localhost page") << QByteArray("localhost") << QStringLiteral("http://localhost:%P")
                                    << true;
    QTest::newRow("foreign site") << QByteArray("127.0.0.1") << QStringLiteral("http://evil.example")
                                  << false;
    QTest::newRow("other port") << QByteArray("127.0.0.1") << QStringLiteral("http://127.0.0.1:1") << false;
    QTest::newRow("https origin") << QByteArray("127.0.0.1") << QStringLiteral("https://127.0.0.1:%P")
                                  << false;
    QTest::newRow("rebound name") << QByteArray("evil.example") << QStringLiteral("http://evil.example:%P")
                                  << false;
    QTest::newRow("host differs from origin")
        << QByteArray("127.0.0.1") << QStringLiteral("http://localhost:%P") << false;
    QTest::newRow("rebound name without origin") << QByteArray("evil.example") << QString() << false;
}

void TestRemoteTransport::originAndHost()
{
    QFETCH(QByteArray, host);
    QFETCH(QString, origin);
    QFETCH(bool, admitted);
    TestSettings settings;
    const int port = freePortPair();
    settings->setBrowserServerPort(quint16(port));
    BrowserServer server(*settings);
    server.startHTTPListener();
    server.startWebSocketListener();

    origin.replace(QLatin1String("%P"), QString::number(port));
    QTcpSocket socket;
    const QByteArray status =
        rawHandshake(socket, port + 1, host + ":" + QByteArray::number(port + 1), origin.toLatin1());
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

void TestRemoteTransport::acceptableOrigin_data()
{
    QTest::addColumn<QString>("origin");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("absent") << QString() << true;
    QTest::newRow("ip literal") << QStringLiteral("http://192.168.1.20:7373") << true;
    QTest::newRow("ipv6 literal") << QStringLiteral("http://[fe80::1]:7373") << true;
    QTest::newRow("wrong port") << QStringLiteral("http://192.168.1.20:7374") << false;
    QTest::newRow("default port") << QStringLiteral("http://192.168.1.20") << false;
    QTest::newRow("null") << QStringLiteral("null") << false;
    QTest::newRow("foreign name") << QStringLiteral("http://evil.example:7373") << false;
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
    settings->setBrowserServerPort(quint16(port));
    BrowserServer server(*settings);
    server.startHTTPListener();
    QTcpSocket idle;
    idle.connectToHost(QHostAddress::LocalHost, quint16(port));
    QVERIFY(idle.waitForConnected(3000));
    QTest::qWait(RemoteTransport::pageIdleTimeoutMs - 1000);
    QCOMPARE(idle.state(), QAbstractSocket::ConnectedState);
    QTRY_COMPARE_WITH_TIMEOUT(idle.state(), QAbstractSocket::UnconnectedState, 3000);
    QCOMPARE(idle.bytesAvailable(), 0);
}

QTEST_MAIN(TestRemoteTransport)
#include "tst_remotetransport.moc"
