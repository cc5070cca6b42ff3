#include "remote/RemoteTestSupport.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

// The prompter as a person meets it on the real program: an X server of the test's own with a
// window manager, a private session bus, keys and clicks from xdotool. Where the reading word
// is drawn is read through the program's test probe; screenshots go to ORVALE_SCREENSHOT_DIR
// when it is set.
class PrompterJourneyTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void escRightAfterStartClosesThePrompter_data();
    void escRightAfterStartClosesThePrompter();
    void pickerThenEscKeepsTheReadingWordInView();
    void directorReadingHasNoPageButtonAndKeepsThePlaceOnAnEdit();

private:
    struct Panel {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };

    std::unique_ptr<QProcess> startHelper(const QString& program, const QStringList& arguments);
    QProcessEnvironment environment() const;
    void writeSettings(const QString& lines);
    void startApp(const QStringList& pages);
    QVariantMap probe();
    bool xdotool(const QStringList& arguments, QString* output = nullptr);
    void clickMainButton(const QString& name);
    std::optional<Panel> pinnedPanel();
    // The reading word is drawn inside the text area.
    bool readingWordInView();
    void screenshot(const QString& name);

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

const QString busConnection = QStringLiteral("prompterjourney");

QString firstLine(QProcess& process)
{
    QElapsedTimer clock;
    clock.start();
    while (!process.canReadLine() && clock.elapsed() < 20000 && process.state() == QProcess::Running)
        process.waitForReadyRead(500);
    return QString::fromUtf8(process.readLine()).trimmed();
}

// A page of many lines, so that the reading soon goes far below the first ones.
QString longPage()
{
    QStringList words;
    for (int i = 0; i < 240; ++i)
        words << QStringLiteral("harbour%1").arg(i);
    return words.join(QLatin1Char(' '));
}

void stopProcess(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000))
        process.kill();
    process.waitForFinished();
}

} // namespace

std::unique_ptr<QProcess> PrompterJourneyTest::startHelper(const QString& program,
                                                           const QStringList& arguments)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!m_display.isEmpty())
        env.insert(QStringLiteral("DISPLAY"), m_display);
    process->setProcessEnvironment(env);
    process->start(program, arguments);
    return process->waitForStarted() ? std::move(process) : nullptr;
}

void PrompterJourneyTest::initTestCase()
{
    for (const char* tool : {"Xvfb", "openbox", "xdotool", "dbus-daemon", "xev"}) {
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
    QTRY_VERIFY_WITH_TIMEOUT(xdotool({QStringLiteral("get_desktop")}), 20000);
}

void PrompterJourneyTest::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus(busConnection);
    for (std::unique_ptr<QProcess>* helper : {&m_windowManager, &m_bus, &m_xserver})
        if (*helper)
            stopProcess(**helper);
}

void PrompterJourneyTest::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    QFile::setPermissions(m_home->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(QDir().mkpath(m_home->filePath(QStringLiteral("config/orvale"))));
    m_name = QStringLiteral("org.orvale.OrvalePrompter.P%1.J%2")
                 .arg(QCoreApplication::applicationPid())
                 .arg(++m_journey);
}

void PrompterJourneyTest::cleanup()
{
    if (m_app) {
        m_app->kill();
        m_app->waitForFinished();
    }
    m_app.reset();
}

QProcessEnvironment PrompterJourneyTest::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORMTHEME", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION",
                             "XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID", "WAYLAND_DISPLAY", "PULSE_SERVER"})
        env.remove(QString::fromLatin1(name));
    const QString home = m_home->path();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
    env.insert(QStringLiteral("ORVALE_TEST_PROBE"), QStringLiteral("1"));
    env.insert(QStringLiteral("ORVALE_TEST_SERVICE_NAME"), m_name);
    return env;
}

void PrompterJourneyTest::writeSettings(const QString& lines)
{
    QFile settings(m_home->filePath(QStringLiteral("config/orvale/orvale.conf")));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write(("[General]\norvale.hasSeenOnboarding=true\n" + lines).toUtf8());
}

