/*
 * Drives a DirectorServer over real loopback WebSockets and checks who gets in, which commands
 * take effect and when states go out. A client connects, sends the token as its first command and
 * counts as authenticated from then on; its later commands come out as signals, which the Fixture
 * records as strings in events. In the other direction a feed and its recognizer give a state that
 * is sent when it differs from the last one. Further tests press on the limits: connections,
 * message sizes, the deadline for the token, the rate of commands and the unread backlog.
 */
#include "RemoteTestSupport.h"

#include "orvale/core/TextRules.h"
#include "orvale/remote/DirectorServer.h"
#include "orvale/speech/SpeechRecognizer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

using namespace remotetest;

namespace {

struct Fixture {
    TestSettings settings;
    int port = freePortPair();
    DirectorServer server{settings};
    SpeechRecognizer recognizer{settings};
    QStringList events;
    Fixture()
    {
        settings.setDirectorServerPort(quint16(port));
        // The listeners start from a stopped server, with port and token already in place, so that
        // the first client can authenticate.
        server.stop();
        server.setAuthToken(DirectorServer::generateAuthToken());
        server.startHttpListener();
        server.startWebSocketListener();
        // Each signal becomes one string with its arguments, such as updateText:a b:2, so one
        // comparison of the list checks kind, content, order and number of commands.
        QObject::connect(&server, &DirectorServer::setTextRequested, &server,
                         [this](const QString& text) { events.append(QStringLiteral("setText:") + text); });
        QObject::connect(&server, &DirectorServer::updateTextRequested, &server,
                         [this](const QString& text, qint64 count) {
                             events.append(QStringLiteral("updateText:%1:%2").arg(text).arg(count));
                         });
        QObject::connect(&server, &DirectorServer::stopRequested, &server,
                         [this] { events.append(QStringLiteral("stop")); });
    }
    QString auth() const
    {
        // The token can be put in without escaping because it consists of hex digits.
        return QStringLiteral("{\"type\":\"auth\",\"text\":\"%1\"}").arg(server.authToken());
    }
    // Gives a client that is connected but has not sent the token; null if the connection does not
    // open.
    std::unique_ptr<Client> connect()
    {
        auto client = std::make_unique<Client>();
        client->open(port + 1);
        return client->waitOpen() ? std::move(client) : nullptr;
    }
    std::unique_ptr<Client> director()
    {
        auto client = connect();
        if (!client)
            return nullptr;
        // Taken before the token is sent. Between readings a successful authentication sends
        // nothing back, so the server's count is what tells that it happened.
        const int before = server.authenticatedCount();
        client->socket.sendTextMessage(auth());
        if (!QTest::qWaitFor([&] { return server.authenticatedCount() == before + 1; }, 3000))
            return nullptr;
        return client;
    }
    void feed(const QString& text)
    {
        const QStringList words = splitTextIntoWords(text);
        server.setFeed({.words = words,
                        .totalCharCount = totalCharCount(words),
                        .speechRecognizer = &recognizer,
                        .contentActive = true});
    }
};

// Clients that open a WebSocket, never send the token, and open another the moment one is
// closed, each from its own source address (loopback only).
class TokenlessFlood {
public:
    TokenlessFlood(int port, const QList<QHostAddress>& from) : m_port(port), m_from(from)
    {
        // One client per list entry, so an address that appears eight times gives eight clients
        // from it.
        for (const QHostAddress& address : m_from)
            open(address);
    }
    // The sockets close when m_owner is destroyed right after this body, and each close reports a
    // state change. The flag keeps those reports from opening new sockets.
    ~TokenlessFlood() { m_stopping = true; }
    int opened() const { return m_opened; }

private:
    void open(const QHostAddress& from)
    {
        auto* socket = new QTcpSocket(&m_owner);
        ++m_opened;
        QObject::connect(socket, &QTcpSocket::connected, socket, [socket] {
            // The handshake is complete and valid, so the server takes the client in; what never
            // follows is the token.
            socket->write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                          "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
        });
        // Replies are read and thrown away, so these clients are not dropped for a backlog.
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
        QObject::connect(socket, &QTcpSocket::stateChanged, socket,
                         [this, socket, from](QAbstractSocket::SocketState state) {
                             // Refused, closed and cut-off connections all end in the unconnected
                             // state, so each of them leads to a new attempt.
                             if (state != QAbstractSocket::UnconnectedState || m_stopping)
                                 return;
                             // Cut off first, so that the old socket cannot ask for a second
                             // replacement. It is deleted later because its own signal is still
                             // being handled.
                             socket->disconnect();
                             socket->deleteLater();
                             open(from);
                         });
        // Binding before connecting sets the source address. The system has to accept the other
        // 127.x addresses as its own, otherwise the run ends here.
        if (!socket->bind(from))
            qFatal("cannot bind %s", qPrintable(from.toString()));
        socket->connectToHost(QHostAddress::LocalHost, quint16(m_port));
    }

