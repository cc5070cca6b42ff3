/*
 * Renders sentences to speech with espeak-ng, plays them through PocketSphinx and checks how far
 * into the page the recognizer gets. The reading tests share one path: render a file, optionally
 * add noise, then track the page while audio, decoder and clock move forward in small equal steps.
 * The remaining tests leave out the recognizer and talk to a decoder task directly, to check when
 * it reports, stays silent or gives up on waiting audio.
 */
#include "SpawnedProcess.h"
#include "SpeechTestSupport.h"
#include "support/StateWaits.h"

#include "orvale/core/TextRules.h"
#include "orvale/platform/audio/FileAudioCapture.h"
#include "orvale/platform/audio/WavFile.h"
#include "orvale/platform/speech/DecoderBacklog.h"
#include "orvale/platform/speech/PocketSphinxEngine.h"
#include "orvale/speech/ManualScheduler.h"
#include "orvale/speech/SpeechRecognizer.h"

#include <QStandardPaths>
#include <QTest>

#include <cmath>

// Audio from a file through the production decoder and the matcher, in lockstep with a fake clock.
class SpeechEndToEndTest : public QObject {
    Q_OBJECT
private slots:
    // A skip here skips every test of the class, so a machine without the speech program or the
    // English model reports skipped tests, not failures.
    void initTestCase();
    void renderedReadingReachesPageEnd();
    void quietRoomBeforeReadingDoesNotDerail();
    void readingInLoudNoiseReachesPageEnd_data();
    void readingInLoudNoiseReachesPageEnd();
    void numbersAreHeardAsPeopleSayThem_data();
    void numbersAreHeardAsPeopleSayThem();
    void cancelledTaskAndIdleTaskStaySilent();
    void audioThatWaitedForTheDecoderIsDecoded();
    void staleBacklogReportsRecoverableError();

private:
    // Returns null if the speech program fails or its file cannot be read; callers check this
    // before using the audio.
    std::shared_ptr<WavAudio> render(const QString& text, int leadingSilenceMs = 0,
                                     const QString& voice = QStringLiteral("en-us"));
    // Returns the number of page characters recognized, -1 if listening did not begin, or -2 if
    // the decoder did not become idle in time. Both negatives fail a comparison with a page
    // length.
    qint64 track(const QString& page, std::shared_ptr<WavAudio> audio);
    static void addNoise(WavAudio& audio, double belowVoiceDb);

    // Holds the rendered file and is removed together with the test object.
    QTemporaryDir m_dir;
};

void SpeechEndToEndTest::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("espeak-ng")).isEmpty())
        QSKIP("espeak-ng is not installed; it renders the reading for this test");
    if (!PocketSphinxBackend::modelFor(QStringLiteral("en_US"), PocketSphinxBackend::defaultModelRoot()))
        QSKIP("no English PocketSphinx model is installed");
}

std::shared_ptr<WavAudio> SpeechEndToEndTest::render(const QString& text, int leadingSilenceMs,
                                                     const QString& voice)
{
    // Each rendering overwrites the same file, which works because the samples are read into
    // memory before the next one starts.
    const QString path = m_dir.filePath(QStringLiteral("reading.wav"));
    SpawnedProcess espeak;
    if (!espeak.start(QStringLiteral("espeak-ng"), {QStringLiteral("-v"), voice, QStringLiteral("-s"),
                                                    QStringLiteral("150"), QStringLiteral("-w"), path, text}))
        return nullptr;
    if (!espeak.waitForFinished(20000) || espeak.exitCode() != 0)
        return nullptr;
    auto audio = readWavFile(path);
    if (!audio)
        return nullptr;
    auto out = std::make_shared<WavAudio>(*audio);
    // The cast rounds to whole frames before multiplying by the channels, so the channels stay
    // aligned. At 22050 Hz, 1500 ms is 33075 frames, and twice as many samples in stereo.
    const qint64 silence = qint64(out->sampleRate * leadingSilenceMs / 1000) * out->channelCount;
    out->samples.insert(out->samples.begin(), size_t(silence), 0.0f);
    return out;
}

