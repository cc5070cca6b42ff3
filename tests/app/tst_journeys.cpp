#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>

#include <sys/resource.h>

#include <csignal>
#include <memory>

// What a person does with the real program: an X server of the test's own with a window
// manager, a private session bus, fresh settings for every journey, keys and clicks from
// xdotool. The program's state is read through its test probe on the bus.
class JourneysTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void firstStartWriteSaveAndQuit();
    void quitWithUnsavedPagesAndDiscard();
    void secondLaunchIsAnsweredWhileTheQuestionIsOpen();
    void saveAsCompletesTheDocumentExtension();
    void filesFromOutside_data();
    void filesFromOutside();
    void windowComesBackAfterALinkReading();
    void emptyLinkAndEmptyClipboardKeepTheWindow_data();
    void emptyLinkAndEmptyClipboardKeepTheWindow();
    void quitDuringADirectorSessionKeepsTheListeningMode();
    void saveThatDoesNotFitKeepsTheFileAndTheProgram();

private:
    std::unique_ptr<QProcess> startHelper(const QString& program, const QStringList& arguments);
    QProcessEnvironment appEnvironment() const;
    // `fileSizeLimit`: the program's files end there, as on a full disk (0: no limit).
    void startApp(const QStringList& arguments = {}, rlim_t fileSizeLimit = 0);
    // Settings written before the program starts, as a person's earlier runs left them.
    void seedSettings(const QVariantMap& values);
    QString settingsFile() const;
    QVariantMap probe();
    bool xdotool(const QStringList& arguments, QString* output = nullptr);
    // The title the window manager shows for the active window.
    QString activeWindowName();
    // Waits until the program reports an active window of this class.
    bool waitForActiveWindow(const QString& className);
    bool clickModalButton(const QString& label);
    void leaveOnboarding();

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
const QString busConnection = QStringLiteral("journeys");

// The first line a helper prints: the display number or the bus address it chose.
QString firstLine(QProcess& process)
{
    QElapsedTimer clock;
    clock.start();
    while (!process.canReadLine() && clock.elapsed() < 20000 && process.state() == QProcess::Running)
        process.waitForReadyRead(500);
    return QString::fromUtf8(process.readLine()).trimmed();
}

} // namespace

std::unique_ptr<QProcess> JourneysTest::startHelper(const QString& program, const QStringList& arguments)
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

void JourneysTest::initTestCase()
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

void JourneysTest::cleanupTestCase()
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

