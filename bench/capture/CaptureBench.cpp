// Lag and lost audio of the production capture on a FIFO-fed pipe source of the running sound
// server, beside parec on the same source (see README.md).

#include "orvale/platform/audio/PulseAudioCapture.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {

// At this rate a 1600-frame block lasts 100 ms, and ten blocks make one second exactly.
constexpr int rate = 16000;
constexpr int blockFrames = 1600;
// A click each second; its length, in steps of 20 ms, names it among sixteen, so a click heard
// seconds late is still paired with the one written.
constexpr int clickNames = 16;
// 320 frames at 16 kHz are the 20 ms step. Name 0 sounds for 320 frames and name 15 for 5120, that
// is 320 ms.
constexpr int clickStepFrames = 320;
constexpr float clickLevel = 0.5f;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point begin, Clock::time_point t)
{
    return std::chrono::duration<double>(t - begin).count();
}

struct Click {
    int name = 0;
    Clock::time_point at;
};

// Finds the clicks in one stream of samples, with the time the buffer holding each onset arrived.
class ClickFinder {
public:
    // The loud and quiet counts outlive the call, so a click split across two buffers is still
    // measured as one. A click is stored once enough quiet has followed it; one that the stream
    // ends on is not stored.
    void push(const float* samples, int count, Clock::time_point arrived)
    {
        std::lock_guard lock(m_mutex);
        m_frames += count;
        for (int i = 0; i < count; ++i) {
            const bool loud = std::abs(samples[i]) > clickLevel / 2;
            if (loud) {
                // The first loud sample fixes the onset. It takes the arrival time of its whole
                // buffer, so the lag includes the time spent filling that buffer.
                if (m_loudFrames == 0)
                    m_onset = arrived;
                ++m_loudFrames;
                m_quietFrames = 0;
                continue;
            }
            // A click closes at the 321st quiet sample in a row. A shorter dip leaves it open,
            // because the next loud sample sets the quiet count back to zero.
            if (m_loudFrames > 0 && ++m_quietFrames > clickStepFrames) {
                // Rounding forgives up to about half a step of lost or added samples: 900 loud
                // frames of a 960-frame click give 2.8, hence three steps and name 2.
                const int steps = int(std::lround(double(m_loudFrames) / clickStepFrames));
                // Noise under half a step rounds to zero and is dropped, as is anything longer
                // than the longest name.
                if (steps >= 1 && steps <= clickNames)
                    m_clicks.push_back({steps - 1, m_onset});
                m_loudFrames = 0;
            }
        }
    }
    std::vector<Click> clicks() const
    {
        std::lock_guard lock(m_mutex);
        return m_clicks;
    }
    qint64 frames() const
    {
        std::lock_guard lock(m_mutex);
        return m_frames;
    }

private:
    mutable std::mutex m_mutex;
    qint64 m_frames = 0;
    qint64 m_loudFrames = 0;
    qint64 m_quietFrames = 0;
    Clock::time_point m_onset;
    std::vector<Click> m_clicks;
};

