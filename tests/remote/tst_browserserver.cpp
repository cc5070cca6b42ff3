/*
 * Runs a BrowserServer against real loopback WebSockets and checks the states it derives from a
 * feed, their exact bytes, and how it treats viewers that stall, flood, leave or exceed the limit.
 * A test hands over a feed with setFeed(), ticks the server through broadcastState() or its own
 * timer, and reads what reached the client's message list. Position and audio come from the
 * recognizer that the feed points to. Sockets need the event loop, so results are awaited with the
 * QTRY macros instead of being read straight after a call.
 */
#include "RemoteTestSupport.h"

#include "orvale/core/TextRules.h"
#include "orvale/remote/BrowserServer.h"
#include "orvale/speech/SpeechRecognizer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace remotetest;

namespace {

// Members are destroyed in reverse order, so the recognizer and the server go before the settings
// they were built from.
struct Fixture {
    TestSettings settings;
    int port = freePortPair();
    BrowserServer server{settings};
    SpeechRecognizer recognizer{settings};
    Fixture()
    {
        settings.setBrowserServerPort(quint16(port));
        // The listeners are started from a stopped server and after the port is set, so that they
        // come up on the free pair. The page is at port, the WebSocket at port + 1.
        server.stop();
        server.startHttpListener();
        server.startWebSocketListener();
    }
    void feed(const QString& text, bool hasNext)
    {
        const QStringList words = splitTextIntoWords(text);
        // The whole feed is replaced: fields not named here, such as timerWordProgress, fall back
        // to their defaults, so a new reading starts at position 0.
        server.setFeed({.words = words,
                        .totalCharCount = totalCharCount(words),
                        .hasNextPage = hasNext,
                        .speechRecognizer = &recognizer,
                        .contentActive = true});
    }
    // Connects a viewer; the inactive state it gets between readings is dropped.
    std::unique_ptr<Client> viewer()
    {
        auto client = std::make_unique<Client>();
        client->open(port + 1);
        if (!client->waitOpen())
            return nullptr;
        // With no reading on, a newcomer is sent an inactive state, and that has to arrive before
        // it can be dropped. During a reading there is nothing to wait for, so the second
        // condition ends the wait at once.
        if (!QTest::qWaitFor([&] { return !client->messages.isEmpty() || server.feed().contentActive; },
                             2000))
            return nullptr;
        // From here on the size of the list equals the number of states the test itself caused.
        client->messages.clear();
        return client;
    }
};

// Needs at least one received message, since last() must not be called on an empty list. Callers
// wait for the message count first.
QJsonObject lastState(const Client& client)
{
    return QJsonDocument::fromJson(client.messages.last().toUtf8()).object();
}

} // namespace

// Qt Test runs the private slots in order, and a slot with a matching _data slot once per row.
// Each slot builds its own server, so nothing carries over between them.
class TestBrowserServer : public QObject {
    Q_OBJECT
private slots:
    void charCount_data();
    void charCount();
    void tick_data();
    void tick();
    void voiceActivatedWaitsForSpeech();
    void recognizerGone();
    void noViewerPausesTimedPosition();
    void exactBytes();
    void endOfReadingSendsInactiveOnce();
    void viewerMessagesAreDropped();
    void oversizedMessageCloses();
    void closedViewerIsRemoved();
    void stalledViewerIsDropped();
    void statesStayWholeBesidePongs();
    void unreadPongsAreBounded();
    void churnLeavesNoConnection();
    void viewerLimit();
    void tenStatesASecond();
};