void PrompterJourneyTest::startApp(const QStringList& pages)
{
    const QString document = m_home->filePath(QStringLiteral("talk.orvale"));
    {
        QFile file(document);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QStringList quoted;
        for (const QString& page : pages)
            quoted << QLatin1Char('"') + page + QLatin1Char('"');
        file.write((QLatin1Char('[') + quoted.join(QLatin1Char(',')) + QLatin1Char(']')).toUtf8());
    }
    m_app = std::make_unique<QProcess>();
    m_app->setProcessEnvironment(environment());
    m_app->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_app->setWorkingDirectory(m_home->path());
    m_app->start(m_binary, {document});
    QVERIFY(m_app->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(probe().value(QStringLiteral("mainWindowVisible")).toBool(), 60000);
    // The untouched welcome script is an unsaved change: opening the document asks first.
    QTRY_COMPARE_WITH_TIMEOUT(probe().value(QStringLiteral("activeWindowClass")).toString(),
                              QStringLiteral("QMessageBox"), 20000);
    QString discard;
    QTRY_VERIFY_WITH_TIMEOUT(
        !(discard = qdbus_cast<QVariantMap>(probe().value(QStringLiteral("modalButtons")))
                        .value(QStringLiteral("Discard"))
                        .toString())
             .isEmpty(),
        10000);
    QVERIFY(xdotool({QStringLiteral("mousemove"), discard.section(QLatin1Char(','), 0, 0),
                     discard.section(QLatin1Char(','), 1, 1)}));
    QVERIFY(xdotool({QStringLiteral("click"), QStringLiteral("1")}));
    QTRY_COMPARE_WITH_TIMEOUT(probe().value(QStringLiteral("pages")).toStringList(), pages, 10000);
}

QVariantMap PrompterJourneyTest::probe()
{
    const QDBusMessage call = QDBusMessage::createMethodCall(
        m_name, QLatin1Char('/') + QString(m_name).replace(QLatin1Char('.'), QLatin1Char('/')),
        QStringLiteral("org.orvale.Orvale1.Probe"), QStringLiteral("State"));
    const QDBusMessage reply = QDBusConnection(busConnection).call(call, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    QVariantMap state = qdbus_cast<QVariantMap>(reply.arguments().constFirst());
    state.insert(QStringLiteral("mainWindowButtons"),
                 qdbus_cast<QVariantMap>(state.value(QStringLiteral("mainWindowButtons"))));
    return state;
}

bool PrompterJourneyTest::xdotool(const QStringList& arguments, QString* output)
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral("xdotool"), arguments);
    const bool done =
        tool.waitForFinished(10000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    if (output)
        *output = QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    return done;
}

void PrompterJourneyTest::clickMainButton(const QString& name)
{
    // Its place is known once the window manager has placed and focused the window.
    QTRY_COMPARE_WITH_TIMEOUT(probe().value(QStringLiteral("activeWindowClass")).toString(),
                              QStringLiteral("ContentView"), 20000);
    QString where;
    QTRY_VERIFY_WITH_TIMEOUT(
        !(where = probe().value(QStringLiteral("mainWindowButtons")).toMap().value(name).toString())
             .isEmpty(),
        10000);
    const QStringList xy = where.split(QLatin1Char(','));
    QCOMPARE(xy.size(), 2);
    QVERIFY(xdotool(
        {QStringLiteral("mousemove"), xy.at(0), xy.at(1), QStringLiteral("click"), QStringLiteral("1")}));
}

std::optional<PrompterJourneyTest::Panel> PrompterJourneyTest::pinnedPanel()
{
    // The pinned prompter hangs from the top edge of the screen; the main window does not.
    QString windows;
    xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
             QString::number(m_app->processId()), QStringLiteral("--class"), QStringLiteral("orvale")},
            &windows);
    for (const QString& window : windows.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QString shell;
        xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window}, &shell);
        Panel panel;
        for (const QString& line : shell.split(QLatin1Char('\n'))) {
            const int value = line.section(QLatin1Char('='), 1).toInt();
            if (line.startsWith(QLatin1String("X=")))
                panel.x = value;
            else if (line.startsWith(QLatin1String("Y=")))
                panel.y = value;
            else if (line.startsWith(QLatin1String("WIDTH=")))
                panel.width = value;
            else if (line.startsWith(QLatin1String("HEIGHT=")))
                panel.height = value;
        }
        if (panel.y == 0 && panel.height > 60 && panel.height < 400)
            return panel;
    }
    return std::nullopt;
}

bool PrompterJourneyTest::readingWordInView()
{
    const QVariantMap state = probe();
    if (!state.value(QStringLiteral("overlayTextVisible")).toBool())
        return false;
    const double y = state.value(QStringLiteral("overlayReadingWordY")).toDouble();
    const double height = state.value(QStringLiteral("overlayTextHeight")).toDouble();
    // Inside the text area, clear of the faded edges.
    return y > 0.05 * height && y < 0.95 * height;
}

