#include "SpeechTestSupport.h"

#include "orvale/core/TextRules.h"
#include "orvale/platform/audio/PulseAudioCapture.h"
#include "orvale/platform/audio/PulseAudioWatcher.h"
#include "orvale/platform/audio/WavFile.h"
#include "orvale/platform/speech/PocketSphinxEngine.h"
#include "orvale/speech/AudioInputDevice.h"
#include "orvale/speech/Scheduler.h"
#include "orvale/speech/SpeechRecognizer.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <deque>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A real-time bound, stretched by the sanitizer builds, whose instrumented decoder runs several times
// slower (ORVALE_SLOWDOWN).
qint64 realTimeBoundMs(qint64 milliseconds)
{
    const int slowdown = qEnvironmentVariableIntValue("ORVALE_SLOWDOWN");
    return milliseconds * std::max(1, slowdown);
}

// The restart follows the source's removal within 2 s, and the first words on the new source move the
// position within 2 s of their audio (1.3-1.4 s measured).
constexpr qint64 restartMs = 2000;
constexpr qint64 resumeMs = 2000;

} // namespace

namespace {

// A microphone of the private server: a pipe source fed from a FIFO at the pace of real audio,
// with a quiet room between the readings it is given.
class PipeMicrophone {
public:
    PipeMicrophone(QString name, QString fifo) : m_name(std::move(name)), m_fifo(std::move(fifo)) {}
    ~PipeMicrophone() { stopWriter(); }

    const QString& name() const { return m_name; }
    QString moduleIndex;

    void startWriter()
    {
        stopWriter();
        m_stop = false;
        const QByteArray path = m_fifo.toLocal8Bit();
        m_writer = std::thread([this, path]() {
            const int fd = ::open(path.constData(), O_WRONLY);
            if (fd < 0)
                return;
            const size_t chunk = 1600;
            std::vector<int16_t> block(chunk);
            const auto begin = std::chrono::steady_clock::now();
            for (size_t n = 0; !m_stop; ++n) {
                {
                    std::lock_guard lock(m_mutex);
                    for (size_t i = 0; i < chunk; ++i) {
                        block[i] = m_queue.empty() ? 0 : m_queue.front();
                        if (!m_queue.empty())
                            m_queue.pop_front();
                    }
                }
                if (::write(fd, block.data(), chunk * 2) < 0)
                    break;
                std::this_thread::sleep_until(begin + std::chrono::milliseconds(100 * (n + 1)));
            }
            ::close(fd);
        });
    }
    void stopWriter()
    {
        m_stop = true;
        if (m_writer.joinable())
            m_writer.join();
        std::lock_guard lock(m_mutex);
        m_queue.clear();
    }
    void say(const std::vector<int16_t>& pcm)
    {
        std::lock_guard lock(m_mutex);
        m_queue.insert(m_queue.end(), pcm.begin(), pcm.end());
    }

private:
    QString m_name;
    QString m_fifo;
    std::thread m_writer;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::deque<int16_t> m_queue;
};

} // namespace

// The real capture path: a PulseAudio server of the test's own with microphones fed from FIFOs,
// listed by the sound server, followed as they come and go, and tracked to the page's end.
class PulseAudioCaptureTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void tracksPageFromSelectedMicrophone();
    void systemDefaultIsTheServersDefault();
    void removedSourceRestartsOnNewDefault();
    void sourceAddedBackIsUsed();
    void sourceAddedAfterGivingUpIsUsed();
    void silentSourceCountsAsChange();
    void serverRestartIsFollowed();
    void readingSurvivesServerRestart();

private:
    std::optional<QString> pactl(const QStringList& args);
    bool startServer();
    bool restartServer();
    PipeMicrophone& addMicrophone(const QString& name);
    void removeMicrophone(PipeMicrophone& mic);
    std::vector<int16_t> render(const QString& text);
    std::unique_ptr<SpeechRecognizer> makeRecognizer(TestSettings& store);

    QTemporaryDir m_runtime;
    QProcess m_server;
    std::vector<std::unique_ptr<PipeMicrophone>> m_mics;
};

