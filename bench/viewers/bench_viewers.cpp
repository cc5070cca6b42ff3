// Load test of the viewer server, loopback only and bounded in time: N viewers receive the
// 10 Hz states of a 5,000-word reading while page requests are timed; then a viewer that
// stops reading sits beside 50 others. The server runs in its own process (the project's
// remote test server), so its CPU share and memory are its own.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QWebSocket>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <numeric>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs this thread's event loop in slices of at most 10 ms until done() holds. The condition is
// tested before the clock, so one that already holds succeeds even with a timeout of 0. With a
// condition that is never true it serves as a pause of timeoutMs during which this thread's events
// are still handled.
bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Takes a port the system picks and keeps it only if the next one can be bound too, because the
// server is given one number and its WebSocket side is reached on that number plus one. Both
// probes close on return, which leaves the pair for the server to bind. Returns 0 after 50 tries
// without a pair.
int freePortPair()
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::Any, 0))
            continue;
        const int port = probe.serverPort();
        QTcpServer next;
        // The bound keeps port + 1 inside 16 bits: from 65535 it would wrap to 0, which asks for
        // any port. The highest pair accepted is 65533 and 65534.
        if (port < 65534 && next.listen(QHostAddress::Any, quint16(port + 1)))
            return port;
    }
    return 0;
}

// The test server process, driven by JSON lines.
class Server {
public:
    // Succeeds only once the process runs and has printed its "ready" event, so the first command
    // is not written before the server announces itself.
    bool start(const QString& path)
    {
        m_process.setProgram(path);
        // Standard output carries the JSON events that waitLine parses; the server's error output
        // goes straight to the bench's own.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        return m_process.waitForStarted(5000) && waitLine("ready");
    }
    // Blocks until the server answers "done" or waitLine gives up, so commands take effect one
    // after another and the caller can measure right after the call.
    void send(const QJsonObject& command)
    {
        m_process.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
        waitLine("done");
    }
    // The answer is a "status" line followed by "done". Both are consumed here; a "done" left
    // unread would be taken for the answer to the next command. Without a status line the result
    // is an empty object.
    QJsonObject status()
    {
        m_process.write("{\"cmd\":\"status\"}\n");
        QJsonObject found;
        waitLine("status", &found);
        waitLine("done");
        return found;
    }
    qint64 pid() const { return m_process.processId(); }
    // The end of its input tells the server to finish. If it is still running after 3 s it is
    // killed, and the last wait collects the killed process.
    void stop()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(1000);
    }

private:
    // Reads lines until one carries the wanted event, for about 10 s at most. Lines with other
    // events are dropped on the way, so callers have to wait for events in the order the server
    // prints them. A line that is not JSON parses to an empty object and is passed over too.
    bool waitLine(const char* event, QJsonObject* out = nullptr)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 10000) {
            while (m_process.canReadLine()) {
                const QJsonObject line = QJsonDocument::fromJson(m_process.readLine()).object();
                if (line.value("event").toString() == QLatin1String(event)) {
                    if (out)
                        *out = line;
                    return true;
                }
            }
            m_process.waitForReadyRead(100);
        }
        return false;
    }
    QProcess m_process;
};

// cpuSeconds counts from the start of the process, so a share of CPU needs the difference of two
// samples. rssKiB is the memory held now and peakKiB the highest it has been. Values that cannot
// be read, as when the process is gone, stay 0.
struct ProcessSample {
    double cpuSeconds = 0;
    qint64 rssKiB = 0;
    qint64 peakKiB = 0;
};

ProcessSample sample(qint64 pid)
{
    ProcessSample s;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray text = stat.readAll();
        // The process name stands in parentheses and may itself hold spaces or parentheses, so the
        // split starts after the last one. Skipping ") " puts field 3 at index 0, hence field 14
        // at index 11 and field 15 at index 12.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        // Fields 14 and 15 of the record (utime, stime), counted after the name.
        if (fields.size() > 13)
            s.cpuSeconds = double(fields.at(11).toLongLong() + fields.at(12).toLongLong()) /
                           double(sysconf(_SC_CLK_TCK));
    }
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly)) {
        // Both tags are six characters long, so "VmRSS:   20480 kB" is cut to "20480 kB" and gives
        // 20480.
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                s.rssKiB = line.mid(6).trimmed().split(' ').first().toLongLong();
            if (line.startsWith("VmHWM:"))
                s.peakKiB = line.mid(6).trimmed().split(' ').first().toLongLong();
        }
    }
    return s;
}

