/*
 * Runs the real program for a test on an X server and session bus, either the driver's own or
 * those the test runs under, and steers it with separate X tools. A desktop is chosen first,
 * because environment() builds what child processes see from the display, bus address, home and
 * bus name held at that moment. start() then gives the program a fresh bus name and polls probe()
 * until it answers. The later waits poll the same probe through waitFor(), while window lookups
 * ask xwininfo or xdotool through run(). Steps record their reason with fail(); lookups return an
 * empty value or 0 instead.
 */
#include "support/AppDriver.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

namespace {

// Limit for the first probe answer in start(). One probe call may itself block for up to 5 s, so
// the wait can run a little over.
constexpr int startTimeoutMs = 60000;

// The first line a helper prints: the display number or the bus address it chose.
QString firstLine(QProcess& process)
{
    QElapsedTimer clock;
    clock.start();
    // Waits in slices of 500 ms so that the 20 s limit and the helper's death are both noticed.
    // Whatever has arrived by then is returned, possibly nothing, and startOwnDesktop() takes an
    // empty line as failure.
    while (!process.canReadLine() && clock.elapsed() < 20000 && process.state() == QProcess::Running)
        process.waitForReadyRead(500);
    return QString::fromUtf8(process.readLine()).trimmed();
}

void end(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    // Five seconds to leave in order, then a kill. The wait after the kill collects the process,
    // so its QProcess is free for another start.
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished();
    }
}

// Maps inside the probe's answer arrive as D-Bus arguments.
QVariantMap unpacked(QVariantMap state)
{
    for (auto it = state.begin(); it != state.end(); ++it) {
        // Plain values such as booleans, numbers and strings are already converted and stay as
        // they are.
        if (it.value().userType() != qMetaTypeId<QDBusArgument>())
            continue;
        // Only one level is unpacked: a map inside one of these maps would still be a
        // QDBusArgument. That is enough for "sheets" and "modalButtons", whose entries are read as
        // plain values.
        const auto argument = it.value().value<QDBusArgument>();
        if (argument.currentType() == QDBusArgument::MapType)
            it.value() = qdbus_cast<QVariantMap>(argument);
    }
    return state;
}

// The probe's object path follows from the bus name: "org.orvale.OrvaleJourney.P4242.S1" gives
// "/org/orvale/OrvaleJourney/P4242/S1". The name is copied first because replace() changes the
// string it is called on.
QString objectPath(const QString& name)
{
    return QLatin1Char('/') + QString(name).replace(QLatin1Char('.'), QLatin1Char('/'));
}

} // namespace

AppDriver::AppDriver()
    : m_binary(qEnvironmentVariable("ORVALE_BINARY_DIR") + QStringLiteral("/orvale/app/orvale"))
{
}

AppDriver::~AppDriver()
{
    // Clients go before the servers they are connected to: the program, then the window manager,
    // then the test's own bus connection, and the bus daemon and X server last. With
    // useTestDesktop() the last two were never started and end() returns at once.
    stop();
    m_windowManager.stop();
    if (!m_busConnection.isEmpty() && m_busDaemon.state() != QProcess::NotRunning)
        QDBusConnection::disconnectFromBus(m_busConnection);
    end(m_busDaemon);
    end(m_xserver);
}

bool AppDriver::fail(const QString& why)
{
    // Returns false so that a step can finish with `return fail(...)`. A later success does not
    // clear the text, so error() belongs to the last step that failed.
    m_error = why;
    return false;
}

bool AppDriver::toolsInstalled(const QStringList& tools, QString* missing)
{
    for (const QString& tool : tools) {
        // Searches PATH in the order of the list and stops at the first gap; `missing` is left
        // alone when everything is found.
        if (QStandardPaths::findExecutable(tool).isEmpty()) {
            if (missing)
                *missing = tool;
            return false;
        }
    }
    return true;
}

QString AppDriver::ownDesktopMissing()
{
    QString missing;
    if (!toolsInstalled({QStringLiteral("Xvfb"), QStringLiteral("openbox"), QStringLiteral("xdotool"),
                         QStringLiteral("xprop"), QStringLiteral("xwininfo"), QStringLiteral("dbus-daemon")},
                        &missing))
        return missing + QStringLiteral(" is not installed");
    return {};
}