// A position counts words: its whole part is the words passed, each with the space after it, and
// its fraction is the share of the next word, rounded down to characters.
void TestBrowserServer::charCount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("position");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("start") << QStringLiteral("Hello world") << 0.0 << qint64(0);
    // 0.99 of five letters is 4.95, which is cut to 4.
    QTest::newRow("almost one word") << QStringLiteral("Hello world") << 0.99 << qint64(4);
    // "Hello" and its space make 6, and half of "world" is 2.5, cut to 2, which gives 8.
    QTest::newRow("half the second") << QStringLiteral("Hello world") << 1.5 << qint64(8);
    // Two full words with a space after each would be 12, but the text has 11 characters.
    QTest::newRow("past the end is capped") << QStringLiteral("Hello world") << 2.0 << qint64(11);
    QTest::newRow("far past the end") << QStringLiteral("Hello world") << 40.0 << qint64(11);
    // The mark and the letter before it count as one character, so the first word has 5 and the
    // space brings it to 6.
    QTest::newRow("combining mark") << QStringLiteral("nai\u0308ve ok") << 1.0 << qint64(6);
    // The thumb with its skin tone is one character, the space the second, and half of "ok" the
    // third.
    QTest::newRow("skin tone emoji") << QStringLiteral("\U0001F44D\U0001F3FD ok") << 1.5 << qint64(3);
    // Two regional indicators form one flag: 1 for it and 1 for the space.
    QTest::newRow("flag") << QStringLiteral("\U0001F1EB\U0001F1F7 done") << 1.0 << qint64(2);
}

void TestBrowserServer::charCount()
{
    QFETCH(QString, text);
    QFETCH(double, position);
    QFETCH(qint64, expected);
    TestSettings settings;
    BrowserServer server{settings};
    const QStringList words = splitTextIntoWords(text);
    server.setFeed({.words = words, .totalCharCount = totalCharCount(words)});
    QCOMPARE(server.charCount(position), expected);
}

void TestBrowserServer::tick_data()
{
    QTest::addColumn<ListeningMode>("mode");
    QTest::addColumn<bool>("hasNext");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<qint64>("recognized");
    QTest::addColumn<qint64>("highlighted");
    QTest::addColumn<bool>("done");
    // "one two three" has 13 characters; 3 words a second is 0.3 words a tick.
    QTest::newRow("classic first tick")
        << ListeningMode::classic << false << 1 << qint64(0) << qint64(0) << false;
    // Four ticks make 1.2 words: 4 for "one" and its space, while 0.2 of "two" is 0.6 and adds
    // nothing.
    QTest::newRow("classic four ticks")
        << ListeningMode::classic << false << 4 << qint64(0) << qint64(4) << false;
    // Thirty ticks would be 9 words, so the count stops at 13. A timed reading reports done at the
    // end if another page follows, as the next row shows; word tracking reports it without one.
    QTest::newRow("classic last page ends not done")
        << ListeningMode::classic << false << 30 << qint64(0) << qint64(13) << false;
    QTest::newRow("classic with next page ends done")
        << ListeningMode::classic << true << 30 << qint64(0) << qint64(13) << true;
    QTest::newRow("word tracking midway")
        << ListeningMode::wordTracking << false << 1 << qint64(5) << qint64(5) << false;
    QTest::newRow("word tracking reaches the end")
        << ListeningMode::wordTracking << false << 1 << qint64(13) << qint64(13) << true;
    QTest::newRow("word tracking beyond the end is capped")
        << ListeningMode::wordTracking << false << 1 << qint64(40) << qint64(13) << true;
}

void TestBrowserServer::tick()
{
    QFETCH(ListeningMode, mode);
    QFETCH(bool, hasNext);
    QFETCH(int, ticks);
    QFETCH(qint64, recognized);
    QFETCH(qint64, highlighted);
    QFETCH(bool, done);
    Fixture f;
    f.settings.setListeningMode(mode);
    f.settings.setScrollSpeed(3.0);
    f.settings.setFontColorPreset(FontColorPreset::yellow);
    // The viewer comes before the feed, so its inactive state is already dropped when the ticks
    // are counted.
    auto client = f.viewer();
    QVERIFY(client);
    f.feed(QStringLiteral("one two three"), hasNext);
    f.recognizer.setRecognizedCharCount(recognized);
    // The broadcast timer is not running, so one call is exactly one tick. Unlike the director
    // server, this one sends a state per tick even if nothing has changed.
    for (int i = 0; i < ticks; ++i)
        f.server.broadcastState();
    QTRY_COMPARE(client->messages.size(), ticks);
    const QJsonObject state = lastState(*client);
    QCOMPARE(state.value("highlightedCharCount").toInteger(), highlighted);
    QCOMPARE(state.value("isDone").toBool(), done);
    QCOMPARE(state.value("highlightWords").toBool(), mode == ListeningMode::wordTracking);
    QCOMPARE(state.value("fontColor").toString(), QStringLiteral("rgb(255,214,10)"));
    QCOMPARE(state.value("totalCharCount").toInteger(), 13);
    QCOMPARE(state.value("isActive").toBool(), true);
}