// Viewers on a thread of their own, so that the driver's work does not delay them.
class ViewerGroup : public QObject {
public:
    // Has to run on the group's own thread, because a socket belongs to the thread that creates it
    // and delivers its messages there.
    void open(int port, int count)
    {
        for (int i = 0; i < count; ++i) {
            auto socket = std::make_unique<QWebSocket>();
            // Each handler keeps a pointer to its own list. A deque leaves its elements in place
            // when it grows at the end; a vector would move them and leave the earlier handlers
            // with dangling pointers.
            auto* arrivals = &m_arrivals.emplace_back();
            connect(socket.get(), &QWebSocket::textMessageReceived, this,
                    [arrivals](const QString&) { arrivals->push_back(Clock::now()); });
            socket->open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
            m_sockets.push_back(std::move(socket));
        }
    }
    int connected() const
    {
        return int(std::count_if(m_sockets.begin(), m_sockets.end(), [](const auto& s) {
            return s->state() == QAbstractSocket::ConnectedState;
        }));
    }
    // Empties the lists but keeps them, since the message handlers still point to them.
    void clear()
    {
        for (auto& a : m_arrivals)
            a.clear();
    }
    std::vector<std::vector<Clock::time_point>> arrivals() const
    {
        return std::vector<std::vector<Clock::time_point>>(m_arrivals.begin(), m_arrivals.end());
    }
    // The sockets go before the lists their handlers write to.
    void closeAll()
    {
        for (auto& s : m_sockets)
            s->close();
        m_sockets.clear();
        m_arrivals.clear();
    }

private:
    std::vector<std::unique_ptr<QWebSocket>> m_sockets;
    std::deque<std::vector<Clock::time_point>> m_arrivals;
};

// Runs each ViewerGroup on a thread of its own. The calls into a group block until its thread has
// run them, so they must come from outside that thread, or they would wait for themselves.
struct Groups {
    std::vector<std::unique_ptr<QThread>> threads;
    std::vector<ViewerGroup*> groups;
    explicit Groups(int count)
    {
        for (int i = 0; i < count; ++i) {
            auto thread = std::make_unique<QThread>();
            auto* group = new ViewerGroup;
            group->moveToThread(thread.get());
            // The group has no parent, which moveToThread requires, so the end of its thread is
            // what deletes it. The raw pointers in groups are therefore valid only until the
            // destructor stops the threads.
            QObject::connect(thread.get(), &QThread::finished, group, &QObject::deleteLater);
            thread->start();
            groups.push_back(group);
            threads.push_back(std::move(thread));
        }
    }
    ~Groups()
    {
        // The sockets are closed on their own threads while those still have a running event loop;
        // after quit() a blocking call would not be answered.
        for (ViewerGroup* g : groups)
            QMetaObject::invokeMethod(
                g, [g] { g->closeAll(); }, Qt::BlockingQueuedConnection);
        for (auto& t : threads) {
            t->quit();
            t->wait();
        }
    }
    // Visits the groups one after another and waits for each, so f can write to the caller's
    // locals by reference without a lock.
    template <typename F> void each(F f)
    {
        for (ViewerGroup* g : groups)
            QMetaObject::invokeMethod(
                g, [g, f] { f(g); }, Qt::BlockingQueuedConnection);
    }
};

// Time from connect to the last byte of one page response.
double pageRequestMs(int port)
{
    QTcpSocket socket;
    // The clock starts before the connection, so the TCP handshake is part of the time.
    const auto start = Clock::now();
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    if (!socket.waitForConnected(2000))
        return -1;
    socket.write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray answer;
    qint64 expected = -1;
    // The second condition picks up bytes that are already buffered when the wait itself reports
    // nothing new, for instance because the server closed the connection.
    while (socket.waitForReadyRead(2000) || socket.bytesAvailable()) {
        answer += socket.readAll();
        const qsizetype head = answer.indexOf("\r\n\r\n");
        if (expected < 0 && head >= 0) {
            const qsizetype at = answer.indexOf("Content-Length: ");
            // The full size is worked out once, when the header is complete. With the blank line
            // at offset 100 and "Content-Length: 5000" it is 100 + 4 + 5000 = 5104 bytes; 16 is
            // the length of the header name with its colon and space.
            expected = head + 4 + answer.mid(at + 16, answer.indexOf('\r', at) - at - 16).toLongLong();
        }
        if (expected >= 0 && answer.size() >= expected)
            return secondsSince(start) * 1000.0;
    }
    return -1;
}