QString AppDriver::testDesktopMissing(const QStringList& windowManagers)
{
    QString missing;
    // The window managers stand first in the list, so a missing one is reported before a missing
    // xdotool or X server.
    if (!toolsInstalled(windowManagers + QStringList{QStringLiteral("xdotool"), QStringLiteral("xprop"),
                                                     QStringLiteral("xwininfo")},
                        &missing))
        return missing + QStringLiteral(" is not installed");
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return QStringLiteral("no X server (run the tests under xvfb-run)");
    return {};
}

qulonglong AppDriver::hexId(const QString& text)
{
    bool ok = false;
    // Base 16 accepts the "0x" prefix: "0x1e00003" gives 31457283. Empty text, as from a pattern
    // that did not match, fails the conversion and gives 0, which is used as "no window"
    // throughout.
    const qulonglong id = text.toULongLong(&ok, 16);
    return ok ? id : 0;
}

QVariantMap AppDriver::returningUser()
{
    return {{QStringLiteral("orvale.hasSeenOnboarding"), true},
            {QStringLiteral("listeningMode"), QStringLiteral("classic")}};
}

// The order matters: the window manager comes last because its environment needs the display and
// the bus address found before. When a later stage fails, the helpers already started keep running
// until the destructor ends them.
bool AppDriver::startOwnDesktop()
{
    if (!QFileInfo(m_binary).isExecutable())
        return fail(m_binary + QStringLiteral(" is not built"));
    // Xvfb names the display once it accepts connections.
    m_xserver.setStandardErrorFile(QProcess::nullDevice());
    // No reset when the last client leaves: the journeys start and stop clients all along.
    m_xserver.start(QStringLiteral("Xvfb"),
                    {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                     QStringLiteral("0"), QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                     QStringLiteral("tcp"), QStringLiteral("-noreset")});
    if (!m_xserver.waitForStarted())
        return fail(QStringLiteral("Xvfb did not start"));
    // Xvfb writes the number to its standard output (descriptor 1) only when it is ready, so
    // reading it is also the wait for the server. "99" becomes display ":99".
    const QString number = firstLine(m_xserver);
    if (number.isEmpty())
        return fail(QStringLiteral("Xvfb named no display"));
    m_display = QLatin1Char(':') + number;

    m_busDaemon.setStandardErrorFile(QProcess::nullDevice());
    // Without --nofork the daemon could leave the process that m_busDaemon holds, and end() would
    // no longer reach it.
    m_busDaemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                      QStringLiteral("--print-address=1")});
    if (!m_busDaemon.waitForStarted())
        return fail(QStringLiteral("dbus-daemon did not start"));
    m_busAddress = firstLine(m_busDaemon);
    if (m_busAddress.isEmpty())
        return fail(QStringLiteral("dbus-daemon named no address"));
    // Qt keeps bus connections in one table by name for the whole process. The driver's address in
    // the name keeps two drivers alive at once from sharing a connection.
    m_busConnection = QStringLiteral("appdriver%1").arg(quintptr(this));
    if (!QDBusConnection::connectToBus(m_busAddress, m_busConnection).isConnected())
        return fail(QStringLiteral("no connection to the private bus"));

    if (!m_windowManager.start(environment()))
        return fail(m_windowManager.error());
    return true;
}

bool AppDriver::useTestDesktop(const QString& windowManager)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return fail(QStringLiteral("no X server (run the tests under xvfb-run)"));
    if (!QDBusConnection::sessionBus().isConnected())
        return fail(QStringLiteral("no session bus (run the tests under dbus-run-session)"));
    if (!QFileInfo(m_binary).isExecutable())
        return fail(m_binary + QStringLiteral(" is not built"));
    // Must be set before the window manager starts, since environment() passes it on. m_busAddress
    // and m_busConnection stay empty here, which makes environment() keep the inherited bus
    // address and bus() use the session bus.
    m_display = qEnvironmentVariable("DISPLAY");
    return useWindowManager(windowManager);
}

bool AppDriver::useTestDesktopWith(const QString& windowManager)
{
    if (m_testDesktopManager == windowManager)
        return true;
    // Until a manager has been recorded, the full checks run and the display is taken over. After
    // that only the manager is exchanged.
    const bool started =
        m_testDesktopManager.isEmpty() ? useTestDesktop(windowManager) : useWindowManager(windowManager);
    if (started)
        m_testDesktopManager = windowManager;
    return started;
}