void PrompterJourneyTest::screenshot(const QString& name)
{
    const QString folder = qEnvironmentVariable("ORVALE_SCREENSHOT_DIR");
    if (folder.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("import")).isEmpty())
        return;
    QProcess import;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    import.setProcessEnvironment(env);
    import.start(QStringLiteral("import"),
                 {QStringLiteral("-window"), QStringLiteral("root"), QDir(folder).filePath(name + ".png")});
    import.waitForFinished(10000);
}

void PrompterJourneyTest::escRightAfterStartClosesThePrompter_data()
{
    QTest::addColumn<QString>("look");
    QTest::newRow("pinned") << QStringLiteral("overlayMode=pinned\n");
    QTest::newRow("floating") << QStringLiteral("overlayMode=floating\n");
    QTest::newRow("following the pointer")
        << QStringLiteral("overlayMode=floating\nfollowCursorWhenUndocked=true\n");
    QTest::newRow("full screen") << QStringLiteral("overlayMode=fullscreen\n");
}

void PrompterJourneyTest::escRightAfterStartClosesThePrompter()
{
    QFETCH(QString, look);
    writeSettings(QStringLiteral("listeningMode=classic\nscrollSpeed=0.5\n") + look);
    startApp({QStringLiteral("The keeper climbed the stairs every night.")});
    clickMainButton(QStringLiteral("Start Reading"));
    QTRY_VERIFY_WITH_TIMEOUT(probe().value(QStringLiteral("overlayVisible")).toBool(), 10000);
    // On the screen: the program's only viewable windows are the prompter's.
    QString shown;
    QTRY_VERIFY_WITH_TIMEOUT(!probe().value(QStringLiteral("mainWindowVisible")).toBool() &&
                                 xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                          QStringLiteral("--pid"), QString::number(m_app->processId())},
                                         &shown) &&
                                 !shown.isEmpty(),
                             10000);
    // No click on the prompter first.
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    QTRY_VERIFY_WITH_TIMEOUT(!probe().value(QStringLiteral("overlayVisible")).toBool(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(probe().value(QStringLiteral("mainWindowVisible")).toBool(), 5000);

    // With the prompter gone, another program gets its Esc.
    QProcess other;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    other.setProcessEnvironment(env);
    other.start(QStringLiteral("xev"), {QStringLiteral("-name"), QStringLiteral("escwitness"),
                                        QStringLiteral("-event"), QStringLiteral("keyboard")});
    QVERIFY(other.waitForStarted());
    QString window;
    QTRY_VERIFY_WITH_TIMEOUT(xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                      QStringLiteral("--name"), QStringLiteral("^escwitness$")},
                                     &window) &&
                                 !window.isEmpty(),
                             10000);
    window = window.section(QLatin1Char('\n'), 0, 0);
    QVERIFY(xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window}));
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    QByteArray seen;
    QTRY_VERIFY_WITH_TIMEOUT((seen += other.readAllStandardOutput()).contains("(keysym 0xff1b, Escape)"),
                             5000);
    stopProcess(other);
}

