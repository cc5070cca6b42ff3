// A reading on the real application with a microphone on a private sound server: start it
// from a link, move to the next page with the overlay's button, close it with Esc. Nothing may
// capture once the prompter is gone. And a microphone unplugged long enough for the reading to
// give up is listened to again once it is plugged back in; a reader who reads on through 25 s of
// a lost microphone is found again and the page ends; so is a reader who pauses listening with
// the microphone button, reads on and resumes it; so is a reader whose sound server restarts. A
// chosen microphone unplugged mid-reading gives way to the default, and is read from again once
// it is plugged back in.
#include "support/AppDriver.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace {

const QString firstPage = QStringLiteral("The lighthouse keeper climbed the stairs every night.");
const QString secondPage = QStringLiteral("At dawn he wrote the weather into his book.");
// Read aloud on and on while the microphone is lost or listening is paused.
const QString longPage = QStringLiteral(
    "Every summer my grandmother lifted the lids of her hives with bare hands and talked to the bees as "
    "if they were neighbours. She caught swarms in a straw basket, climbing a ladder and giving the "
    "branch one sharp shake. Most of the bees fell straight in, and the rest followed the smell of the "
    "queen within an hour. That evening she tipped them onto a white sheet in front of an empty hive, "
    "and we watched them march up the cloth like a crowd leaving a stadium. Her honey tasted faintly of "
    "mint, and she sold every jar at the Saturday market before noon. Two of her hives still stand "
    "behind the kitchen, and the bees have never once stung me. Bees are not as fierce as people think, "
    "and a worker only stings when she believes the hive is in danger. In the height of summer a single "
    "colony can hold fifty thousand workers, and almost all of them are female.");

// Position of an X window and its size.
QString pipeSourceArguments(const QString& fifo)
{
    return QStringLiteral("source_name=orvalemic file=%1 format=s16le rate=16000 channels=1").arg(fifo);
}

struct WindowGeometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

} // namespace

class ReadingJourneyTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void closingAfterAPageMoveLeavesNoCaptureStream();
    void microphoneBackAfterGivingUpIsUsed();
    void readerFoundAgainAfterTheMicrophoneIsBack();
    void readerFoundAgainAfterPausingWithTheMicrophoneButton();
    void readingGoesOnAfterTheSoundServerRestarts();
    // Last: it restarts the program with a microphone chosen.
    void chosenMicrophoneBackIsReadFromAgain();

private:
    // The private server with the test's microphone, in the same runtime folder every time.
    void startSoundServer();
    void startWriter();
    void stopWriter();
    // Opens a document of these pages at its first one. A reading from a link takes its next
    // page from the open document: with one there, the reading's page end waits for it.
    void openDocument(const QStringList& pages);
    // Starts a page from a link; returns once the prompter shows it and listens.
    void openReading(const QString& text = firstPage);
    void openLongReading();
    // The page read aloud, as the microphone hears it at 16 kHz.
    std::vector<int16_t> render(const QString& text);
    // Seconds of the reading given to the microphone so far.
    double readingSeconds() const { return double(m_speechAt) / 16000.0; }
    QString pipeSourceModule();
    QVariantMap probe() { return m_app.probe(); }
    QString run(const QString& program, const QStringList& arguments)
    {
        return m_app.run(program, arguments);
    }
    QStringList captureStreams();
    // The names of the sources the program records from.
    QStringList capturedSources();
    std::optional<WindowGeometry> overlayWindow();
    // Clicks the bottom bar's microphone button until listening is as wanted.
    bool clickMicrophoneUntil(bool listening);
    void stop(QProcess& process);

    AppDriver m_app;
    QProcess m_soundServer;
    QString m_fifo;
    std::thread m_writer;
    std::atomic<bool> m_stopWriter = false;
    // What the microphone hears after the quiet room: a reading, at the pace of real time; the
    // writer goes on through it when the source is gone, so that the words said then are lost.
    std::vector<int16_t> m_speech;
    std::atomic<size_t> m_speechAt = 0;
    std::atomic<bool> m_speaking = false;
    std::atomic<bool> m_reopen = false;
};

