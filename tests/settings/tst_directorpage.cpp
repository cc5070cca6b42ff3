/*
 * Tests the settings page for the director server against a real server on local ports. A click on
 * the switch or a direct write to the settings starts the server through the service, and the
 * tests compare what the page shows, copies and encodes with the server's own state. The token
 * ties these together: it goes into the clipboard and the QR code but not into the labels, and a
 * restart replaces it. Tests that start the server use the Fixture, which picks the port first and
 * stops the server at the end.
 */
#include "remote/RemoteTestSupport.h"

#include "orvale/app/QrCodeImage.h"
#include "orvale/app/QuilloraService.h"
#include "orvale/display/ExternalDisplayController.h"
#include "orvale/display/NotchOverlayController.h"
#include "orvale/remote/BrowserServer.h"
#include "orvale/remote/DirectorServer.h"
#include "orvale/settings/DirectorPage.h"
#include "orvale/settings/RemotePage.h"
#include "orvale/settings/ServerControls.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QToolButton>

using namespace remotetest;

namespace {

// Member order matters here: the page is declared last and so destroyed first, while the settings
// and the service it refers to still exist. The destructor stops the server before any of them
// goes.
struct Fixture {
    TestSettings settings;
    QuilloraService service{settings, QuilloraService::Parts{}};
    std::optional<QString> ip = QStringLiteral("192.168.1.20");
    int port = freePortPair();
    std::unique_ptr<DirectorPage> page;

    Fixture()
    {
        settings.setDirectorServerPort(quint16(port));
        page = std::make_unique<DirectorPage>(settings, service,
                                              SettingsSources{.localIPAddress = [this] { return ip; }});
        page->resize(468, 700);
        page->show();
    }
    ~Fixture() { service.directorServer().stop(); }
    ServerControls& controls() const { return *page->controls(); }
    DirectorServer& server() { return service.directorServer(); }
    QString copied() const
    {
        // Emptied first, so that text left by an earlier copy cannot pass for a fresh one.
        QGuiApplication::clipboard()->clear();
        QTest::mouseClick(controls().copyButton(), Qt::LeftButton);
        return QGuiApplication::clipboard()->text();
    }
};

// Draws the code the page is expected to show. The tests compare the images for equality, so 120,
// 6 and the pixel ratio have to match what the page uses.
QImage codeOf(const QString& text, const QWidget& widget)
{
    return qrCodePixmap(*qrCodeImage(text), 120, 6, widget.devicePixelRatioF()).toImage();
}

// Opens a WebSocket to the director server and sends "auth" with a token; true when admitted.
bool admitted(DirectorServer& server, const QString& token)
{
    Client client;
    client.open(server.webSocketPort());
    if (!client.waitOpen())
        return false;
    // Admission is judged relative to this value, because clients admitted earlier may still be
    // counted.
    const int before = server.authenticatedCount();
    client.socket.sendTextMessage(QStringLiteral("{\"type\":\"auth\",\"text\":\"%1\"}").arg(token));
    // Waiting ends at admission, at a closed connection or after 3 s; the second check tells
    // admission from the other two.
    return QTest::qWaitFor([&] { return server.authenticatedCount() > before || client.closed; }, 3000) &&
           server.authenticatedCount() > before;
}

} // namespace

class TestDirectorPage : public QObject {
    Q_OBJECT
private slots:
    void addressAndPortsNoteAtTheDefaults();
    void shownAddressHoldsNoTokenButTheCopyAndCodeDo();
    void restartMakesANewTokenAndRefusesTheOldOne();
    void portInUseIsShownWithItsReason();
    void advancedGroupsOfBothPagesAreSeparate();
};

// Builds its own objects, since the Fixture would replace the default port. With no local address
// known, the page falls back to localhost.
void TestDirectorPage::addressAndPortsNoteAtTheDefaults()
{
    TestSettings settings;
    QuilloraService service{settings, QuilloraService::Parts{}};
    DirectorPage page(settings, service, {.localIPAddress = [] { return std::optional<QString>(); }});
    QCOMPARE(page.controls()->address(), QStringLiteral("http://localhost:7575"));
    QCOMPARE(page.controls()->portsNote()->text(),
             QStringLiteral("Uses ports 7575 (HTTP) and 7576 (WebSocket)."));
}