bool AppDriver::useWindowManager(const QString& windowManager)
{
    // An X display takes one window manager at a time, so the old one has to be gone before the
    // next starts.
    m_windowManager.stop();
    m_windowManager.setProgram(windowManager);
    if (!m_windowManager.start(environment()))
        return fail(m_windowManager.error());
    return true;
}

QDBusConnection AppDriver::bus() const
{
    return m_busConnection.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(m_busConnection);
}

bool AppDriver::newHome()
{
    // Checked before the home is replaced, because assigning m_home deletes the previous folder
    // with all its files, and a running program would lose them.
    if (m_app.state() != QProcess::NotRunning)
        return fail(QStringLiteral("the program still runs in the old home"));
    m_home = std::make_unique<QTemporaryDir>();
    if (!m_home->isValid())
        return fail(QStringLiteral("no temporary home"));
    // The runtime folder must be the user's alone.
    const QFileDevice::Permissions own = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    // mkpath also creates the parent "config". The data and cache folders are only named in
    // environment(), not created here.
    if (!QDir().mkpath(homeFile(QStringLiteral("run"))) ||
        !QFile::setPermissions(homeFile(QStringLiteral("run")), own) ||
        !QDir().mkpath(homeFile(QStringLiteral("config/orvale"))))
        return fail(QStringLiteral("no folders in the temporary home"));
    return true;
}

QString AppDriver::home() const
{
    return m_home ? m_home->path() : QString();
}

QString AppDriver::homeFile(const QString& name) const
{
    // Empty until newHome() has run, so anything placed in the home, seeded settings included,
    // must come after it.
    return m_home ? m_home->filePath(name) : QString();
}

QString AppDriver::settingsFile() const
{
    return homeFile(QStringLiteral("config/orvale/orvale.conf"));
}

void AppDriver::seedSettings(const QVariantMap& values)
{
    // The values are written to disk at the latest when this object goes at the end of the
    // function, so a start() that follows finds them. Keys already in the file and not named in
    // `values` stay.
    QSettings seeded(settingsFile(), QSettings::IniFormat);
    for (auto it = values.begin(); it != values.end(); ++it)
        seeded.setValue(it.key(), it.value());
}

void AppDriver::setEnvironmentValue(const QString& name, const QString& value)
{
    // Read at the next call of environment(); a program already running keeps the environment it
    // was started with.
    m_extra.insert(name, value);
}

QProcessEnvironment AppDriver::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Nothing of the desktop the tests were started from.
    for (const char* name :
         {"QT_QPA_PLATFORMTHEME", "QT_SCALE_FACTOR", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION",
          "XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID", "WAYLAND_DISPLAY", "PULSE_SERVER", "SESSION_MANAGER"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    // Without a bus of the driver's own, the address inherited from the test command stays in
    // force.
    if (!m_busAddress.isEmpty())
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Before the first newHome() the inherited home and XDG folders remain, as for a window
    // manager started by startOwnDesktop() ahead of it.
    if (m_home) {
        environment.insert(QStringLiteral("HOME"), home());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), homeFile(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), homeFile(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), homeFile(QStringLiteral("cache")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), homeFile(QStringLiteral("run")));
    }
    environment.insert(QStringLiteral("ORVALE_TEST_PROBE"), QStringLiteral("1"));
    environment.insert(QStringLiteral("ORVALE_TEST_SERVICE_NAME"), m_name);
    // Inserted last, so a value from setEnvironmentValue() wins over every one set above, DISPLAY
    // included.
    environment.insert(m_extra);
    return environment;
}

void AppDriver::setChildProcessModifier(const std::function<void()>& modifier)
{
    // Applied by start() only; launchAgain() and run() start their processes without it. It runs
    // between fork and exec, so it should keep to async-signal-safe calls.
    m_childModifier = modifier;
}