void ReadingJourneyTest::initTestCase()
{
    QString missing;
    if (!AppDriver::toolsInstalled({QStringLiteral("openbox"), QStringLiteral("xdotool"),
                                    QStringLiteral("xprop"), QStringLiteral("pulseaudio"),
                                    QStringLiteral("pactl")},
                                   &missing))
        QSKIP(qPrintable(missing + QStringLiteral(" is not installed")));
    APP_VERIFY(m_app, useTestDesktop());
    APP_VERIFY(m_app, newHome());
    // A returning user: no onboarding; word tracking, so the reading listens.
    m_app.seedSettings({{QStringLiteral("orvale.hasSeenOnboarding"), true},
                        {QStringLiteral("listeningMode"), QStringLiteral("wordTracking")}});
    const QString runtime = m_app.homeFile(QStringLiteral("run"));
    m_app.setEnvironmentValue(QStringLiteral("PULSE_SERVER"),
                              QStringLiteral("unix:") + runtime + QStringLiteral("/pulse/native"));

    // The microphone: a pipe source fed by this test, the only source of a private server.
    m_fifo = runtime + QStringLiteral("/mic.fifo");
    m_soundServer.setProcessEnvironment(m_app.environment());
    m_soundServer.setStandardOutputFile(QProcess::nullDevice());
    m_soundServer.setStandardErrorFile(QProcess::nullDevice());
    startSoundServer();
    if (QTest::currentTestFailed())
        return;
    // A sound server that goes away early ends the writer with an error, not the test.
    ::signal(SIGPIPE, SIG_IGN);
    startWriter();

    const QString document = m_app.homeFile(QStringLiteral("talk.orvale"));
    {
        QFile file(document);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("[\"%1\",\"%2\"]").arg(firstPage, secondPage).toUtf8());
    }
    APP_VERIFY(m_app, start({document}));
    APP_VERIFY(m_app, waitForMainWindow());
    // The document takes the place of the untouched welcome script without a question.
    QTRY_COMPARE_WITH_TIMEOUT(probe().value(QStringLiteral("pages")).toStringList(),
                              (QStringList{firstPage, secondPage}), 10000);
}

void ReadingJourneyTest::startSoundServer()
{
    const QString socket = m_app.homeFile(QStringLiteral("run/pulse/native"));
    QFile::remove(socket);
    m_soundServer.start(QStandardPaths::findExecutable(QStringLiteral("pulseaudio")),
                        {QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                         QStringLiteral("--use-pid-file=no"), QStringLiteral("-n"), QStringLiteral("-L"),
                         QStringLiteral("module-native-protocol-unix"), QStringLiteral("-L"),
                         QStringLiteral("module-pipe-source ") + pipeSourceArguments(m_fifo)});
    QVERIFY(m_soundServer.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socket), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_fifo), 10000);
}

void ReadingJourneyTest::startWriter()
{
    const QByteArray fifoPath = QFile::encodeName(m_fifo);
    m_stopWriter = false;
    m_writer = std::thread([this, fifoPath] {
        // A quiet room, at the pace of real time.
        // Read and write, so that opening never waits for the server, and never blocking, so
        // that a server that reads nothing while no one records never holds the writer.
        int fd = ::open(fifoPath.constData(), O_RDWR | O_NONBLOCK);
        if (fd < 0)
            return;
        std::mt19937 noise(7);
        std::uniform_int_distribution<int> sample(-200, 200);
        std::vector<int16_t> chunk(1600);
        const auto begin = std::chrono::steady_clock::now();
        for (int i = 1; !m_stopWriter; ++i) {
            if (m_reopen.exchange(false)) {
                // A source loaded again makes a new FIFO.
                ::close(fd);
                fd = ::open(fifoPath.constData(), O_RDWR | O_NONBLOCK);
                if (fd < 0)
                    return;
            }
            for (int16_t& s : chunk) {
                const size_t at = m_speechAt;
                if (m_speaking && at < m_speech.size()) {
                    s = int16_t(std::clamp(m_speech[at] + sample(noise), -32768, 32767));
                    m_speechAt = at + 1;
                } else {
                    s = int16_t(sample(noise));
                }
            }
            if (::write(fd, chunk.data(), chunk.size() * sizeof(int16_t)) < 0 && errno != EAGAIN)
                break;
            std::this_thread::sleep_until(begin + std::chrono::milliseconds(100 * i));
        }
        ::close(fd);
    });
}

