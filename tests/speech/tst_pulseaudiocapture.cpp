#include "SpeechTestSupport.h"

#include "orvale/core/TextRules.h"
#include "orvale/platform/audio/QtAudioCapture.h"
#include "orvale/platform/audio/WavFile.h"
#include "orvale/platform/speech/PocketSphinxEngine.h"
#include "orvale/speech/AudioInputDevice.h"
#include "orvale/speech/Scheduler.h"
#include "orvale/speech/SpeechRecognizer.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The real capture path: a PulseAudio server of the test's own with a microphone fed from a
// FIFO, listed through the desktop's device list, chosen by UID and tracked to the page's end.
class PulseAudioCaptureTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void tracksPageFromSelectedMicrophone();

private:
    void feed(std::vector<int16_t> pcm);

    QTemporaryDir m_runtime;
    QProcess m_server;
    QString m_fifo;
    std::thread m_writer;
    std::atomic<bool> m_stopWriter{false};
};

void PulseAudioCaptureTest::initTestCase()
{
    const QString pulse = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (pulse.isEmpty())
        QSKIP("pulseaudio is not installed; the real capture path is not tested");
    if (QStandardPaths::findExecutable(QStringLiteral("espeak-ng")).isEmpty())
        QSKIP("espeak-ng is not installed; it renders the reading for this test");
    QVERIFY(m_runtime.isValid());
    ::chmod(m_runtime.path().toLocal8Bit().constData(), 0700);
    // The pipe source makes the FIFO itself.
    m_fifo = m_runtime.filePath(QStringLiteral("mic.fifo"));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    env.insert(QStringLiteral("HOME"), m_runtime.path());
    m_server.setProcessEnvironment(env);
    m_server.setProgram(pulse);
    m_server.setArguments({QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                           QStringLiteral("--use-pid-file=no"), QStringLiteral("-n"), QStringLiteral("-L"),
                           QStringLiteral("module-native-protocol-unix"), QStringLiteral("-L"),
                           QStringLiteral("module-pipe-source source_name=orvalemic file=%1 format=s16le "
                                          "rate=16000 channels=1")
                               .arg(m_fifo)});
    m_server.setStandardOutputFile(QProcess::nullDevice());
    m_server.setStandardErrorFile(QProcess::nullDevice());
    m_server.start();
    if (!m_server.waitForStarted(5000))
        QSKIP("pulseaudio could not be started");
    const QString socket = m_runtime.filePath(QStringLiteral("pulse/native"));
    if (!QTest::qWaitFor([&]() { return QFile::exists(socket) || m_server.state() != QProcess::Running; },
                         10000) ||
        m_server.state() != QProcess::Running)
        QSKIP("pulseaudio did not start a server here");
    // The audio system is first asked for devices only now, so it finds this server.
    qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
    qputenv("PULSE_SERVER", ("unix:" + socket).toLocal8Bit());
}

void PulseAudioCaptureTest::cleanupTestCase()
{
    m_stopWriter = true;
    if (m_writer.joinable())
        m_writer.join();
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        if (!m_server.waitForFinished(5000))
            m_server.kill();
        m_server.waitForFinished(2000);
    }
}

// Writes the reading into the microphone's FIFO at the pace of real speech, then a quiet room.
void PulseAudioCaptureTest::feed(std::vector<int16_t> pcm)
{
    const QByteArray path = m_fifo.toLocal8Bit();
    m_writer = std::thread([this, path, pcm = std::move(pcm)]() {
        const int fd = ::open(path.constData(), O_WRONLY);
        if (fd < 0)
            return;
        const size_t chunk = 1600;
        const std::vector<int16_t> quiet(chunk, 0);
        const auto begin = std::chrono::steady_clock::now();
        for (size_t i = 0; !m_stopWriter; i += chunk) {
            const int16_t* data = i < pcm.size() ? pcm.data() + i : quiet.data();
            const size_t n = i < pcm.size() ? std::min(chunk, pcm.size() - i) : chunk;
            if (::write(fd, data, n * 2) < 0)
                break;
            std::this_thread::sleep_until(begin + std::chrono::milliseconds(100 * (i / chunk + 1)));
        }
        ::close(fd);
    });
}

void PulseAudioCaptureTest::tracksPageFromSelectedMicrophone()
{
    QtAudioBackend audio;
    QTRY_VERIFY_WITH_TIMEOUT(AudioInputDevice::deviceID(QStringLiteral("orvalemic"), audio).has_value(),
                             10000);
    const auto devices = AudioInputDevice::availableInputDevices(audio);
    const auto mic = std::find_if(devices.begin(), devices.end(), [](const AudioInputDevice& d) {
        return d.uid == QLatin1String("orvalemic");
    });
    QVERIFY(mic != devices.end());

    const QString page = QStringLiteral("The lighthouse keeper climbed the stairs every night at nine.");
    const QString wavPath = m_runtime.filePath(QStringLiteral("reading.wav"));
    QProcess espeak;
    espeak.start(QStringLiteral("sh"),
                 {QStringLiteral("-c"),
                  QStringLiteral("espeak-ng -v en-us -s 150 --stdout \"$1\" | sox -R -t wav - "
                                 "-r 16000 -c 1 -b 16 \"$2\""),
                  QStringLiteral("render"), page, wavPath});
    QVERIFY(espeak.waitForFinished(20000) && espeak.exitCode() == 0);
    const auto reading = readWavFile(wavPath);
    QVERIFY(reading);
    std::vector<int16_t> pcm(size_t(16000 * 0.5), 0);
    for (float s : reading->samples)
        pcm.push_back(int16_t(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f)));

    TestSettings store;
    store.settings->setSelectedMicUID(QStringLiteral("orvalemic"));
    SpeechRecognizer recognizer({std::make_shared<PocketSphinxBackend>(QStringLiteral("capture test")),
                                 std::make_shared<QtAudioBackend>(), std::make_shared<QtScheduler>(),
                                 store.settings.get()});
    recognizer.start(page);
    QTRY_VERIFY_WITH_TIMEOUT(recognizer.isListening(), 10000);
    feed(std::move(pcm));
    const qint64 total = graphemeCount(recognizer.sourceText());
    QTRY_COMPARE_WITH_TIMEOUT(recognizer.recognizedCharCount(), total, 20000);
    QVERIFY(std::any_of(recognizer.audioLevels().begin(), recognizer.audioLevels().end(),
                        [](double level) { return level > 0.0; }));
    recognizer.stop();
}

QTEST_GUILESS_MAIN(PulseAudioCaptureTest)
#include "tst_pulseaudiocapture.moc"