qint64 SpeechEndToEndTest::track(const QString& page, std::shared_ptr<WavAudio> audio)
{
    TestSettings store;
    // In lockstep the file moves only when pumped, so the outcome does not depend on how fast the
    // machine decodes.
    auto files = std::make_shared<FileAudioBackend>(audio, FileAudioPacing::lockstep);
    auto speech = std::make_shared<PocketSphinxBackend>(QStringLiteral("end-to-end test"));
    auto clock = std::make_shared<ManualScheduler>();
    SpeechRecognizer recognizer(store, {speech, files, clock});
    recognizer.start(page);
    // Listening may begin only after events have been handled, so wait for it while they are
    // processed.
    if (!QTest::qWaitFor([&]() { return recognizer.isListening(); }, testsupport::untilDone))
        return -1;
    const qint64 total = graphemeCount(recognizer.sourceText());
    // The file, then two seconds of a quiet room.
    const double seconds = audio->duration() + 2.0;
    const double step = SpeechRecognizer::tapFrames / audio->sampleRate;
    // Stops early once the whole page is recognized. Each round plays two tap buffers and moves
    // the clock by exactly their length.
    for (double t = 0; t < seconds && recognizer.recognizedCharCount() < total; t += 2 * step) {
        files->current()->pump(2);
        // Let the decoder finish these buffers before time moves on; otherwise the clock would run
        // ahead of the words and timed restarts would come at the wrong place in the audio.
        if (!speech->waitUntilIdle(testsupport::untilDone))
            return -2;
        // Results queued for this thread are handled before the clock moves, so they count at the
        // time of the audio they came from.
        QCoreApplication::sendPostedEvents();
        clock->advance(2 * step);
    }
    return recognizer.recognizedCharCount();
}

void SpeechEndToEndTest::renderedReadingReachesPageEnd()
{
    // The page holds a [pause] cue that the spoken text leaves out; the reader must be followed
    // across it to the last word.
    const QString page =
        QStringLiteral("Good evening, everyone. Tonight we talk about Marisol's garden [pause] "
                       "and the seven rivers of the valley.");
    auto audio = render(QStringLiteral("Good evening, everyone. Tonight we talk about Marisol's garden, "
                                       "and the seven rivers of the valley."));
    QVERIFY(audio);
    // The expected end is the length of the page's words joined by single spaces, so line breaks
    // or double spaces in a page would not shift it.
    QCOMPARE(track(page, audio), graphemeCount(splitTextIntoWords(page).join(' ')));
}

void SpeechEndToEndTest::quietRoomBeforeReadingDoesNotDerail()
{
    const QString page = QStringLiteral("The lighthouse keeper climbed the stairs every night at nine.");
    // A second and a half of silence comes before the first word, and none of it may move the
    // position or keep the words from being matched.
    auto audio = render(page, 1500);
    QVERIFY(audio);
    QCOMPARE(track(page, audio), graphemeCount(splitTextIntoWords(page).join(' ')));
}

// Pink noise (a room's hum and hiss) `belowVoiceDb` under the voice's loudness while it speaks;
// deterministic.
void SpeechEndToEndTest::addNoise(WavAudio& audio, double belowVoiceDb)
{
    // Averages only the samples louder than the threshold. Pauses and leading silence thus do not
    // pull down the measured voice, which would make the noise too quiet. The count is raised to
    // at least 1 to avoid dividing by zero.
    const auto rms = [](const std::vector<float>& samples, float above) {
        double sum = 0;
        size_t count = 0;
        for (float s : samples)
            if (std::abs(s) > above) {
                sum += double(s) * double(s);
                ++count;
            }
        return std::sqrt(sum / double(std::max<size_t>(count, 1)));
    };
    std::vector<float> noise(audio.samples.size());
    // A fixed seed gives the same noise on every run. The unsigned multiplication wraps around, as
    // this kind of generator needs.
    uint32_t seed = 5;
    double b0 = 0, b1 = 0, b2 = 0;
    for (float& n : noise) {
        seed = seed * 1664525u + 1013904223u;
        // The upper 24 bits become a fraction from 0 up to 1, shifted to lie evenly around zero.
        const double white = double(seed >> 8) / double(1u << 24) - 0.5;
        // Paul Kellet's economy filter: -3 dB an octave.
        b0 = 0.99765 * b0 + white * 0.0990460;
        b1 = 0.96300 * b1 + white * 0.2965164;
        b2 = 0.57000 * b2 + white * 1.0526913;
        n = float(b0 + b1 + b2 + white * 0.1848);
    }
    // Scales the noise from its own loudness to the wanted one. At 10 dB below, the factor is
    // about 0.316: a voice at 0.1 gets noise at about 0.032.
    const double gain = rms(audio.samples, 1e-3f) * std::pow(10.0, -belowVoiceDb / 20.0) / rms(noise, 0);
    for (size_t i = 0; i < noise.size(); ++i)
        audio.samples[i] += float(noise[i] * gain);
}