void ReadingJourneyTest::stopWriter()
{
    m_stopWriter = true;
    if (m_writer.joinable())
        m_writer.join();
}

void ReadingJourneyTest::stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished();
    }
}

void ReadingJourneyTest::cleanupTestCase()
{
    m_app.stop();
    stopWriter();
    stop(m_soundServer);
}

QStringList ReadingJourneyTest::captureStreams()
{
    return run(QStringLiteral("pactl"),
               {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("source-outputs")})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList ReadingJourneyTest::capturedSources()
{
    QMap<QString, QString> names;
    const QStringList sources = run(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"),
                                                              QStringLiteral("sources")})
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : sources)
        names.insert(line.section(QLatin1Char('\t'), 0, 0), line.section(QLatin1Char('\t'), 1, 1));
    QStringList captured;
    for (const QString& line : captureStreams())
        captured.append(names.value(line.section(QLatin1Char('\t'), 1, 1)));
    return captured;
}

std::optional<WindowGeometry> ReadingJourneyTest::overlayWindow()
{
    // The pinned overlay hangs from the top edge of the screen once it is shown there.
    const QRect frame = m_app.prompterGeometry();
    if (frame.y() == 0 && frame.height() > 60 && frame.height() < 400)
        return WindowGeometry{
            .x = frame.x(), .y = frame.y(), .width = frame.width(), .height = frame.height()};
    return std::nullopt;
}

void ReadingJourneyTest::openDocument(const QStringList& pages)
{
    const QString document = m_app.homeFile(QStringLiteral("talk.orvale"));
    {
        QFile file(document);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(QJsonArray::fromStringList(pages)).toJson(QJsonDocument::Compact));
    }
    APP_VERIFY(m_app, launchAgain({document}));
    QTRY_COMPARE_WITH_TIMEOUT(probe().value(QStringLiteral("pages")).toStringList(), pages, 10000);
}

void ReadingJourneyTest::openReading(const QString& text)
{
    APP_VERIFY(m_app, launchAgain({QStringLiteral("orvale://read?text=") +
                                   QString::fromLatin1(QUrl::toPercentEncoding(text))}));
    QTRY_COMPARE_WITH_TIMEOUT(probe().value(QStringLiteral("overlayWords")).toStringList(),
                              text.split(QLatin1Char(' ')), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!captureStreams().isEmpty(), 10000);
}

QString ReadingJourneyTest::pipeSourceModule()
{
    const QStringList modules = run(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"),
                                                              QStringLiteral("modules")})
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : modules)
        if (line.section(QLatin1Char('\t'), 1, 1) == QLatin1String("module-pipe-source"))
            return line.section(QLatin1Char('\t'), 0, 0);
    return {};
}

