#include "orvale/platform/dbus/DesktopInstance.h"
#include "support/WindowManagerProcess.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// The real application under a window manager, driven by xdotool as a person would: open the
// settings sheet with Ctrl+comma, choose the largest text size, close the sheet with Return,
// then read a text and see the prompter use that size.
class TestSettingsJourney : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void fontSizeChosenInTheSheetReachesTheNextReading();

private:
    QVariantMap probe();
    // A window's X id from the probe, as xdotool takes it; "0" while it is not on the screen.
    QString windowId(const QString& key) { return QString::number(probe().value(key).toULongLong()); }
    QString xdotool(const QStringList& arguments, int timeoutMs = 15000);
    static void stop(QProcess& process);

    QTemporaryDir m_home;
    QProcessEnvironment m_environment;
    QString m_binary;
    QString m_name;
    WindowManagerProcess m_windowManager;
    QProcess m_app;
};

void TestSettingsJourney::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("No X server (run the tests under xvfb-run)");
    if (!DesktopInstance::hasSessionBus())
        QSKIP("No D-Bus session bus (run the tests under dbus-run-session)");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
        QSKIP("xdotool and openbox are needed to drive the application");
    m_binary = qEnvironmentVariable("ORVALE_BINARY_DIR") + QStringLiteral("/orvale/app/orvale");
    QVERIFY2(QFileInfo(m_binary).isExecutable(), qPrintable(m_binary));

    m_environment = QProcessEnvironment::systemEnvironment();
    m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    m_environment.remove(QStringLiteral("QT_SCALE_FACTOR"));
    QVERIFY2(m_windowManager.start(m_environment), qPrintable(m_windowManager.error()));

    m_name = QStringLiteral("org.orvale.OrvaleTest.Settings%1").arg(QCoreApplication::applicationPid());
    m_environment.insert(QStringLiteral("ORVALE_TEST_PROBE"), QStringLiteral("1"));
    m_environment.insert(QStringLiteral("ORVALE_TEST_SERVICE_NAME"), m_name);
    m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
    m_environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
    // The onboarding sheet would stand in front of the main window; classic listening keeps the
    // microphone out of the reading.
    QSettings seed(m_home.filePath(QStringLiteral("config/orvale/orvale.conf")), QSettings::IniFormat);
    seed.setValue(QStringLiteral("orvale.hasSeenOnboarding"), true);
    seed.setValue(QStringLiteral("listeningMode"), QStringLiteral("classic"));
    seed.sync();

    m_app.setProcessEnvironment(m_environment);
    m_app.setProgram(m_binary);
    m_app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_app.start();
    QVERIFY(m_app.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QDBusConnection::sessionBus().interface()->isServiceRegistered(m_name).value(),
                             20000);
    QTRY_VERIFY_WITH_TIMEOUT(probe().value(QStringLiteral("mainWindowVisible")).toBool(), 10000);
}

void TestSettingsJourney::cleanupTestCase()
{
    stop(m_app);
    m_windowManager.stop();
}

void TestSettingsJourney::stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished();
    }
}

QVariantMap TestSettingsJourney::probe()
{
    const QDBusMessage call =
        QDBusMessage::createMethodCall(m_name, DesktopInstance::objectPath(m_name),
                                       QStringLiteral("org.orvale.Orvale1.Probe"), QStringLiteral("State"));
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return qdbus_cast<QVariantMap>(reply.arguments().constFirst());
}

QString TestSettingsJourney::xdotool(const QStringList& arguments, int timeoutMs)
{
    QProcess run;
    run.setProcessEnvironment(m_environment);
    run.start(QStringLiteral("xdotool"), arguments);
    if (!run.waitForFinished(timeoutMs)) {
        run.kill();
        run.waitForFinished();
        return {};
    }
    return QString::fromLocal8Bit(run.readAllStandardOutput()).trimmed();
}

void TestSettingsJourney::fontSizeChosenInTheSheetReachesTheNextReading()
{
    QString main;
    QTRY_VERIFY_WITH_TIMEOUT((main = windowId(QStringLiteral("mainWindowId"))) != QLatin1String("0"), 10000);
    QCOMPARE(xdotool({"getwindowname", main}), QStringLiteral("Untitled \u2014 orvale"));
    xdotool({"windowactivate", "--sync", main});
    QTRY_COMPARE_WITH_TIMEOUT(windowId(QStringLiteral("activeWindowId")), main, 10000);
    xdotool({"key", "--clearmodifiers", "ctrl+comma"});
    // The sheet is modal, so it is the active window once it is up.
    QTRY_COMPARE_WITH_TIMEOUT(probe().value(QStringLiteral("activeWindowClass")).toString(),
                              QStringLiteral("SettingsView"), 10000);
    QString sheet;
    QTRY_VERIFY_WITH_TIMEOUT((sheet = windowId(QStringLiteral("activeWindowId"))) != QLatin1String("0"),
                             5000);
    QCOMPARE(xdotool({"getwindowname", sheet}), QStringLiteral("Settings"));

    // The sheet opens on Appearance; the fourth size card ("XL") sits at the right end of the
    // second row of cards: sidebar 156, page padding 16, four cards 72 wide and 8 apart.
    xdotool({"mousemove", "--window", sheet, "448", "184"});
    xdotool({"click", "1"});
    const QString file = m_home.filePath(QStringLiteral("config/orvale/orvale.conf"));
    const auto stored = [&file] {
        return QSettings(file, QSettings::IniFormat).value(QStringLiteral("fontSizePreset")).toString();
    };
    QTRY_COMPARE_WITH_TIMEOUT(stored(), QStringLiteral("xl"), 5000);

    // Return reaches Done wherever the focus is.
    xdotool({"key", "--window", sheet, "Return"});
    QTRY_COMPARE_WITH_TIMEOUT(windowId(QStringLiteral("activeWindowId")), main, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(xdotool({"getactivewindow"}), main, 5000);
    QCOMPARE(stored(), QStringLiteral("xl"));

    // The next reading draws its text at the chosen size (24 points, set as pixels).
    QProcess second;
    second.setProcessEnvironment(m_environment);
    second.start(m_binary, {QStringLiteral("orvale://read?text=Settings%20reach%20the%20prompter")});
    QVERIFY(second.waitForFinished(15000));
    QTRY_COMPARE_WITH_TIMEOUT(probe().value(QStringLiteral("overlayWords")).toStringList(),
                              QStringList({"Settings", "reach", "the", "prompter"}), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(probe().value(QStringLiteral("overlayTextPixelSize")).toInt(), 24, 5000);
}

QTEST_MAIN(TestSettingsJourney)
#include "tst_settingsjourney.moc"