void SpeechEndToEndTest::readingInLoudNoiseReachesPageEnd_data()
{
    QTest::addColumn<QString>("voice");
    QTest::newRow("West Midlands") << "en-gb-x-gbcwmd";
    QTest::newRow("Caribbean") << "en-029";
}

// A room as loud as 10 dB under the voice, and accents the decoder hears poorly at the best of
// times: the reader is followed through the noise.
void SpeechEndToEndTest::readingInLoudNoiseReachesPageEnd()
{
    QFETCH(QString, voice);
    const QString page =
        QStringLiteral("The lighthouse keeper climbed the stairs every night at nine. He wound the clock, "
                       "trimmed the wick and watched the ships go by until the morning came.");
    auto audio = render(page, 1000, voice);
    QVERIFY(audio);
    // Noise is added after the silence, so the leading second is noisy too and the decoder hears
    // the room before the voice.
    addNoise(*audio, 10);
    QCOMPARE(track(page, audio), graphemeCount(splitTextIntoWords(page).join(' ')));
}

void SpeechEndToEndTest::numbersAreHeardAsPeopleSayThem_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("said");
    // The first two rows share one page and differ only in how the year is spoken; both must reach
    // the same end.
    QTest::newRow("year in pairs") << "The bridge opens in 2027 after the long winter."
                                   << "The bridge opens in twenty twenty seven after the long winter.";
    QTest::newRow("year in full")
        << "The bridge opens in 2027 after the long winter."
        << "The bridge opens in two thousand and twenty seven after the long winter.";
    QTest::newRow("count") << "We counted 42 boats in the harbour that morning."
                           << "We counted forty two boats in the harbour that morning.";
}

// The page writes digits; the reader says words.
void SpeechEndToEndTest::numbersAreHeardAsPeopleSayThem()
{
    QFETCH(QString, page);
    QFETCH(QString, said);
    // The audio is made from the spoken words but tracked against the page with digits, so the end
    // is reached only if the two forms are matched.
    auto audio = render(said);
    QVERIFY(audio);
    QCOMPARE(track(page, audio), graphemeCount(splitTextIntoWords(page).join(' ')));
}

// A task that gets no audio never reports, and a cancelled task reports nothing more: the restart
// policy would otherwise loop.
void SpeechEndToEndTest::cancelledTaskAndIdleTaskStaySilent()
{
    PocketSphinxBackend backend(QStringLiteral("end-to-end test"));
    auto engine = backend.create(QStringLiteral("en_US"));
    QVERIFY(engine);
    // Atomic because reports may arrive on another thread than the one reading the count.
    std::atomic<int> reports{0};
    auto request = engine->makeRequest();
    request->setShouldReportPartialResults(true);
    request->setContextText(QStringLiteral("one two three"));
    auto idle = engine->startTask(request, [&](auto, auto) { ++reports; });
    // Waiting for idle gives the task its chance to report before the count is checked; checked
    // straight away, zero would prove nothing.
    QVERIFY(backend.waitUntilIdle(testsupport::untilDone));
    QCOMPARE(reports.load(), 0);
    // One second of a tone that swells and fades, so the cancelled task is offered sound and not
    // plain silence.
    std::vector<float> speechLike(16000);
    for (size_t i = 0; i < speechLike.size(); ++i)
        speechLike[i] = 0.3f * std::sin(float(i) * 0.07f) * std::sin(float(i) * 0.0011f);
    const float* channels[] = {speechLike.data()};
    // Cancelled before the audio is appended, so any report after this would come from a task that
    // should be finished.
    idle->cancel();
    request->append(AudioBuffer{channels, 1, int(speechLike.size()), 16000});
    QVERIFY(backend.waitUntilIdle(testsupport::untilDone));
    QCOMPARE(reports.load(), 0);
}