void ReadingJourneyTest::closingAfterAPageMoveLeavesNoCaptureStream()
{
    // The second page for the overlay's button to move to.
    openDocument({firstPage, secondPage});
    if (QTest::currentTestFailed())
        return;
    openReading();
    if (QTest::currentTestFailed())
        return;
    const QStringList secondWords = secondPage.split(QLatin1Char(' '));

    std::optional<WindowGeometry> overlay;
    QTRY_VERIFY_WITH_TIMEOUT((overlay = overlayWindow()).has_value(), 10000);
    // The next-page button sits third from the right in the bottom bar. The overlay takes
    // clicks once it has opened, so the click is repeated until the page has moved.
    const QString x = QString::number(overlay->x + overlay->width - 104);
    const QString y = QString::number(overlay->y + overlay->height - 22);
    bool moved = false;
    for (int attempt = 0; attempt < 20 && !moved; ++attempt) {
        run(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), x, y, QStringLiteral("click"), QStringLiteral("1")});
        moved = QTest::qWaitFor(
            [this, &secondWords] {
                return probe().value(QStringLiteral("overlayWords")).toStringList() == secondWords;
            },
            500);
    }
    QVERIFY2(moved, "the overlay's next-page button did not move the page");
    // Closed at once, before the recogniser's resume after the page change is due.
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
    QTRY_VERIFY_WITH_TIMEOUT(!overlayWindow(), 5000);
    QTest::qWait(1000);
    QCOMPARE(captureStreams(), QStringList());
}

void ReadingJourneyTest::microphoneBackAfterGivingUpIsUsed()
{
    openReading();
    if (QTest::currentTestFailed())
        return;
    QVERIFY(probe().value(QStringLiteral("listening")).toBool());
    // Unplugged, with no other microphone: the reading retries for some seconds, then gives up.
    const QString module = pipeSourceModule();
    QVERIFY(!module.isEmpty());
    run(QStringLiteral("pactl"), {QStringLiteral("unload-module"), module});
    stopWriter();
    QTRY_VERIFY_WITH_TIMEOUT(!probe().value(QStringLiteral("listening")).toBool(), 15000);
    QTest::qWait(1000);
    QVERIFY(!probe().value(QStringLiteral("listening")).toBool());
    QCOMPARE(captureStreams(), QStringList());
    QVERIFY(overlayWindow().has_value());

    // Plugged back in: the prompter listens to it again without being touched.
    run(QStringLiteral("pactl"),
        {QStringLiteral("load-module"), QStringLiteral("module-pipe-source"), pipeSourceArguments(m_fifo)});
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_fifo), 5000);
    startWriter();
    QTRY_VERIFY_WITH_TIMEOUT(probe().value(QStringLiteral("listening")).toBool(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!captureStreams().isEmpty(), 5000);
}

std::vector<int16_t> ReadingJourneyTest::render(const QString& text)
{
    const QString raw = m_app.homeFile(QStringLiteral("reading.raw"));
    QProcess espeak;
    espeak.start(QStringLiteral("sh"),
                 {QStringLiteral("-c"),
                  QStringLiteral("espeak-ng -v en-us -s 150 --stdout \"$1\" | sox -R -t wav - "
                                 "-r 16000 -c 1 -b 16 -e signed -t raw \"$2\""),
                  QStringLiteral("render"), text, raw});
    if (!espeak.waitForFinished(30000) || espeak.exitCode() != 0)
        return {};
    QFile file(raw);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    std::vector<int16_t> pcm(size_t(bytes.size()) / sizeof(int16_t));
    std::memcpy(pcm.data(), bytes.constData(), pcm.size() * sizeof(int16_t));
    return pcm;
}

// The long page read aloud from its start, the prompter showing it; the speech waits for m_speaking.
// The open document has no next page, so the prompter closes at the page's end.
void ReadingJourneyTest::openLongReading()
{
    openDocument({longPage});
    if (QTest::currentTestFailed())
        return;
    stopWriter();
    m_speech = render(longPage);
    QVERIFY(m_speech.size() > 16000 * 45);
    m_speechAt = 0;
    m_speaking = false;
    startWriter();
    openReading(longPage);
}