void PrompterJourneyTest::pickerThenEscKeepsTheReadingWordInView()
{
    // Timed reading, fast, so the place is soon many lines down the page.
    writeSettings(QStringLiteral("listeningMode=classic\nscrollSpeed=12\noverlayMode=pinned\n"));
    startApp({longPage(), QStringLiteral("The second page.")});
    clickMainButton(QStringLiteral("Start Reading"));
    std::optional<Panel> panel;
    QTRY_VERIFY_WITH_TIMEOUT((panel = pinnedPanel()).has_value(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(probe().value(QStringLiteral("overlayReadingWord")).toLongLong() >= 40, 20000);
    QVERIFY(readingWordInView());

    // Hold the page button (third from the right in the bottom bar) for 0.8 s: the picker.
    const QString x = QString::number(panel->x + panel->width - 104);
    const QString y = QString::number(panel->y + panel->height - 22);
    QVERIFY(xdotool({QStringLiteral("mousemove"), x, y, QStringLiteral("mousedown"), QStringLiteral("1")}));
    QTest::qWait(800);
    QVERIFY(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
    QTRY_VERIFY_WITH_TIMEOUT(probe().value(QStringLiteral("overlayShowPagePicker")).toBool(), 5000);
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    QTRY_VERIFY_WITH_TIMEOUT(!probe().value(QStringLiteral("overlayShowPagePicker")).toBool(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(readingWordInView(), 2000);
    // And it stays with the reading.
    QTest::qWait(1500);
    QVERIFY(readingWordInView());
    screenshot(QStringLiteral("prompter-after-picker"));
}

void PrompterJourneyTest::directorReadingHasNoPageButtonAndKeepsThePlaceOnAnEdit()
{
    const int port = remotetest::freePortPair();
    QVERIFY(port);
    writeSettings(QStringLiteral("listeningMode=classic\noverlayMode=pinned\ndirectorModeEnabled=true\n"
                                 "directorServerPort=%1\n")
                      .arg(port));
    startApp({QStringLiteral("My own first page."), QStringLiteral("My own second page.")});
    // A reading from a link shows the user's two pages in its page strip; closed again.
    QProcess link;
    link.setProcessEnvironment(environment());
    link.start(m_binary, {QStringLiteral("orvale://read?text=Linked%20words")});
    QVERIFY(link.waitForFinished(15000));
    QTRY_COMPARE_WITH_TIMEOUT(probe().value(QStringLiteral("overlayPageCount")).toLongLong(), 2LL, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(probe().value(QStringLiteral("overlayVisible")).toBool(), 10000);
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    QTRY_VERIFY_WITH_TIMEOUT(!probe().value(QStringLiteral("overlayVisible")).toBool(), 10000);

    // A director sends a long text.
    QString token;
    QTRY_VERIFY_WITH_TIMEOUT(!(token = probe().value(QStringLiteral("directorToken")).toString()).isEmpty(),
                             10000);
    remotetest::Client director;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            director.open(port + 1);
            return director.waitOpen();
        }(),
        20000);
    director.socket.sendTextMessage(QStringLiteral("{\"type\":\"auth\",\"text\":\"%1\"}").arg(token));
    const QString text = longPage();
    director.socket.sendTextMessage(QStringLiteral("{\"type\":\"setText\",\"text\":\"%1\"}").arg(text));
    std::optional<Panel> panel;
    QTRY_VERIFY_WITH_TIMEOUT((panel = pinnedPanel()).has_value(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(probe().value(QStringLiteral("overlayWords")).toStringList().size(), 240,
                              10000);
    QCOMPARE(probe().value(QStringLiteral("overlayPageCount")).toLongLong(), 1LL);
    // No page button: holding where it would be opens no picker.
    const QString buttonX = QString::number(panel->x + panel->width - 104);
    const QString buttonY = QString::number(panel->y + panel->height - 22);
    QVERIFY(xdotool(
        {QStringLiteral("mousemove"), buttonX, buttonY, QStringLiteral("mousedown"), QStringLiteral("1")}));
    QTest::qWait(800);
    QVERIFY(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
    QTest::qWait(500);
    QVERIFY(!probe().value(QStringLiteral("overlayShowPagePicker")).toBool());

    // Scrolled far down by hand while not listening, a tap on a word there moves the place to it.
    const QString textX = QString::number(panel->x + 60);
    const QString textY = QString::number(panel->y + (panel->height - 40) / 2);
    QVERIFY(xdotool({QStringLiteral("mousemove"), textX, textY, QStringLiteral("click"),
                     QStringLiteral("--repeat"), QStringLiteral("300"), QStringLiteral("--delay"),
                     QStringLiteral("5"), QStringLiteral("5")}));
    QTest::qWait(500);
    QVERIFY(xdotool({QStringLiteral("click"), QStringLiteral("1")}));
    QTRY_VERIFY_WITH_TIMEOUT(probe().value(QStringLiteral("overlayReadingWord")).toLongLong() >= 60, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(readingWordInView(), 2000);

    // The director edits the end of the text: the place stays in view.
    director.socket.sendTextMessage(
        QStringLiteral("{\"type\":\"updateText\",\"text\":\"%1 and good night\",\"readCharCount\":0}")
            .arg(text));
    QTRY_COMPARE_WITH_TIMEOUT(probe().value(QStringLiteral("overlayWords")).toStringList().size(), 243,
                              10000);
    QTRY_VERIFY_WITH_TIMEOUT(readingWordInView(), 2000);
    QTest::qWait(1000);
    QVERIFY(readingWordInView());
    screenshot(QStringLiteral("prompter-after-live-edit"));
}

QTEST_GUILESS_MAIN(PrompterJourneyTest)
#include "tst_prompterjourney.moc"
