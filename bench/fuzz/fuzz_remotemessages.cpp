// WebSocket messages to both servers from a client that passed the handshake. The first byte chooses the
// server and how the client talks (bit 0: director, bit 1: authenticate first, bit 2: binary messages, bit 3:
// a reading runs); every further line is one message. A viewer's messages are dropped; a director's are acted
// on only once it sent the token, never before. Either way the server answers a ping after them or has
// closed, and every connection is gone once the client has closed.
#include "FuzzSupport.h"
#include "RemoteFuzzSupport.h"
#include "orvale/remote/BrowserServer.h"
#include "orvale/remote/DirectorServer.h"

#include <QWebSocket>

namespace {

void testOneInput(const uint8_t* data, size_t size)
{
    const std::unique_ptr<fuzz::Servers> fresh = fuzz::freshServers();
    fuzz::Servers& s = *fresh;
    const uint8_t flags = data[0];
    const bool toDirector = flags & 1;
    const bool authenticate = flags & 2;
    const bool binary = flags & 4;
    const bool reading = flags & 8;
    const QList<QByteArray> messages = fuzz::bytes(data + 1, size - 1).split('\n');

    const QStringList words{QStringLiteral("one"), QStringLiteral("two")};
    BrowserFeed browser = s.browser.feed();
    browser.words = words;
    browser.totalCharCount = 6;
    browser.contentActive = reading;
    s.browser.setFeed(browser);
    DirectorFeed director = s.director.feed();
    director.words = words;
    director.totalCharCount = 6;
    director.contentActive = reading;
    s.director.setFeed(director);
    QObject& server = toDirector ? static_cast<QObject&>(s.director) : static_cast<QObject&>(s.browser);

    QWebSocket client;
    bool closed = false;
    bool ponged = false;
    QObject::connect(&client, &QWebSocket::disconnected, &client, [&closed] { closed = true; });
    QObject::connect(&client, &QWebSocket::pong, &client, [&ponged] { ponged = true; });
    const int port = toDirector ? s.director.webSocketPort() : s.browser.webSocketPort();
    client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
    FUZZ_ASSERT(fuzz::waitFor([&] { return client.state() == QAbstractSocket::ConnectedState; }, 5'000));

    if (toDirector && authenticate)
        client.sendTextMessage(
            QStringLiteral("{\"type\":\"auth\",\"text\":\"%1\"}").arg(s.director.authToken()));
    for (const QByteArray& message : messages) {
        if (binary)
            client.sendBinaryMessage(message);
        else
            client.sendTextMessage(QString::fromUtf8(message));
    }
    client.ping();
    FUZZ_ASSERT(fuzz::waitFor([&] { return ponged || closed; }, 5'000));
    // Commands are acted on one turn after they arrive.
    fuzz::spin();
    if (!toDirector || !authenticate)
        FUZZ_ASSERT(s.commands == 0);
    FUZZ_ASSERT(s.commands <= messages.size());

    client.abort();
    FUZZ_ASSERT(fuzz::waitFor([&] { return fuzz::idle(server); }, 5'000));
    FUZZ_ASSERT(s.director.connectionCount() == 0 && s.browser.connectionCount() == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    testOneInput(data, size);
    // What the servers and the client left to be deleted goes with this input, not the next.
    fuzz::spin();
    return 0;
}