bool AppDriver::start(const QStringList& arguments)
{
    if (m_app.state() != QProcess::NotRunning)
        return fail(QStringLiteral("the program already runs"));
    // An existing home is kept, so settings seeded before the start, or left by an earlier run,
    // are there for this one.
    if (!m_home && !newHome())
        return false;
    // A bus name of each start's own: an instance still going away never answers for the next.
    m_name = QStringLiteral("org.orvale.OrvaleJourney.P%1.S%2")
                 .arg(QCoreApplication::applicationPid())
                 .arg(++m_launches);
    // Has to follow the new m_name, which the environment hands to the program and probe() calls.
    // The third start from process 4242 gets a name ending in "P4242.S3".
    m_app.setProcessEnvironment(environment());
    m_app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_app.setWorkingDirectory(home());
    if (m_childModifier)
        m_app.setChildProcessModifier(m_childModifier);
    m_app.start(m_binary, arguments);
    if (!m_app.waitForStarted())
        return fail(QStringLiteral("the program did not start"));
    // Also stops waiting when the program ends, so a crash at start is reported at once rather
    // than after the full minute. The state is therefore looked at before `answers`, which is true
    // in both cases.
    const bool answers = QTest::qWaitFor(
        [this] { return m_app.state() != QProcess::Running || !probe().isEmpty(); }, startTimeoutMs);
    if (m_app.state() != QProcess::Running)
        return fail(QStringLiteral("the program ended at start (exit code %1)").arg(m_app.exitCode()));
    if (!answers)
        return fail(QStringLiteral("the program's probe did not answer"));
    return true;
}

bool AppDriver::launch(const QStringList& arguments)
{
    return start(arguments) && waitForMainWindow();
}

bool AppDriver::waitForMainWindow(int timeoutMs)
{
    if (!waitFor(
            [](const QVariantMap& state) {
                // The window must be both visible and known by an id; a missing key reads as false
                // or 0, so an empty answer keeps the wait going.
                return state.value(QStringLiteral("mainWindowVisible")).toBool() &&
                       state.value(QStringLiteral("mainWindowId")).toULongLong() != 0;
            },
            timeoutMs))
        return fail(QStringLiteral("the main window did not come on the screen"));
    return true;
}

bool AppDriver::launchAgain(const QStringList& arguments, int* exitCode, int timeoutMs)
{
    QProcess second;
    // Unlike start(), no new bus name is made: the second process gets the same name and home as
    // the running one.
    second.setProcessEnvironment(environment());
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    second.start(m_binary, arguments);
    if (!second.waitForFinished(timeoutMs)) {
        second.kill();
        second.waitForFinished();
        return fail(QStringLiteral("the second launch did not end"));
    }
    if (second.exitStatus() != QProcess::NormalExit)
        return fail(QStringLiteral("the second launch crashed"));
    // A caller that takes the code judges it alone, so any normal exit counts as success. After a
    // crash or a time-out `exitCode` is left unwritten.
    if (exitCode) {
        *exitCode = second.exitCode();
        return true;
    }
    if (second.exitCode() != 0)
        return fail(QStringLiteral("the second launch failed (exit code %1)").arg(second.exitCode()));
    return true;
}

void AppDriver::stop()
{
    end(m_app);
}

bool AppDriver::waitForCleanExit(int timeoutMs)
{
    // The state is asked first because waitForFinished() returns false for a process that has
    // already ended.
    if (m_app.state() != QProcess::NotRunning && !m_app.waitForFinished(timeoutMs))
        return fail(QStringLiteral("the program did not end within %1 ms").arg(timeoutMs));
    if (m_app.exitStatus() != QProcess::NormalExit || m_app.exitCode() != 0)
        return fail(QStringLiteral("the program ended with exit code %1").arg(m_app.exitCode()));
    return true;
}

