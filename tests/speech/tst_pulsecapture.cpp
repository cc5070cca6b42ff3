/*
 * Runs the libpulse capture and its device list against a private pulseaudio server with two
 * sources of known format. initTestCase points the child processes and this process at the
 * server's socket, and init restores the server and its default source ahead of a case. Cases that
 * listen install a tap that fills a TapRecord on the capture's thread, poll its count while the
 * event loop runs, and may change the server through pactl to see whether configurationChanged
 * follows. A case that adds or removes modules stops the server at its end, so the next one starts
 * from a new server.
 */
#include "SpawnedProcess.h"

#include "orvale/platform/audio/PulseAudioCapture.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

// The libpulse capture on a sound server of the test's own, started with posix_spawn so that this
// runs under ThreadSanitizer: a silent stereo room at 44.1 kHz (the default) and a 16 kHz tone.
class PulseCaptureTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    // Qt Test finds the rows of a case by the _data suffix, so the two names must change together.
    // init runs ahead of every row, not just once for a case.
    void formatIsTheChosenSources_data();
    void formatIsTheChosenSources();
    void tapCarriesTheAskedChannels_data();
    void tapCarriesTheAskedChannels();
    void noTapAfterStop();
    void failureIsAConfigurationChange_data();
    void failureIsAConfigurationChange();
    void defaultMovingMattersOnlyWhenFollowed_data();
    void defaultMovingMattersOnlyWhenFollowed();
    void chosenSourceBackIsAConfigurationChange_data();
    void chosenSourceBackIsAConfigurationChange();
    void monitorsAreNotMicrophones();
    void noServerMeansNoInput();
    void captureAfterRestartHearsTheNewServer();

private:
    bool startServer();
    bool pactl(const QStringList& arguments);

    // Holds the server's socket and home directory. Members are destroyed in reverse order, so
    // declaring it before m_server keeps the directory in place until the server object is gone.
    QTemporaryDir m_runtime;
    // Goes to the server and to the tools that talk to it. The capture runs inside this process
    // and reads the process's own environment instead, so initTestCase has to set both.
    QProcessEnvironment m_environment;
    SpawnedProcess m_server;
};

namespace {

// What a tap saw, written on the capture's thread.
struct TapRecord {
    // Guards the fields below: the tap writes them on the capture's thread while the test reads
    // them on the main thread.
    std::mutex mutex;
    int buffers = 0;
    int channelCount = 0;
    int frameLength = 0;
    double sampleRate = 0;
    float loudest = 0;
    // On the monotonic clock the capture's stall rule reads.
    qint64 lastAt = 0;

    AudioTap tap()
    {
        return [this](const AudioBuffer& buffer) {
            std::lock_guard lock(mutex);
            ++buffers;
            // Milliseconds on the monotonic clock, so this can be subtracted from a time taken the
            // same way on another thread.
            lastAt = QDeadlineTimer::current().deadline();
            // The shape is overwritten by each buffer and so describes the latest one, while
            // loudest keeps the peak over all buffers and channels.
            channelCount = buffer.channelCount;
            frameLength = buffer.frameLength;
            sampleRate = buffer.sampleRate;
            for (int c = 0; c < buffer.channelCount; ++c)
                for (int i = 0; i < buffer.frameLength; ++i)
                    loudest = std::max(loudest, std::abs(buffer.channels[c][i]));
        };
    }
    // Lets a test poll while the tap is still writing. It takes the mutex itself, which is not
    // recursive, so a caller must not already hold it.
    int count()
    {
        std::lock_guard lock(mutex);
        return buffers;
    }
};

} // namespace

void PulseCaptureTest::initTestCase()
{
    // A skip in initTestCase skips all the cases, so a machine without the tools reports a skip
    // and not a failure.
    if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty())
        QSKIP("pulseaudio and pactl are not installed; the libpulse capture is not tested");
    QVERIFY(m_runtime.isValid());
    ::chmod(QFile::encodeName(m_runtime.path()).constData(), 0700);
    m_environment = QProcessEnvironment::systemEnvironment();
    m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    m_environment.insert(QStringLiteral("HOME"), m_runtime.path());
    // With the unix: prefix libpulse connects to exactly this socket and does not go looking for
    // the user's own server.
    const QString socket = QStringLiteral("unix:") + m_runtime.filePath(QStringLiteral("pulse/native"));
    m_environment.insert(QStringLiteral("PULSE_SERVER"), socket);
    // Set before any capture or backend exists, because libpulse reads these variables when it
    // sets up a connection.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    qputenv("PULSE_SERVER", socket.toLocal8Bit());
    if (!startServer())
        QSKIP("pulseaudio did not start a server here");
}