    int m_port;
    QList<QHostAddress> m_from;
    bool m_stopping = false;
    int m_opened = 0;
    // Declared last and so destroyed first: the sockets it owns still find the other members in
    // place while they close.
    QObject m_owner;
};

} // namespace

// As each slot has its own Fixture or none, a flood or a closed server in one test does not reach
// the next.
class TestDirectorServer : public QObject {
    Q_OBJECT
private slots:
    void tokenForm();
    void tokenMatches_data();
    void tokenMatches();
    void emptyTokenAdmitsNobody();
    void beforeAuth_data();
    void beforeAuth();
    void afterAuth_data();
    void afterAuth();
    void authAndCommandInOneWrite();
    void commandsTogetherActAsTheirSum_data();
    void commandsTogetherActAsTheirSum();
    void commandStormIsTakenAtABoundedRate();
    void limitOfFiveConnections();
    void authenticationDeadline();
    void tokenlessFloodKeepsNoDirectorOut_data();
    void tokenlessFloodKeepsNoDirectorOut();
    void repeatFilter();
    void filterIsGlobal();
    void inactiveStateOnceThenNextReading();
    void authDuringReadingGetsCurrentState();
    void doneWhenCountReachesTotal();
    void messageLimitsBeforeAndAfterAuth();
    void unreadPongsAreBounded_data();
    void unreadPongsAreBounded();
    void stopEmptiesEverything();
};

void TestDirectorServer::tokenForm()
{
    const QString a = DirectorServer::generateAuthToken();
    const QString b = DirectorServer::generateAuthToken();
    // 64 lowercase hex digits, which is 256 bits written out.
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(a).hasMatch());
    QVERIFY(a != b);
}

void TestDirectorServer::tokenMatches_data()
{
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("given");
    QTest::addColumn<bool>("matches");
    QTest::newRow("same") << QStringLiteral("abc123") << QStringLiteral("abc123") << true;
    QTest::newRow("last differs") << QStringLiteral("abc123") << QStringLiteral("abc124") << false;
    // Prefix and longer go in both directions, so a comparison that stops at the shorter length
    // fails one of them.
    QTest::newRow("prefix") << QStringLiteral("abc123") << QStringLiteral("abc") << false;
    QTest::newRow("longer") << QStringLiteral("abc") << QStringLiteral("abc123") << false;
    // Two equal strings that still must not match: an unset token would otherwise let in a client
    // that sends an empty one.
    QTest::newRow("both empty") << QString() << QString() << false;
    QTest::newRow("case differs") << QStringLiteral("abcdef") << QStringLiteral("ABCDEF") << false;
}

void TestDirectorServer::tokenMatches()
{
    QFETCH(QString, expected);
    QFETCH(QString, given);
    QFETCH(bool, matches);
    QCOMPARE(DirectorServer::tokenMatches(expected, given), matches);
}

