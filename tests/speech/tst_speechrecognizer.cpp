/*
 * Drives a SpeechRecognizer through its public calls and checks the state it reports, with engine
 * and capture played by fakes. start() leaves its permission answer in the event queue, so
 * listening begins once posted events are sent; from then on say() and fail() feed a recognition
 * task and pump() delivers audio buffers. Recognized words advance recognizedCharCount, an offset
 * into the page text, while matchStartOffset marks where matching begins. Recognizers are built
 * inside the test slots, so the tests share no state and can run in any order.
 */
#include "RecognizerFixture.h"

#include "orvale/core/TextRules.h"
#include "orvale/platform/audio/AudioCapture.h"

#include <QSignalSpy>

// The recogniser's state, levels, permission chain and public operations, on a fake engine.
class SpeechRecognizerTest : public QObject {
    Q_OBJECT
private slots:
    void newRecognizerIsIdle();
    void levelOfBuffer_data();
    void levelOfBuffer();
    void newLevelDropsOldest();
    void speakingThreshold_data();
    void speakingThreshold();
    void startBeginsListeningWithPageRequest();
    void levelsArriveFromTheCaptureThread();
    void stopKeepsPositionAndBlocksRetries();
    void permissionAnswerAfterStopStartsNothing();
    void updateTextClampsBothOffsets();
    void jumpRestartsOnlyWhileListening();
    void resultsOfEarlierStartAreDropped();
    void contextualWords_data();
    void contextualWords();
    void resumeContinuesFromPosition();
    void waveformGoesFlatWhenCaptureStops_data();
    void waveformGoesFlatWhenCaptureStops();
    void newReadingHasNoLastWords();
};

// The level list is full from the start, thirty zeros, so readers can index it before any audio
// has arrived.
void SpeechRecognizerTest::newRecognizerIsIdle()
{
    TestSettings store;
    SpeechRecognizer recognizer(store);
    QCOMPARE(recognizer.audioLevels(), QVector<double>(30, 0.0));
    QVERIFY(!recognizer.isSpeaking());
    QVERIFY(!recognizer.isListening());
    QCOMPARE(recognizer.recognizedCharCount(), 0);
    QVERIFY(!recognizer.isAudioEngineRunning());
}

// The rows fix the scale as five times the RMS, capped at one: 0.1 gives 0.5, while 0.25 would
// give 1.25 and comes out as 1.0. A constant signal has an RMS equal to its amplitude, which keeps
// the expected values easy to work out.
void SpeechRecognizerTest::levelOfBuffer_data()
{
    QTest::addColumn<float>("amplitude");
    QTest::addColumn<int>("frames");
    QTest::addColumn<double>("level");
    QTest::newRow("rms 0.1 gives half") << 0.1f << 1024 << 0.5;
    QTest::newRow("rms 0.25 is clipped to one") << 0.25f << 1024 << 1.0;
    QTest::newRow("silence") << 0.0f << 1024 << 0.0;
    QTest::newRow("zero frames") << 0.3f << 0 << 0.0;
}

void SpeechRecognizerTest::levelOfBuffer()
{
    QFETCH(float, amplitude);
    QFETCH(int, frames);
    QFETCH(double, level);
    // At least one sample is allocated so that data() points to real memory in the zero-frame row
    // too. That row then tests the frame count, not a null pointer.
    std::vector<float> samples(size_t(std::max(frames, 1)), amplitude);
    const float* channels[] = {samples.data()};
    const auto value = ListeningSession::levelOf(AudioBuffer{channels, 1, frames, 16000});
    QVERIFY(value);
    // The tolerance is needed because 0.1f is not exactly 0.1 once widened to double.
    QVERIFY(std::abs(*value - level) < 1e-4);
    // A buffer without channels gives no level at all, which differs from the 0.0 of silence or of
    // zero frames.
    QVERIFY(!ListeningSession::levelOf(AudioBuffer{nullptr, 0, 1024, 16000}));
}

// The list works as a sliding window of fixed length: a push appends at index 29 and shifts the
// rest down, so 0.2 ends at index 28 once 0.7 follows it. The signal fires once per push.
void SpeechRecognizerTest::newLevelDropsOldest()
{
    TestSettings store;
    SpeechRecognizer recognizer(store);
    QSignalSpy spy(&recognizer, &SpeechRecognizer::audioLevelsChanged);
    recognizer.pushAudioLevel(0.2);
    recognizer.pushAudioLevel(0.7);
    QCOMPARE(recognizer.audioLevels().size(), 30);
    QCOMPARE(recognizer.audioLevels().at(28), 0.2);
    QCOMPARE(recognizer.audioLevels().last(), 0.7);
    QCOMPARE(spy.count(), 2);
}