// Starts the server, waits for its socket, then loads the two sources. Also used for restarts. The
// room is loaded before the tone, an order that monitorsAreNotMicrophones expects in the device
// list.
bool PulseCaptureTest::startServer()
{
    // A socket file left by a stopped server would satisfy the wait below before the new server is
    // listening.
    QFile::remove(m_runtime.filePath(QStringLiteral("pulse/native")));
    // -n leaves out the default startup script, so no hardware source appears beside the test's
    // own. The idle time of -1 keeps the server up between cases, when no client is connected.
    if (!m_server.start(QStringLiteral("pulseaudio"),
                        {QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                         QStringLiteral("--use-pid-file=no"), QStringLiteral("-n"), QStringLiteral("-L"),
                         QStringLiteral("module-native-protocol-unix")},
                        m_environment, true))
        return false;
    if (!QTest::qWaitFor([this] { return QFile::exists(m_runtime.filePath(QStringLiteral("pulse/native"))); },
                         10000))
        return false;
    // The chain stops at the first command that fails. The default is set last because the room
    // has to exist by then.
    return pactl({QStringLiteral("load-module"), QStringLiteral("module-null-source"),
                  QStringLiteral("source_name=room"), QStringLiteral("rate=44100"),
                  QStringLiteral("channels=2")}) &&
           pactl({QStringLiteral("load-module"), QStringLiteral("module-sine-source"),
                  QStringLiteral("source_name=tone"), QStringLiteral("rate=16000"),
                  QStringLiteral("frequency=440")}) &&
           pactl({QStringLiteral("set-default-source"), QStringLiteral("room")});
}

// True only if the tool started, ended within 10 s and returned 0, so a command the server refused
// counts as a failure.
bool PulseCaptureTest::pactl(const QStringList& arguments)
{
    SpawnedProcess process;
    return process.start(QStringLiteral("pactl"), arguments, m_environment, true) &&
           process.waitForFinished(10000) && process.exitCode() == 0;
}

void PulseCaptureTest::cleanupTestCase()
{
    m_server.stop();
}

// Every case begins on the server's two sources, with the room as the default.
void PulseCaptureTest::init()
{
    // Several cases leave the server stopped on purpose, to drop the modules they changed. It is
    // started here only then; otherwise the running one is reused.
    if (!m_server.isRunning())
        QVERIFY(startServer());
    // defaultMovingMattersOnlyWhenFollowed leaves the tone as the default on a server that keeps
    // running, so the default has to be put back.
    pactl({QStringLiteral("set-default-source"), QStringLiteral("room")});
}

void PulseCaptureTest::formatIsTheChosenSources_data()
{
    QTest::addColumn<QString>("uid");
    QTest::addColumn<double>("rate");
    QTest::addColumn<int>("channels");
    QTest::newRow("system default") << QString() << 44100.0 << 2;
    QTest::newRow("chosen source") << QStringLiteral("tone") << 16000.0 << 1;
    // No source has this name, so the capture is expected to report the default's format: 44100 Hz
    // and 2 channels, as in the first row.
    QTest::newRow("unknown source keeps the default") << QStringLiteral("gone") << 44100.0 << 2;
}

void PulseCaptureTest::formatIsTheChosenSources()
{
    QFETCH(QString, uid);
    QFETCH(double, rate);
    QFETCH(int, channels);
    PulseAudioCapture capture;
    capture.setInputDevice(uid);
    const AudioFormat format = capture.inputFormat();
    // Rate and channel count follow the source, while the sample type is float32 in every row.
    QCOMPARE(format, (AudioFormat{rate, channels, AudioSampleFormat::float32, false}));
    QCOMPARE(capture.monoFormat(format)->channelCount, 1);
}

