// A presentation dragged from another program onto the running application, through the X server's
// drag-and-drop protocol: the real binary, a window manager, and the pointer moved by xdotool.
#include "app/NotesFixtures.h"
#include "orvale/platform/dbus/DesktopInstance.h"
#include "support/WindowManagerProcess.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs xdotool and answers its output.
QString xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(10000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

Geometry windowGeometry(const QString& window)
{
    Geometry g;
    for (const QString& line :
         xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window})
             .split(QLatin1Char('\n'))) {
        const QString value = line.section(QLatin1Char('='), 1);
        if (line.startsWith(QLatin1String("X=")))
            g.x = value.toInt();
        else if (line.startsWith(QLatin1String("Y=")))
            g.y = value.toInt();
        else if (line.startsWith(QLatin1String("WIDTH=")))
            g.width = value.toInt();
        else if (line.startsWith(QLatin1String("HEIGHT=")))
            g.height = value.toInt();
    }
    return g;
}

void stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished();
    }
}

} // namespace

class DropJourneyTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void deckDraggedFromAnotherProgramBecomesTheDocument();

private:
    QVariantMap probe();
    // A window's X id from the probe, as xdotool takes it; "0" while it is not on the screen.
    QString windowId(const QString& key) { return QString::number(probe().value(key).toULongLong()); }

    QTemporaryDir m_home;
    QString m_name;
    WindowManagerProcess m_windowManager;
    QProcess m_app;
};

void DropJourneyTest::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("No X server (the test command runs this test under xvfb-run)");
    if (!QDBusConnection::sessionBus().isConnected())
        QSKIP("No D-Bus session bus (run the tests under dbus-run-session)");
    for (const char* tool : {"xdotool", "openbox"})
        QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(), tool);

    QVERIFY2(m_windowManager.start(), qPrintable(m_windowManager.error()));

    const QString config = m_home.filePath(QStringLiteral("config/orvale"));
    QVERIFY(QDir().mkpath(config));
    QFile settings(config + QStringLiteral("/orvale.conf"));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write("[General]\norvale.hasSeenOnboarding=true\n");
    settings.close();

    m_name = QStringLiteral("org.orvale.OrvaleTest.Drop%1").arg(QCoreApplication::applicationPid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ORVALE_TEST_PROBE"), QStringLiteral("1"));
    environment.insert(QStringLiteral("ORVALE_TEST_SERVICE_NAME"), m_name);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    m_app.setProcessEnvironment(environment);
    m_app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_app.start(qEnvironmentVariable("ORVALE_BINARY_DIR") + QStringLiteral("/orvale/app/orvale"), {});
    QVERIFY(m_app.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(probe().value(QStringLiteral("mainWindowVisible")).toBool(), 20000);
}

void DropJourneyTest::cleanupTestCase()
{
    stop(m_app);
    m_windowManager.stop();
}

QVariantMap DropJourneyTest::probe()
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(m_name, DesktopInstance::objectPath(m_name),
                                       QStringLiteral("org.orvale.Orvale1.Probe"), QStringLiteral("State"));
    const QDBusReply<QVariantMap> reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 2000);
    return reply.isValid() ? reply.value() : QVariantMap();
}

void DropJourneyTest::deckDraggedFromAnotherProgramBecomesTheDocument()
{
    ZipWriter zip = presentationSkeleton();
    zip.addFile(QStringLiteral("ppt/notesSlides/notesSlide1.xml"),
                notesSlideXml(paragraph(QStringLiteral("Welcome everyone to the launch"))));
    zip.addFile(QStringLiteral("ppt/notesSlides/notesSlide2.xml"),
                notesSlideXml(paragraph(QStringLiteral("Here are the numbers")), QStringLiteral("2")));
    const QString deck = m_home.filePath(QStringLiteral("Launch Talk.pptx"));
    QFile file(deck);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(zip.bytes());
    file.close();

    QProcess source;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    source.setProcessEnvironment(environment);
    source.start(qEnvironmentVariable("ORVALE_BINARY_DIR") +
                     QStringLiteral("/tests/window/orvale-test-dragsource"),
                 {deck});
    QVERIFY(source.waitForStarted());
    const QString sourceWindow =
        xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                 QStringLiteral("--name"), QStringLiteral("^orvale-drag-source$")})
            .section(QLatin1Char('\n'), 0, 0);
    QVERIFY(!sourceWindow.isEmpty());
    QString appWindow;
    QTRY_VERIFY_WITH_TIMEOUT((appWindow = windowId(QStringLiteral("mainWindowId"))) != QLatin1String("0"),
                             10000);

    const Geometry from = windowGeometry(sourceWindow);
    const Geometry to = windowGeometry(appWindow);
    QVERIFY(to.width > 0);
    const QPoint start(from.x + from.width / 2, from.y + from.height / 2);
    // The editor fills the right side of the window, beside the page list.
    const QPoint end(to.x + to.width * 2 / 3, to.y + to.height / 2);
    xdotool({QStringLiteral("mousemove"), QString::number(start.x()), QString::number(start.y())});
    QTest::qWait(200);
    xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    QTest::qWait(200);
    for (int step = 1; step <= 20; ++step) {
        const QPoint at = start + (end - start) * step / 20;
        xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
        QTest::qWait(50);
    }
    QTest::qWait(300);
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});

    QVERIFY(source.waitForFinished(10000));
    QCOMPARE(QString::fromUtf8(source.readAllStandardOutput()).trimmed(), QStringLiteral("taken"));
    // The untouched welcome script is an unsaved change: the drop asks before replacing it.
    QString discard;
    QTRY_VERIFY_WITH_TIMEOUT(
        !(discard = qdbus_cast<QVariantMap>(probe().value(QStringLiteral("modalButtons")))
                        .value(QStringLiteral("Discard"))
                        .toString())
             .isEmpty(),
        20000);
    QTest::qWait(300);
    xdotool({QStringLiteral("mousemove"), discard.section(QLatin1Char(','), 0, 0),
             discard.section(QLatin1Char(','), 1, 1)});
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    const QStringList notes{QStringLiteral("Welcome everyone to the launch"),
                            QStringLiteral("Here are the numbers")};
    QTRY_COMPARE_WITH_TIMEOUT(probe().value(QStringLiteral("pages")).toStringList(), notes, 10000);
    QCOMPARE(probe().value(QStringLiteral("unsaved")).toBool(), false);
}

QTEST_GUILESS_MAIN(DropJourneyTest)
#include "tst_dropjourney.moc"