void PulseAudioCaptureTest::initTestCase()
{
    const QString pulse = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (pulse.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty())
        QSKIP("pulseaudio and pactl are not installed; the real capture path is not tested");
    if (QStandardPaths::findExecutable(QStringLiteral("espeak-ng")).isEmpty())
        QSKIP("espeak-ng is not installed; it renders the readings for this test");
    // A microphone's FIFO closes under its writer when its source is unloaded.
    std::signal(SIGPIPE, SIG_IGN);
    QVERIFY(m_runtime.isValid());
    ::chmod(m_runtime.path().toLocal8Bit().constData(), 0700);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    env.insert(QStringLiteral("HOME"), m_runtime.path());
    m_server.setProcessEnvironment(env);
    m_server.setProgram(pulse);
    m_server.setArguments({QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                           QStringLiteral("--use-pid-file=no"), QStringLiteral("-n"), QStringLiteral("-L"),
                           QStringLiteral("module-native-protocol-unix")});
    m_server.setStandardOutputFile(QProcess::nullDevice());
    m_server.setStandardErrorFile(QProcess::nullDevice());
    if (!startServer())
        QSKIP("pulseaudio did not start a server here");
    const QString socket = m_runtime.filePath(QStringLiteral("pulse/native"));
    // The audio system is first asked for devices only now, so it finds this server.
    qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
    qputenv("PULSE_SERVER", ("unix:" + socket).toLocal8Bit());
}

bool PulseAudioCaptureTest::startServer()
{
    m_server.start();
    if (!m_server.waitForStarted(5000))
        return false;
    const QString socket = m_runtime.filePath(QStringLiteral("pulse/native"));
    return QTest::qWaitFor([&]() { return QFile::exists(socket) || m_server.state() != QProcess::Running; },
                           10000) &&
           m_server.state() == QProcess::Running;
}

bool PulseAudioCaptureTest::restartServer()
{
    m_server.terminate();
    if (!m_server.waitForFinished(5000)) {
        m_server.kill();
        m_server.waitForFinished(2000);
    }
    // Its microphones went with it.
    for (auto& mic : m_mics)
        mic->moduleIndex.clear();
    m_mics.clear();
    QFile::remove(m_runtime.filePath(QStringLiteral("pulse/native")));
    return startServer();
}

void PulseAudioCaptureTest::cleanupTestCase()
{
    m_mics.clear();
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        if (!m_server.waitForFinished(5000))
            m_server.kill();
        m_server.waitForFinished(2000);
    }
}

void PulseAudioCaptureTest::cleanup()
{
    for (auto& mic : m_mics)
        if (!mic->moduleIndex.isEmpty())
            removeMicrophone(*mic);
    m_mics.clear();
}

std::optional<QString> PulseAudioCaptureTest::pactl(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("pactl"), args);
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

PipeMicrophone& PulseAudioCaptureTest::addMicrophone(const QString& name)
{
    const QString fifo = m_runtime.filePath(name + QStringLiteral(".fifo"));
    auto mic = std::make_unique<PipeMicrophone>(name, fifo);
    // The pipe source makes the FIFO itself.
    mic->moduleIndex =
        pactl({QStringLiteral("load-module"), QStringLiteral("module-pipe-source"),
               QStringLiteral("source_name=") + name, QStringLiteral("file=") + fifo,
               QStringLiteral("format=s16le"), QStringLiteral("rate=16000"), QStringLiteral("channels=1")})
            .value_or(QString());
    mic->startWriter();
    m_mics.push_back(std::move(mic));
    return *m_mics.back();
}

void PulseAudioCaptureTest::removeMicrophone(PipeMicrophone& mic)
{
    pactl({QStringLiteral("unload-module"), mic.moduleIndex});
    mic.moduleIndex.clear();
    mic.stopWriter();
}

std::vector<int16_t> PulseAudioCaptureTest::render(const QString& text)
{
    const QString wavPath = m_runtime.filePath(QStringLiteral("reading.wav"));
    QProcess espeak;
    espeak.start(QStringLiteral("sh"),
                 {QStringLiteral("-c"),
                  QStringLiteral("espeak-ng -v en-us -s 150 --stdout \"$1\" | sox -R -t wav - "
                                 "-r 16000 -c 1 -b 16 \"$2\""),
                  QStringLiteral("render"), text, wavPath});
    if (!espeak.waitForFinished(20000) || espeak.exitCode() != 0)
        return {};
    const auto reading = readWavFile(wavPath);
    if (!reading)
        return {};
    std::vector<int16_t> pcm;
    for (float s : reading->samples)
        pcm.push_back(int16_t(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f)));
    return pcm;
}

std::unique_ptr<SpeechRecognizer> PulseAudioCaptureTest::makeRecognizer(TestSettings& store)
{
    return std::make_unique<SpeechRecognizer>(
        store,
        SpeechRecognizer::Parts{std::make_shared<PocketSphinxBackend>(QStringLiteral("capture test")),
                                std::make_shared<PulseAudioBackend>(), std::make_shared<QtScheduler>()});
}

