#include "remote/RemoteTestSupport.h"
#include "support/AppDriver.h"

#include <QFile>
#include <QTest>

using namespace remotetest;

namespace {

// The page the settings sheet shows.
QString shownPage(const QVariantMap& state)
{
    return state.value(QStringLiteral("sheetPages")).toMap().value(QStringLiteral("SettingsView")).toString();
}

bool accepts(int port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    return socket.waitForConnected(3000);
}

} // namespace

// The real application under X with a window manager: the viewer server is switched on in
// the settings sheet, its page fetched from the address in the QR code on screen, and
// switched off again.
class TestRemoteJourney : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void viewerServerFromTheSheet();

private:
    QString xdotool(const QStringList& arguments)
    {
        QString output;
        m_app.xdotool(arguments, &output, 15000);
        return output;
    }
    QVariantMap probe() { return m_app.probe(); }
    // A window's X id from the probe, as xdotool takes it; "0" while it is not on the screen.
    QString windowId(const QString& key) { return QString::number(m_app.windowId(key)); }
    QPoint windowOrigin(const QString& window) { return m_app.windowOrigin(window.toULongLong()); }
    // At a point of the window's own area.
    void click(const QString& window, const QPoint& point)
    {
        QVERIFY(m_app.click(windowOrigin(window) + point));
    }
    // What the QR codes in the window encode; empty when none can be read.
    QStringList qrCodesIn(const QString& window);

    AppDriver m_app;
    int m_port = 0;
};

void TestRemoteJourney::initTestCase()
{
    QString missing;
    if (!AppDriver::toolsInstalled({QStringLiteral("openbox"), QStringLiteral("xdotool"),
                                    QStringLiteral("xprop"), QStringLiteral("xwininfo"),
                                    QStringLiteral("import"), QStringLiteral("zbarimg")},
                                   &missing))
        QSKIP(qPrintable(missing + QStringLiteral(" is not installed")));
    APP_VERIFY(m_app, useTestDesktop());
    APP_VERIFY(m_app, newHome());
    m_port = freePortPair();
    QVERIFY(m_port);
    m_app.seedSettings(
        {{QStringLiteral("browserServerPort"), m_port}, {QStringLiteral("orvale.hasSeenOnboarding"), true}});
    APP_VERIFY(m_app, start());
    APP_VERIFY(m_app, waitForMainWindow());
}

void TestRemoteJourney::cleanupTestCase()
{
    m_app.stop();
}

QStringList TestRemoteJourney::qrCodesIn(const QString& window)
{
    const QString shot = m_app.homeFile(QStringLiteral("sheet.png"));
    QFile::remove(shot);
    // The whole screen: the window manager's frame makes a window's own grab unreliable.
    const QPoint origin = windowOrigin(window);
    m_app.run(QStringLiteral("import"),
              {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("-crop"),
               QStringLiteral("500x500+%1+%2").arg(origin.x()).arg(origin.y()), shot});
    return m_app.run(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"), shot})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void TestRemoteJourney::viewerServerFromTheSheet()
{
    QString main;
    QTRY_VERIFY_WITH_TIMEOUT((main = windowId(QStringLiteral("mainWindowId"))) != QLatin1String("0"), 20000);
    QCOMPARE(xdotool({QStringLiteral("getwindowname"), main}), QStringLiteral("Untitled \u2014 orvale"));
    xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), main});
    QTRY_COMPARE_WITH_TIMEOUT(windowId(QStringLiteral("activeWindowId")), main, 10000);
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+comma")});
    QTRY_COMPARE_WITH_TIMEOUT(probe().value(QStringLiteral("activeWindowClass")).toString(),
                              QStringLiteral("SettingsView"), 20000);
    QString sheet;
    QTRY_VERIFY_WITH_TIMEOUT((sheet = windowId(QStringLiteral("activeWindowId"))) != QLatin1String("0"),
                             5000);
    QCOMPARE(xdotool({QStringLiteral("getwindowname"), sheet}), QStringLiteral("Settings"));
    QVERIFY(m_app.waitFor(
        [](const QVariantMap& state) { return shownPage(state) == QLatin1String("AppearancePage"); }));

    // The sidebar's Remote row, then the switch at the trailing edge of the page's first row.
    click(sheet, QPoint(70, 176));
    QVERIFY(m_app.waitFor(
        [](const QVariantMap& state) { return shownPage(state) == QLatin1String("RemotePage"); }));
    QVERIFY(!accepts(m_port));
    click(sheet, QPoint(469, 64));

    QStringList codes;
    (void)QTest::qWaitFor(
        [&] {
            codes = qrCodesIn(sheet);
            return !codes.isEmpty();
        },
        10000);
    QCOMPARE(codes.size(), 1);
    const QUrl address(codes.constFirst());
    QCOMPARE(address.scheme(), QStringLiteral("http"));
    QCOMPARE(address.port(), m_port);
    QCOMPARE(address.path(), QString());

    // A phone on the network opens the address it scanned.
    QTcpSocket socket;
    socket.connectToHost(address.host() == QLatin1String("localhost") ? QStringLiteral("127.0.0.1")
                                                                      : address.host(),
                         quint16(address.port()));
    QVERIFY(socket.waitForConnected(5000));
    socket.write("GET / HTTP/1.1\r\nHost: " + address.authority().toUtf8() + "\r\n\r\n");
    QByteArray page;
    QVERIFY(QTest::qWaitFor(
        [&] {
            page += socket.readAll();
            return page.contains("</html>") || socket.state() != QAbstractSocket::ConnectedState;
        },
        5000));
    QVERIFY(page.startsWith("HTTP/1.1 200"));
    QVERIFY(page.contains(QByteArray::number(m_port + 1)));
    socket.close();

    click(sheet, QPoint(469, 64));
    QVERIFY(QTest::qWaitFor([&] { return !accepts(m_port) && !accepts(m_port + 1); }, 5000));
    QVERIFY(qrCodesIn(sheet).isEmpty());
}

QTEST_MAIN(TestRemoteJourney)
#include "tst_remotejourney.moc"
