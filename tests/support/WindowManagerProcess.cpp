/*
 * Runs a window manager on an X display and waits until it has announced itself there. start()
 * first connects a long-lived xprop client, then launches the manager and polls managesScreen()
 * until it succeeds, the process exits or the time is up. The queries use the environment that
 * start() saved. stop() ends both processes and also runs on destruction.
 */
#include "support/WindowManagerProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

namespace {

// The window id in xprop's "NAME(WINDOW): window id # 0x200007"; empty when unset.
QString checkWindow(const QString& output)
{
    static const QRegularExpression id(QStringLiteral("window id # (0x[0-9a-fA-F]+)"));
    return id.match(output).captured(1);
}

} // namespace

WindowManagerProcess::~WindowManagerProcess()
{
    stop();
}

bool WindowManagerProcess::start(const QProcessEnvironment& environment, int timeoutMs)
{
    // Saved before holdServer(), since the holder and the xprop queries run with it. The cache
    // folder override goes only into the manager's copy.
    m_environment = environment;
    // openbox writes its messages to a log under the cache folder, not to its error output.
    QProcessEnvironment own = m_environment;
    own.insert(QStringLiteral("XDG_CACHE_HOME"), m_said.path());
    if (!holdServer(timeoutMs)) {
        m_error = QStringLiteral("no client could connect to the X server within %1 ms").arg(timeoutMs);
        return false;
    }
    m_process.setProcessEnvironment(own);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.setStandardErrorFile(m_said.filePath(QStringLiteral("manager.err")));
    // Without a session manager to register with.
    const QStringList arguments = m_program == QLatin1String("xfwm4")
                                      ? QStringList{QStringLiteral("--sm-client-disable")}
                                      : QStringList{};
    m_process.start(QStandardPaths::findExecutable(m_program), arguments);
    if (!m_process.waitForStarted())
        return false;
    // The wait also ends when the process exits, so an early death does not cost the whole
    // timeout.
    const bool announced = QTest::qWaitFor(
        [this] { return m_process.state() != QProcess::Running || managesScreen(); }, timeoutMs);
    // Looked at before the result of the wait, which is true for a dead manager as well.
    if (m_process.state() != QProcess::Running) {
        QString said;
        // A file that cannot be opened is skipped, so a manager that writes just one of the two
        // still gets its words into the error.
        for (const QString& name : {QStringLiteral("manager.err"), QStringLiteral("openbox/openbox.log")}) {
            QFile file(m_said.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                said += QString::fromLocal8Bit(file.readAll()).trimmed() + QLatin1Char(' ');
        }
        m_error = QStringLiteral("%1 ended before it took over the screen (exit code %2): %3")
                      .arg(m_program)
                      .arg(m_process.exitCode())
                      .arg(said.trimmed());
        return false;
    }
    if (!announced) {
        m_error =
            QStringLiteral("%1 did not take over the screen within %2 ms").arg(m_program).arg(timeoutMs);
        return false;
    }
    return true;
}

void WindowManagerProcess::stop()
{
    // The manager goes first, so the holder keeps the server from resetting while it ends.
    for (QProcess* process : {&m_process, &m_holder}) {
        if (process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        if (!process->waitForFinished(5000)) {
            process->kill();
            process->waitForFinished();
        }
    }
}

bool WindowManagerProcess::holdServer(int timeoutMs)
{
    if (m_holder.state() == QProcess::Running)
        return true;
    // xprop watching the root window stays connected; it prints the property's value at once.
    m_holder.setProcessEnvironment(m_environment);
    m_holder.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    // One clock covers all attempts, so retries share the timeout instead of each getting a new
    // one.
    while (clock.elapsed() < timeoutMs) {
        m_holder.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("-spy"),
                                                 QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
        if (!m_holder.waitForStarted())
            return false;
        // A printed line proves the connection. Waiting in slices of 200 ms lets the loop notice
        // an exit or the time limit.
        while (!m_holder.canReadLine() && m_holder.state() == QProcess::Running &&
               clock.elapsed() < timeoutMs)
            m_holder.waitForReadyRead(200);
        if (m_holder.canReadLine())
            return true;
        // Turned away while the server reset; it takes the next one.
        m_holder.kill();
        // The same QProcess can start again only after its previous run has ended.
        m_holder.waitForFinished();
    }
    return false;
}

bool WindowManagerProcess::managesScreen() const
{
    const QString property = QStringLiteral("_NET_SUPPORTING_WM_CHECK");
    const QString window = checkWindow(xprop({QStringLiteral("-root"), property}));
    // If the root window names 0x200007, that window must name itself with the same id. A leftover
    // id of a closed window gives no match and so false.
    return !window.isEmpty() && checkWindow(xprop({QStringLiteral("-id"), window, property})) == window;
}

QString WindowManagerProcess::xprop(const QStringList& arguments) const
{
    QProcess run;
    run.setProcessEnvironment(m_environment);
    run.setStandardErrorFile(QProcess::nullDevice());
    run.start(QStringLiteral("xprop"), arguments);
    // A query that cannot start or hangs for 5 seconds gives an empty string, which
    // managesScreen() takes as no manager.
    if (!run.waitForFinished(5000)) {
        run.kill();
        run.waitForFinished();
        return {};
    }
    return QString::fromLocal8Bit(run.readAllStandardOutput());
}