void PulseAudioCaptureTest::tracksPageFromSelectedMicrophone()
{
    addMicrophone(QStringLiteral("othermic"));
    PipeMicrophone& mic = addMicrophone(QStringLiteral("orvalemic"));
    // The chosen microphone is not the default: only choosing it by its UID hears the reading.
    QVERIFY(pactl({QStringLiteral("set-default-source"), QStringLiteral("othermic")}));
    PulseAudioBackend audio;
    QTRY_VERIFY_WITH_TIMEOUT(AudioInputDevice::deviceID(QStringLiteral("orvalemic"), audio).has_value(),
                             10000);

    const QString page = QStringLiteral("The lighthouse keeper climbed the stairs every night at nine.");
    const auto reading = render(page);
    QVERIFY(!reading.empty());

    TestSettings store;
    store.setSelectedMicUID(QStringLiteral("orvalemic"));
    auto recognizer = makeRecognizer(store);
    // The waveform moves while the reader speaks; by the time a busy machine has decoded the
    // reading, its newest levels may be the quiet after it.
    double loudest = 0;
    connect(recognizer.get(), &SpeechRecognizer::audioLevelsChanged, this,
            [&]() { loudest = std::max(loudest, recognizer->audioLevels().back()); });
    recognizer->start(page);
    QTRY_VERIFY_WITH_TIMEOUT(recognizer->isListening(), 10000);
    // The reader begins at once, while the decoder of the first reading may still be loading.
    mic.say(reading);
    const qint64 total = graphemeCount(recognizer->sourceText());
    QTRY_COMPARE_WITH_TIMEOUT(recognizer->recognizedCharCount(), total, 20000);
    QVERIFY(loudest > 0.0);
    // Heard from the first words on: none of the reader's words was lost (the decoder may still
    // revise a short first word into the next).
    QVERIFY2(recognizer->lastSpokenText().contains(QStringLiteral("lighthouse keeper climbed")),
             qPrintable(recognizer->lastSpokenText()));
    recognizer->stop();
}

