// The request head both servers read, on arbitrary bytes: sent to the viewer's page listener it gets exactly
// the page, whatever it says (a HEAD its head alone); sent to the director's WebSocket listener it is a
// handshake that Qt answers or refuses, followed by whatever frames the bytes hold, and nothing it says
// reaches the director as a command. Every connection is gone once the client has closed. The Host and Origin
// checks see the same bytes.
#include "FuzzSupport.h"
#include "RemoteFuzzSupport.h"
#include "orvale/remote/BrowserServer.h"
#include "orvale/remote/DirectorServer.h"
#include "orvale/remote/RemoteTransport.h"

#include <QWebSocket>

namespace {

void closeAndSettle(QTcpSocket& client, const QObject& server)
{
    client.abort();
    FUZZ_ASSERT(fuzz::waitFor([&server] { return fuzz::idle(server); }, 5'000));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::unique_ptr<fuzz::Servers> fresh = fuzz::freshServers();
    fuzz::Servers& s = *fresh;
    const QByteArray input = fuzz::bytes(data, size);

    const QString text = QString::fromUtf8(input);
    (void)RemoteTransport::isAcceptableHost(text);
    (void)RemoteTransport::isAcceptableOrigin(text, s.director.pagePort());

    if (!input.isEmpty()) {
        QTcpSocket page;
        page.connectToHost(QHostAddress::LocalHost, quint16(s.browser.pagePort()));
        FUZZ_ASSERT(
            fuzz::waitFor([&page] { return page.state() == QAbstractSocket::ConnectedState; }, 5'000));
        page.write(input);
        const QByteArray answer = fuzz::readUntilQuiet(page, 2'000, 5'000);
        // A HEAD gets the head alone.
        QByteArray expected = s.browser.pageResponse();
        if (input.startsWith("HEAD "))
            expected.truncate(expected.indexOf("\r\n\r\n") + 4);
        FUZZ_ASSERT(answer == expected);
        closeAndSettle(page, s.browser);
    }

    QTcpSocket handshake;
    handshake.connectToHost(QHostAddress::LocalHost, quint16(s.director.webSocketPort()));
    FUZZ_ASSERT(
        fuzz::waitFor([&handshake] { return handshake.state() == QAbstractSocket::ConnectedState; }, 5'000));
    handshake.write(input);
    (void)fuzz::readUntilQuiet(handshake, 20, 5'000);
    closeAndSettle(handshake, s.director);
    // Commands are acted on one turn after they arrive.
    fuzz::spin();
    FUZZ_ASSERT(s.commands == 0);
    // A WebSocket the hub still counts after its connection went would hold a slot.
    FUZZ_ASSERT(s.director.findChildren<QWebSocket*>().isEmpty());
    FUZZ_ASSERT(s.director.connectionCount() == 0 && s.director.authenticatedCount() == 0);
    return 0;
}
