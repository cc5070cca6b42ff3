#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

// The main window and its sheets as a person meets them on the real program: an X server of
// the test's own with openbox, a private session bus, keys from xdotool. The program's state
// is read through its test probe; what lies on the screen is read from the X server.
class WindowJourneyTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void windowComesBackWhereItWasWithItsSheet();
    void shortcutsAndCloseButtonReachPastTheSettingsSheet();
    void quitFromTheOnboardingSheet();

private:
    std::unique_ptr<QProcess> startHelper(const QString& program, const QStringList& arguments);
    QProcessEnvironment appEnvironment() const;
    void writeSettings(const QByteArray& settings);
    void startApp();
    // A second launch of the program, as from a link or the desktop's launcher.
    void launchAgain(const QStringList& arguments);
    QVariantMap probe();
    bool xdotool(const QStringList& arguments, QString* output = nullptr);
    // The window's place and size on the screen, as the X server has it.
    QRect windowGeometry(qulonglong window);
    qulonglong mainWindow();
    qulonglong settingsSheet();
    bool waitForActiveWindow(const QString& className);
    bool clickModalButton(const QString& label);
    // A click on the close button of the window's frame.
    void pressCloseButton(qulonglong window);
    void typeIntoScript(const QString& text);
    void quitThroughDiscard();

    QString m_binary;
    QString m_display;
    QString m_busAddress;
    std::unique_ptr<QProcess> m_xserver;
    std::unique_ptr<QProcess> m_windowManager;
    std::unique_ptr<QProcess> m_bus;
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<QProcess> m_app;
    QString m_name;
    int m_journey = 0;
};

namespace {

constexpr int startTimeoutMs = 60000;
constexpr int quitTimeoutMs = 2000;
const QString busConnection = QStringLiteral("windowjourney");
const QByteArray returningUser = "[General]\norvale.hasSeenOnboarding=true\nlisteningMode=classic\n";

QString firstLine(QProcess& process)
{
    QElapsedTimer clock;
    clock.start();
    while (!process.canReadLine() && clock.elapsed() < 20000 && process.state() == QProcess::Running)
        process.waitForReadyRead(500);
    return QString::fromUtf8(process.readLine()).trimmed();
}

} // namespace

std::unique_ptr<QProcess> WindowJourneyTest::startHelper(const QString& program, const QStringList& arguments)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!m_display.isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), m_display);
    process->setProcessEnvironment(environment);
    process->setProgram(program);
    process->setArguments(arguments);
    process->start();
    return process->waitForStarted() ? std::move(process) : nullptr;
}

void WindowJourneyTest::initTestCase()
{
    for (const char* tool : {"Xvfb", "openbox", "xdotool", "dbus-daemon"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool))));
    }
    m_binary = qEnvironmentVariable("ORVALE_BINARY_DIR") + QStringLiteral("/orvale/app/orvale");
    QVERIFY2(QFileInfo(m_binary).isExecutable(), qPrintable(m_binary));

    m_xserver = startHelper(QStringLiteral("Xvfb"),
                            {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                             QStringLiteral("0"), QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                             QStringLiteral("tcp")});
    QVERIFY(m_xserver);
    const QString number = firstLine(*m_xserver);
    QVERIFY2(!number.isEmpty(), "Xvfb named no display");
    m_display = QLatin1Char(':') + number;
    m_windowManager = startHelper(QStringLiteral("openbox"), {});
    QVERIFY(m_windowManager);
    m_bus =
        startHelper(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                    QStringLiteral("--print-address=1")});
    QVERIFY(m_bus);
    m_busAddress = firstLine(*m_bus);
    QVERIFY2(!m_busAddress.isEmpty(), "dbus-daemon named no address");
    QVERIFY(QDBusConnection::connectToBus(m_busAddress, busConnection).isConnected());
    // The window manager is up once it names the current desktop.
    QTRY_VERIFY_WITH_TIMEOUT(xdotool({QStringLiteral("get_desktop")}), 20000);
}