void TestDirectorServer::emptyTokenAdmitsNobody()
{
    Fixture f;
    // The fixture had set a token, so it is emptied again. The client sends the same empty text
    // and is closed all the same.
    f.server.setAuthToken({});
    auto client = f.connect();
    QVERIFY(client);
    client->socket.sendTextMessage(QStringLiteral("{\"type\":\"auth\",\"text\":\"\"}"));
    QTRY_VERIFY(client->closed);
    QCOMPARE(f.server.authenticatedCount(), 0);
}

// An object whose type is a string counts as a command, and before authentication any one here but
// a correct auth closes the connection. Messages without such a type are ignored.
void TestDirectorServer::beforeAuth_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("staysOpen");
    QTest::newRow("setText first") << QStringLiteral("{\"type\":\"setText\",\"text\":\"hello\"}") << false;
    QTest::newRow("wrong token") << QStringLiteral("{\"type\":\"auth\",\"text\":\"0000\"}") << false;
    QTest::newRow("empty token") << QStringLiteral("{\"type\":\"auth\",\"text\":\"\"}") << false;
    QTest::newRow("auth without token") << QStringLiteral("{\"type\":\"auth\"}") << false;
    QTest::newRow("type not a string") << QStringLiteral("{\"type\":5}") << true;
    QTest::newRow("array") << QStringLiteral("[]") << true;
    QTest::newRow("string") << QStringLiteral("\"x\"") << true;
    QTest::newRow("not json") << QStringLiteral("hello") << true;
}

void TestDirectorServer::beforeAuth()
{
    QFETCH(QString, message);
    QFETCH(bool, staysOpen);
    Fixture f;
    auto client = f.connect();
    QVERIFY(client);
    // The server must have the connection first; otherwise the later wait for a count of 0 could
    // succeed before it was ever counted.
    QTRY_COMPARE(f.server.connectionCount(), 1);
    client->socket.sendTextMessage(message);
    if (staysOpen) {
        // Nothing is sent in answer to an ignored message, so the test waits a while and then
        // looks that the client is still open.
        QTest::qWait(200);
        QVERIFY(!client->closed);
        // Still able to authenticate afterwards.
        client->socket.sendTextMessage(f.auth());
        QTRY_COMPARE(f.server.authenticatedCount(), 1);
    } else {
        QTRY_VERIFY(client->closed);
        QTRY_COMPARE(f.server.connectionCount(), 0);
        // The page tells a refusal from a lost connection by this code.
        QCOMPARE(client->socket.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    }
    // Closed or ignored, no message sent before authentication may reach the application as a
    // command.
    QVERIFY(f.events.isEmpty());
}

// An empty event means that the message is ignored and the connection stays open.
void TestDirectorServer::afterAuth_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("event");
    QTest::newRow("setText") << QStringLiteral("{\"type\":\"setText\",\"text\":\"Hi there\"}")
                             << QStringLiteral("setText:Hi there");
    QTest::newRow("setText without text") << QStringLiteral("{\"type\":\"setText\"}") << QString();
    QTest::newRow("setText with null text")
        << QStringLiteral("{\"type\":\"setText\",\"text\":null}") << QString();
    QTest::newRow("text not a string") << QStringLiteral("{\"type\":\"setText\",\"text\":5}") << QString();
    QTest::newRow("updateText with zero count")
        << QStringLiteral("{\"type\":\"updateText\",\"text\":\"a b\",\"readCharCount\":0}")
        << QStringLiteral("updateText:a b:0");
    QTest::newRow("updateText with count")
        << QStringLiteral("{\"type\":\"updateText\",\"text\":\"a b\",\"readCharCount\":2}")
        << QStringLiteral("updateText:a b:2");
    // An edit needs a whole number for the characters already read, so a missing count drops the
    // command, as does 1.5 in the next row.
    QTest::newRow("updateText without count")
        << QStringLiteral("{\"type\":\"updateText\",\"text\":\"a\"}") << QString();
    QTest::newRow("fractional count")
        << QStringLiteral("{\"type\":\"updateText\",\"text\":\"a\",\"readCharCount\":1.5}") << QString();
    // Unknown keys beside the type do no harm.
    QTest::newRow("stop") << QStringLiteral("{\"type\":\"stop\",\"extra\":1}") << QStringLiteral("stop");
    QTest::newRow("case matters") << QStringLiteral("{\"type\":\"Stop\"}") << QString();
    QTest::newRow("second auth") << QStringLiteral("{\"type\":\"auth\",\"text\":\"x\"}") << QString();
}