void TestDirectorPage::shownAddressHoldsNoTokenButTheCopyAndCodeDo()
{
    Fixture f;
    QVERIFY(f.port);
    f.page->enableSwitch()->click();
    QVERIFY(f.settings.directorModeEnabled());
    QVERIFY(f.server().hasHttpListener() && f.server().hasWebSocketListener());
    const QString token = f.server().authToken();
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(token).hasMatch());

    const QString shown = QStringLiteral("http://192.168.1.20:%1").arg(f.port);
    QCOMPARE(f.controls().addressLabel()->text(), shown);
    // The token follows the #, a part of the address that browsers do not send in the HTTP
    // request.
    QCOMPARE(f.copied(), shown + QStringLiteral("/#") + token);
    QCOMPARE(f.controls().qrLabel()->pixmap().toImage(),
             codeOf(shown + QStringLiteral("/#") + token, *f.page));
    // No text anywhere on the page carries the token.
    for (const QLabel* label : f.page->findChildren<QLabel*>())
        QVERIFY2(!label->text().contains(token), qPrintable(label->text()));

    f.page->enableSwitch()->click();
    QVERIFY(!f.server().hasHttpListener());
    QVERIFY(!f.controls().isVisible());
}

void TestDirectorPage::restartMakesANewTokenAndRefusesTheOldOne()
{
    Fixture f;
    f.settings.setDirectorModeEnabled(true);
    QSet<QString> tokens{f.server().authToken()};
    const QString first = f.server().authToken();
    QVERIFY(admitted(f.server(), first));

    f.controls().setAdvancedOpen(true);
    // Two rounds, with each token added to the set, so that the second is checked against the
    // first restart's token as well as the original.
    for (int click = 0; click < 2; ++click) {
        QTest::mouseClick(f.controls().restartButton(), Qt::LeftButton);
        const QString token = f.server().authToken();
        QVERIFY(!tokens.contains(token));
        tokens.insert(token);
        QVERIFY(f.server().hasHttpListener() && f.server().hasWebSocketListener());
        QCOMPARE(f.copied(), f.controls().address() + QStringLiteral("/#") + token);
        QCOMPARE(f.controls().qrLabel()->pixmap().toImage(),
                 codeOf(f.controls().address() + QStringLiteral("/#") + token, *f.page));
    }
    QCOMPARE(f.server().pagePort(), f.port);
    // The first token is refused while the current one is accepted, so the refusal cannot come
    // from a server that admits nobody.
    QVERIFY(!admitted(f.server(), first));
    QVERIFY(admitted(f.server(), f.server().authToken()));
}

void TestDirectorPage::portInUseIsShownWithItsReason()
{
    Fixture f;
    QTcpServer squatter;
    // Holds the HTTP port on all interfaces, so the server's own attempt to listen fails.
    QVERIFY(squatter.listen(QHostAddress::Any, quint16(f.port)));
    f.page->enableSwitch()->click();
    QVERIFY(!f.server().hasHttpListener());
    QVERIFY(f.controls().notRunningNotice()->isVisible());
    QVERIFY(f.controls().notRunningLabel()->text().startsWith(
        QStringLiteral("The director server is not running.")));
    QVERIFY(f.controls().notRunningLabel()->text().contains(f.server().lastError()));
    // Gives the check before it its meaning: every text contains the empty string, so an empty
    // error would pass there.
    QVERIFY(!f.server().lastError().isEmpty());
    QVERIFY(!f.controls().addressBox()->isVisible());
    QVERIFY(!f.controls().qrLabel()->isVisible());
}

void TestDirectorPage::advancedGroupsOfBothPagesAreSeparate()
{
    Fixture f;
    RemotePage remote(f.settings, f.service, {.localIPAddress = [] { return std::optional<QString>(); }});
    f.settings.setDirectorModeEnabled(true);
    f.controls().advancedButton()->click();
    QVERIFY(f.controls().isAdvancedOpen());
    QVERIFY(!remote.controls()->isAdvancedOpen());
    // Ends with both groups in the opposite state to the first check, so a flag shared by the
    // pages would fail one of them.
    remote.controls()->advancedButton()->click();
    f.controls().advancedButton()->click();
    QVERIFY(!f.controls().isAdvancedOpen());
    QVERIFY(remote.controls()->isAdvancedOpen());
}

QTEST_MAIN(TestDirectorPage)
#include "tst_directorpage.moc"