void JourneysTest::init()
{
    // Settings start afresh: a home of its own, so the walkthrough shows again.
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    QFile::setPermissions(m_home->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_name = QStringLiteral("org.orvale.OrvaleJourney.P%1.J%2")
                 .arg(QCoreApplication::applicationPid())
                 .arg(++m_journey);
}

void JourneysTest::cleanup()
{
    if (m_app && m_app->state() != QProcess::NotRunning) {
        m_app->kill();
        m_app->waitForFinished();
    }
    m_app.reset();
}

QProcessEnvironment JourneysTest::appEnvironment() const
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

void JourneysTest::startApp(const QStringList& arguments, rlim_t fileSizeLimit)
{
    m_app = std::make_unique<QProcess>();
    if (fileSizeLimit > 0) {
        m_app->setChildProcessModifier([fileSizeLimit] {
            // A write past the limit then fails with an error instead of ending the program.
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = fileSizeLimit;
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
    }
    m_app->setProcessEnvironment(appEnvironment());
    m_app->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_app->setWorkingDirectory(m_home->path());
    m_app->start(m_binary, arguments);
    QVERIFY(m_app->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(probe().value(QStringLiteral("mainWindowVisible")).toBool(), startTimeoutMs);
}

QString JourneysTest::settingsFile() const
{
    return m_home->filePath(QStringLiteral("config/orvale/orvale.conf"));
}

void JourneysTest::seedSettings(const QVariantMap& values)
{
    QSettings seeded(settingsFile(), QSettings::IniFormat);
    for (auto it = values.begin(); it != values.end(); ++it)
        seeded.setValue(it.key(), it.value());
}

QVariantMap JourneysTest::probe()
{
    const QDBusMessage call = QDBusMessage::createMethodCall(
        m_name, QLatin1Char('/') + QString(m_name).replace(QLatin1Char('.'), QLatin1Char('/')),
        QStringLiteral("org.orvale.Orvale1.Probe"), QStringLiteral("State"));
    const QDBusMessage reply = QDBusConnection(busConnection).call(call, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    QVariantMap state = qdbus_cast<QVariantMap>(reply.arguments().constFirst());
    state.insert(QStringLiteral("modalButtons"),
                 qdbus_cast<QVariantMap>(state.value(QStringLiteral("modalButtons"))));
    return state;
}

bool JourneysTest::xdotool(const QStringList& arguments, QString* output)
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

QString JourneysTest::activeWindowName()
{
    QString name;
    xdotool({QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")}, &name);
    return name;
}

bool JourneysTest::waitForActiveWindow(const QString& className)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 20000) {
        if (probe().value(QStringLiteral("activeWindowClass")).toString() == className)
            return true;
        QTest::qWait(100);
    }
    return false;
}

bool JourneysTest::clickModalButton(const QString& label)
{
    // Its place on the screen is known once the window manager has shown and focused it.
    if (!waitForActiveWindow(QStringLiteral("QMessageBox")))
        return false;
    QString where;
    QElapsedTimer clock;
    clock.start();
    while (where.isEmpty() && clock.elapsed() < 20000) {
        where = probe().value(QStringLiteral("modalButtons")).toMap().value(label).toString();
        if (where.isEmpty())
            QTest::qWait(100);
    }
    const QStringList xy = where.split(QLatin1Char(','));
    if (xy.size() != 2)
        return false;
    return xdotool({QStringLiteral("mousemove"), xy.at(0), xy.at(1)}) &&
           xdotool({QStringLiteral("click"), QStringLiteral("1")});
}

void JourneysTest::leaveOnboarding()
{
    QTRY_VERIFY_WITH_TIMEOUT(probe().value(QStringLiteral("onboardingVisible")).toBool(), 20000);
    QVERIFY(waitForActiveWindow(QStringLiteral("QDialog")));
    // Next, Next, Get started: the primary button is the sheet's default.
    for (int step = 0; step < 3; ++step) {
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        QTest::qWait(200);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!probe().value(QStringLiteral("onboardingVisible")).toBool(), 10000);
    // The keyboard lands in the script editor.
    QTRY_COMPARE_WITH_TIMEOUT(probe().value(QStringLiteral("focusClass")).toString(),
                              QStringLiteral("HighlightingTextEditor"), 10000);
}

void JourneysTest::firstStartWriteSaveAndQuit()
{
    startApp();
    leaveOnboarding();
    const QString sentence = QStringLiteral("This sentence was typed by a person.");
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")}));
    QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), sentence}));
    QTRY_COMPARE_WITH_TIMEOUT(probe().value(QStringLiteral("pages")).toStringList(), QStringList{sentence},
                              10000);

    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+s")}));
    QVERIFY(waitForActiveWindow(QStringLiteral("QFileDialog")));
    // The name field has the focus with the proposed name selected.
    const QString path = m_home->filePath(QStringLiteral("talk.orvale"));
    QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("10"), path}));
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), 10000);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), (QStringLiteral("[\"") + sentence + QStringLiteral("\"]")).toUtf8());
    QVERIFY(waitForActiveWindow(QStringLiteral("ContentView")));
    QTRY_COMPARE_WITH_TIMEOUT(activeWindowName(), QStringLiteral("talk \u2014 orvale"), 10000);

    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+q")}));
    QVERIFY2(m_app->waitForFinished(quitTimeoutMs), "Ctrl+Q did not end the program within 2 s");
    QCOMPARE(m_app->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_app->exitCode(), 0);
}

void JourneysTest::quitWithUnsavedPagesAndDiscard()
{
    startApp();
    leaveOnboarding();
    QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"),
                     QStringLiteral("Unsaved ")}));
    QTRY_VERIFY_WITH_TIMEOUT(
        probe().value(QStringLiteral("pages")).toStringList().value(0).startsWith(QStringLiteral("Unsaved ")),
        10000);
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+q")}));
    QVERIFY(clickModalButton(QStringLiteral("Discard")));
    QVERIFY2(m_app->waitForFinished(quitTimeoutMs), "Discard did not end the program within 2 s");
    QCOMPARE(m_app->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_app->exitCode(), 0);
}