// Writes 100 ms blocks at the pace of real audio and keeps when each click went in.
class PacedWriter {
public:
    // Clicks for the first clickSeconds, a quiet room after them. A writer that never waits loses
    // the blocks that find the FIFO full, as a microphone whose server does not read it in time.
    void start(const QByteArray& fifo, double clickSeconds, bool neverWaits)
    {
        m_thread = std::thread([this, fifo, clickSeconds, neverWaits]() {
            // Opening a FIFO for writing alone blocks until a reader has it open, and with
            // O_NONBLOCK it fails when there is none. Read and write access lets the writer that
            // never waits start without a reader on Linux.
            const int fd = ::open(fifo.constData(), neverWaits ? O_RDWR | O_NONBLOCK : O_WRONLY);
            if (fd < 0)
                return;
            std::vector<int16_t> block(blockFrames);
            const auto begin = Clock::now();
            qint64 frame = 0;
            for (int n = 0; !m_stop; ++n) {
                std::optional<Click> click;
                for (int i = 0; i < blockFrames; ++i, ++frame) {
                    const qint64 second = frame / rate;
                    const int name = int(second % clickNames);
                    // The click fills the start of its second. In second 17 the name is 1, so the
                    // first 640 frames are loud and the rest of the second is silent.
                    const bool loud =
                        frame < clickSeconds * rate && frame % rate < (name + 1) * clickStepFrames;
                    block[size_t(i)] = loud ? int16_t(clickLevel * 32767) : int16_t(0);
                    // Blocks divide a second evenly, so an onset falls on the first sample of
                    // every tenth block and one optional per block is enough.
                    if (frame % rate == 0)
                        click = Click{name, {}};
                }
                // Taken before the write, so the time a full FIFO holds the writer back counts as
                // lag.
                const auto now = Clock::now();
                // The 3200 bytes stay below Linux's limit for atomic pipe writes, so a write that
                // does not wait puts in the whole block or fails with EAGAIN. Other errors, such
                // as a reader that has gone, end the thread.
                if (::write(fd, block.data(), block.size() * 2) < 0) {
                    if (errno != EAGAIN)
                        break;
                    ++m_lostBlocks;
                }
                // The click is noted even if its block was just lost, so it counts as written and
                // not heard. By now frame is at the end of the block: with 30 seconds of clicks
                // the one at second 29 passes with 465600 of 480000, and the silent second 30 does
                // not.
                if (click && frame <= clickSeconds * rate) {
                    std::lock_guard lock(m_mutex);
                    m_clicks.push_back({click->name, now});
                }
                // Deadlines count from the start and not from the last block, so small delays do
                // not add up; after a long wait the writer catches up without sleeping.
                std::this_thread::sleep_until(begin + std::chrono::milliseconds(100 * (n + 1)));
            }
            ::close(fd);
        });
    }
    // Returns once the thread has ended, after which the list of clicks no longer grows. A second
    // call does no harm, since the thread is then no longer joinable.
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    std::vector<Click> clicks() const
    {
        std::lock_guard lock(m_mutex);
        return m_clicks;
    }
    int lostBlocks() const { return m_lostBlocks; }

private:
    std::atomic<int> m_lostBlocks{0};
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::vector<Click> m_clicks;
};

struct Figures {
    int written = 0;
    int heard = 0;
    double medianLagSeconds = 0;
    double maxLagSeconds = 0;
};

// Pairs each click written in the window with the next one heard under its name; one not heard
// within the sixteen seconds that its name lasts is lost.
Figures compare(const std::vector<Click>& written, const std::vector<Click>& heard,
                Clock::time_point listenFrom, Clock::time_point listenTo)
{
    Figures f;
    std::vector<double> lags;
    // Both lists are in time order. Moving past each match keeps one heard click from answering
    // two written ones, while a lost click leaves the position as it was.
    size_t next = 0;
    for (const Click& w : written) {
        if (w.at < listenFrom || w.at > listenTo)
            continue;
        ++f.written;
        for (size_t i = next; i < heard.size(); ++i) {
            // Name 3 written at second 3 comes again at second 19, so a later match would belong
            // to the next round. Clicks further on are later still, which ends the search.
            if (heard[i].at - w.at > std::chrono::seconds(clickNames))
                break;
            if (heard[i].name == w.name && heard[i].at >= w.at) {
                lags.push_back(secondsSince(w.at, heard[i].at));
                next = i + 1;
                break;
            }
        }
    }
    f.heard = int(lags.size());
    if (!lags.empty()) {
        std::sort(lags.begin(), lags.end());
        // With an even count this is the upper of the two middle values: of four lags, the third.
        f.medianLagSeconds = lags[lags.size() / 2];
        f.maxLagSeconds = lags.back();
    }
    return f;
}