void SpeechRecognizerTest::speakingThreshold_data()
{
    QTest::addColumn<double>("level");
    QTest::addColumn<bool>("speaking");
    QTest::newRow("above") << 0.09 << true;
    // The comparison is strict, so a level equal to the threshold still counts as silence.
    QTest::newRow("exactly the threshold") << 0.08 << false;
}

void SpeechRecognizerTest::speakingThreshold()
{
    QFETCH(double, level);
    QFETCH(bool, speaking);
    TestSettings store;
    SpeechRecognizer recognizer(store);
    // A new recognizer holds only zeros, so ten equal readings are pushed to let the level under
    // test outweigh that initial silence.
    for (int i = 0; i < 10; ++i)
        recognizer.pushAudioLevel(level);
    QCOMPARE(recognizer.isSpeaking(), speaking);
}

void SpeechRecognizerTest::startBeginsListeningWithPageRequest()
{
    RecognizerFixture f;
    QSignalSpy listening(f.recognizer.get(), &SpeechRecognizer::isListeningChanged);
    // Runs of spaces and the newline collapse to single spaces and the ends are trimmed. The
    // context text keeps case and punctuation, while the word list is lowercased and loses the
    // comma.
    f.recognizer->start(QStringLiteral("  Hello,   wonderful\nworld  "));
    QCOMPARE(f.recognizer->sessionGeneration(), 1);
    // The generation rises inside start() itself, but listening has to wait for the queued
    // permission answer, delivered by the next line.
    QVERIFY(!f.recognizer->isListening());
    QCoreApplication::sendPostedEvents();
    QVERIFY(f.recognizer->isListening());
    QCOMPARE(listening.count(), 1);
    QVERIFY(f.recognizer->isAudioEngineRunning());
    QCOMPARE(f.speech->localesAsked, QStringList{QStringLiteral("en_US")});
    QCOMPARE(f.engine().tasks.size(), 1);
    const auto& request = *f.engine().current()->request;
    QVERIFY(request.shouldReportPartialResults());
    QCOMPARE(request.contextText(), QStringLiteral("Hello, wonderful world"));
    QCOMPARE(request.contextualStrings(), (QStringList{"hello", "wonderful", "world"}));
}

// Audio and levels take different paths: the request has the samples as soon as pump() returns, 3
// * 1024 / 16000 = 0.192 seconds, while the levels wait in the event queue of the recognizer's
// thread. Three buffers fill indexes 27 to 29, so index 26 must still be zero.
void SpeechRecognizerTest::levelsArriveFromTheCaptureThread()
{
    RecognizerFixture f(1, 0.1f);
    f.startListening();
    f.files->current()->pump(3);
    QCOMPARE(f.engine().current()->request->queuedSeconds(), 3 * 1024 / 16000.0);
    QCoreApplication::sendPostedEvents();
    QVERIFY(std::abs(f.recognizer->audioLevels().last() - 0.5) < 1e-4);
    QVERIFY(std::abs(f.recognizer->audioLevels().at(27) - 0.5) < 1e-4);
    QCOMPARE(f.recognizer->audioLevels().at(26), 0.0);
}

void SpeechRecognizerTest::stopKeepsPositionAndBlocksRetries()
{
    RecognizerFixture f;
    f.startListening(QStringLiteral("hello world"));
    FakeSpeechEngine::say(f.engine().current(), QStringLiteral("hello"));
    QCOMPARE(f.recognizer->recognizedCharCount(), 5);
    // The task is held here because stop() ends it, and its cancelled flag and ended request are
    // inspected afterwards.
    const auto task = f.engine().current();
    f.recognizer->stop();
    QVERIFY(!f.recognizer->isListening());
    QCOMPARE(f.recognizer->recognizedCharCount(), 5);
    QVERIFY(f.recognizer->sourceText().isEmpty());
    // stop() leaves the retry count at 10 so that a late failure cannot restart recognition. The
    // next start() sets it back to 0, or that reading would begin with no retries left.
    QCOMPARE(f.recognizer->retryCount(), 10);
    QVERIFY(task->cancelled);
    QVERIFY(task->request->ended());
    QVERIFY(!f.recognizer->isAudioEngineRunning());
    f.recognizer->start(QStringLiteral("hello again"));
    QCOMPARE(f.recognizer->retryCount(), 0);
    // Two starts make generation 2, so the stop() between them does not count as one.
    QCOMPARE(f.recognizer->sessionGeneration(), 2);
    QCOMPARE(f.recognizer->recognizedCharCount(), 0);
}