void PulseAudioCaptureTest::systemDefaultIsTheServersDefault()
{
    addMicrophone(QStringLiteral("firstmic"));
    PipeMicrophone& chosen = addMicrophone(QStringLiteral("defaultmic"));
    QVERIFY(pactl({QStringLiteral("set-default-source"), QStringLiteral("defaultmic")}));
    PulseAudioBackend audio;
    QTRY_VERIFY_WITH_TIMEOUT(AudioInputDevice::deviceID(QStringLiteral("defaultmic"), audio).has_value(),
                             10000);
    QCOMPARE(AudioInputDevice::availableInputDevices(audio).front().uid, QStringLiteral("firstmic"));

    // Only the server's default hears anything; the capture that follows the default must hear it.
    std::vector<int16_t> tone(16000 * 3);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = int16_t(8000 * std::sin(double(i) * 2 * M_PI * 440 / 16000));
    chosen.say(tone);
    std::unique_ptr<AudioCapture> capture = audio.createCapture();
    std::atomic<float> loudest{0};
    capture->installTap(1024, capture->monoFormat(capture->inputFormat()), [&](const AudioBuffer& b) {
        for (int i = 0; i < b.frameLength; ++i)
            loudest = std::max(loudest.load(), std::abs(b.channels[0][i]));
    });
    QTRY_VERIFY_WITH_TIMEOUT(capture->prepareAndStart(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(loudest > 0.1f, 5000);
    capture->stop();
}

void PulseAudioCaptureTest::removedSourceRestartsOnNewDefault()
{
    PipeMicrophone& first = addMicrophone(QStringLiteral("deskmic"));
    PipeMicrophone& second = addMicrophone(QStringLiteral("headsetmic"));
    QVERIFY(pactl({QStringLiteral("set-default-source"), QStringLiteral("deskmic")}));
    PulseAudioBackend audio;
    QTRY_VERIFY_WITH_TIMEOUT(AudioInputDevice::deviceID(QStringLiteral("headsetmic"), audio).has_value(),
                             10000);

    const QString opening = QStringLiteral("The lighthouse keeper climbed the stairs every night at nine.");
    const QString closing = QStringLiteral("He lit the great lamp and watched the ships pass the rocks.");
    const auto firstReading = render(opening);
    const auto secondReading = render(closing);
    QVERIFY(!firstReading.empty() && !secondReading.empty());

    TestSettings store;
    auto recognizer = makeRecognizer(store);
    int tasks = 0;
    connect(recognizer.get(), &SpeechRecognizer::recognitionTaskStarted, this, [&tasks]() { ++tasks; });
    recognizer->start(opening + QLatin1Char(' ') + closing);
    QTRY_VERIFY_WITH_TIMEOUT(recognizer->isListening(), 10000);
    first.say(firstReading);
    const qint64 openingEnd = graphemeCount(opening);
    QTRY_VERIFY_WITH_TIMEOUT(recognizer->recognizedCharCount() >= openingEnd - 6, 20000);

    const int before = tasks;
    QElapsedTimer sinceRemoval;
    sinceRemoval.start();
    removeMicrophone(first);
    QTRY_VERIFY_WITH_TIMEOUT(tasks > before, 5000);
    QVERIFY(sinceRemoval.elapsed() < realTimeBoundMs(restartMs));
    QVERIFY(recognizer->isListening());

    const qint64 reached = recognizer->recognizedCharCount();
    QElapsedTimer sinceAudio;
    sinceAudio.start();
    second.say(secondReading);
    QTRY_VERIFY_WITH_TIMEOUT(recognizer->recognizedCharCount() > reached + 6, 10000);
    QVERIFY2(sinceAudio.elapsed() < realTimeBoundMs(resumeMs),
             qPrintable(QString::number(sinceAudio.elapsed())));
    QTRY_COMPARE_WITH_TIMEOUT(recognizer->recognizedCharCount(), graphemeCount(recognizer->sourceText()),
                              20000);
    recognizer->stop();
}

void PulseAudioCaptureTest::sourceAddedBackIsUsed()
{
    PipeMicrophone* mic = &addMicrophone(QStringLiteral("usbmic"));
    PulseAudioBackend audio;
    QTRY_VERIFY_WITH_TIMEOUT(AudioInputDevice::deviceID(QStringLiteral("usbmic"), audio).has_value(), 10000);

    const QString page = QStringLiteral("The lighthouse keeper climbed the stairs every night at nine.");
    const auto reading = render(page);
    QVERIFY(!reading.empty());

    TestSettings store;
    store.setSelectedMicUID(QStringLiteral("usbmic"));
    auto recognizer = makeRecognizer(store);
    int tasks = 0;
    connect(recognizer.get(), &SpeechRecognizer::recognitionTaskStarted, this, [&tasks]() { ++tasks; });
    recognizer->start(page);
    QTRY_VERIFY_WITH_TIMEOUT(recognizer->isListening(), 10000);

    // Past the second in which a device switch's own change is ignored.
    QTest::qWait(1200);
    // Unplugged with nothing else to listen to, then plugged back in.
    removeMicrophone(*mic);
    QTRY_VERIFY_WITH_TIMEOUT(!AudioInputDevice::deviceID(QStringLiteral("usbmic"), audio).has_value(), 5000);
    QTest::qWait(1000);
    const int before = tasks;
    mic = &addMicrophone(QStringLiteral("usbmic"));
    QTRY_VERIFY_WITH_TIMEOUT(tasks > before, 5000);
    QVERIFY(recognizer->isListening());
    mic->say(reading);
    QTRY_COMPARE_WITH_TIMEOUT(recognizer->recognizedCharCount(), graphemeCount(recognizer->sourceText()),
                              20000);
    recognizer->stop();
}

// Plugged back in long after the retries gave up: the server's word that a source appeared begins
// the reading again.
void PulseAudioCaptureTest::sourceAddedAfterGivingUpIsUsed()
{
    PipeMicrophone* mic = &addMicrophone(QStringLiteral("latemic"));
    PulseAudioBackend audio;
    QTRY_VERIFY_WITH_TIMEOUT(AudioInputDevice::deviceID(QStringLiteral("latemic"), audio).has_value(), 10000);

    const QString page = QStringLiteral("The lighthouse keeper climbed the stairs every night at nine.");
    const auto reading = render(page);
    QVERIFY(!reading.empty());

    TestSettings store;
    auto recognizer = makeRecognizer(store);
    recognizer->start(page);
    QTRY_VERIFY_WITH_TIMEOUT(recognizer->isListening(), 10000);
    QTest::qWait(1200);
    removeMicrophone(*mic);
    QTRY_VERIFY_WITH_TIMEOUT(!recognizer->isListening(), 15000);
    QTest::qWait(500);
    QVERIFY(!recognizer->isListening());

    mic = &addMicrophone(QStringLiteral("latemic"));
    QTRY_VERIFY_WITH_TIMEOUT(recognizer->isListening() && recognizer->isAudioEngineRunning(), 5000);
    mic->say(reading);
    QTRY_COMPARE_WITH_TIMEOUT(recognizer->recognizedCharCount(), graphemeCount(recognizer->sourceText()),
                              20000);
    recognizer->stop();
}

// A source that is still listed but delivers nothing, as a stalled server stream does.
void PulseAudioCaptureTest::silentSourceCountsAsChange()
{
    PipeMicrophone& mic = addMicrophone(QStringLiteral("stallmic"));
    PulseAudioBackend audio;
    QTRY_VERIFY_WITH_TIMEOUT(AudioInputDevice::deviceID(QStringLiteral("stallmic"), audio).has_value(),
                             10000);
    std::unique_ptr<AudioCapture> capture = audio.createCapture();
    capture->setInputDevice(QStringLiteral("stallmic"));
    std::atomic<int> buffers{0};
    capture->installTap(1024, capture->monoFormat(capture->inputFormat()),
                        [&](const AudioBuffer&) { ++buffers; });
    QSignalSpy changed(capture.get(), &AudioCapture::configurationChanged);
    // The sound server may name a new source a moment before Qt's own device list holds it.
    QTRY_VERIFY_WITH_TIMEOUT(capture->prepareAndStart(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(buffers > 10, 5000);
    QTest::qWait(500);
    QCOMPARE(changed.size(), 0);
    mic.stopWriter();
    QElapsedTimer sinceSilence;
    sinceSilence.start();
    QTRY_COMPARE_WITH_TIMEOUT(changed.size(), 1, 5000);
    QVERIFY(sinceSilence.elapsed() >= PulseAudioCapture::stallMilliseconds - 300);
    QVERIFY(!capture->isRunning());
}

// `pulseaudio -k` and a new server: the watcher connects to it, so the sources it lists reach
// the capture and a reading that gave up for want of a microphone.
void PulseAudioCaptureTest::serverRestartIsFollowed()
{
    PulseAudioWatcher watcher;
    QVERIFY(watcher.snapshot().connected);
    QVERIFY(restartServer());
    QSignalSpy changed(&watcher, &PulseAudioWatcher::changed);
    addMicrophone(QStringLiteral("aftermic"));
    QTRY_VERIFY_WITH_TIMEOUT(
        [&]() {
            const auto sources = watcher.snapshot().sources;
            return std::any_of(sources.begin(), sources.end(),
                               [](const AudioInputInfo& s) { return s.uid == QLatin1String("aftermic"); });
        }(),
        10000);
    // The news reaches the main thread after the snapshot holds it.
    QTRY_VERIFY_WITH_TIMEOUT(!changed.isEmpty(), 5000);
}

// `pulseaudio -k` in the middle of a reading and the server started again in the same place: the
// reading listens to the new server's microphone and is tracked to the page's end.
void PulseAudioCaptureTest::readingSurvivesServerRestart()
{
    PipeMicrophone* mic = &addMicrophone(QStringLiteral("roommic"));
    PulseAudioBackend audio;
    QTRY_VERIFY_WITH_TIMEOUT(AudioInputDevice::deviceID(QStringLiteral("roommic"), audio).has_value(), 10000);

    const QString opening = QStringLiteral("The lighthouse keeper climbed the stairs every night at nine.");
    const QString closing = QStringLiteral("He lit the great lamp and watched the ships pass the rocks.");
    const auto firstReading = render(opening);
    const auto secondReading = render(closing);
    QVERIFY(!firstReading.empty() && !secondReading.empty());

    TestSettings store;
    auto recognizer = makeRecognizer(store);
    recognizer->start(opening + QLatin1Char(' ') + closing);
    QTRY_VERIFY_WITH_TIMEOUT(recognizer->isListening() && recognizer->isAudioEngineRunning(), 10000);
    mic->say(firstReading);
    QTRY_VERIFY_WITH_TIMEOUT(recognizer->recognizedCharCount() >= graphemeCount(opening) - 6, 20000);

    QVERIFY(restartServer());
    QTRY_VERIFY_WITH_TIMEOUT(!recognizer->isAudioEngineRunning(), 5000);
    mic = &addMicrophone(QStringLiteral("roommic"));
    QTRY_VERIFY_WITH_TIMEOUT(recognizer->isListening() && recognizer->isAudioEngineRunning(), 10000);
    const qint64 reached = recognizer->recognizedCharCount();
    mic->say(secondReading);
    QTRY_COMPARE_WITH_TIMEOUT(recognizer->recognizedCharCount(), graphemeCount(recognizer->sourceText()),
                              20000);
    QVERIFY(reached < graphemeCount(recognizer->sourceText()));
    recognizer->stop();
}

QTEST_GUILESS_MAIN(PulseAudioCaptureTest)
#include "tst_pulseaudiocapture.moc"