void print(const char* who, const Figures& f, double seconds, qint64 frames)
{
    // Frames received over frames that real time would bring: 720000 frames in 46 s give 0.98.
    const double share = seconds > 0 ? double(frames) / (seconds * rate) : 0;
    std::printf(
        "%-8s clicks heard %d of %d, lag median %.2f s, max %.2f s, audio delivered %.0f%% of real time\n",
        who, f.heard, f.written, f.medianLagSeconds, f.maxLagSeconds, 100 * share);
    // The same figures again as one line of JSON, for programs to read.
    std::printf("{\"stream\":\"%s\",\"clicksWritten\":%d,\"clicksHeard\":%d,\"lagMedianSeconds\":%.3f,"
                "\"lagMaxSeconds\":%.3f,\"deliveredShare\":%.3f}\n",
                who, f.written, f.heard, f.medianLagSeconds, f.maxLagSeconds, share);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::signal(SIGPIPE, SIG_IGN);
    QCommandLineParser options;
    options.addHelpOption();
    options.addOption({"source", "The pipe source's name.", "name"});
    options.addOption({"fifo", "The FIFO that feeds it.", "path"});
    options.addOption({"seconds", "How long to listen (default 30).", "seconds", "30"});
    options.addOption({"parec", "Also listen with parec on the same source."});
    options.addOption({"never-wait", "Write without waiting; blocks that find the FIFO full are lost."});
    options.process(app);
    const QString source = options.value("source");
    const QString fifo = options.value("fifo");
    // Text that is not a number becomes 0 here and is turned down by the check below.
    const double seconds = options.value("seconds").toDouble();
    if (source.isEmpty() || fifo.isEmpty() || seconds <= 0) {
        std::fprintf(stderr, "needs --source and --fifo\n");
        return 2;
    }

    PacedWriter writer;
    writer.start(fifo.toLocal8Bit(), seconds, options.isSet("never-wait"));

    ClickFinder captured;
    PulseAudioCapture capture;
    capture.setInputDevice(source);
    // The tap writes into the finder by reference, so the finder is declared first and outlives
    // the capture.
    capture.installTap(1024, capture.monoFormat(capture.inputFormat()), [&](const AudioBuffer& buffer) {
        captured.push(buffer.channels[0], buffer.frameLength, Clock::now());
    });
    int configurationChanges = 0;
    // A change of configuration is counted and answered by starting the capture again, so audio
    // lost in between shows in the figures.
    QObject::connect(&capture, &AudioCapture::configurationChanged, [&]() {
        ++configurationChanges;
        capture.prepareAndStart();
    });

    ClickFinder parecStream;
    QProcess parec;
    QByteArray parecBytes;
    if (options.isSet("parec")) {
        QObject::connect(&parec, &QProcess::readyReadStandardOutput, [&]() {
            parecBytes += parec.readAllStandardOutput();
            // A read may end in the middle of a sample. Clearing the lowest bit takes whole
            // samples: of 4097 bytes 4096 are used and one waits for the next read.
            const QByteArray bytes = parecBytes.left(parecBytes.size() & ~qsizetype(1));
            parecBytes.remove(0, bytes.size());
            const auto now = Clock::now();
            std::vector<float> floats;
            for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
                floats.push_back(float(int16_t(quint8(bytes[i]) | (quint8(bytes[i + 1]) << 8))) / 32768.0f);
            parecStream.push(floats.data(), int(floats.size()), now);
        });
        // Format, rate and channel count match what the writer produces, so the click lengths can
        // be compared without conversion.
        parec.start("parec", {"-d", source, "--raw", "--format=s16le", "--rate=16000", "--channels=1"});
    }
    if (!capture.prepareAndStart()) {
        std::fprintf(stderr, "the capture did not start on %s\n", qPrintable(source));
        writer.stop();
        return 1;
    }
    // The first second settles the streams; a click's name lasts long enough for a late one to
    // arrive after the last.
    const auto begin = Clock::now();
    const auto listenFrom = begin + std::chrono::seconds(1);
    const auto listenTo = begin + std::chrono::milliseconds(qint64(seconds * 1000));
    // The wait after the listening time lets the last names arrive: 30 seconds of listening quit
    // after 46.
    QTimer::singleShot(int(seconds * 1000) + clickNames * 1000, &app, &QCoreApplication::quit);
    app.exec();
    // Measured rather than taken from the option, and it includes that wait, because the frame
    // counts cover the same stretch.
    const double listened = secondsSince(begin, Clock::now());
    // The writer and both listeners are stopped before their clicks and frames are read for the
    // report.
    writer.stop();
    capture.stop();
    parec.kill();
    parec.waitForFinished(2000);

    std::printf(
        "source %s, %.0f s written, %d blocks of 100 ms found the FIFO full, %d configuration changes of the "
        "capture\n",
        qPrintable(source), seconds, writer.lostBlocks(), configurationChanges);
    print("capture", compare(writer.clicks(), captured.clicks(), listenFrom, listenTo), listened,
          captured.frames());
    if (options.isSet("parec"))
        print("parec", compare(writer.clicks(), parecStream.clicks(), listenFrom, listenTo), listened,
              parecStream.frames());
    return 0;
}