void TestBrowserServer::voiceActivatedWaitsForSpeech()
{
    Fixture f;
    f.settings.setListeningMode(ListeningMode::silencePaused);
    f.settings.setScrollSpeed(3.0);
    auto client = f.viewer();
    QVERIFY(client);
    f.feed(QStringLiteral("one two three four"), false);
    // Listening alone is not speech: without audio levels the position stays at 0 through five
    // ticks.
    f.recognizer.setIsListening(true);
    for (int i = 0; i < 5; ++i)
        f.server.broadcastState();
    QTRY_COMPARE(client->messages.size(), 5);
    QCOMPARE(lastState(*client).value("highlightedCharCount").toInteger(), 0);
    // Loud levels now let the position move. The four ticks after them make 1.2 words and so 4
    // characters, which also shows that the five silent ticks were not saved up.
    for (int i = 0; i < 10; ++i)
        f.recognizer.pushAudioLevel(0.5);
    for (int i = 0; i < 4; ++i)
        f.server.broadcastState();
    QTRY_COMPARE(client->messages.size(), 9);
    QCOMPARE(lastState(*client).value("highlightedCharCount").toInteger(), 4);
    QCOMPARE(lastState(*client).value("highlightWords").toBool(), false);
}

void TestBrowserServer::recognizerGone()
{
    Fixture f;
    auto client = f.viewer();
    QVERIFY(client);
    // This recognizer is separate from the fixture's, so that it can be destroyed while the feed
    // still refers to it.
    auto recognizer = std::make_unique<SpeechRecognizer>(f.settings);
    recognizer->setRecognizedCharCount(5);
    recognizer->setIsListening(true);
    recognizer->setLastSpokenText(QStringLiteral("one"));
    f.feed(QStringLiteral("one two three"), false);
    BrowserFeed feed = f.server.feed();
    feed.speechRecognizer = recognizer.get();
    f.server.setFeed(feed);
    recognizer.reset();
    // The feed was not told that its recognizer is gone. The state must read as if there were
    // none: count 0, not listening, no levels, no spoken text.
    f.server.broadcastState();
    QTRY_COMPARE(client->messages.size(), 1);
    const QJsonObject state = lastState(*client);
    QCOMPARE(state.value("highlightedCharCount").toInteger(), 0);
    QCOMPARE(state.value("isListening").toBool(), false);
    QCOMPARE(state.value("audioLevels").toArray().size(), 0);
    QCOMPARE(state.value("lastSpokenText").toString(), QString());
}

void TestBrowserServer::noViewerPausesTimedPosition()
{
    Fixture f;
    f.settings.setListeningMode(ListeningMode::classic);
    f.settings.setScrollSpeed(3.0);
    f.feed(QStringLiteral("one two three four five six seven eight nine ten"), false);
    // A hundred ticks with nobody watching do not move the position.
    for (int i = 0; i < 100; ++i)
        f.server.broadcastState();
    // With a viewer the same hundred ticks would have made 30 words, well past the ten in the
    // text.
    QCOMPARE(f.server.feed().timerWordProgress, 0.0);
    auto client = f.viewer();
    QVERIFY(client);
    // The first watched tick adds 0.3 words, 0.9 of a character, so the count is still 0.
    f.server.broadcastState();
    QTRY_COMPARE(client->messages.size(), 1);
    QCOMPARE(lastState(*client).value("highlightedCharCount").toInteger(), 0);
}