void PulseCaptureTest::tapCarriesTheAskedChannels_data()
{
    QTest::addColumn<QString>("uid");
    QTest::addColumn<bool>("mono");
    QTest::addColumn<int>("channels");
    QTest::addColumn<double>("rate");
    QTest::addColumn<bool>("hearsTone");
    // The room is silent, so hearsTone is false for it. Only the sine source should pass the
    // loudness check.
    QTest::newRow("stereo source, every channel") << QStringLiteral("room") << false << 2 << 44100.0 << false;
    QTest::newRow("stereo source, mono tap") << QStringLiteral("room") << true << 1 << 44100.0 << false;
    QTest::newRow("the tone, chosen by its name") << QStringLiteral("tone") << true << 1 << 16000.0 << true;
}

void PulseCaptureTest::tapCarriesTheAskedChannels()
{
    QFETCH(QString, uid);
    QFETCH(bool, mono);
    QFETCH(int, channels);
    QFETCH(double, rate);
    QFETCH(bool, hearsTone);
    PulseAudioCapture capture;
    capture.setInputDevice(uid);
    TapRecord record;
    const AudioFormat input = capture.inputFormat();
    // Without a format the tap gets the source's own channels, 2 for the room. With the mono
    // format it gets 1 at an unchanged rate.
    capture.installTap(1024, mono ? capture.monoFormat(input) : std::nullopt, record.tap());
    QVERIFY(capture.prepareAndStart());
    QVERIFY(capture.isRunning());
    // Five buffers of 1024 frames are 5120 frames: about 116 ms at 44100 Hz and 320 ms at 16000
    // Hz, well inside the limit.
    QTRY_VERIFY_WITH_TIMEOUT(record.count() >= 5, 5000);
    // Stopped before the mutex is taken, so that a tap in progress can finish and the fields no
    // longer change while they are compared.
    capture.stop();
    std::lock_guard lock(record.mutex);
    QCOMPARE(record.channelCount, channels);
    QCOMPARE(record.frameLength, 1024);
    QCOMPARE(record.sampleRate, rate);
    QCOMPARE(record.loudest > 0.1f, hearsTone);
}

// Once stop returns, the tap is never called again, and stopping is no configuration change.
void PulseCaptureTest::noTapAfterStop()
{
    PulseAudioCapture capture;
    TapRecord record;
    capture.installTap(1024, std::nullopt, record.tap());
    QSignalSpy changed(&capture, &AudioCapture::configurationChanged);
    QVERIFY(capture.prepareAndStart());
    QTRY_VERIFY_WITH_TIMEOUT(record.count() >= 3, 5000);
    capture.stop();
    QVERIFY(!capture.isRunning());
    const int atStop = record.count();
    // Twice the stall time: if the stall check outlived stop, the missing audio would set it off
    // within this wait and the spy would count a signal.
    QTest::qWait(2 * PulseAudioCapture::stallMilliseconds);
    QCOMPARE(record.count(), atStop);
    QCOMPARE(changed.size(), 0);
}

void PulseCaptureTest::failureIsAConfigurationChange_data()
{
    QTest::addColumn<bool>("killServer");
    QTest::newRow("its source is removed") << false;
    QTest::newRow("the server goes away") << true;
}

// The capture stops itself, then says so on the main thread, once.
void PulseCaptureTest::failureIsAConfigurationChange()
{
    QFETCH(bool, killServer);
    PulseAudioCapture capture;
    // The tone is chosen by name, so unloading its module takes away the very source in use while
    // the room stays available.
    capture.setInputDevice(QStringLiteral("tone"));
    TapRecord record;
    capture.installTap(1024, std::nullopt, record.tap());
    QVERIFY(capture.prepareAndStart());
    QTRY_VERIFY_WITH_TIMEOUT(record.count() >= 3, 5000);
    QSignalSpy changed(&capture, &AudioCapture::configurationChanged);
    // Both flags start at the value that fails the checks below, so those pass only if the handler
    // ran and set them.
    bool onMainThread = false;
    bool runningAtSignal = true;
    qint64 changedAt = 0;
    connect(&capture, &AudioCapture::configurationChanged, this, [&]() {
        changedAt = QDeadlineTimer::current().deadline();
        onMainThread = QThread::currentThread() == thread();
        runningAtSignal = capture.isRunning();
    });
    if (killServer)
        m_server.stop();
    else
        QVERIFY(pactl({QStringLiteral("unload-module"), QStringLiteral("module-sine-source")}));
    QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 1, 5000);
    // Not the rule for a source that merely falls silent: that one waits a second from the last
    // audio, however long the removal itself took.
    const qint64 sinceAudio = changedAt - [&] {
        // The lock covers just the read of lastAt. If the last buffer came at 5000 and the signal
        // at 5040, the difference is 40 ms, far below the stall time.
        std::lock_guard lock(record.mutex);
        return record.lastAt;
    }();
    QVERIFY2(sinceAudio < PulseAudioCapture::stallMilliseconds, qPrintable(QString::number(sinceAudio)));
    QVERIFY(onMainThread);
    QVERIFY(!runningAtSignal);
    QVERIFY(!capture.isRunning());
    // Waits past the stall time, so a second signal from the stall check, after the one for the
    // failure, would be counted.
    QTest::qWait(PulseAudioCapture::stallMilliseconds + 300);
    QCOMPARE(changed.size(), 1);
    if (!killServer) {
        // Its source back for the cases after this one.
        m_server.stop();
    }
}

