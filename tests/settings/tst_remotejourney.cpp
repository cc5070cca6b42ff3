#include "orvale/platform/dbus/DesktopInstance.h"
#include "remote/RemoteTestSupport.h"
#include "support/WindowManagerProcess.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace remotetest;

namespace {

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
    static QString run(const QString& program, const QStringList& arguments, int* exitCode = nullptr);
    QString tool(const char* name) const { return QStandardPaths::findExecutable(QString::fromLatin1(name)); }
    QString xdotool(const QStringList& arguments) { return run(m_xdotool, arguments); }
    // The program's state through its test probe on the session bus.
    QVariantMap probe();
    // A window's X id from the probe, as xdotool takes it; "0" while it is not on the screen.
    QString windowId(const QString& key) { return QString::number(probe().value(key).toULongLong()); }
    QPoint windowOrigin(const QString& window);
    // At a point of the window's own area.
    void click(const QString& window, const QPoint& point);
    // What the QR codes in the window encode; empty when none can be read.
    QStringList qrCodesIn(const QString& window);

    QTemporaryDir m_home;
    QString m_xdotool;
    QString m_name;
    WindowManagerProcess m_windowManager;
    QProcess m_app;
    int m_port = 0;
};

QString TestRemoteJourney::run(const QString& program, const QStringList& arguments, int* exitCode)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(15000)) {
        process.kill();
        process.waitForFinished();
    }
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

void TestRemoteJourney::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("No X server (run the tests under xvfb-run)");
    if (!DesktopInstance::hasSessionBus())
        QSKIP("No D-Bus session bus (run the tests under dbus-run-session)");
    m_xdotool = tool("xdotool");
    for (const char* needed : {"xdotool", "xwininfo", "xprop", "openbox", "import", "zbarimg"}) {
        if (tool(needed).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QLatin1String(needed))));
    }
    const QString binary = qEnvironmentVariable("ORVALE_BINARY_DIR") + QStringLiteral("/orvale/app/orvale");
    QVERIFY2(QFileInfo(binary).isExecutable(), qPrintable(binary));

    m_port = freePortPair();
    QVERIFY(m_port);
    const QString config = m_home.filePath(QStringLiteral("config"));
    {
        QSettings seeded(config + QStringLiteral("/orvale/orvale.conf"), QSettings::IniFormat);
        seeded.setValue(QStringLiteral("browserServerPort"), m_port);
        seeded.setValue(QStringLiteral("orvale.hasSeenOnboarding"), true);
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("ORVALE_TEST_PROBE"), QStringLiteral("1"));
    m_name = QStringLiteral("org.orvale.OrvaleTest.Journey%1").arg(QCoreApplication::applicationPid());
    environment.insert(QStringLiteral("ORVALE_TEST_SERVICE_NAME"), m_name);

    QVERIFY2(m_windowManager.start(environment), qPrintable(m_windowManager.error()));

    m_app.setProcessEnvironment(environment);
    m_app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_app.start(binary, {});
    QVERIFY(m_app.waitForStarted());
}

void TestRemoteJourney::cleanupTestCase()
{
    if (m_app.state() != QProcess::NotRunning) {
        m_app.terminate();
        if (!m_app.waitForFinished(5000)) {
            m_app.kill();
            m_app.waitForFinished();
        }
    }
    m_windowManager.stop();
}

QVariantMap TestRemoteJourney::probe()
{
    const QDBusMessage call =
        QDBusMessage::createMethodCall(m_name, DesktopInstance::objectPath(m_name),
                                       QStringLiteral("org.orvale.Orvale1.Probe"), QStringLiteral("State"));
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return qdbus_cast<QVariantMap>(reply.arguments().constFirst());
}

QPoint TestRemoteJourney::windowOrigin(const QString& window)
{
    // xwininfo reports where the client area really is inside the window manager's frame.
    const QString info = run(tool("xwininfo"), {QStringLiteral("-id"), window});
    const QRegularExpressionMatch x =
        QRegularExpression(QStringLiteral("Absolute upper-left X:\\s*(-?\\d+)")).match(info);
    const QRegularExpressionMatch y =
        QRegularExpression(QStringLiteral("Absolute upper-left Y:\\s*(-?\\d+)")).match(info);
    return {x.captured(1).toInt(), y.captured(1).toInt()};
}

void TestRemoteJourney::click(const QString& window, const QPoint& point)
{
    const QPoint at = windowOrigin(window) + point;
    // Waiting for the pointer to arrive would hang when it is already there.
    xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
    QTest::qWait(100);
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
}

QStringList TestRemoteJourney::qrCodesIn(const QString& window)
{
    const QString shot = m_home.filePath(QStringLiteral("sheet.png"));
    QFile::remove(shot);
    // The whole screen: the window manager's frame makes a window's own grab unreliable.
    const QPoint origin = windowOrigin(window);
    run(tool("import"), {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("-crop"),
                         QStringLiteral("500x500+%1+%2").arg(origin.x()).arg(origin.y()), shot});
    return run(tool("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"), shot})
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
    QTest::qWait(300);

    // The sidebar's Remote row, then the switch at the trailing edge of the page's first row.
    click(sheet, QPoint(70, 176));
    QTest::qWait(300);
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