// The byte order of the keys and the form of numbers and escapes are fixed here, so a change in
// encode() that is still valid JSON fails too.
void TestBrowserServer::exactBytes()
{
    BrowserState state;
    state.words = {QStringLiteral("Say \"hi\""), QStringLiteral("a\\b\n")};
    // Both counts are written as given; encode() does not work them out from the words.
    state.highlightedCharCount = 3;
    state.totalCharCount = 12;
    // Whole values are written without a decimal point: 0 and 1, not 0.0 and 1.0.
    state.audioLevels = {0.0, 0.25, 1.0};
    state.isListening = true;
    state.fontColor = QStringLiteral("rgb(255,214,10)");
    state.cueColor = QStringLiteral("#ffffff");
    state.isActive = true;
    state.highlightWords = false;
    state.lastSpokenText = QStringLiteral("caf\u00e9");
    QCOMPARE(
        BrowserServer::encode(state),
        QByteArray("{\"words\":[\"Say \\\"hi\\\"\",\"a\\\\b\\u000a\"],\"highlightedCharCount\":3,"
                   "\"totalCharCount\":12,\"audioLevels\":[0,0.25,1],\"isListening\":true,\"isDone\":false,"
                   "\"fontColor\":\"rgb(255,214,10)\",\"cueColor\":\"#ffffff\",\"hasNextPage\":false,"
                   "\"isActive\":true,\"highlightWords\":false,\"lastSpokenText\":\"caf\xc3\xa9\"}"));
    QCOMPARE(
        BrowserServer::encode(BrowserState::inactive()),
        QByteArray(
            "{\"words\":[],\"highlightedCharCount\":0,\"totalCharCount\":0,\"audioLevels\":[],"
            "\"isListening\":false,\"isDone\":false,\"fontColor\":\"#ffffff\",\"cueColor\":\"#ffffff\","
            "\"hasNextPage\":false,\"isActive\":false,\"highlightWords\":true,\"lastSpokenText\":\"\"}"));
    // JSON has no form for NaN, so the whole state encodes to an empty array instead of to broken
    // text.
    state.audioLevels = {std::nan("")};
    QVERIFY(BrowserServer::encode(state).isEmpty());
}

void TestBrowserServer::endOfReadingSendsInactiveOnce()
{
    Fixture f;
    auto first = f.viewer();
    auto second = f.viewer();
    QVERIFY(first && second);
    f.feed(QStringLiteral("one two"), false);
    f.server.startBroadcastTimer();
    QTRY_VERIFY(!first->messages.isEmpty());
    // The reading service's end of a reading.
    f.server.setFeed({});
    // No event loop runs between emptying the feed and this call, so no tick can slip in and send
    // a second inactive state.
    f.server.stopBroadcastTimer();
    f.server.broadcast(BrowserState::inactive());
    const QString inactive = QString::fromUtf8(BrowserServer::encode(BrowserState::inactive()));
    QTRY_COMPARE(first->messages.last(), inactive);
    QTRY_COMPARE(second->messages.last(), inactive);
    const qsizetype count = first->messages.size();
    // Three ticks' time at ten a second: a timer still running would show up as further messages.
    QTest::qWait(300);
    QCOMPARE(first->messages.size(), count);
    QCOMPARE(first->messages.count(inactive), 1);

    // A stop sends nothing.
    f.feed(QStringLiteral("one two"), false);
    f.server.startBroadcastTimer();
    QTRY_VERIFY(first->messages.size() > count);
    f.server.stop();
    QTRY_VERIFY(first->closed);
    // Still the one from the end of the first reading; viewer() had dropped the one sent on
    // connecting.
    QCOMPARE(first->messages.count(inactive), 1);
}

void TestBrowserServer::viewerMessagesAreDropped()
{
    Fixture f;
    auto client = f.viewer();
    QVERIFY(client);
    client->socket.sendTextMessage(QStringLiteral("{\"type\":\"stop\"}"));
    client->socket.sendBinaryMessage(QByteArray(1000, 'x'));
    // There is no reaction to wait for, so the test gives the server time to make one and then
    // looks that the viewer is still connected.
    QTest::qWait(200);
    QCOMPARE(f.server.connectionCount(), 1);
    QVERIFY(!client->closed);
}