// stop() comes while the permission answer is still queued. When the answer arrives it must find
// the start abandoned, so neither a capture nor a task is made.
void SpeechRecognizerTest::permissionAnswerAfterStopStartsNothing()
{
    RecognizerFixture f;
    f.recognizer->start(QStringLiteral("hello world"));
    f.recognizer->stop();
    QCoreApplication::sendPostedEvents();
    QVERIFY(!f.recognizer->isListening());
    QCOMPARE(f.files->capturesMade(), 0);
    QVERIFY(f.engine().tasks.isEmpty());
}

void SpeechRecognizerTest::updateTextClampsBothOffsets()
{
    RecognizerFixture f;
    f.startListening(QStringLiteral("a long first version of the page"));
    f.recognizer->jumpTo(20);
    const int tasks = f.engine().tasks.size();
    // The new text has 10 characters, so position 20 is cut to 10 for both offsets. If only one
    // were clamped, matching could begin beyond the end of the page.
    f.recognizer->updateText(QStringLiteral("short page"), 20);
    QCOMPARE(f.recognizer->recognizedCharCount(), 10);
    QCOMPARE(f.recognizer->matchStartOffset(), 10);
    // Replacing the text leaves the running task alone; no new one is created.
    QCOMPARE(f.engine().tasks.size(), tasks);
    f.recognizer->updateText(QStringLiteral("a longer page than before"), 4);
    QCOMPARE(f.recognizer->recognizedCharCount(), 4);
    QCOMPARE(f.recognizer->matchStartOffset(), 4);
}

void SpeechRecognizerTest::jumpRestartsOnlyWhileListening()
{
    RecognizerFixture f;
    // While idle, a jump only records the position. It is accepted although no page has been set
    // yet.
    f.recognizer->jumpTo(6);
    QCOMPARE(f.recognizer->recognizedCharCount(), 6);
    QVERIFY(f.engine().tasks.isEmpty());
    QVERIFY(!f.recognizer->hasPendingRestart());

    f.startListening(QStringLiteral("alpha beta gamma delta"));
    // The failure uses up one retry. The jump that follows must reset the count and leave no
    // restart pending, otherwise a delayed one could replace the task the jump has just created.
    FakeSpeechEngine::fail(f.engine().current(), RecognitionErrorCode::decoderFailed);
    QCOMPARE(f.recognizer->retryCount(), 1);
    f.recognizer->jumpTo(11);
    QCOMPARE(f.recognizer->retryCount(), 0);
    QCOMPARE(f.recognizer->matchStartOffset(), 11);
    QVERIFY(!f.recognizer->hasPendingRestart());
    QCOMPARE(f.engine().tasks.size(), 2);
    // Offset 11 is the start of "gamma" (5 + 1 + 4 + 1), and the new request's context holds only
    // the text from there on. Hearing "gamma" adds 5 and gives 16, as results count from
    // matchStartOffset.
    QCOMPARE(f.engine().current()->request->contextText(), QStringLiteral("gamma delta"));
    FakeSpeechEngine::say(f.engine().current(), QStringLiteral("gamma"));
    QCOMPARE(f.recognizer->recognizedCharCount(), 16);
}

void SpeechRecognizerTest::resultsOfEarlierStartAreDropped()
{
    RecognizerFixture f;
    f.startListening(QStringLiteral("first page words"));
    // Kept across the second start so that it can deliver a result belonging to the earlier
    // generation.
    const auto firstPageTask = f.engine().current();
    f.startListening(QStringLiteral("second page words"));
    FakeSpeechEngine::say(firstPageTask, QStringLiteral("first page"));
    QCOMPARE(f.recognizer->lastSpokenText(), QString());
    QCOMPARE(f.recognizer->recognizedCharCount(), 0);

    // A task that a soft restart replaced on the same page still counts.
    const auto replaced = f.engine().current();
    // A soft restart replaces the task within the same generation, so words the old task was still
    // working on are accepted and move the position to 6.
    f.recognizer->softRestart();
    FakeSpeechEngine::say(replaced, QStringLiteral("second"));
    QCOMPARE(f.recognizer->lastSpokenText(), QStringLiteral("second"));
    QCOMPARE(f.recognizer->recognizedCharCount(), 6);
}

