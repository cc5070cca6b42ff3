/*
 * Shows a DirectorPanel on a real service and checks which labels it displays and what it copies
 * or encodes as the settings, the session and the director server change. The panel reaches the
 * outside through three functions given to setFacilities(): one returns the local address, one
 * turns text into an image, one copies text. The Fixture answers them from its own fields and
 * records the texts, so a test changes a field, calls refresh() where the panel gets no signal,
 * and looks at the result. Switching director mode on in the settings starts the server, and ports
 * already taken make that fail.
 */
#include "RemoteTestSupport.h"

#include "orvale/app/QuilloraService.h"
#include "orvale/display/ExternalDisplayController.h"
#include "orvale/display/NotchOverlayController.h"
#include "orvale/remote/BrowserServer.h"
#include "orvale/remote/DirectorServer.h"
#include "orvale/window/director/DirectorPanel.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace remotetest;

namespace {

// The panel is declared last and so destroyed first: it refers to the service and settings, and
// its functions use the fields above.
struct Fixture {
    TestSettings settings;
    QuilloraService service{settings, QuilloraService::Parts{}};
    std::optional<QString> ip = QStringLiteral("192.168.1.20");
    bool makeCodes = true;
    QStringList encoded;
    QStringList copied;
    std::unique_ptr<DirectorPanel> panel;
    Fixture()
    {
        panel = std::make_unique<DirectorPanel>(service, settings);
        // The functions capture this and read the fields at the time of the call, so a test can
        // change ip or makeCodes later and see the effect after refresh().
        panel->setFacilities({[this] { return ip; },
                              [this](const QString& text) -> std::optional<QImage> {
                                  encoded.append(text);
                                  if (!makeCodes)
                                      return std::nullopt;
                                  // The image is blank, since the tests compare the text handed in
                                  // and whether the label shows, not the picture.
                                  QImage image(29, 29, QImage::Format_RGB32);
                                  image.fill(Qt::white);
                                  return image;
                              },
                              [this](const QString& text) { copied.append(text); }});
        panel->resize(600, 600);
        // isVisible() is true only when the parents are shown too, so without this the visibility
        // checks would fail.
        panel->show();
    }
};

} // namespace

class TestDirectorPanel : public QObject {
    Q_OBJECT
private slots:
    void addressFollowsThePort();
    void copiedAndEncodedAddressCarriesTheToken();
    void statusFollowsTheSession();
    void withoutAddressOnlyTheHeadingRemains();
    void withoutCodeTheRowStays();
    void openSettings();
    void failedServerShowsWhyAndNoAddress_data();
    void failedServerShowsWhyAndNoAddress();
    void failureIsShownWhole_data();
    void failureIsShownWhole();
};

void TestDirectorPanel::addressFollowsThePort()
{
    Fixture f;
    QCOMPARE(f.panel->addressLabel()->text(), QStringLiteral("http://192.168.1.20:7575"));
    // As plain text the label shows markup characters as they are instead of rendering them.
    QCOMPARE(f.panel->addressLabel()->textFormat(), Qt::PlainText);
    // No refresh() follows: the panel has to react to the changed setting by itself.
    f.settings.setDirectorServerPort(8080);
    QCOMPARE(f.panel->addressLabel()->text(), QStringLiteral("http://192.168.1.20:8080"));
}

void TestDirectorPanel::copiedAndEncodedAddressCarriesTheToken()
{
    Fixture f;
    f.service.directorServer().setAuthToken(QString(64, QLatin1Char('a')));
    // The token was set directly on the server, so the panel is told to read it again.
    f.panel->refresh();
    // The token stands after the #, the part of an address that a browser does not send in its
    // request.
    const QString access = QStringLiteral("http://192.168.1.20:7575/#") + QString(64, QLatin1Char('a'));
    // The panel may have encoded an address before the token was set, so the newest entry counts.
    // The copied list below must hold exactly one.
    QCOMPARE(f.encoded.last(), access);
    f.panel->copyButton()->click();
    QCOMPARE(f.copied, QStringList{access});
    // The token is never shown as text.
    QVERIFY(!f.panel->addressLabel()->text().contains(QLatin1Char('#')));
    QVERIFY(f.panel->qrLabel()->isVisible());
}

void TestDirectorPanel::statusFollowsTheSession()
{
    Fixture f;
    QCOMPARE(f.panel->statusLabel()->text(), QStringLiteral("Waiting for director to send script…"));
    f.service.setDirectorIsReading(true);
    QCOMPARE(f.panel->statusLabel()->text(), QStringLiteral("Reading from director…"));
    f.service.setDirectorIsReading(false);
    QCOMPARE(f.panel->statusLabel()->text(), QStringLiteral("Waiting for director to send script…"));
}

// Without an address there is nothing to open or copy, but the status line and the settings button
// stay.
void TestDirectorPanel::withoutAddressOnlyTheHeadingRemains()
{
    Fixture f;
    f.ip.reset();
    f.panel->refresh();
    QVERIFY(!f.panel->addressLabel()->isVisible());
    QVERIFY(!f.panel->qrLabel()->isVisible());
    QVERIFY(f.panel->statusLabel()->isVisible());
    QVERIFY(f.panel->settingsButton()->isVisible());
    // click() also works on a hidden button, so the empty list shows that nothing was copied and
    // not merely that the button could not be reached.
    f.panel->copyButton()->click();
    QVERIFY(f.copied.isEmpty());
}

