#pragma once

#include <QByteArray>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTest>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <vector>

// A child program started with posix_spawn. QProcess starts children with a raw clone that the
// ThreadSanitizer runtime of clang 14 cannot follow (it aborts), and these tests run under it.
class SpawnedProcess {
public:
    SpawnedProcess() = default;
    SpawnedProcess(const SpawnedProcess&) = delete;
    SpawnedProcess& operator=(const SpawnedProcess&) = delete;
    ~SpawnedProcess() { stop(); }

    // The program is looked up on PATH; with quiet its output and errors go to /dev/null.
    bool start(const QString& program, const QStringList& arguments,
               const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
               bool quiet = false)
    {
        QList<QByteArray> args{program.toLocal8Bit()};
        for (const QString& argument : arguments)
            args.append(argument.toLocal8Bit());
        QList<QByteArray> env;
        for (const QString& entry : environment.toStringList())
            env.append(entry.toLocal8Bit());
        std::vector<char*> argv;
        for (QByteArray& argument : args)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (QByteArray& entry : env)
            envp.push_back(entry.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (quiet) {
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        }
        pid_t pid = -1;
        const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        m_pid = error == 0 ? pid : -1;
        m_exitCode = -1;
        return m_pid > 0;
    }

    bool isRunning()
    {
        reap(WNOHANG);
        return m_pid > 0;
    }
    // The event loop runs while it waits.
    bool waitForFinished(int ms)
    {
        return QTest::qWaitFor([this] { return !isRunning(); }, ms);
    }
    // -1 while running, or when it did not exit normally.
    int exitCode() const { return m_exitCode; }

    // Asks it to end, then ends it.
    void stop()
    {
        if (!isRunning())
            return;
        ::kill(m_pid, SIGTERM);
        if (waitForFinished(5000))
            return;
        ::kill(m_pid, SIGKILL);
        reap(0);
    }

private:
    void reap(int options)
    {
        if (m_pid <= 0)
            return;
        int status = 0;
        if (::waitpid(m_pid, &status, options) == m_pid) {
            m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            m_pid = -1;
        }
    }

    pid_t m_pid = -1;
    int m_exitCode = -1;
};