// The reader starts at once while the decoder is still loading or building the page's language:
// the words that waited are decoded, not dropped.
void SpeechEndToEndTest::audioThatWaitedForTheDecoderIsDecoded()
{
    const QString page = QStringLiteral("The lighthouse keeper climbed the stairs every night at nine.");
    // More than the decoder lets a backlog grow to once it runs: a quiet room, then the words.
    auto audio = render(page, int(DecoderBacklog::limitSeconds * 1000));
    QVERIFY(audio);
    QVERIFY(audio->duration() > DecoderBacklog::limitSeconds);
    PocketSphinxBackend backend(QStringLiteral("end-to-end test"));
    auto engine = backend.create(QStringLiteral("en_US"));
    QVERIFY(engine);
    auto request = engine->makeRequest();
    request->setShouldReportPartialResults(true);
    request->setContextText(page);
    // The buffer below passes a single channel pointer, which is right only for mono audio.
    QCOMPARE(audio->channelCount, 1);
    const float* channels[] = {audio->samples.data()};
    // All the audio is queued before the task exists, so the whole of it has to wait for the
    // decoder.
    request->append(AudioBuffer{channels, 1, int(audio->samples.size()), audio->sampleRate});
    // Guards the text and the codes, which the callback writes and the test reads. They are
    // declared before the task, so they outlive it.
    std::mutex mutex;
    QString heard;
    QList<RecognitionErrorCode> codes;
    auto task =
        engine->startTask(request, [&](std::optional<QString> text, std::optional<RecognitionError> error) {
            std::lock_guard lock(mutex);
            if (text)
                heard = *text;
            if (error)
                codes.append(error->code);
        });
    // Longer than the usual wait, because the model has to load and the full audio has to be
    // decoded.
    QVERIFY(backend.waitUntilIdle(20000));
    std::lock_guard lock(mutex);
    // No error at all may come: the limit on a running backlog must not apply to audio that waited
    // for the start.
    QCOMPARE(codes, QList<RecognitionErrorCode>{});
    QVERIFY2(heard.startsWith(QStringLiteral("the lighthouse keeper")), qPrintable(heard));
}

// More than a minute of audio waiting no longer says where the reader is: it is dropped, once,
// with the error that restarts recognition at once.
void SpeechEndToEndTest::staleBacklogReportsRecoverableError()
{
    PocketSphinxBackend backend(QStringLiteral("end-to-end test"));
    auto engine = backend.create(QStringLiteral("en_US"));
    auto request = engine->makeRequest();
    request->setShouldReportPartialResults(true);
    request->setContextText(QStringLiteral("one two three"));
    // One second more than the stale limit, queued in full before the task starts.
    std::vector<float> quiet(size_t(16000 * (DecoderBacklog::staleSeconds + 1)), 0.0f);
    const float* channels[] = {quiet.data()};
    request->append(AudioBuffer{channels, 1, int(quiet.size()), 16000});
    std::mutex mutex;
    QList<RecognitionErrorCode> codes;
    auto task = engine->startTask(request, [&](auto, std::optional<RecognitionError> error) {
        std::lock_guard lock(mutex);
        if (error)
            codes.append(error->code);
    });
    QVERIFY(backend.waitUntilIdle(testsupport::untilDone));
    std::lock_guard lock(mutex);
    // Comparing the whole list checks that the error comes exactly once and that no other code is
    // reported with it.
    QCOMPARE(codes, QList<RecognitionErrorCode>{RecognitionErrorCode::fellBehind});
}

QTEST_GUILESS_MAIN(SpeechEndToEndTest)
#include "tst_speechendtoend.moc"