void TestDirectorServer::afterAuth()
{
    QFETCH(QString, message);
    QFETCH(QString, event);
    Fixture f;
    auto client = f.director();
    QVERIFY(client);
    client->socket.sendTextMessage(message);
    QStringList expected;
    if (!event.isEmpty()) {
        expected << event;
        // The wait is needed because commands that lie together are merged: a marker sent at once
        // would replace a setText not yet taken.
        QTRY_COMPARE(f.events, expected);
    }
    // Sent once the first was taken, the marker shows that nothing else was.
    client->socket.sendTextMessage(QStringLiteral("{\"type\":\"setText\",\"text\":\"marker\"}"));
    QTRY_VERIFY(f.events.contains(QStringLiteral("setText:marker")));
    expected << QStringLiteral("setText:marker");
    QCOMPARE(f.events, expected);
    QVERIFY(!client->closed);
}

// Both frames arrive together, so the command is there before the client could know that its token
// was accepted. It must be kept and acted on after the auth, not dropped.
void TestDirectorServer::authAndCommandInOneWrite()
{
    Fixture f;
    QTcpSocket raw;
    QVERIFY(rawHandshake(raw, f.port + 1, "127.0.0.1", QByteArray()).contains("101"));
    // Raw frames put both messages into one write, which a normal client socket would not promise.
    raw.write(clientTextFrame(f.auth().toUtf8()) +
              clientTextFrame(QByteArrayLiteral("{\"type\":\"setText\",\"text\":\"one\"}")));
    QTRY_COMPARE(f.events, QStringList{QStringLiteral("setText:one")});
    raw.write(clientTextFrame(QByteArrayLiteral("{\"type\":\"stop\"}")));
    QTRY_COMPARE(f.events, (QStringList{QStringLiteral("setText:one"), QStringLiteral("stop")}));
}

// Commands that arrive together are merged into the one event that has the same effect as carrying
// them out in turn.
void TestDirectorServer::commandsTogetherActAsTheirSum_data()
{
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QString>("event");
    const QString setA = QStringLiteral("{\"type\":\"setText\",\"text\":\"a\"}");
    const QString setB = QStringLiteral("{\"type\":\"setText\",\"text\":\"b\"}");
    const QString updateB = QStringLiteral("{\"type\":\"updateText\",\"text\":\"b\",\"readCharCount\":1}");
    const QString updateC = QStringLiteral("{\"type\":\"updateText\",\"text\":\"c\",\"readCharCount\":2}");
    const QString updateBlank =
        QStringLiteral("{\"type\":\"updateText\",\"text\":\"  \",\"readCharCount\":1}");
    const QString stop = QStringLiteral("{\"type\":\"stop\"}");
    const QString unknown = QStringLiteral("{\"type\":\"jump\"}");
    // Text a would be replaced at once, so announcing it would be wasted.
    QTest::newRow("texts: the newest") << QStringList{setA, setB} << QStringLiteral("setText:b");
    // The application has not seen text a, so it cannot be asked to edit it; it gets b as a new
    // text.
    QTest::newRow("text then edit: the edited text")
        << QStringList{setA, updateB} << QStringLiteral("setText:b");
    // A blank edit changes nothing, so text a remains what is announced.
    QTest::newRow("text then blank edit") << QStringList{setA, updateBlank} << QStringLiteral("setText:a");
    QTest::newRow("edits: the newest") << QStringList{updateB, updateC} << QStringLiteral("updateText:c:2");
    QTest::newRow("edit then text") << QStringList{updateB, setA} << QStringLiteral("setText:a");
    QTest::newRow("text then stop") << QStringList{setA, stop} << QStringLiteral("stop");
    QTest::newRow("edit then stop") << QStringList{updateB, stop} << QStringLiteral("stop");
    // The stop ends the reading that the edit was meant for, so the edit is dropped. A new text
    // after a stop, in the next row, starts a reading and replaces the stop.
    QTest::newRow("stop then edit") << QStringList{stop, updateB} << QStringLiteral("stop");
    QTest::newRow("stop then text") << QStringList{stop, setA} << QStringLiteral("setText:a");
    QTest::newRow("unknown type changes nothing")
        << QStringList{setA, unknown} << QStringLiteral("setText:a");
}

