/*
 * Runs a RemotePage in the test process against a real QuilloraService and checks that stored
 * settings, shown controls and listening sockets agree. Each test builds its own Fixture, changes
 * the port or the switch through settings, controls or simulated input, then reads back the
 * setting and labels or connects over TCP on loopback. The page listener takes the chosen port and
 * the WebSocket listener the one above it, so ports are picked in pairs. The stored port and the
 * port in use may differ: typing changes the first, a restart brings the second into line.
 */
#include "remote/RemoteTestSupport.h"

#include "orvale/app/QrCodeImage.h"
#include "orvale/app/QuilloraService.h"
#include "orvale/display/ExternalDisplayController.h"
#include "orvale/display/NotchOverlayController.h"
#include "orvale/remote/BrowserServer.h"
#include "orvale/remote/DirectorServer.h"
#include "orvale/settings/RemotePage.h"
#include "orvale/settings/ServerControls.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace remotetest;

namespace {

// Member order matters: the service is built from the settings, and the page from both.
// Destruction runs the other way, so the page goes before the service and the settings.
struct Fixture {
    TestSettings settings;
    QuilloraService service{settings, QuilloraService::Parts{}};
    // The page reads this through the lambda passed below, so a test can change the host address
    // after construction. An empty optional stands for a machine without an IPv4 address.
    std::optional<QString> ip = QStringLiteral("192.168.1.20");
    int port = freePortPair();
    std::unique_ptr<RemotePage> page;

    // With false the settings keep the port they start with, which suits tests that never start
    // the server and so need no free port.
    explicit Fixture(bool useFreePort = true)
    {
        if (useFreePort)
            settings.setBrowserServerPort(quint16(port));
        // The lambda captures this, so the fixture must stay where it was built. The unique_ptr
        // member rules out copies and the declared destructor suppresses implicit moves.
        page = std::make_unique<RemotePage>(settings, service,
                                            SettingsSources{.localIPAddress = [this] { return ip; }});
        page->resize(468, 700);
        // isVisible() is true only when the ancestors are shown too, so without this each
        // visibility check for a shown control would fail.
        page->show();
    }
    // The destructor body runs before any member is destroyed, so the server stops while the page
    // still exists and its ports are free for the next test.
    ~Fixture() { service.browserServer().stop(); }
    ServerControls& controls() const { return *page->controls(); }
};

// True as soon as the TCP handshake completes. The system does that for a listening socket, so the
// server need not process events first. A refused connection gives false; the timeout bounds the
// wait.
bool accepts(int port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    return socket.waitForConnected(3000);
}

// What a browser gets from the page listener.
QByteArray fetchPage(int port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    if (!socket.waitForConnected(3000))
        return {};
    socket.write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    // qWaitFor keeps the event loop turning, so a server living on this thread can answer while
    // the test waits. Its result is dropped: after a timeout the caller gets whatever has arrived
    // and judges the content.
    QByteArray answer;
    (void)QTest::qWaitFor(
        [&] {
            answer += socket.readAll();
            return answer.contains("</html>") || socket.state() != QAbstractSocket::ConnectedState;
        },
        5000);
    return answer;
}

QImage shownCode(const ServerControls& controls)
{
    return controls.qrLabel()->pixmap().toImage();
}

// Draws the expected code at the device pixel ratio of the given widget. The images are compared
// pixel by pixel, so the size and margin arguments must match what the controls draw with.
QImage codeOf(const QString& text, const QWidget& widget)
{
    return qrCodePixmap(*qrCodeImage(text), 120, 6, widget.devicePixelRatioF()).toImage();
}

} // namespace

// Qt Test runs the slots in declaration order, and repeats addressAndPortsNote and portText once
// for each row of the matching _data slot.
class TestRemotePage : public QObject {
    Q_OBJECT
private slots:
    void addressAndPortsNote_data();
    void addressAndPortsNote();
    void portText_data();
    void portText();
    void typingAPortDigitByDigit();
    void switchStartsAndStopsTheServer();
    void newPortIsUsedAfterRestart();
    void portInUseIsShownWithItsReason();
    void advancedGroupOpensAndCloses();
};

void TestRemotePage::addressAndPortsNote_data()
{
    QTest::addColumn<std::optional<QString>>("ip");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("note");
    QTest::newRow("default port") << std::optional<QString>(QStringLiteral("192.168.1.20")) << 7373
                                  << QStringLiteral("http://192.168.1.20:7373")
                                  << QStringLiteral("Uses ports 7373 (HTTP) and 7374 (WebSocket).");
    QTest::newRow("no IPv4 address") << std::optional<QString>() << 7373
                                     << QStringLiteral("http://localhost:7373")
                                     << QStringLiteral("Uses ports 7373 (HTTP) and 7374 (WebSocket).");
    // 65534 is the top of the range because the WebSocket port is one higher, and 65535 is the
    // last port TCP has.
    QTest::newRow("highest port, WebSocket one above")
        << std::optional<QString>(QStringLiteral("10.0.0.5")) << 65534
        << QStringLiteral("http://10.0.0.5:65534")
        << QStringLiteral("Uses ports 65534 (HTTP) and 65535 (WebSocket).");
}