void SpeechRecognizerTest::contextualWords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<QStringList>("words");
    // "year" is left out with four letters while "hello" stays with five. Hyphens are removed
    // rather than split on, so "day-to-day" becomes one word, and "Wonderful" matches its
    // lowercase twin.
    QTest::newRow("short words left out, duplicates once")
        << "Hello, world! Wonderful wonderful day-to-day of the year" << qint64(0)
        << QStringList{"hello", "world", "wonderful", "daytoday"};
    QTest::newRow("offset past the end") << "Hello, world!" << qint64(40) << QStringList{};
}

void SpeechRecognizerTest::contextualWords()
{
    QFETCH(QString, text);
    QFETCH(qint64, offset);
    QFETCH(QStringList, words);
    RecognizerFixture f;
    // updateText() sets the page without starting to listen, so the words are worked out with no
    // task running.
    f.recognizer->updateText(text, 0);
    f.recognizer->jumpTo(offset);
    QCOMPARE(f.recognizer->contextualWords(), words);
}

void SpeechRecognizerTest::resumeContinuesFromPosition()
{
    RecognizerFixture f;
    f.startListening(QStringLiteral("hello world again"));
    FakeSpeechEngine::say(f.engine().current(), QStringLiteral("hello"));
    // The pause of a prompter view.
    f.recognizer->setIsListening(false);
    f.recognizer->cleanupRecognition();
    f.recognizer->stopAudioEngine();
    f.recognizer->setShouldDismiss(true);
    f.recognizer->resume();
    // No posted events are sent here: resume() is listening when it returns, unlike start().
    QVERIFY(f.recognizer->isListening());
    QVERIFY(!f.recognizer->shouldDismiss());
    // Matching picks up after "hello" at offset 5, in the same generation but with a second
    // capture. "world" then brings the position to 11, the length of "hello world".
    QCOMPARE(f.recognizer->matchStartOffset(), 5);
    QCOMPARE(f.recognizer->sessionGeneration(), 1);
    QCOMPARE(f.files->capturesMade(), 2);
    FakeSpeechEngine::say(f.engine().current(), QStringLiteral("world"));
    QCOMPARE(f.recognizer->recognizedCharCount(), 11);
}

void SpeechRecognizerTest::waveformGoesFlatWhenCaptureStops_data()
{
    QTest::addColumn<bool>("delivered");
    QTest::newRow("levels drawn, then paused") << true;
    // Here the level events are still queued when capture stops. Delivered afterwards, they must
    // be ignored, or the cleared waveform would show sound again.
    QTest::newRow("levels on their way when paused") << false;
}

void SpeechRecognizerTest::waveformGoesFlatWhenCaptureStops()
{
    QFETCH(bool, delivered);
    RecognizerFixture f(1, 0.1f);
    f.startListening();
    f.files->current()->pump(3);
    if (delivered) {
        QCoreApplication::sendPostedEvents();
        QVERIFY(f.recognizer->audioLevels().last() > 0);
    }
    // The pause of a prompter view.
    f.recognizer->setIsListening(false);
    f.recognizer->cleanupRecognition();
    f.recognizer->stopAudioEngine();
    // Delivers whatever the pause left in the queue, which is what the second row depends on.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(f.recognizer->audioLevels(), QVector<double>(SpeechRecognizer::levelCount, 0.0));
}

// The last spoken text must be empty once a new reading starts, so words from the previous page
// are not shown or matched against the new one.
void SpeechRecognizerTest::newReadingHasNoLastWords()
{
    RecognizerFixture f;
    f.startListening(QStringLiteral("hello world"));
    FakeSpeechEngine::say(f.engine().current(), QStringLiteral("hello"));
    QCOMPARE(f.recognizer->lastSpokenText(), QStringLiteral("hello"));
    f.recognizer->stop();
    f.recognizer->start(QStringLiteral("another reading"));
    QCOMPARE(f.recognizer->lastSpokenText(), QString());
}

// Creates a QCoreApplication without a GUI, which the tests need for sendPostedEvents().
QTEST_GUILESS_MAIN(SpeechRecognizerTest)
#include "tst_speechrecognizer.moc"