QVariantMap AppDriver::probe()
{
    // Before the first start() there is no name to call.
    if (m_name.isEmpty())
        return {};
    const QDBusMessage call = QDBusMessage::createMethodCall(
        m_name, objectPath(m_name), QStringLiteral("org.orvale.Orvale1.Probe"), QStringLiteral("State"));
    // Blocks the test for at most 5 s. An error reply, a time-out or a reply without arguments
    // becomes an empty map, in which keys read as false, 0 or empty text.
    const QDBusMessage reply = bus().call(call, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return unpacked(qdbus_cast<QVariantMap>(reply.arguments().constFirst()));
}

bool AppDriver::waitFor(const std::function<bool(const QVariantMap&)>& condition, int timeoutMs)
{
    // Each poll takes a new snapshot. The condition also sees the empty map of a program that does
    // not answer, so one that tests for something being absent has to allow for that. No error
    // text is set here; the callers add their own.
    return QTest::qWaitFor([&] { return condition(probe()); }, timeoutMs);
}

bool AppDriver::waitForActiveWindow(const QString& className, int timeoutMs)
{
    // Kept outside the condition so that the failure can name the class seen last.
    QString active;
    if (!waitFor(
            [&](const QVariantMap& state) {
                active = state.value(QStringLiteral("activeWindowClass")).toString();
                return active == className;
            },
            timeoutMs))
        return fail(QStringLiteral("no active %1 (active: \"%2\")").arg(className, active));
    return true;
}

qulonglong AppDriver::windowId(const QString& key)
{
    return probe().value(key).toULongLong();
}

qulonglong AppDriver::sheet(const QString& className)
{
    // The nested lookup works because unpacked() has turned "sheets" into a plain map. A class
    // without an open sheet gives 0.
    return probe().value(QStringLiteral("sheets")).toMap().value(className).toULongLong();
}

QRect AppDriver::prompterGeometry()
{
    // The text is "x,y,width,height": "100,20,600,200" is a frame 600 wide with its corner at
    // 100,20. Empty parts are skipped, so empty text gives no numbers at all and leads to the
    // invalid rectangle that closePrompter() waits past.
    const QStringList frame =
        probe(QStringLiteral("overlayGeometry")).toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (frame.size() != 4)
        return {};
    return {frame.at(0).toInt(), frame.at(1).toInt(), frame.at(2).toInt(), frame.at(3).toInt()};
}

bool AppDriver::closePrompter(int timeoutMs)
{
    const auto shown = [](const QVariantMap& state) {
        return state.value(QStringLiteral("overlayVisible")).toBool();
    };
    QRect frame;
    if (!waitFor([&](const QVariantMap&) { return (frame = prompterGeometry()).isValid(); }, timeoutMs))
        return fail(QStringLiteral("the prompter is not on the screen"));
    // Middle of the width, three pixels below the top: for a frame at 100,20 of 600 by 200 the
    // pointer goes to 399,23. It is placed once and the clicks below rely on it staying there.
    if (!xdotool({QStringLiteral("mousemove"), QString::number(frame.center().x()),
                  QString::number(frame.top() + 3)}))
        return fail(QStringLiteral("no pointer over the prompter"));
    // Each round a click and Esc, then a moment for the program to take them.
    const bool closed = QTest::qWaitFor(
        [&] {
            xdotool({QStringLiteral("click"), QStringLiteral("1")});
            xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
            // Returns as soon as the prompter is gone, or after 500 ms so that the next round can
            // try again. The outer limit is only looked at between rounds.
            return waitFor([&](const QVariantMap& state) { return !shown(state); }, 500);
        },
        timeoutMs);
    if (!closed)
        return fail(QStringLiteral("Esc did not close the prompter"));
    return true;
}

QRect AppDriver::windowGeometry(qulonglong window)
{
    QString shell;
    if (!window ||
        !xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::number(window)},
                 &shell))
        return {};
    QRect geometry;
    for (const QString& line : shell.split(QLatin1Char('\n'))) {
        // Lines such as WINDOW= are converted as well but match no prefix below. moveLeft() and
        // moveTop() keep the size, and setWidth() and setHeight() keep the corner, so the lines
        // may come in any order.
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

QPoint AppDriver::windowOrigin(qulonglong window)
{
    const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)});
    // The sign is part of the pattern because a window may reach past the left or top edge. When
    // nothing matches, both captures are empty and the result is 0,0.
    static const QRegularExpression x(QStringLiteral("Absolute upper-left X:\\s*(-?\\d+)"));
    static const QRegularExpression y(QStringLiteral("Absolute upper-left Y:\\s*(-?\\d+)"));
    return {x.match(info).captured(1).toInt(), y.match(info).captured(1).toInt()};
}

qulonglong AppDriver::frameOf(qulonglong window)
{
    // Gives the direct parent only. Under a manager that nests its frames this need not be the
    // outermost one, which topLevelOf() finds by climbing.
    const QString tree = run(QStringLiteral("xwininfo"),
                             {QStringLiteral("-children"), QStringLiteral("-id"), QString::number(window)});
    static const QRegularExpression parent(QStringLiteral("Parent window id: (0x[0-9a-fA-F]+)"));
    bool ok = false;
    const qulonglong frame = parent.match(tree).captured(1).toULongLong(&ok, 16);
    return ok ? frame : 0;
}