void JourneysTest::secondLaunchIsAnsweredWhileTheQuestionIsOpen()
{
    startApp();
    leaveOnboarding();
    QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"),
                     QStringLiteral("Unsaved ")}));
    QTRY_VERIFY_WITH_TIMEOUT(
        probe().value(QStringLiteral("pages")).toStringList().value(0).startsWith(QStringLiteral("Unsaved ")),
        10000);
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+q")}));
    QTRY_VERIFY_WITH_TIMEOUT(
        probe().value(QStringLiteral("modalButtons")).toMap().contains(QStringLiteral("Discard")), 20000);

    const QString document = m_home->filePath(QStringLiteral("doc.orvale"));
    QFile file(document);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[\"from the file manager\"]");
    file.close();
    QProcess second;
    second.setProcessEnvironment(appEnvironment());
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    second.start(m_binary, {document});
    // The running instance forwards with a 10 s limit; an answer must come long before.
    QVERIFY2(second.waitForFinished(5000), "the second launch was not answered");
    QCOMPARE(second.exitCode(), 0);
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    // The question is still open; the document waits for it.
    QVERIFY(probe().value(QStringLiteral("modalButtons")).toMap().contains(QStringLiteral("Discard")));

    QVERIFY(clickModalButton(QStringLiteral("Discard")));
    QVERIFY2(m_app->waitForFinished(quitTimeoutMs), "Discard did not end the program within 2 s");
    QCOMPARE(m_app->exitCode(), 0);
}

void JourneysTest::saveAsCompletesTheDocumentExtension()
{
    startApp();
    leaveOnboarding();
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+s")}));
    QVERIFY(waitForActiveWindow(QStringLiteral("QFileDialog")));
    // A name with a dot of its own: the dialog's default suffix would leave it as typed.
    const QString typed = m_home->filePath(QStringLiteral("Q3.final"));
    QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("10"), typed}));
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    const QString written = typed + QStringLiteral(".orvale");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(written), 10000);
    QVERIFY(!QFile::exists(typed));
    QVERIFY(waitForActiveWindow(QStringLiteral("ContentView")));
    QTRY_COMPARE_WITH_TIMEOUT(activeWindowName(), QStringLiteral("Q3.final \u2014 orvale"), 10000);
}

void JourneysTest::filesFromOutside_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isDocument");
    QTest::newRow("a document in capitals") << QStringLiteral("TALK.ORVALE") << true;
    QTest::newRow("a text file") << QStringLiteral("notes.txt") << false;
    QTest::newRow("a presentation") << QStringLiteral("deck.pptx") << false;
}