void TestDirectorPanel::withoutCodeTheRowStays()
{
    Fixture f;
    // The encoder now returns nothing, as for a text it cannot turn into an image. The address can
    // still be typed or copied, so it must stay.
    f.makeCodes = false;
    f.panel->refresh();
    QVERIFY(!f.panel->qrLabel()->isVisible());
    QVERIFY(f.panel->addressLabel()->isVisible());
}

void TestDirectorPanel::openSettings()
{
    Fixture f;
    QSignalSpy spy(f.panel.get(), &DirectorPanel::openSettingsRequested);
    f.panel->settingsButton()->click();
    QCOMPARE(spy.count(), 1);
}

void TestDirectorPanel::failedServerShowsWhyAndNoAddress_data()
{
    QTest::addColumn<int>("taken");
    // The value is added to the page port: 0 blocks the page, 1 the WebSocket beside it.
    QTest::newRow("page port taken") << 0;
    QTest::newRow("WebSocket port taken") << 1;
}

void TestDirectorPanel::failedServerShowsWhyAndNoAddress()
{
    QFETCH(int, taken);
    Fixture f;
    const int port = freePortPair();
    f.settings.setDirectorServerPort(quint16(port));
    // Held by pointer so that the port can be freed in the middle of the test.
    auto squatter = std::make_unique<QTcpServer>();
    QVERIFY(squatter->listen(QHostAddress::Any, quint16(port + taken)));
    // The port was set and occupied before this, because switching the mode on is what starts the
    // server.
    f.settings.setDirectorModeEnabled(true);
    // This holds for both rows: when just the WebSocket port is taken, the page listener does not
    // stay up alone.
    QVERIFY(!f.service.directorServer().hasHttpListener());
    QVERIFY(f.panel->failureLabel()->isVisible());
    QVERIFY(
        f.panel->failureLabel()->text().startsWith(QStringLiteral("The director server is not running. ")));
    // The message has to name the port that failed, so for the second row it is the page port plus
    // one.
    QVERIFY(f.panel->failureLabel()->text().contains(QString::number(port + taken)));
    QVERIFY(!f.panel->addressLabel()->isVisible());
    QVERIFY(!f.panel->qrLabel()->isVisible());
    f.panel->copyButton()->click();
    QVERIFY(f.copied.isEmpty());

    // Once the port is free, switching director mode on again shows where to go.
    squatter.reset();
    // The test frees the port and then switches the mode off and on, which makes a new attempt. A
    // successful start must clear the old failure and bring back address and code.
    f.settings.setDirectorModeEnabled(false);
    f.settings.setDirectorModeEnabled(true);
    QVERIFY(f.service.directorServer().hasHttpListener());
    QVERIFY(!f.panel->failureLabel()->isVisible());
    QVERIFY(f.panel->addressLabel()->isVisible());
    QVERIFY(f.panel->qrLabel()->isVisible());
    f.settings.setDirectorModeEnabled(false);
}

void TestDirectorPanel::failureIsShownWhole_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("the window at its narrowest") << 360;
    QTest::newRow("a wide window") << 900;
}

// A long message must wrap inside the panel at both widths, without lines cut off at the bottom or
// words at the side.
void TestDirectorPanel::failureIsShownWhole()
{
    QFETCH(int, width);
    Fixture f;
    f.panel->resize(width, 500);
    const int port = freePortPair();
    f.settings.setDirectorServerPort(quint16(port));
    QTcpServer squatter;
    QVERIFY(squatter.listen(QHostAddress::Any, quint16(port)));
    f.settings.setDirectorModeEnabled(true);
    // A child widget is 100 pixels wide until a layout places it, so waiting for more than that
    // keeps the checks from measuring the default size.
    QLabel* failure = f.panel->failureLabel();
    QVERIFY(failure->isVisible());
    // Once the layout has placed it.
    QTRY_VERIFY(failure->width() > 100);
    // Every line of the text has room, and the label lies inside the panel.
    QVERIFY2(failure->height() >= failure->heightForWidth(failure->width()),
             qPrintable(QStringLiteral("%1 high, %2 needed at %3 wide")
                            .arg(failure->height())
                            .arg(failure->heightForWidth(failure->width()))
                            .arg(failure->width())));
    // geometry() is given in the coordinates of the label's parent, so this comparison counts on
    // the label being a direct child of the panel.
    QTRY_VERIFY2(f.panel->rect().contains(failure->geometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4 in %5x%6")
                                .arg(failure->x())
                                .arg(failure->y())
                                .arg(failure->width())
                                .arg(failure->height())
                                .arg(f.panel->width())
                                .arg(f.panel->height())));
    // Word wrap breaks between words, so a single word wider than the label would push the needed
    // width past it. The height of 10000 keeps the rectangle from limiting the text.
    const QFontMetrics metrics(failure->font());
    const QRect needed = metrics.boundingRect(QRect(0, 0, failure->width(), 10000),
                                              Qt::TextWordWrap | Qt::AlignCenter, failure->text());
    QVERIFY(needed.width() <= failure->width());
    f.settings.setDirectorModeEnabled(false);
}

// The panel is a widget, so main() has to create a QApplication; the macro does so when the test
// is built with Qt Widgets.
QTEST_MAIN(TestDirectorPanel)
#include "tst_directorpanel.moc"