qulonglong AppDriver::rootWindow()
{
    // The root stays while the X server does.
    if (m_root.first == m_display && m_root.second)
        return m_root.second;
    static const QRegularExpression rootLine(
        QStringLiteral("Window id: (0x[0-9a-fA-F]+) \\(the root window\\)"));
    // Remembered together with the display it belongs to, so a change of display asks again. A
    // failed lookup stores 0, which the check above does not accept, so the next call retries.
    m_root = {m_display,
              hexId(rootLine.match(run(QStringLiteral("xwininfo"), {QStringLiteral("-root")})).captured(1))};
    return m_root.second;
}

qulonglong AppDriver::topLevelOf(qulonglong window)
{
    const qulonglong root = rootWindow();
    // Climbs one parent at a time. With a client inside a frame, the first pass moves to the frame
    // and the second finds the root above it and returns the frame; an unframed window is returned
    // on the first pass. A failed parent lookup makes `window` 0 and ends the loop. The test of
    // `root` matters too: with both lookups failed, 0 would equal 0 and count as found.
    for (int depth = 0; root && window && depth < 8; ++depth) {
        const qulonglong parent = frameOf(window);
        if (parent == root)
            return window;
        window = parent;
    }
    return 0;
}

bool AppDriver::isViewable(qulonglong window)
{
    // The whole phrase is matched, so "IsUnviewable", a mapped window under an unmapped parent,
    // does not pass.
    return window && run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)})
                         .contains(QLatin1String("Map State: IsViewable"));
}

bool AppDriver::xdotool(const QStringList& arguments, QString* output, int timeoutMs)
{
    // Stays -1, and so counts as failure, when xdotool could not start, crashed or ran out of
    // time. The output is handed over in either case.
    int code = -1;
    const QString said = run(QStringLiteral("xdotool"), arguments, &code, timeoutMs);
    if (output)
        *output = said;
    return code == 0;
}

bool AppDriver::key(const QString& keys)
{
    // No window is named, so the keys go to whichever window has the focus; wait for the right one
    // to be active first.
    return xdotool({QStringLiteral("key"), keys});
}

bool AppDriver::type(const QString& text, int delayMs)
{
    // The delay counts against xdotool()'s limit of 10 s: at 15 ms a character, a text of some 660
    // characters uses it up.
    return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QString::number(delayMs), text});
}

bool AppDriver::click(const QPoint& at)
{
    // Screen coordinates, not the window's. Without a successful move there is no click, which
    // would otherwise land wherever the pointer was.
    return xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())}) &&
           xdotool({QStringLiteral("click"), QStringLiteral("1")});
}

bool AppDriver::clickModalButton(const QString& label)
{
    // Its place on the screen is known once the window manager has shown and focused it.
    if (!waitForActiveWindow(QStringLiteral("QMessageBox")))
        return false;
    // Filled by the condition below with the button's place, such as "640,420". A label not
    // offered gives empty text, and the wait goes on until its limit.
    QString where;
    if (!waitFor(
            [&](const QVariantMap& state) {
                where = state.value(QStringLiteral("modalButtons")).toMap().value(label).toString();
                return !where.isEmpty();
            },
            20000))
        return fail(QStringLiteral("the question has no %1 button").arg(label));
    const QStringList xy = where.split(QLatin1Char(','));
    if (xy.size() != 2 || !click({xy.at(0).toInt(), xy.at(1).toInt()}))
        return fail(QStringLiteral("no click on %1").arg(label));
    return true;
}

QString AppDriver::run(const QString& program, const QStringList& arguments, int* exitCode, int timeoutMs)
{
    // Set first, so each early way out leaves -1 rather than the caller's old value.
    if (exitCode)
        *exitCode = -1;
    QProcess process;
    process.setProcessEnvironment(environment());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    // Also false when the program could not be started; the kill then has nothing to do and the
    // result is empty as well.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    // A crashed tool keeps -1, though what it had printed is still returned.
    if (exitCode && process.exitStatus() == QProcess::NormalExit)
        *exitCode = process.exitCode();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}