void TestDirectorServer::commandsTogetherActAsTheirSum()
{
    QFETCH(QStringList, commands);
    QFETCH(QString, event);
    Fixture f;
    QTcpSocket raw;
    QVERIFY(rawHandshake(raw, f.port + 1, "127.0.0.1", QByteArray()).contains("101"));
    // The token goes in front in the same write, so the commands are waiting together when the
    // server gets to them.
    QByteArray burst = clientTextFrame(f.auth().toUtf8());
    for (const QString& command : commands)
        burst += clientTextFrame(command.toUtf8());
    raw.write(burst);
    QTRY_COMPARE(f.events, QStringList{event});
    // A merged-away command that was only delayed would show up after one more interval.
    QTest::qWait(DirectorServer::commandIntervalMs + 100);
    QCOMPARE(f.events, QStringList{event});
}

void TestDirectorServer::commandStormIsTakenAtABoundedRate()
{
    Fixture f;
    QTcpSocket raw;
    QVERIFY(rawHandshake(raw, f.port + 1, "127.0.0.1", QByteArray()).contains("101"));
    raw.write(clientTextFrame(f.auth().toUtf8()));
    QTRY_COMPARE(f.server.authenticatedCount(), 1);
    // The texts run from 0 to 4999. Nearly all of them may be skipped, but the newest must arrive.
    constexpr int storm = 5000;
    QByteArray burst;
    for (int i = 0; i < storm; ++i)
        burst +=
            clientTextFrame(QStringLiteral("{\"type\":\"setText\",\"text\":\"text %1\"}").arg(i).toUtf8());
    QElapsedTimer clock;
    clock.start();
    raw.write(burst);
    // Polled from the start, when the list may still be empty and last() must not be called.
    QTRY_COMPARE_WITH_TIMEOUT(f.events.isEmpty() ? QString() : f.events.last(),
                              QStringLiteral("setText:text %1").arg(storm - 1), 10000);
    // One for the first message, then at most one per interval.
    QVERIFY2(f.events.size() <= 2 + clock.elapsed() / DirectorServer::commandIntervalMs,
             qPrintable(QString::number(f.events.size())));
}

// Authenticated directors fill the places, and one more is turned away until a place is free
// again.
void TestDirectorServer::limitOfFiveConnections()
{
    Fixture f;
    std::vector<std::unique_ptr<Client>> directors;
    for (int i = 0; i < DirectorServer::maxConnections; ++i) {
        directors.push_back(f.director());
        QVERIFY(directors.back());
    }
    Client sixth;
    sixth.open(f.port + 1);
    QTRY_VERIFY(sixth.closed);
    // Not a refusal of its token: the page tries again.
    QVERIFY(sixth.socket.closeCode() != QWebSocketProtocol::CloseCodePolicyViolated);
    // Sending on a closed socket must have no effect; the count stays at the limit.
    sixth.socket.sendTextMessage(f.auth());
    QCOMPARE(f.server.connectionCount(), DirectorServer::maxConnections);

    directors.front()->socket.close();
    // The server has to notice the close before the next director tries, or that one would be
    // turned away as well.
    QTRY_COMPARE(f.server.connectionCount(), DirectorServer::maxConnections - 1);
    auto next = f.director();
    QVERIFY(next);
    QCOMPARE(f.server.authenticatedCount(), DirectorServer::maxConnections);
}

