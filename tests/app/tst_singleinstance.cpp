/*
 * Runs the built application as a separate process under a private D-Bus name, then starts the
 * same binary again and watches what the first process does. launch() gives the second process's
 * exit code, and probe() asks the first for its state over the bus, so the tests see both ends of
 * the handover. One first process serves the whole class: the tests run in declaration order and
 * build on the state the one before left.
 */
#include "orvale/platform/dbus/DesktopInstance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Starts the real application, then launches it again the ways the desktop does.
class SingleInstanceTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void urlFromASecondLaunchIsRead();
    void launchWithoutArgumentsReopens();
    void servicesEntryWithEmptyClipboard();

private:
    QVariantMap probe();
    int launch(const QStringList& arguments, QByteArray* errorOutput = nullptr);

    // Declared before m_first, so the folder is removed only after the process object is gone.
    QTemporaryDir m_home;
    QProcessEnvironment m_environment;
    QString m_binary;
    QString m_name;
    QProcess m_first;
};

void SingleInstanceTest::initTestCase()
{
    // A skip here skips every test of the class.
    if (!DesktopInstance::hasSessionBus())
        QSKIP("No D-Bus session bus (run the tests under dbus-run-session)");
    m_binary = qEnvironmentVariable("ORVALE_BINARY_DIR") + QStringLiteral("/orvale/app/orvale");
    QVERIFY2(QFileInfo(m_binary).isExecutable(), qPrintable(m_binary));
    // The process id keeps parallel runs apart, and away from an instance the user has running.
    m_name = QStringLiteral("org.orvale.OrvaleTest.App%1").arg(QCoreApplication::applicationPid());
    m_environment = QProcessEnvironment::systemEnvironment();
    m_environment.insert(QStringLiteral("ORVALE_TEST_PROBE"), QStringLiteral("1"));
    m_environment.insert(QStringLiteral("ORVALE_TEST_SERVICE_NAME"), m_name);
    // Settings and data go to the temporary folder, so the user's own are neither read nor
    // changed.
    m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
    m_environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
    // Under xvfb-run the application runs on the X server; otherwise offscreen.
    m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), qEnvironmentVariableIsEmpty("DISPLAY")
                                                                ? QStringLiteral("offscreen")
                                                                : QStringLiteral("xcb"));

    m_first.setProcessEnvironment(m_environment);
    m_first.setProgram(m_binary);
    m_first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_first.start();
    QVERIFY(m_first.waitForStarted());
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    // waitForStarted() only says that the process exists. Until it owns the name, a second launch
    // would find no one to hand over to.
    QTRY_VERIFY_WITH_TIMEOUT(bus->isServiceRegistered(m_name).value(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(probe().value(QStringLiteral("mainWindowVisible")).toBool(), 10000);
    QVERIFY(!probe().value(QStringLiteral("launchedExternally")).toBool());
}

void SingleInstanceTest::cleanupTestCase()
{
    // Still not running when initTestCase() skipped. Otherwise it gets five seconds to end by
    // itself before it is killed.
    if (m_first.state() != QProcess::NotRunning) {
        m_first.terminate();
        if (!m_first.waitForFinished(5000)) {
            m_first.kill();
            m_first.waitForFinished();
        }
    }
}

QVariantMap SingleInstanceTest::probe()
{
    const QDBusMessage call =
        QDBusMessage::createMethodCall(m_name, DesktopInstance::objectPath(m_name),
                                       QStringLiteral("org.orvale.Orvale1.Probe"), QStringLiteral("State"));
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    // An error, a timeout or an empty reply becomes an empty map, whose values read as false or an
    // empty list; a polling caller waiting for a value simply tries again.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return qdbus_cast<QVariantMap>(reply.arguments().constFirst());
}

// Returns the exit code, or -1 when the process crashed or had to be killed after 20 s.
// errorOutput is filled only if it finished in time.
int SingleInstanceTest::launch(const QStringList& arguments, QByteArray* errorOutput)
{
    QProcess second;
    second.setProcessEnvironment(m_environment);
    second.start(m_binary, arguments);
    if (!second.waitForFinished(20000)) {
        second.kill();
        second.waitForFinished();
        return -1;
    }
    if (errorOutput)
        *errorOutput = second.readAllStandardError();
    return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
}

void SingleInstanceTest::urlFromASecondLaunchIsRead()
{
    // Each %20 decodes to a space, so the text reaches the overlay as four words. The second
    // process has already ended with 0 by then, which is why the words are polled for.
    QCOMPARE(launch({QStringLiteral("orvale://read?text=Hello%20from%20the%20desktop")}), 0);
    QTRY_COMPARE_WITH_TIMEOUT(probe().value(QStringLiteral("overlayWords")).toStringList(),
                              (QStringList{QStringLiteral("Hello"), QStringLiteral("from"),
                                           QStringLiteral("the"), QStringLiteral("desktop")}),
                              10000);
    QVERIFY(probe().value(QStringLiteral("launchedExternally")).toBool());
    QTRY_VERIFY(!probe().value(QStringLiteral("mainWindowVisible")).toBool());
    QCOMPARE(m_first.state(), QProcess::Running);
}

void SingleInstanceTest::launchWithoutArgumentsReopens()
{
    QCOMPARE(launch({}), 0);
    // The URL test left this flag set and the window hidden; a plain launch must undo both.
    QTRY_VERIFY(!probe().value(QStringLiteral("launchedExternally")).toBool());
    QTRY_VERIFY(probe().value(QStringLiteral("mainWindowVisible")).toBool());
}

void SingleInstanceTest::servicesEntryWithEmptyClipboard()
{
    QByteArray errorOutput;
    // The failure has to travel back: exit code and message belong to the second process, while
    // the first keeps running.
    QCOMPARE(launch({QStringLiteral("--read-clipboard")}, &errorOutput), 1);
    QVERIFY2(errorOutput.contains("No text found on pasteboard"), errorOutput.constData());
    QCOMPARE(m_first.state(), QProcess::Running);
}

// The test itself only handles processes and D-Bus; the windows belong to the application it
// starts.
QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "tst_singleinstance.moc"