void TestBrowserServer::oversizedMessageCloses()
{
    Fixture f;
    auto client = f.viewer();
    QVERIFY(client);
    // One byte over the limit, as each x is one byte in UTF-8.
    client->socket.sendTextMessage(QString(int(BrowserServer::maxIncomingMessage) + 1, QLatin1Char('x')));
    QTRY_VERIFY(client->closed);
    QCOMPARE(client->socket.closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);
    QTRY_COMPARE(f.server.connectionCount(), 0);
}

void TestBrowserServer::closedViewerIsRemoved()
{
    Fixture f;
    auto client = f.viewer();
    QVERIFY(client);
    QSignalSpy count(&f.server, &BrowserServer::connectionCountChanged);
    client->socket.close();
    QTRY_COMPARE(f.server.connectionCount(), 0);
    QVERIFY(count.count() >= 1);
    // A broadcast after the last viewer has left must cope with an empty list.
    f.feed(QStringLiteral("one"), false);
    f.server.broadcastState();
}

// A viewer that stops reading must not make the server hold ever more unsent data, nor disturb the
// others.
void TestBrowserServer::stalledViewerIsDropped()
{
    Fixture f;
    auto healthy = f.viewer();
    QVERIFY(healthy);
    // Handshake by hand, then never read again.
    QTcpSocket stalled;
    // Room enough for the handshake reply, which still has to be read.
    stalled.setReadBufferSize(4096);
    QVERIFY(rawHandshake(stalled, f.port + 1, "127.0.0.1", QByteArray()).contains("101"));
    QTRY_COMPARE(f.server.connectionCount(), 2);
    // With a buffer of one byte the socket stops taking data from the system. The system's own
    // buffers fill up, and after that the backlog grows in the server.
    stalled.setReadBufferSize(1);
    QString text;
    // The words alone come to about 229 kB of JSON per state, so the limit is reached after few
    // broadcasts.
    for (int i = 0; i < 20000; ++i)
        text += QStringLiteral("word%1 ").arg(i);
    f.feed(text, false);
    // Large states until the stalled viewer's backlog passes the limit.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            // The macro evaluates this lambda again on each poll, so every poll sends one more
            // state and the event loop runs in between.
            f.server.broadcastState();
            return f.server.connectionCount() == 1;
        }(),
        20000);
    QVERIFY(!healthy->closed);
    const qsizetype before = healthy->messages.size();
    f.server.broadcastState();
    QTRY_VERIFY(healthy->messages.size() > before);
}

// A pong written into the middle of a state's frame would break the stream. The first viewer pings
// and the second does not, so the second's messages serve as the measure for the first's.
void TestBrowserServer::statesStayWholeBesidePongs()
{
    Fixture f;
    auto first = f.viewer();
    auto second = f.viewer();
    QVERIFY(first && second);
    int pongs = 0;
    QObject::connect(&first->socket, &QWebSocket::pong, &first->socket, [&pongs] { ++pongs; });
    QString text;
    for (int i = 0; i < 3000; ++i)
        text += QStringLiteral("w\u00f6rd%1 ").arg(i);
    f.feed(text, false);
    // The server's pong replies go out between the states it frames itself.
    for (int i = 0; i < 20; ++i) {
        first->socket.ping(QByteArray::number(i));
        f.server.broadcastState();
        QTest::qWait(5);
    }
    QTRY_COMPARE(first->messages.size(), 20);
    QTRY_COMPARE(pongs, 20);
    QTRY_COMPARE(second->messages.size(), 20);
    QCOMPARE(first->messages, second->messages);
    // Equal lists could still be equally damaged, so the words in each state are counted as well.
    for (const QString& message : first->messages)
        QCOMPARE(QJsonDocument::fromJson(message.toUtf8()).object().value("words").toArray().size(), 3000);
}