void TestDirectorServer::authenticationDeadline()
{
    Fixture f;
    QElapsedTimer clock;
    clock.start();
    auto silent = f.connect();
    auto late = f.connect();
    QVERIFY(silent && late);
    // Waits until 400 ms before the deadline. The time spent on connecting is taken off, since the
    // deadlines started running then.
    QTest::qWait(DirectorServer::authDeadlineMs - 400 - int(clock.elapsed()));
    QVERIFY(!silent->closed);
    // This client sends its token with little time left, while the silent one lets its deadline
    // pass.
    late->socket.sendTextMessage(f.auth());
    QTRY_COMPARE_WITH_TIMEOUT(silent->closed, true, 2000);
    // Running out of time is no refusal of a token, so the page may try again.
    QVERIFY(silent->socket.closeCode() != QWebSocketProtocol::CloseCodePolicyViolated);
    // The late client connected just after the silent one, so its own deadline has passed as well
    // by now. That it is still open shows that the token ended the deadline.
    QTest::qWait(300);
    QVERIFY(!late->closed);
    QCOMPARE(f.server.authenticatedCount(), 1);
}

void TestDirectorServer::tokenlessFloodKeepsNoDirectorOut_data()
{
    QTest::addColumn<QList<QHostAddress>>("flooders");
    QList<QHostAddress> oneAddress;
    QList<QHostAddress> eightAddresses;
    for (int i = 0; i < 8; ++i) {
        oneAddress << QHostAddress(QStringLiteral("127.0.0.2"));
        eightAddresses << QHostAddress(QStringLiteral("127.0.0.%1").arg(2 + i));
    }
    QTest::newRow("eight clients from one address") << oneAddress;
    QTest::newRow("eight clients from eight addresses") << eightAddresses;
}

// Clients that hold places without a token must not keep a real director waiting, however quickly
// they come back.
void TestDirectorServer::tokenlessFloodKeepsNoDirectorOut()
{
    QFETCH(QList<QHostAddress>, flooders);
    Fixture f;
    TokenlessFlood flood(f.port + 1, flooders);
    // The flood holds at least as many as there are places for directors.
    QTRY_VERIFY(f.server.connectionCount() >= DirectorServer::maxConnections - 1);

    // Spread over more than one deadline for the token, so that the flood is closed and
    // comes back in between.
    constexpr int rounds = 20;
    // Twenty pauses of a fifteenth make about 1.33 deadlines, even without the time for
    // connecting.
    const int pause = DirectorServer::authDeadlineMs / 15;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        Client director;
        // The token is sent as soon as the connection opens, so the director spends as little time
        // as possible among the clients without one.
        QObject::connect(&director.socket, &QWebSocket::connected, &director.socket,
                         [&] { director.socket.sendTextMessage(f.auth()); });
        director.open(f.port + 1);
        const bool admitted =
            QTest::qWaitFor([&] { return f.server.authenticatedCount() == 1 || director.closed; }, 2000) &&
            f.server.authenticatedCount() == 1;
        QVERIFY2(admitted && clock.elapsed() < 2000,
                 qPrintable(QStringLiteral("round %1: %2 ms").arg(round).arg(clock.elapsed())));
        director.socket.close();
        // The next round takes a count of 1 as its own director, so this one must be gone first.
        QTRY_COMPARE(f.server.authenticatedCount(), 0);
        QTest::qWait(pause);
    }
    // The flood kept coming all along.
    QVERIFY(flood.opened() > int(flooders.size()));
}

void TestDirectorServer::repeatFilter()
{
    Fixture f;
    auto client = f.director();
    QVERIFY(client);
    f.feed(QStringLiteral("one two three"));
    // Five equal states in a row: the first is sent, and the other four are held back.
    for (int i = 0; i < 5; ++i)
        f.server.broadcastState();
    QTRY_COMPARE(client->messages.size(), 1);
    // Four characters are "one" and its space. The state differs now, so it goes out once, and the
    // second call repeats it and sends nothing.
    f.recognizer.setRecognizedCharCount(4);
    f.server.broadcastState();
    f.server.broadcastState();
    QTRY_COMPARE(client->messages.size(), 2);
    QTest::qWait(100);
    QCOMPARE(client->messages.size(), 2);
    QCOMPARE(QJsonDocument::fromJson(client->messages.last().toUtf8())
                 .object()
                 .value("highlightedCharCount")
                 .toInt(),
             4);
}