// The microphone is unplugged 8 s into the reading and plugged back in 25 s later while the reader
// reads on: the reading gives up meanwhile, listens again, finds the reader some seventy words on
// and the prompter closes at the page's end.
void ReadingJourneyTest::readerFoundAgainAfterTheMicrophoneIsBack()
{
    if (QStandardPaths::findExecutable(QStringLiteral("espeak-ng")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("sox")).isEmpty())
        QSKIP("espeak-ng and sox render the reading");
    openLongReading();
    if (QTest::currentTestFailed())
        return;
    m_speaking = true;
    QVERIFY(QTest::qWaitFor([this] { return readingSeconds() >= 8; }, 20000));
    const QString module = pipeSourceModule();
    QVERIFY(!module.isEmpty());
    run(QStringLiteral("pactl"), {QStringLiteral("unload-module"), module});
    QVERIFY(QTest::qWaitFor([this] { return readingSeconds() >= 33; }, 40000));
    run(QStringLiteral("pactl"),
        {QStringLiteral("load-module"), QStringLiteral("module-pipe-source"), pipeSourceArguments(m_fifo)});
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_fifo), 5000);
    m_reopen = true;
    QTRY_VERIFY_WITH_TIMEOUT(probe().value(QStringLiteral("listening")).toBool(), 5000);
    QVERIFY(overlayWindow().has_value());
    // The page done, the prompter closes by itself.
    QTRY_VERIFY_WITH_TIMEOUT(!overlayWindow().has_value(), 40000);
    QVERIFY(readingSeconds() * 16000 >= double(m_speech.size()) - 16000 * 4);
    m_speaking = false;
}

bool ReadingJourneyTest::clickMicrophoneUntil(bool listening)
{
    const std::optional<WindowGeometry> overlay = overlayWindow();
    if (!overlay)
        return false;
    // Second from the right in the bottom bar, on the button whether or not the resize grip
    // under the bar has slid in and lifted it.
    const QString x = QString::number(overlay->x + overlay->width - 72);
    const QString y = QString::number(overlay->y + overlay->height - 30);
    for (int attempt = 0; attempt < 20; ++attempt) {
        run(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), x, y, QStringLiteral("click"), QStringLiteral("1")});
        if (QTest::qWaitFor(
                [this, listening] {
                    return probe().value(QStringLiteral("listening")).toBool() == listening;
                },
                500))
            return true;
    }
    return false;
}

// 6 s into the reading the reader pauses listening with the microphone button and reads on for
// 8 s, then resumes with the same button: the microphone is let go meanwhile, taken again, the
// reader is found again and the prompter closes at the page's end.
void ReadingJourneyTest::readerFoundAgainAfterPausingWithTheMicrophoneButton()
{
    if (QStandardPaths::findExecutable(QStringLiteral("espeak-ng")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("sox")).isEmpty())
        QSKIP("espeak-ng and sox render the reading");
    openLongReading();
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(overlayWindow().has_value(), 10000);
    m_speaking = true;
    QVERIFY(QTest::qWaitFor([this] { return readingSeconds() >= 6; }, 20000));

    QVERIFY2(clickMicrophoneUntil(false), "the microphone button did not pause listening");
    QTRY_COMPARE_WITH_TIMEOUT(captureStreams(), QStringList(), 5000);
    const double pausedAt = readingSeconds();
    QVERIFY(QTest::qWaitFor([this, pausedAt] { return readingSeconds() >= pausedAt + 8; }, 20000));
    QVERIFY(!probe().value(QStringLiteral("listening")).toBool());

    QVERIFY2(clickMicrophoneUntil(true), "the microphone button did not resume listening");
    QTRY_VERIFY_WITH_TIMEOUT(!captureStreams().isEmpty(), 5000);
    // The page done, the prompter closes by itself.
    QTRY_VERIFY_WITH_TIMEOUT(!overlayWindow().has_value(), 60000);
    QVERIFY(readingSeconds() * 16000 >= double(m_speech.size()) - 16000 * 4);
    m_speaking = false;
}