void PulseCaptureTest::defaultMovingMattersOnlyWhenFollowed_data()
{
    QTest::addColumn<QString>("uid");
    QTest::addColumn<int>("changes");
    QTest::newRow("follows the default") << QString() << 1;
    QTest::newRow("on a chosen source") << QStringLiteral("room") << 0;
}

void PulseCaptureTest::defaultMovingMattersOnlyWhenFollowed()
{
    QFETCH(QString, uid);
    QFETCH(int, changes);
    PulseAudioCapture capture;
    // init made the room the default, so both rows listen to the room. They differ only in whether
    // it was chosen by name.
    capture.setInputDevice(uid);
    TapRecord record;
    capture.installTap(1024, std::nullopt, record.tap());
    QVERIFY(capture.prepareAndStart());
    QSignalSpy changed(&capture, &AudioCapture::configurationChanged);
    QTRY_VERIFY_WITH_TIMEOUT(record.count() >= 3, 5000);
    QVERIFY(pactl({QStringLiteral("set-default-source"), QStringLiteral("tone")}));
    // A fixed wait, not a poll, because the row that expects 0 changes has no event to wait for.
    QTest::qWait(500);
    QCOMPARE(changed.size(), changes);
    // A change also means that the capture has stopped itself: 1 change goes with not running, 0
    // with still running.
    QCOMPARE(capture.isRunning(), changes == 0);
    capture.stop();
}

void PulseCaptureTest::chosenSourceBackIsAConfigurationChange_data()
{
    QTest::addColumn<QString>("awaited");
    QTest::addColumn<QString>("added");
    QTest::addColumn<int>("changes");
    QTest::newRow("the chosen source comes back")
        << QStringLiteral("headset") << QStringLiteral("headset") << 1;
    QTest::newRow("another source comes") << QStringLiteral("headset") << QStringLiteral("webcam") << 0;
    QTest::newRow("none chosen") << QString() << QStringLiteral("headset") << 0;
}

// The chosen source unplugged, the default serves in its place until it is plugged back in.
void PulseCaptureTest::chosenSourceBackIsAConfigurationChange()
{
    QFETCH(QString, awaited);
    QFETCH(QString, added);
    QFETCH(int, changes);
    PulseAudioCapture capture;
    // Unlike setInputDevice, this names a source to watch for while the default is in use. The
    // headset does not exist yet, so the format below is the room's 44100 Hz.
    capture.awaitInputDevice(awaited);
    QCOMPARE(capture.inputFormat().sampleRate, 44100.0);
    TapRecord record;
    capture.installTap(1024, std::nullopt, record.tap());
    QVERIFY(capture.prepareAndStart());
    QTRY_VERIFY_WITH_TIMEOUT(record.count() >= 3, 5000);
    QSignalSpy changed(&capture, &AudioCapture::configurationChanged);
    QVERIFY(pactl({QStringLiteral("load-module"), QStringLiteral("module-null-source"),
                   QStringLiteral("source_name=") + added}));
    // An expected signal is polled for and ends the wait early. The rows that expect none must sit
    // out a full second, in which a wrong signal could still arrive.
    if (changes > 0)
        QTRY_COMPARE_WITH_TIMEOUT(changed.size(), changes, 5000);
    else
        QTest::qWait(1000);
    QCOMPARE(changed.size(), changes);
    QCOMPARE(capture.isRunning(), changes == 0);
    capture.stop();
    // The server's own sources again for the cases after this one.
    m_server.stop();
}