// There is one remembered state for the whole server, not one per connection, and it is set even
// if nobody was there to receive it. That is why a newcomer needs the current state on
// authentication.
void TestDirectorServer::filterIsGlobal()
{
    Fixture f;
    auto waiting = f.connect();
    QVERIFY(waiting);
    QTRY_COMPARE(f.server.connectionCount(), 1);
    f.feed(QStringLiteral("one two"));
    f.server.broadcastState();
    // Remembered although nobody authenticated received it.
    QVERIFY(f.server.lastBroadcastState().has_value());
    QCOMPARE(*f.server.lastBroadcastState(), DirectorServer::encode(f.server.currentState()));
    // A connection without a token must not receive the text being read.
    QTest::qWait(100);
    QVERIFY(waiting->messages.isEmpty());
}

void TestDirectorServer::inactiveStateOnceThenNextReading()
{
    Fixture f;
    auto client = f.director();
    QVERIFY(client);
    f.feed(QStringLiteral("one two"));
    f.server.startBroadcastTimer();
    // The timer keeps ticking, but an unchanged state is sent once, so the count stays at 1 until
    // the reading ends.
    QTRY_COMPARE(client->messages.size(), 1);
    f.server.setFeed({});
    f.server.stopBroadcastTimer();
    f.server.broadcast(DirectorState::inactive());
    // The second inactive state equals the first and is held back.
    f.server.broadcast(DirectorState::inactive());
    const QString inactive = QString::fromUtf8(DirectorServer::encode(DirectorState::inactive()));
    QTRY_COMPARE(client->messages.size(), 2);
    QCOMPARE(client->messages.last(), inactive);
    QCOMPARE(inactive,
             QStringLiteral("{\"words\":[],\"highlightedCharCount\":0,\"totalCharCount\":0,"
                            "\"isActive\":false,\"isDone\":false,\"isListening\":false,"
                            "\"fontColor\":\"#ffffff\",\"cueColor\":\"#ffffff\",\"lastSpokenText\":\"\","
                            "\"audioLevels\":[]}"));
    // The same text as before, yet it is sent: the last remembered state is the inactive one, so
    // the filter sees a change.
    f.feed(QStringLiteral("one two"));
    f.server.broadcastState();
    QTRY_COMPARE(client->messages.size(), 3);
}

void TestDirectorServer::authDuringReadingGetsCurrentState()
{
    Fixture f;
    auto first = f.director();
    QVERIFY(first);
    f.feed(QStringLiteral("one two three"));
    f.recognizer.setRecognizedCharCount(4);
    f.server.broadcastState();
    QTRY_COMPARE(first->messages.size(), 1);
    // Nothing changes from here on, yet the newcomer sees the reading at once.
    auto second = f.director();
    QVERIFY(second);
    // No broadcast happened since the second director came, so this state was sent because of its
    // authentication. It equals what the first one has.
    QTRY_COMPARE(second->messages.size(), 1);
    QCOMPARE(second->messages.first(), first->messages.first());
    // The state is still the remembered one. Greeting the newcomer must not cause a repeat to the
    // first director.
    f.server.broadcastState();
    QTest::qWait(100);
    QCOMPARE(first->messages.size(), 1);

    // Between readings nothing is sent on authentication.
    f.server.setFeed({});
    auto third = f.director();
    QVERIFY(third);
    QTest::qWait(100);
    QVERIFY(third->messages.isEmpty());
}