// The backlog limit has to hold without broadcasts too, where no state is sent that could trigger
// a check.
void TestBrowserServer::unreadPongsAreBounded()
{
    Fixture f;
    auto healthy = f.viewer();
    QVERIFY(healthy);
    PingingStaller staller;
    QVERIFY(staller.handshake(f.port + 1));
    QTRY_COMPARE(f.server.connectionCount(), 2);
    // No reading runs: nothing but the pongs is queued for it.
    staller.flood();
    QTRY_COMPARE_WITH_TIMEOUT(f.server.connectionCount(), 1, 10000);
    QVERIFY(!healthy->closed);
}

void TestBrowserServer::churnLeavesNoConnection()
{
    Fixture f;
    f.feed(QStringLiteral("one two three"), false);
    f.server.startBroadcastTimer();
    // Sixty rounds, twenty for each way of ending. The client is destroyed at the end of its
    // round, so a clean close may still be under way by then.
    for (int i = 0; i < 60; ++i) {
        auto client = std::make_unique<Client>();
        client->open(f.port + 1);
        QVERIFY(client->waitOpen());
        // Closed cleanly, cut off, or left to the server's own stop.
        if (i % 3 == 0)
            client->socket.close();
        else if (i % 3 == 1)
            client->socket.abort();
        else
            f.server.stop();
        if (i % 3 == 2) {
            QTRY_VERIFY(client->closed);
            f.server.startHttpListener();
            f.server.startWebSocketListener();
            // The stop ended the reading and the timer as well, so both are set up again along
            // with the listeners.
            f.feed(QStringLiteral("one two three"), false);
            f.server.startBroadcastTimer();
        }
    }
    QTRY_COMPARE(f.server.connectionCount(), 0);
    // Round 59 was a stop round and started a new reading, so viewer() does not wait for a state
    // here; the timer supplies the one awaited below.
    auto last = f.viewer();
    QVERIFY(last);
    QTRY_VERIFY(!last->messages.isEmpty());
}

void TestBrowserServer::viewerLimit()
{
    Fixture f;
    std::vector<std::unique_ptr<Client>> clients;
    // All are opened without waiting for one another; the count below shows when the server has
    // taken them in.
    for (int i = 0; i < BrowserServer::maxViewers; ++i) {
        clients.push_back(std::make_unique<Client>());
        clients.back()->open(f.port + 1);
    }
    QTRY_COMPARE_WITH_TIMEOUT(f.server.connectionCount(), BrowserServer::maxViewers, 20000);
    Client extra;
    extra.open(f.port + 1);
    QTRY_VERIFY_WITH_TIMEOUT(extra.closed, 10000);
    QCOMPARE(f.server.connectionCount(), BrowserServer::maxViewers);
    f.feed(QStringLiteral("still here"), false);
    // Drops the inactive states from connecting, so that exactly one message per viewer proves the
    // broadcast reached each of them once.
    for (auto& client : clients)
        client->messages.clear();
    f.server.broadcastState();
    QTRY_VERIFY(std::all_of(clients.begin(), clients.end(), [](auto& c) { return c->messages.size() == 1; }));
}

void TestBrowserServer::tenStatesASecond()
{
    Fixture f;
    auto client = f.viewer();
    QVERIFY(client);
    f.feed(QStringLiteral("one two three"), false);
    f.server.startBroadcastTimer();
    QVERIFY(f.server.hasBroadcastTimer());
    // Ten ticks of 100 ms fit in. The range from 8 to 11 allows for late timers and for one state
    // more.
    QTest::qWait(1050);
    f.server.stopBroadcastTimer();
    QVERIFY(!f.server.hasBroadcastTimer());
    QVERIFY2(client->messages.size() >= 8 && client->messages.size() <= 11,
             QByteArray::number(client->messages.size()).constData());
}

// The macro supplies main() with the application object that sockets and timers need. The moc
// include below is required because a Q_OBJECT class is defined in a .cpp.
QTEST_MAIN(TestBrowserServer)
#include "tst_browserserver.moc"