void JourneysTest::filesFromOutside()
{
    QFETCH(QString, name);
    QFETCH(bool, isDocument);
    QFile file(m_home->filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[\"from the file manager\"]");
    file.close();
    seedSettings({{QStringLiteral("orvale.hasSeenOnboarding"), true}});
    // Given on the command line at first start, as "Open With" does.
    startApp({name});
    if (isDocument) {
        // The untouched welcome script is asked about first.
        QVERIFY(clickModalButton(QStringLiteral("Discard")));
        QTRY_COMPARE_WITH_TIMEOUT(probe().value(QStringLiteral("pages")).toStringList(),
                                  QStringList{QStringLiteral("from the file manager")}, 10000);
    } else {
        QVERIFY(waitForActiveWindow(QStringLiteral("QMessageBox")));
        const QString said = probe().value(QStringLiteral("modalInformativeText")).toString();
        QVERIFY2(said.contains(name), qPrintable(said));
        QVERIFY(clickModalButton(QStringLiteral("OK")));
        QVERIFY(waitForActiveWindow(QStringLiteral("ContentView")));
        QCOMPARE(probe().value(QStringLiteral("pages")).toStringList().size(), 1);
        QVERIFY(probe()
                    .value(QStringLiteral("pages"))
                    .toStringList()
                    .constFirst()
                    .startsWith(QStringLiteral("Welcome")));
    }
    QVERIFY(probe().value(QStringLiteral("mainWindowVisible")).toBool());
    QVERIFY(!probe().value(QStringLiteral("launchedExternally")).toBool());
    QVERIFY(probe().value(QStringLiteral("overlayWords")).toStringList().isEmpty());
}

void JourneysTest::windowComesBackAfterALinkReading()
{
    seedSettings({{QStringLiteral("orvale.hasSeenOnboarding"), true}});
    m_app = std::make_unique<QProcess>();
    m_app->setProcessEnvironment(appEnvironment());
    m_app->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_app->start(m_binary, {QStringLiteral("orvale://read?text=Read%20from%20a%20link")});
    QVERIFY(m_app->waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(probe().value(QStringLiteral("overlayWords")).toStringList(),
                              (QStringList{QStringLiteral("Read"), QStringLiteral("from"),
                                           QStringLiteral("a"), QStringLiteral("link")}),
                              startTimeoutMs);
    QVERIFY(!probe().value(QStringLiteral("mainWindowVisible")).toBool());
    // The prompter hangs from the top edge, centred; a click gives it the keyboard for Esc.
    bool closed = false;
    for (int attempt = 0; attempt < 20 && !closed; ++attempt) {
        xdotool({QStringLiteral("mousemove"), QStringLiteral("640"), QStringLiteral("12")});
        xdotool({QStringLiteral("click"), QStringLiteral("1")});
        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        closed = QTest::qWaitFor(
            [this] { return probe().value(QStringLiteral("mainWindowVisible")).toBool(); }, 1000);
    }
    QVERIFY2(closed, "the main window did not come back after the reading");
    QVERIFY(waitForActiveWindow(QStringLiteral("ContentView")));
}

void JourneysTest::emptyLinkAndEmptyClipboardKeepTheWindow_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("alert");
    QTest::newRow("an empty link") << QStringLiteral("orvale://read?text=") << QString();
    QTest::newRow("an empty clipboard")
        << QStringLiteral("--read-clipboard") << QStringLiteral("No text found on pasteboard");
}

void JourneysTest::emptyLinkAndEmptyClipboardKeepTheWindow()
{
    QFETCH(QString, argument);
    QFETCH(QString, alert);
    seedSettings({{QStringLiteral("orvale.hasSeenOnboarding"), true}});
    startApp({argument});
    if (!alert.isEmpty()) {
        QVERIFY(waitForActiveWindow(QStringLiteral("QMessageBox")));
        QVERIFY(probe().value(QStringLiteral("modalText")).toString().contains(alert));
        QVERIFY(clickModalButton(QStringLiteral("OK")));
    }
    QVERIFY(waitForActiveWindow(QStringLiteral("ContentView")));
    QTest::qWait(500);
    QVERIFY(probe().value(QStringLiteral("mainWindowVisible")).toBool());

    // The same asked of the running program by a second launch.
    QProcess second;
    second.setProcessEnvironment(appEnvironment());
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    second.start(m_binary, {argument});
    QVERIFY(second.waitForFinished(10000));
    if (!alert.isEmpty()) {
        QVERIFY(waitForActiveWindow(QStringLiteral("QMessageBox")));
        QVERIFY(probe().value(QStringLiteral("modalText")).toString().contains(alert));
        QVERIFY(clickModalButton(QStringLiteral("OK")));
    }
    QVERIFY(waitForActiveWindow(QStringLiteral("ContentView")));
    QTest::qWait(500);
    QVERIFY(probe().value(QStringLiteral("mainWindowVisible")).toBool());
}

void JourneysTest::quitDuringADirectorSessionKeepsTheListeningMode()
{
    int port = 0;
    for (int attempt = 0; attempt < 50 && !port; ++attempt) {
        QTcpServer page;
        QTcpServer channel;
        if (page.listen(QHostAddress::Any, 0) && page.serverPort() < 65534 &&
            channel.listen(QHostAddress::Any, quint16(page.serverPort() + 1)))
            port = page.serverPort();
    }
    QVERIFY(port);
    seedSettings({{QStringLiteral("orvale.hasSeenOnboarding"), true},
                  {QStringLiteral("directorModeEnabled"), true},
                  {QStringLiteral("directorServerPort"), port},
                  {QStringLiteral("listeningMode"), QStringLiteral("classic")}});
    startApp();
    QString token;
    QTRY_VERIFY_WITH_TIMEOUT(!(token = probe().value(QStringLiteral("directorToken")).toString()).isEmpty(),
                             10000);

    // The director's page: the access token, then a script.
    QWebSocket director;
    director.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port + 1)));
    QTRY_COMPARE_WITH_TIMEOUT(director.state(), QAbstractSocket::ConnectedState, 10000);
    director.sendTextMessage(QStringLiteral("{\"type\":\"auth\",\"text\":\"%1\"}").arg(token));
    QTest::qWait(300);
    director.sendTextMessage(QStringLiteral("{\"type\":\"setText\",\"text\":\"Directed words\"}"));
    QTRY_COMPARE_WITH_TIMEOUT(probe().value(QStringLiteral("overlayWords")).toStringList(),
                              (QStringList{QStringLiteral("Directed"), QStringLiteral("words")}), 10000);
    QCOMPARE(
        QSettings(settingsFile(), QSettings::IniFormat).value(QStringLiteral("listeningMode")).toString(),
        QStringLiteral("wordTracking"));

    // Ctrl+Q quits from any of the program's windows, the prompter's too.
    QTRY_VERIFY_WITH_TIMEOUT(!probe().value(QStringLiteral("activeWindowClass")).toString().isEmpty(), 20000);
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+q")}));
    // The welcome script is unsaved work.
    QVERIFY(clickModalButton(QStringLiteral("Discard")));
    QVERIFY2(m_app->waitForFinished(quitTimeoutMs), "Discard did not end the program within 2 s");
    QCOMPARE(m_app->exitCode(), 0);
    // The person's own mode is there at the next start.
    QCOMPARE(
        QSettings(settingsFile(), QSettings::IniFormat).value(QStringLiteral("listeningMode")).toString(),
        QStringLiteral("classic"));
}