void TestRemotePage::addressAndPortsNote()
{
    QFETCH(std::optional<QString>, ip);
    QFETCH(int, port);
    QFETCH(QString, address);
    QFETCH(QString, note);
    Fixture f(false);
    f.ip = ip;
    // The ip field sends no signal, so the page has to be told to ask again. The port needs no
    // such call: the controls follow the settings change on the next line.
    f.page->refresh();
    f.settings.setBrowserServerPort(quint16(port));
    QCOMPARE(f.controls().address(), address);
    QCOMPARE(f.controls().portsNote()->text(), note);
}

void TestRemotePage::portText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("stored");
    // The port the settings start with. A rejected text must leave it in place, neither clamped
    // nor cleared.
    const int unchanged = 7373;
    QTest::newRow("lowest") << QStringLiteral("1024") << 1024;
    QTest::newRow("highest") << QStringLiteral("65534") << 65534;
    QTest::newRow("leading plus") << QStringLiteral("+9000") << 9000;
    QTest::newRow("below the range") << QStringLiteral("1023") << unchanged;
    QTest::newRow("WebSocket port would not exist") << QStringLiteral("65535") << unchanged;
    QTest::newRow("far above") << QStringLiteral("70000") << unchanged;
    QTest::newRow("negative") << QStringLiteral("-1") << unchanged;
    QTest::newRow("space before") << QStringLiteral(" 9000") << unchanged;
    QTest::newRow("space after") << QStringLiteral("9000 ") << unchanged;
    QTest::newRow("empty") << QString() << unchanged;
    QTest::newRow("plus alone") << QStringLiteral("+") << unchanged;
    QTest::newRow("two signs") << QStringLiteral("++9000") << unchanged;
    QTest::newRow("letters") << QStringLiteral("abc") << unchanged;
    // These digits spell 9000, but only ASCII digits are accepted.
    QTest::newRow("Arabic-Indic digits") << QStringLiteral("\u0669\u0660\u0660\u0660") << unchanged;
    QTest::newRow("overflows an int") << QStringLiteral("99999999999999999999") << unchanged;
    // The number counts, not the length of the text: six characters still give 9000.
    QTest::newRow("leading zeros") << QStringLiteral("009000") << 9000;
}

void TestRemotePage::portText()
{
    QFETCH(QString, text);
    QFETCH(int, stored);
    Fixture f(false);
    // Calls the setter directly instead of typing, so nothing the field does with key presses can
    // hide how a text is judged.
    f.controls().setPort(text);
    QCOMPARE(int(f.settings.browserServerPort()), stored);
}

void TestRemotePage::typingAPortDigitByDigit()
{
    Fixture f;
    f.settings.setBrowserServerEnabled(true);
    f.controls().setAdvancedOpen(true);
    QLineEdit* field = f.controls().portField();
    QCOMPARE(field->text(), QString::number(f.port));
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QCOMPARE(int(f.settings.browserServerPort()), f.port);
    // Each entry is the whole text expected after one more key, and right(1) is the key to press.
    // 8, 80 and 808 are all below 1024, so the text stays in the field while the setting keeps the
    // old port.
    for (const QString& typed : {QStringLiteral("8"), QStringLiteral("80"), QStringLiteral("808")}) {
        QTest::keyClicks(field, typed.right(1));
        QCOMPARE(field->text(), typed);
        QCOMPARE(int(f.settings.browserServerPort()), f.port);
    }
    QTest::keyClicks(field, QStringLiteral("0"));
    QCOMPARE(int(f.settings.browserServerPort()), 8080);
    QCOMPARE(f.controls().address(), QStringLiteral("http://192.168.1.20:8080"));
    // A fifth digit would make 80800, above 65534, so the setting must stay at 8080.
    QTest::keyClicks(field, QStringLiteral("0"));
    QCOMPARE(int(f.settings.browserServerPort()), 8080);
    // Nothing restarts: the server stays where it was started.
    QCOMPARE(f.service.browserServer().pagePort(), f.port);
}

void TestRemotePage::switchStartsAndStopsTheServer()
{
    Fixture f;
    QVERIFY(f.port);
    QVERIFY(!f.controls().isVisible());
    f.page->enableSwitch()->click();
    QVERIFY(f.settings.browserServerEnabled());
    QVERIFY(f.controls().isVisible());
    QVERIFY(f.controls().addressBox()->isVisible());
    QVERIFY(!f.controls().notRunningNotice()->isVisible());
    const QString address = QStringLiteral("http://192.168.1.20:%1").arg(f.port);
    QCOMPARE(f.controls().addressLabel()->text(), address);
    QCOMPARE(shownCode(f.controls()), codeOf(address, f.controls()));
    QVERIFY(fetchPage(f.port).contains("<html"));

    // Emptied first, so an address left from earlier cannot satisfy the comparison.
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(f.controls().copyButton(), Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), address);

    f.page->enableSwitch()->click();
    QVERIFY(!f.settings.browserServerEnabled());
    QVERIFY(!f.controls().isVisible());
    QVERIFY(!f.service.browserServer().hasHttpListener());
    QVERIFY(!accepts(f.port));
    QVERIFY(!accepts(f.port + 1));
}