// An output's monitor is no microphone to offer, but a default source that is one is listened to.
void PulseCaptureTest::monitorsAreNotMicrophones()
{
    // A null sink brings its own monitor source, speakers.monitor, which the server lists among
    // its sources.
    QVERIFY(pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                   QStringLiteral("sink_name=speakers")}));
    // Added after the sink's monitor, so a list that holds it has seen the monitor.
    QVERIFY(pactl({QStringLiteral("load-module"), QStringLiteral("module-null-source"),
                   QStringLiteral("source_name=headset")}));
    PulseAudioBackend backend;
    QStringList uids;
    // Refills uids on every poll, so after the wait it holds the list from the try that succeeded,
    // which is the one compared below.
    auto listed = [&]() {
        uids.clear();
        for (const AudioInputInfo& input : backend.inputDevices())
            uids.append(input.uid);
        return uids.contains(QStringLiteral("headset"));
    };
    QTRY_VERIFY_WITH_TIMEOUT(listed(), 5000);
    // The sources appear in the order they were loaded. A monitor let through would stand between
    // the tone and the headset and break the comparison.
    QCOMPARE(uids, (QStringList{QStringLiteral("room"), QStringLiteral("tone"), QStringLiteral("headset")}));

    // Something playing keeps the output running in short blocks, as on a desktop; an idle null
    // sink renders two seconds at a time, which would read as a stalled source.
    SpawnedProcess player;
    QVERIFY(player.start(QStringLiteral("pacat"),
                         {QStringLiteral("--playback"), QStringLiteral("--raw"),
                          QStringLiteral("--latency-msec=20"), QStringLiteral("--device=speakers"),
                          QStringLiteral("/dev/zero")},
                         m_environment, true));
    QVERIFY(pactl({QStringLiteral("set-default-source"), QStringLiteral("speakers.monitor")}));
    PulseAudioCapture capture;
    QVERIFY(capture.inputFormat().sampleRate > 0);
    // The count carries over when the capture is started again below, so the three buffers may
    // come from more than one start.
    TapRecord record;
    capture.installTap(1024, std::nullopt, record.tap());
    // Until the player's short blocks reach the monitor, a start may stall and stop itself.
    QTRY_VERIFY_WITH_TIMEOUT((capture.isRunning() || capture.prepareAndStart()) && record.count() >= 3,
                             10000);
    capture.stop();
    player.stop();
    m_server.stop();
}

void PulseCaptureTest::noServerMeansNoInput()
{
    m_server.stop();
    PulseAudioCapture capture;
    // With no server to ask, the format is the default-constructed AudioFormat, which is how a
    // caller can tell that there is no input.
    QCOMPARE(capture.inputFormat(), AudioFormat{});
    QVERIFY(!capture.prepareAndStart());
    QVERIFY(!capture.isRunning());
    PulseAudioBackend backend;
    QVERIFY(backend.inputDevices().isEmpty());
}

// A capture made once the server is back connects to the new server; so does the input list.
void PulseCaptureTest::captureAfterRestartHearsTheNewServer()
{
    // Made before the restart and used after it, so its device list has to move to the new server
    // as well.
    PulseAudioBackend backend;
    {
        // The block ends this capture before the server stops, so the one made later cannot lean
        // on it.
        std::unique_ptr<AudioCapture> before = backend.createCapture();
        QVERIFY(before->prepareAndStart());
        before->stop();
    }
    m_server.stop();
    // init acts only between cases, so the restart is done here. It also loads the tone again,
    // which the new capture asks for by name.
    QVERIFY(startServer());
    std::unique_ptr<AudioCapture> capture = backend.createCapture();
    capture->setInputDevice(QStringLiteral("tone"));
    TapRecord record;
    capture->installTap(1024, std::nullopt, record.tap());
    QVERIFY(capture->prepareAndStart());
    QTRY_VERIFY_WITH_TIMEOUT(record.count() >= 3, 5000);
    capture->stop();
    // Two are expected, the room and the tone. Polled, since the list may take a moment to catch
    // up with the new server.
    QTRY_VERIFY_WITH_TIMEOUT(backend.inputDevices().size() == 2, 5000);
}

// Runs the cases under a QCoreApplication, which needs no display and supplies the event loop that
// the waits spin.
QTEST_GUILESS_MAIN(PulseCaptureTest)
#include "tst_pulsecapture.moc"