void JourneysTest::saveThatDoesNotFitKeepsTheFileAndTheProgram()
{
    // The settings fit under the limit; the document does not.
    startApp({}, 8192);
    leaveOnboarding();
    const QString document = m_home->filePath(QStringLiteral("talk.orvale"));
    const QString page = QStringLiteral("word ").repeated(2400).trimmed();
    QFile file(document);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write((QStringLiteral("[\"") + page + QStringLiteral("\"]")).toUtf8());
    file.close();
    const QByteArray before = [&] {
        QFile f(document);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    QProcess second;
    second.setProcessEnvironment(appEnvironment());
    second.start(m_binary, {document});
    QVERIFY(second.waitForFinished(10000));
    // The welcome script may count as unsaved work: then its question comes first.
    QTRY_VERIFY_WITH_TIMEOUT(
        probe().value(QStringLiteral("pages")).toStringList() == QStringList{page} ||
            probe().value(QStringLiteral("modalButtons")).toMap().contains(QStringLiteral("Discard")),
        10000);
    if (probe().value(QStringLiteral("modalButtons")).toMap().contains(QStringLiteral("Discard")))
        QVERIFY(clickModalButton(QStringLiteral("Discard")));
    QTRY_COMPARE_WITH_TIMEOUT(probe().value(QStringLiteral("pages")).toStringList(), QStringList{page},
                              10000);
    QVERIFY(waitForActiveWindow(QStringLiteral("ContentView")));
    QTRY_COMPARE_WITH_TIMEOUT(probe().value(QStringLiteral("focusClass")).toString(),
                              QStringLiteral("HighlightingTextEditor"), 10000);
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+End")}));
    QVERIFY(xdotool(
        {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), QStringLiteral(" end")}));
    const QStringList edited{page + QStringLiteral(" end")};
    QTRY_COMPARE_WITH_TIMEOUT(probe().value(QStringLiteral("pages")).toStringList(), edited, 10000);

    const auto fileNow = [&] {
        QFile f(document);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("unreadable");
    };
    const auto dismissSaveFailure = [&] {
        QVERIFY(waitForActiveWindow(QStringLiteral("QMessageBox")));
        QTRY_COMPARE_WITH_TIMEOUT(probe().value(QStringLiteral("modalText")).toString(),
                                  QStringLiteral("Failed to save file"), 10000);
        QCOMPARE(fileNow(), before);
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        QVERIFY(waitForActiveWindow(QStringLiteral("ContentView")));
        QVERIFY(probe().value(QStringLiteral("unsaved")).toBool());
    };
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+s")}));
    dismissSaveFailure();
    if (QTest::currentTestFailed())
        return;

    // Quit, Save: the save fails, so the program stays with the edited text.
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+q")}));
    QVERIFY(clickModalButton(QStringLiteral("Save")));
    dismissSaveFailure();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(m_app->state(), QProcess::Running);
    QCOMPARE(probe().value(QStringLiteral("pages")).toStringList(), edited);
    QCOMPARE(fileNow(), before);

    // Room again: Save writes the new text.
    rlimit unlimited{};
    QCOMPARE(::prlimit(pid_t(m_app->processId()), RLIMIT_FSIZE, nullptr, &unlimited), 0);
    unlimited.rlim_cur = unlimited.rlim_max;
    QCOMPARE(::prlimit(pid_t(m_app->processId()), RLIMIT_FSIZE, &unlimited, nullptr), 0);
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+s")}));
    QTRY_VERIFY_WITH_TIMEOUT(!probe().value(QStringLiteral("unsaved")).toBool(), 10000);
    QCOMPARE(fileNow(), (QStringLiteral("[\"") + edited[0] + QStringLiteral("\"]")).toUtf8());
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+q")}));
    QVERIFY2(m_app->waitForFinished(quitTimeoutMs), "Ctrl+Q did not end the program within 2 s");
    QCOMPARE(m_app->exitCode(), 0);
}

QTEST_GUILESS_MAIN(JourneysTest)
#include "tst_journeys.moc"
