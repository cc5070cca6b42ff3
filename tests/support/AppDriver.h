#pragma once

#include "support/StateWaits.h"
#include "support/WindowManagerProcess.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QTemporaryDir>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <utility>

class QDBusConnection;

// A driver's step inside a test function; a failure says what was not reached.
#define APP_VERIFY(driver, step) QVERIFY2((driver).step, qPrintable((driver).error()))

// For initTestCase: the test is skipped where the journeys cannot run, saying why (see
// AppDriver::ownDesktopMissing and AppDriver::testDesktopMissing).
#define APP_SKIP_IF_MISSING(missing)                                                                         \
    do {                                                                                                     \
        const QString why_ = (missing);                                                                      \
        if (!why_.isEmpty())                                                                                 \
            QSKIP(qPrintable(why_));                                                                         \
    } while (false)

// The real program as a journey drives it: on an X server with openbox and a session bus,
// under a home of its own, its state read through its test probe on the bus, keys and clicks
// from xdotool. Every wait is on the program's own state; a false answer says what was not
// reached in error().
class AppDriver {
public:
    AppDriver();
    ~AppDriver();
    AppDriver(const AppDriver&) = delete;
    AppDriver& operator=(const AppDriver&) = delete;

    // An X server, a window manager and a session bus of the driver's own.
    bool startOwnDesktop();
    // The X server and session bus the test runs under, with openbox (or the window manager
    // named: "xfwm4") started on it.
    bool useTestDesktop(const QString& windowManager = QStringLiteral("openbox"));
    // Ends the running window manager and starts the one named on the same display.
    bool useWindowManager(const QString& windowManager);
    // The test command's desktop with this window manager: the first call starts it there, a
    // later one with another manager ends the running one and starts that.
    bool useTestDesktopWith(const QString& windowManager);
    // Whether the tools a journey needs are installed; names the first missing one.
    static bool toolsInstalled(const QStringList& tools, QString* missing);
    // Why journeys on a desktop of the driver's own cannot run here ("Xvfb is not installed");
    // empty when they can.
    static QString ownDesktopMissing();
    // Why journeys on the test command's desktop under these window managers cannot run here;
    // empty when they can.
    static QString testDesktopMissing(const QStringList& windowManagers);
    // An X window id as xwininfo and xprop write it ("0x1e00003"); 0 for anything else.
    static qulonglong hexId(const QString& text);

    // A fresh, empty home; settings, data and the runtime folder live under it. The program
    // must not be running.
    bool newHome();
    QString home() const;
    QString homeFile(const QString& name) const;
    QString settingsFile() const;
    // Settings as a person's earlier runs left them.
    void seedSettings(const QVariantMap& values);
    // The settings of a person who has used the program before: onboarding seen, and classic
    // listening, which keeps the microphone out.
    static QVariantMap returningUser();
    // Set for the program and the tools run beside it, on top of the driver's own.
    void setEnvironmentValue(const QString& name, const QString& value);
    QProcessEnvironment environment() const;
    // Runs in the program's process before it starts (limits, signals).
    void setChildProcessModifier(const std::function<void()>& modifier);

    // Starts the program; true once its probe answers.
    bool start(const QStringList& arguments = {});
    // Once the window manager shows the main window on the screen.
    bool waitForMainWindow(int timeoutMs = 20000);
    // Starts the program and waits for its main window.
    bool launch(const QStringList& arguments = {});
    // Another launch of the program, as from a link or the desktop's launcher, forwarded to
    // the running one; true when it ended with exit code 0, or with any when `exitCode` takes it.
    // It ends by itself, within its own limit for the running one's answer.
    bool launchAgain(const QStringList& arguments, int* exitCode = nullptr,
                     int timeoutMs = testsupport::untilDone);
    // Ends the program by SIGTERM, then SIGKILL.
    void stop();
    // True when the program ended by itself with exit code 0 within the time.
    bool waitForCleanExit(int timeoutMs = testsupport::untilDone);
    QProcess& process() { return m_app; }
    QString binary() const { return m_binary; }

    // The program's state; empty when it does not answer.
    QVariantMap probe();
    QVariant probe(const QString& key) { return probe().value(key); }
    bool waitFor(const std::function<bool(const QVariantMap&)>& condition, int timeoutMs = 10000);
    // The program reports an active window of this class.
    bool waitForActiveWindow(const QString& className, int timeoutMs = 20000);
    // The program's windows by the probe's key ("mainWindowId", "activeWindowId"), 0 while it
    // is not on the screen.
    qulonglong windowId(const QString& key);
    qulonglong sheet(const QString& className);
    // The prompter's frame on the screen once it is shown there; empty before.
    QRect prompterGeometry();
    // Closes the shown prompter with Esc. A reading the program started by itself, from a link
    // or a director, has the keyboard only once clicked, so it is clicked at its top edge first,
    // where nothing reacts.
    bool closePrompter(int timeoutMs = 10000);
    // The window's place and size on the screen, as the X server has it.
    QRect windowGeometry(qulonglong window);
    // Where the window's own area starts inside the window manager's frame.
    QPoint windowOrigin(qulonglong window);
    // The window manager's frame around the window.
    qulonglong frameOf(qulonglong window);
    // The root window of the screen.
    qulonglong rootWindow();
    // The child of the root that holds the window (its frame when the manager gave it one); 0
    // when there is none.
    qulonglong topLevelOf(qulonglong window);
    // The window is mapped and all its parents are.
    bool isViewable(qulonglong window);

    bool xdotool(const QStringList& arguments, QString* output = nullptr, int timeoutMs = 10000);
    bool key(const QString& keys);
    bool type(const QString& text, int delayMs = 15);
    bool click(const QPoint& at);
    // Clicks a button of the open question by its label.
    bool clickModalButton(const QString& label);
    // Answers "unsaved changes" with Discard.
    bool discardUnsavedChanges() { return clickModalButton(QStringLiteral("Discard")); }
    // Runs a tool in the program's environment; its output, or empty when it did not finish.
    QString run(const QString& program, const QStringList& arguments, int* exitCode = nullptr,
                int timeoutMs = 15000);

    QString error() const { return m_error; }

private:
    bool fail(const QString& why);
    QDBusConnection bus() const;

    QString m_binary;
    QString m_display;
    QString m_busAddress;
    QString m_busConnection;
    QProcess m_xserver;
    QProcess m_busDaemon;
    WindowManagerProcess m_windowManager;
    // The manager running on the test command's desktop, once started there.
    QString m_testDesktopManager;
    // The root window of the display named.
    std::pair<QString, qulonglong> m_root;
    std::unique_ptr<QTemporaryDir> m_home;
    QProcessEnvironment m_extra;
    std::function<void()> m_childModifier;
    QProcess m_app;
    QString m_name;
    int m_launches = 0;
    QString m_error;
};