void TestDirectorServer::doneWhenCountReachesTotal()
{
    Fixture f;
    f.feed(QStringLiteral("one two"));
    // "one two" has 7 characters, so 6 is not yet the end, 7 is, and 50 is brought down to 7.
    f.recognizer.setRecognizedCharCount(6);
    QVERIFY(!f.server.currentState().isDone);
    f.recognizer.setRecognizedCharCount(7);
    QVERIFY(f.server.currentState().isDone);
    f.recognizer.setRecognizedCharCount(50);
    QCOMPARE(f.server.currentState().highlightedCharCount, 7);
    DirectorFeed feed = f.server.feed();
    // Without a recognizer there is no position: the count returns to 0, and a reading that was
    // done no longer is.
    feed.speechRecognizer = nullptr;
    f.server.setFeed(feed);
    QCOMPARE(f.server.currentState().highlightedCharCount, 0);
    QVERIFY(!f.server.currentState().isDone);
}

// A client without the token may send little; a director needs room for a whole script.
void TestDirectorServer::messageLimitsBeforeAndAfterAuth()
{
    Fixture f;
    auto stranger = f.connect();
    QVERIFY(stranger);
    stranger->socket.sendTextMessage(
        QString(int(DirectorServer::maxMessageBeforeAuth) + 1, QLatin1Char('x')));
    QTRY_VERIFY(stranger->closed);

    auto director = f.director();
    QVERIFY(director);
    // 512000 letters, sent as a single message after authentication. It must arrive as one event
    // without closing the connection.
    const QString script = QString(500 * 1024, QLatin1Char('a'));
    director->socket.sendTextMessage(QStringLiteral("{\"type\":\"setText\",\"text\":\"%1\"}").arg(script));
    QTRY_COMPARE(f.events.size(), 1);
    QVERIFY(!director->closed);
}

// The backlog limit must hold for both kinds of connection.
void TestDirectorServer::unreadPongsAreBounded_data()
{
    QTest::addColumn<bool>("authenticated");
    QTest::newRow("before auth") << false;
    QTest::newRow("after auth") << true;
}

void TestDirectorServer::unreadPongsAreBounded()
{
    QFETCH(bool, authenticated);
    Fixture f;
    PingingStaller staller;
    QVERIFY(staller.handshake(f.port + 1));
    QTRY_COMPARE(f.server.connectionCount(), 1);
    if (authenticated) {
        // Sent as a raw frame, because the staller works on a bare socket.
        staller.socket.write(clientTextFrame(f.auth().toUtf8()));
        QTRY_COMPARE(f.server.authenticatedCount(), 1);
    }
    staller.flood();
    // Dropped well before the deadline for its token would have let it go.
    QTRY_COMPARE_WITH_TIMEOUT(f.server.connectionCount(), 0, DirectorServer::authDeadlineMs - 1000);
}

void TestDirectorServer::stopEmptiesEverything()
{
    Fixture f;
    auto client = f.director();
    QVERIFY(client);
    f.feed(QStringLiteral("one"));
    f.server.startBroadcastTimer();
    f.server.stop();
    // Checked without waiting: when stop() returns, listeners, timer, connections and feed must be
    // gone. Just the client learns of its closing later, through the event loop.
    QVERIFY(!f.server.hasHttpListener());
    QVERIFY(!f.server.hasBroadcastTimer());
    QCOMPARE(f.server.connectionCount(), 0);
    QCOMPARE(f.server.authenticatedCount(), 0);
    QVERIFY(!f.server.feed().contentActive);
    QTRY_VERIFY(client->closed);
    // A restart with a new token refuses the old one.
    const QString old = f.server.authToken();
    f.server.setAuthToken(DirectorServer::generateAuthToken());
    f.server.startHttpListener();
    f.server.startWebSocketListener();
    // The handshake itself asks for no token, so connecting works. The refusal follows when the
    // old token is sent.
    auto stale = f.connect();
    QVERIFY(stale);
    stale->socket.sendTextMessage(QStringLiteral("{\"type\":\"auth\",\"text\":\"%1\"}").arg(old));
    QTRY_VERIFY(stale->closed);
}

// Supplies main() with the application object whose event loop drives the server, the clients and
// the flood alike.
QTEST_MAIN(TestDirectorServer)
#include "tst_directorserver.moc"