// `pulseaudio -k` 8 s into the reading and the server started again at once, as a desktop does:
// the prompter listens to the new server's microphone, finds the reader again and closes at the
// page's end.
void ReadingJourneyTest::readingGoesOnAfterTheSoundServerRestarts()
{
    if (QStandardPaths::findExecutable(QStringLiteral("espeak-ng")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("sox")).isEmpty())
        QSKIP("espeak-ng and sox render the reading");
    openLongReading();
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(overlayWindow().has_value(), 10000);
    m_speaking = true;
    QVERIFY(QTest::qWaitFor([this] { return readingSeconds() >= 8; }, 20000));

    stop(m_soundServer);
    startSoundServer();
    if (QTest::currentTestFailed())
        return;
    m_reopen = true;
    // The prompter records from the new server by itself.
    QTRY_VERIFY_WITH_TIMEOUT(!captureStreams().isEmpty(), 10000);
    QVERIFY(probe().value(QStringLiteral("listening")).toBool());
    QVERIFY(overlayWindow().has_value());
    // The page done, the prompter closes by itself.
    QTRY_VERIFY_WITH_TIMEOUT(!overlayWindow().has_value(), 60000);
    QVERIFY(readingSeconds() * 16000 >= double(m_speech.size()) - 16000 * 4);
    m_speaking = false;
}

// The reader chose the test's microphone; the desk's own is the default. Unplugged 8 s into the
// reading, the chosen microphone gives way to the default; plugged back in 8 s later while the
// reader reads on, the reading listens to it again, finds the reader and the page ends.
void ReadingJourneyTest::chosenMicrophoneBackIsReadFromAgain()
{
    if (QStandardPaths::findExecutable(QStringLiteral("espeak-ng")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("sox")).isEmpty())
        QSKIP("espeak-ng and sox render the reading");
    const QString desk =
        run(QStringLiteral("pactl"), {QStringLiteral("load-module"), QStringLiteral("module-null-source"),
                                      QStringLiteral("source_name=deskmic")});
    QVERIFY(!desk.isEmpty());
    run(QStringLiteral("pactl"), {QStringLiteral("set-default-source"), QStringLiteral("deskmic")});
    m_app.stop();
    m_app.seedSettings({{QStringLiteral("selectedMicUID"), QStringLiteral("orvalemic")}});
    const QString document = m_app.homeFile(QStringLiteral("talk.orvale"));
    {
        QFile file(document);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(QJsonArray{longPage}).toJson(QJsonDocument::Compact));
    }
    APP_VERIFY(m_app, start({document}));
    APP_VERIFY(m_app, waitForMainWindow());
    openLongReading();
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(overlayWindow().has_value(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(capturedSources(), QStringList{QStringLiteral("orvalemic")}, 5000);
    m_speaking = true;
    QVERIFY(QTest::qWaitFor([this] { return readingSeconds() >= 8; }, 20000));

    const QString module = pipeSourceModule();
    QVERIFY(!module.isEmpty());
    run(QStringLiteral("pactl"), {QStringLiteral("unload-module"), module});
    QTRY_COMPARE_WITH_TIMEOUT(capturedSources(), QStringList{QStringLiteral("deskmic")}, 5000);
    QVERIFY(probe().value(QStringLiteral("listening")).toBool());
    QVERIFY(QTest::qWaitFor([this] { return readingSeconds() >= 16; }, 20000));

    run(QStringLiteral("pactl"),
        {QStringLiteral("load-module"), QStringLiteral("module-pipe-source"), pipeSourceArguments(m_fifo)});
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_fifo), 5000);
    m_reopen = true;
    QTRY_COMPARE_WITH_TIMEOUT(capturedSources(), QStringList{QStringLiteral("orvalemic")}, 5000);
    QVERIFY(overlayWindow().has_value());
    // The page done, the prompter closes by itself.
    QTRY_VERIFY_WITH_TIMEOUT(!overlayWindow().has_value(), 60000);
    QVERIFY(readingSeconds() * 16000 >= double(m_speech.size()) - 16000 * 4);
    m_speaking = false;
    run(QStringLiteral("pactl"), {QStringLiteral("unload-module"), desk});
}

QTEST_MAIN(ReadingJourneyTest)
#include "tst_readingjourney.moc"