// Picks the nearest rank and does not interpolate. For ten values, p = 0.99 gives int(8.91 + 0.5)
// = 9, the largest, and p = 0.5 gives index 5, the upper of the two middle values. The vector is
// taken by value, so sorting leaves the caller's order alone.
double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values.at(index);
}

QString script(int words)
{
    static const char* vocabulary[] = {"the",     "quiet",    "harbour", "lights", "were", "burning",
                                       "through", "night",    "while",   "every",  "ship", "waited",
                                       "for",     "morning,", "and",     "crews",  "sang", "softly."};
    QStringList out;
    for (int i = 0; i < words; ++i)
        out << QString::fromLatin1(vocabulary[(i * 7 + i / 5) % 18]);
    return out.join(QLatin1Char(' '));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Text that is not a number converts to 0 and is raised to 2, so the run always has a duration
    // between 2 and 60 seconds.
    const int seconds = argc > 1 ? std::clamp(QByteArray(argv[1]).toInt(), 2, 60) : 10;
    const QString serverPath = qEnvironmentVariable("ORVALE_TESTSERVER", QStringLiteral(ORVALE_TESTSERVER));

    std::printf("viewer load, loopback, 5000-word page, %d s per run\n", seconds);
    std::printf("%8s %13s %14s %11s %14s %7s %9s %12s %12s\n", "viewers", "states/s min", "states/s mean",
                "p99 gap ms", "server p99 ms", "cpu %", "peak MiB", "page ms med", "page ms max");

    for (const int viewers : {1, 10, 50, 100}) {
        // A new process for each viewer count, because the peak memory is a high-water mark that
        // would otherwise carry over from the run before.
        Server server;
        if (!server.start(serverPath)) {
            std::fprintf(stderr, "cannot start %s\n", qPrintable(serverPath));
            return 1;
        }
        const int port = freePortPair();
        server.send({{"cmd", "startViewer"}, {"port", port}});
        Groups groups(4);
        int index = 0;
        for (ViewerGroup* g : groups.groups) {
            // The first viewers % 4 groups take one more: 10 viewers are split 3, 3, 2, 2, and a
            // single one goes 1, 0, 0, 0.
            const int share = viewers / 4 + (index++ < viewers % 4 ? 1 : 0);
            QMetaObject::invokeMethod(
                g, [g, port, share] { g->open(port + 1, share); }, Qt::BlockingQueuedConnection);
        }
        waitFor(
            [&] {
                int connected = 0;
                groups.each([&connected](ViewerGroup* g) { connected += g->connected(); });
                return connected == viewers;
            },
            15000);
        server.send({{"cmd", "read"}, {"text", script(5000)}, {"hasNext", false}});
        server.send({{"cmd", "advance"}, {"charsPerTick", 2}});
        // The reading gets half a second to settle. What arrived until then is dropped below, so
        // the start does not count in the rates and gaps.
        waitFor([] { return false; }, 500);
        groups.each([](ViewerGroup* g) { g->clear(); });
        server.send({{"cmd", "resetLoop"}});
        const ProcessSample before = sample(server.pid());
        const auto start = Clock::now();
        std::vector<double> pageTimes;
        // The page requests block this thread, but the viewers live on other threads and go on
        // stamping their arrivals meanwhile.
        while (secondsSince(start) < seconds) {
            waitFor([] { return false; }, 500);
            pageTimes.push_back(pageRequestMs(port));
        }
        // The last pause and request run past the nominal duration, so rates and CPU share are
        // divided by the time that really passed.
        const double elapsed = secondsSince(start);
        const ProcessSample after = sample(server.pid());
        const QJsonObject loop = server.status();

        std::vector<double> rates;
        std::vector<double> gaps;
        groups.each([&](ViewerGroup* g) {
            // Gaps are taken within one viewer's list only. A viewer that received nothing adds no
            // gap but still adds a rate of 0, which then shows as the minimum.
            for (const auto& arrivals : g->arrivals()) {
                rates.push_back(double(arrivals.size()) / elapsed);
                for (size_t i = 1; i < arrivals.size(); ++i)
                    gaps.push_back(
                        std::chrono::duration<double, std::milli>(arrivals[i] - arrivals[i - 1]).count());
            }
        });
        const double mean =
            rates.empty() ? 0 : std::accumulate(rates.begin(), rates.end(), 0.0) / double(rates.size());
        // The CPU share is relative to one core: 0.5 s of CPU time over 10 s prints as 5.0, and
        // several busy threads can pass 100.
        std::printf("%8d %13.2f %14.2f %11.1f %14.1f %7.1f %9.1f %12.2f %12.2f\n", viewers,
                    rates.empty() ? 0.0 : *std::min_element(rates.begin(), rates.end()), mean,
                    percentile(gaps, 0.99), loop.value("loopIntervalP99Ms").toDouble(),
                    100.0 * (after.cpuSeconds - before.cpuSeconds) / elapsed, double(after.peakKiB) / 1024.0,
                    percentile(pageTimes, 0.5), *std::max_element(pageTimes.begin(), pageTimes.end()));
        std::fflush(stdout);
        server.send({{"cmd", "end"}});
        server.stop();
    }

    // A viewer that stops reading beside 50 that keep up.
    {
        Server server;
        if (!server.start(serverPath))
            return 1;
        const int port = freePortPair();
        server.send({{"cmd", "startViewer"}, {"port", port}});
        Groups groups(2);
        for (ViewerGroup* g : groups.groups)
            QMetaObject::invokeMethod(
                g, [g, port] { g->open(port + 1, 25); }, Qt::BlockingQueuedConnection);
        // A plain TCP socket with a handwritten upgrade request, because a QWebSocket would go on
        // reading whatever arrives.
        QTcpSocket stalled;
        stalled.connectToHost(QHostAddress::LocalHost, quint16(port + 1));
        stalled.waitForConnected(2000);
        stalled.write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
        stalled.waitForBytesWritten(1000);
        // Qt stops taking data from the system once its own buffer holds this one byte. The
        // system's buffers then fill up, and the server's writes to this viewer back up.
        stalled.setReadBufferSize(1);
        // 51 is the two groups of 25 plus the stalled viewer.
        waitFor([&] { return server.status().value("viewers").toInt() == 51; }, 15000);
        server.send({{"cmd", "read"}, {"text", script(5000)}, {"hasNext", false}});
        server.send({{"cmd", "advance"}, {"charsPerTick", 2}});
        const ProcessSample first = sample(server.pid());
        groups.each([](ViewerGroup* g) { g->clear(); });
        const auto start = Clock::now();
        qint64 maxRss = first.rssKiB;
        // Stays -1 in the printed line if the server is not seen to drop the viewer during the
        // run.
        int droppedAfterMs = -1;
        while (secondsSince(start) < seconds * 1.5) {
            waitFor([] { return false; }, 250);
            maxRss = std::max(maxRss, sample(server.pid()).rssKiB);
            // Only the first time the count is seen at 50 is recorded. It is looked at after
            // pauses of 250 ms, so the result is no finer than that.
            if (droppedAfterMs < 0 && server.status().value("viewers").toInt() == 50)
                droppedAfterMs = int(secondsSince(start) * 1000);
        }
        const double elapsed = secondsSince(start);
        std::vector<double> rates;
        groups.each([&](ViewerGroup* g) {
            for (const auto& arrivals : g->arrivals())
                rates.push_back(double(arrivals.size()) / elapsed);
        });
        const ProcessSample last = sample(server.pid());
        std::printf("stalled viewer beside 50: dropped after %d ms; RSS %.1f -> max %.1f -> %.1f MiB; "
                    "others min %.2f states/s\n",
                    droppedAfterMs, double(first.rssKiB) / 1024.0, double(maxRss) / 1024.0,
                    double(last.rssKiB) / 1024.0, *std::min_element(rates.begin(), rates.end()));
        server.send({{"cmd", "end"}});
        server.stop();
    }
    return 0;
}
