#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

// A window manager (openbox unless told another) on the test's X server, ready once it manages
// the screen. A window the program maps
// while the manager is still taking over the screen is never managed and stays unmapped, so a
// journey starts the program only after start() returned true.
//
// An X server resets when its last client leaves, and a client connecting just then is turned
// away: the manager then ends with "Failed to open the display". So a client of its own holds the
// server from before openbox connects until it has stopped.
class WindowManagerProcess {
public:
    WindowManagerProcess() = default;
    ~WindowManagerProcess();
    WindowManagerProcess(const WindowManagerProcess&) = delete;
    WindowManagerProcess& operator=(const WindowManagerProcess&) = delete;

    // The manager the next start() runs: "openbox" or "xfwm4".
    void setProgram(const QString& program) { m_program = program; }
    QString program() const { return m_program; }
    // On the display the environment names. False when the manager could not start or did not
    // take over the screen in time.
    bool start(const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
               int timeoutMs = 20000);
    void stop();
    // Why start() returned false.
    QString error() const { return m_error; }
    // Whether a live window manager has announced itself on the display's root window. The
    // property outlives the manager that set it, so its check window must still exist.
    bool managesScreen() const;

private:
    QString xprop(const QStringList& arguments) const;
    // True once the holding client is connected.
    bool holdServer(int timeoutMs);

    QString m_program = QStringLiteral("openbox");
    QProcessEnvironment m_environment;
    // The manager's own words on why it ended go into the error.
    QTemporaryDir m_said;
    QProcess m_holder;
    QProcess m_process;
    QString m_error;
};