void WindowJourneyTest::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus(busConnection);
    for (std::unique_ptr<QProcess>* helper : {&m_windowManager, &m_bus, &m_xserver}) {
        if (*helper && (*helper)->state() != QProcess::NotRunning) {
            (*helper)->terminate();
            if (!(*helper)->waitForFinished(5000))
                (*helper)->kill();
            (*helper)->waitForFinished();
        }
    }
}

void WindowJourneyTest::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    QFile::setPermissions(m_home->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_name = QStringLiteral("org.orvale.OrvaleWindowJourney.P%1.J%2")
                 .arg(QCoreApplication::applicationPid())
                 .arg(++m_journey);
}

void WindowJourneyTest::cleanup()
{
    if (m_app && m_app->state() != QProcess::NotRunning) {
        m_app->kill();
        m_app->waitForFinished();
    }
    m_app.reset();
}

QProcessEnvironment WindowJourneyTest::appEnvironment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORMTHEME", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION",
                             "XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID", "WAYLAND_DISPLAY"})
        environment.remove(QString::fromLatin1(name));
    const QString home = m_home->path();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
    environment.insert(QStringLiteral("ORVALE_TEST_PROBE"), QStringLiteral("1"));
    environment.insert(QStringLiteral("ORVALE_TEST_SERVICE_NAME"), m_name);
    return environment;
}

void WindowJourneyTest::writeSettings(const QByteArray& settings)
{
    QVERIFY(QDir().mkpath(m_home->filePath(QStringLiteral("config/orvale"))));
    QFile file(m_home->filePath(QStringLiteral("config/orvale/orvale.conf")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(settings);
}

void WindowJourneyTest::startApp()
{
    m_app = std::make_unique<QProcess>();
    m_app->setProcessEnvironment(appEnvironment());
    m_app->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_app->setWorkingDirectory(m_home->path());
    m_app->start(m_binary, {});
    QVERIFY(m_app->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(probe().value(QStringLiteral("mainWindowVisible")).toBool(), startTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(mainWindow() != 0, 10000);
}

void WindowJourneyTest::launchAgain(const QStringList& arguments)
{
    QProcess second;
    second.setProcessEnvironment(appEnvironment());
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    second.start(m_binary, arguments);
    QVERIFY(second.waitForFinished(15000));
    QCOMPARE(second.exitCode(), 0);
}

QVariantMap WindowJourneyTest::probe()
{
    const QDBusMessage call = QDBusMessage::createMethodCall(
        m_name, QLatin1Char('/') + QString(m_name).replace(QLatin1Char('.'), QLatin1Char('/')),
        QStringLiteral("org.orvale.Orvale1.Probe"), QStringLiteral("State"));
    const QDBusMessage reply = QDBusConnection(busConnection).call(call, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    QVariantMap state = qdbus_cast<QVariantMap>(reply.arguments().constFirst());
    for (const char* map : {"modalButtons", "sheets"})
        state.insert(QString::fromLatin1(map),
                     qdbus_cast<QVariantMap>(state.value(QString::fromLatin1(map))));
    return state;
}

bool WindowJourneyTest::xdotool(const QStringList& arguments, QString* output)
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral("xdotool"), arguments);
    const bool done =
        tool.waitForFinished(10000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    if (output)
        *output = QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    return done;
}

QRect WindowJourneyTest::windowGeometry(qulonglong window)
{
    QString shell;
    if (!window ||
        !xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::number(window)},
                 &shell))
        return {};
    QRect geometry;
    for (const QString& line : shell.split(QLatin1Char('\n'))) {
        const int value = line.section(QLatin1Char('='), 1).toInt();
        if (line.startsWith(QLatin1String("X=")))
            geometry.moveLeft(value);
        else if (line.startsWith(QLatin1String("Y=")))
            geometry.moveTop(value);
        else if (line.startsWith(QLatin1String("WIDTH=")))
            geometry.setWidth(value);
        else if (line.startsWith(QLatin1String("HEIGHT=")))
            geometry.setHeight(value);
    }
    return geometry;
}

qulonglong WindowJourneyTest::mainWindow()
{
    return probe().value(QStringLiteral("mainWindowId")).toULongLong();
}

qulonglong WindowJourneyTest::settingsSheet()
{
    return probe()
        .value(QStringLiteral("sheets"))
        .toMap()
        .value(QStringLiteral("SettingsView"))
        .toULongLong();
}

bool WindowJourneyTest::waitForActiveWindow(const QString& className)
{
    return QTest::qWaitFor(
        [&] { return probe().value(QStringLiteral("activeWindowClass")).toString() == className; }, 20000);
}

bool WindowJourneyTest::clickModalButton(const QString& label)
{
    if (!waitForActiveWindow(QStringLiteral("QMessageBox")))
        return false;
    QString where;
    const bool shown = QTest::qWaitFor(
        [&] {
            where = probe().value(QStringLiteral("modalButtons")).toMap().value(label).toString();
            return !where.isEmpty();
        },
        20000);
    if (!shown)
        return false;
    const QStringList xy = where.split(QLatin1Char(','));
    if (xy.size() != 2)
        return false;
    return xdotool({QStringLiteral("mousemove"), xy.at(0), xy.at(1)}) &&
           xdotool({QStringLiteral("click"), QStringLiteral("1")});
}

void WindowJourneyTest::pressCloseButton(qulonglong window)
{
    // The window manager's frame is the window's parent; its close button is the last one on
    // the right of the title bar.
    QProcess info;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    info.setProcessEnvironment(environment);
    info.start(QStringLiteral("xwininfo"),
               {QStringLiteral("-children"), QStringLiteral("-id"), QString::number(window)});
    QVERIFY(info.waitForFinished(10000));
    const QString tree = QString::fromUtf8(info.readAllStandardOutput());
    const qsizetype at = tree.indexOf(QLatin1String("Parent window id: "));
    QVERIFY(at >= 0);
    bool ok = false;
    const qulonglong frame = tree.mid(at + 18).section(QLatin1Char(' '), 0, 0).toULongLong(&ok, 16);
    QVERIFY(ok && frame);
    const QRect outer = windowGeometry(frame);
    QVERIFY(outer.isValid());
    const int x = outer.right() - 11;
    const int y = outer.top() + 8;
    QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(x), QString::number(y)}));
    QVERIFY(xdotool({QStringLiteral("click"), QStringLiteral("1")}));
}