void TestRemotePage::newPortIsUsedAfterRestart()
{
    Fixture f;
    f.settings.setBrowserServerEnabled(true);
    // Leaves a mark in the feed that the restart is expected to wipe.
    f.service.browserServer().setFeed({.contentActive = true});
    int next = freePortPair();
    // Two pairs overlap when their first ports are equal or differ by one. With f.port at 5000, a
    // next of 4999, 5000 or 5001 is drawn again; otherwise the checks for closed and open ports
    // below would contradict each other.
    for (int attempt = 0; attempt < 20 && (next == f.port || next == f.port + 1 || next + 1 == f.port);
         ++attempt)
        next = freePortPair();
    f.controls().setAdvancedOpen(true);
    f.controls().portField()->clear();
    // The setting may pass through other values on the way: typing 45123 makes a valid 4512 first.
    // Only the final value is checked.
    QTest::keyClicks(f.controls().portField(), QString::number(next));
    QCOMPARE(int(f.settings.browserServerPort()), next);
    QVERIFY(accepts(f.port));
    QVERIFY(!accepts(next));
    f.ip = QStringLiteral("192.168.1.21");

    QTest::mouseClick(f.controls().restartButton(), Qt::LeftButton);
    QVERIFY(accepts(next));
    QVERIFY(accepts(next + 1));
    QVERIFY(!accepts(f.port));
    // The restart ends the viewer feed of a running reading.
    QVERIFY(!f.service.browserServer().feed().contentActive);
    // And asks for the host again.
    QCOMPARE(f.controls().addressLabel()->text(), QStringLiteral("http://192.168.1.21:%1").arg(next));
}

void TestRemotePage::portInUseIsShownWithItsReason()
{
    Fixture f;
    QTcpServer squatter;
    // Takes only the WebSocket port and leaves the page port free, so the start fails halfway.
    // Listening on Any covers the loopback address as well.
    QVERIFY(squatter.listen(QHostAddress::Any, quint16(f.port + 1)));
    f.page->enableSwitch()->click();
    BrowserServer& server = f.service.browserServer();
    QVERIFY(!server.hasWebSocketListener());

    ServerControls& controls = f.controls();
    QVERIFY(controls.notRunningNotice()->isVisible());
    QVERIFY(controls.notRunningLabel()->text().contains(server.lastError()));
    QVERIFY(controls.notRunningLabel()->text().contains(QString::number(f.port + 1)));
    QVERIFY(!controls.addressBox()->isVisible());
    QVERIFY(!controls.qrLabel()->isVisible());
    // Opened so that the hidden note below is due to the stopped server and not to a closed group.
    controls.setAdvancedOpen(true);
    QVERIFY(!controls.portsNote()->isVisible());
    QVERIFY(controls.restartButton()->isVisible());
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    // click() works on a hidden button, where a simulated mouse click would not do, so this shows
    // that copying itself is blocked while there is no address.
    controls.copyButton()->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));

    squatter.close();
    // A restart alone recovers once the port is free; the switch stays on throughout.
    controls.restartButton()->click();
    QVERIFY(server.hasHttpListener() && server.hasWebSocketListener());
    QVERIFY(!controls.notRunningNotice()->isVisible());
    QVERIFY(controls.addressBox()->isVisible());
    QVERIFY(controls.portsNote()->isVisible());
}

void TestRemotePage::advancedGroupOpensAndCloses()
{
    Fixture f;
    f.settings.setBrowserServerEnabled(true);
    ServerControls& controls = f.controls();
    // The server is enabled, so the controls around it are shown and a hidden content means a
    // closed group.
    QVERIFY(!controls.advancedContent()->isVisible());
    QTest::mouseClick(controls.advancedButton(), Qt::LeftButton);
    QVERIFY(controls.isAdvancedOpen());
    QVERIFY(controls.advancedContent()->isVisible());
    // Switching off and on keeps the group as it was.
    f.page->enableSwitch()->click();
    f.page->enableSwitch()->click();
    QVERIFY(controls.advancedContent()->isVisible());
    QTest::mouseClick(controls.advancedButton(), Qt::LeftButton);
    QVERIFY(!controls.advancedContent()->isVisible());
}

// Creates the QApplication that the widgets and the clipboard need. The .moc include has to follow
// because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestRemotePage)
#include "tst_remotepage.moc"