void WindowJourneyTest::typeIntoScript(const QString& text)
{
    QTRY_COMPARE_WITH_TIMEOUT(probe().value(QStringLiteral("focusClass")).toString(),
                              QStringLiteral("HighlightingTextEditor"), 10000);
    QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), text}));
    QTRY_VERIFY_WITH_TIMEOUT(
        probe().value(QStringLiteral("pages")).toStringList().value(0).contains(text.trimmed()), 10000);
}

void WindowJourneyTest::quitThroughDiscard()
{
    QVERIFY(clickModalButton(QStringLiteral("Discard")));
    QVERIFY2(m_app->waitForFinished(quitTimeoutMs), "Discard did not end the program within 2 s");
    QCOMPARE(m_app->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_app->exitCode(), 0);
}

void WindowJourneyTest::windowComesBackWhereItWasWithItsSheet()
{
    writeSettings(returningUser);
    startApp();
    const qulonglong window = mainWindow();
    // Somewhere the window manager would not choose by itself.
    QVERIFY(xdotool({QStringLiteral("windowsize"), QString::number(window), QStringLiteral("700"),
                     QStringLiteral("460")}));
    QVERIFY(xdotool({QStringLiteral("windowmove"), QString::number(window), QStringLiteral("150"),
                     QStringLiteral("110")}));
    QTRY_COMPARE_WITH_TIMEOUT(windowGeometry(window).size(), QSize(700, 460), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(windowGeometry(window).topLeft().x() >= 150, 10000);
    const QRect before = windowGeometry(window);

    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+comma")}));
    QTRY_VERIFY_WITH_TIMEOUT(settingsSheet() != 0, 10000);
    QVERIFY(waitForActiveWindow(QStringLiteral("SettingsView")));
    const QRect sheetBefore = windowGeometry(settingsSheet());
    QVERIFY2(before.contains(sheetBefore.center()), "the sheet does not sit on its window");

    // A reading from a link hides the window; Esc ends it.
    launchAgain({QStringLiteral("orvale://read?text=") +
                 QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("A short reading.")))});
    QTRY_VERIFY_WITH_TIMEOUT(probe().value(QStringLiteral("overlayVisible")).toBool(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!probe().value(QStringLiteral("mainWindowVisible")).toBool(), 10000);
    QVERIFY(settingsSheet() == 0);
    // The prompter takes the keyboard once clicked, at its top edge where nothing reacts.
    const QRect overlay = windowGeometry(probe().value(QStringLiteral("overlayWindowId")).toULongLong());
    QVERIFY(overlay.isValid());
    QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(overlay.center().x()),
                     QString::number(overlay.top() + 3)}));
    QVERIFY(QTest::qWaitFor(
        [&] {
            xdotool({QStringLiteral("click"), QStringLiteral("1")});
            xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
            return QTest::qWaitFor([&] { return !probe().value(QStringLiteral("overlayVisible")).toBool(); },
                                   500);
        },
        10000));
    // Back from the desktop's launcher, if the end of the reading did not bring it already.
    if (!QTest::qWaitFor([&] { return probe().value(QStringLiteral("mainWindowVisible")).toBool(); }, 2000))
        launchAgain({});
    QTRY_VERIFY_WITH_TIMEOUT(probe().value(QStringLiteral("mainWindowVisible")).toBool(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(settingsSheet() != 0, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(windowGeometry(window), before, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(windowGeometry(settingsSheet()), sheetBefore, 5000);
}

void WindowJourneyTest::shortcutsAndCloseButtonReachPastTheSettingsSheet()
{
    writeSettings(returningUser);
    startApp();
    typeIntoScript(QStringLiteral("Unsaved "));
    const auto openSettings = [this] {
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+comma")}));
        QTRY_VERIFY_WITH_TIMEOUT(settingsSheet() != 0, 10000);
        QVERIFY(waitForActiveWindow(QStringLiteral("SettingsView")));
    };

    // The window's close button closes the sheet and asks about the unsaved script.
    openSettings();
    pressCloseButton(mainWindow());
    QVERIFY2(clickModalButton(QStringLiteral("Cancel")), "the close button did nothing behind the sheet");
    QTRY_COMPARE_WITH_TIMEOUT(settingsSheet(), 0ull, 10000);
    QVERIFY(m_app->state() == QProcess::Running);

    // Ctrl+S behind the sheet asks where to save.
    QVERIFY(waitForActiveWindow(QStringLiteral("ContentView")));
    openSettings();
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+s")}));
    QVERIFY2(waitForActiveWindow(QStringLiteral("QFileDialog")), "Ctrl+S did nothing behind the sheet");
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    QTRY_VERIFY_WITH_TIMEOUT(
        probe().value(QStringLiteral("activeWindowClass")).toString() != QLatin1String("QFileDialog"), 10000);
    QVERIFY(settingsSheet() != 0);

    // Ctrl+Q likewise, and Discard ends the program.
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+q")}));
    quitThroughDiscard();
}

void WindowJourneyTest::quitFromTheOnboardingSheet()
{
    startApp();
    QTRY_VERIFY_WITH_TIMEOUT(probe().value(QStringLiteral("onboardingVisible")).toBool(), 20000);
    QVERIFY(waitForActiveWindow(QStringLiteral("QDialog")));
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+q")}));
    // The welcome script may count as unsaved work; then the question comes first.
    QElapsedTimer clock;
    clock.start();
    while (m_app->state() == QProcess::Running && clock.elapsed() < 10000) {
        if (probe().value(QStringLiteral("modalButtons")).toMap().contains(QStringLiteral("Discard"))) {
            quitThroughDiscard();
            return;
        }
        m_app->waitForFinished(100);
    }
    QVERIFY2(m_app->state() == QProcess::NotRunning, "Ctrl+Q did nothing behind the onboarding sheet");
    QCOMPARE(m_app->exitCode(), 0);
}

QTEST_GUILESS_MAIN(WindowJourneyTest)
#include "tst_windowjourney.moc"
