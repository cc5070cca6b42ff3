/*
 * Injects recognition errors, failed starts and device changes into a recognizer and checks
 * whether it restarts, after what delay and with how many retries counted. Each test builds its
 * own fixture, starts listening, feeds the current fake task with text or an error, then moves the
 * fixture's clock by hand, so exact delays are compared and no test sleeps. Two counters tell the
 * kinds of restart apart: a full begin makes another capture, while a soft restart adds a
 * recognition task and leaves the capture count alone.
 */
#include "RecognizerFixture.h"

#include "orvale/platform/speech/SpeechEngine.h"

// The restart policy of recognition sessions, on a fake engine and a hand-moved clock.
class RecognitionSessionsTest : public QObject {
    Q_OBJECT
private slots:
    void errorsBackOffThenEndListening();
    void usedTranscriptionResetsBackOff();
    void failedBeginsRetryEveryHalfSecond_data();
    void failedBeginsRetryEveryHalfSecond();
    void newInputAfterGivingUp_data();
    void newInputAfterGivingUp();
    void recoverableErrorsRestartAtOnce_data();
    void recoverableErrorsRestartAtOnce();
    void recoverableErrorWithEngineStoppedBeginsSoon();
    void errorsAfterStopOrWhileDismissing();
    void emptyPageEndsListeningAtFirstError();
    void softRestartCancelsPendingBegin();
    void preemptiveRestartFollowsLatestRestart();
    void configurationChangeAfterDeviceSwitch_data();
    void configurationChangeAfterDeviceSwitch();
    void tapFormatIsMono_data();
    void tapFormatIsMono();
    void missingModelEndsListening();
};

// Runs the clock to the next due work and returns how long that was.
static double runNext(ManualScheduler& clock)
{
    // A negative value means nothing is scheduled: the clock then stays put and the negative
    // number is returned, which fails a comparison with an expected delay.
    const double due = clock.nextDueIn();
    if (due >= 0)
        clock.advance(due);
    return due;
}

void RecognitionSessionsTest::errorsBackOffThenEndListening()
{
    RecognizerFixture f;
    f.startListening();
    QList<double> delays;
    // Ten failures are each followed by a restart, growing by half a second up to 1.5 s. The
    // eleventh leaves nothing pending and breaks the loop, so the list holds ten delays.
    for (int i = 0; i < 11; ++i) {
        // The current task is looked up on every round so that the failure hits the session begun
        // by the last restart, not one already replaced.
        FakeSpeechEngine::fail(f.engine().current(), RecognitionErrorCode::decoderFailed);
        if (!f.recognizer->hasPendingRestart())
            break;
        delays.append(runNext(*f.clock));
        // Waiting for a retry still counts as listening; the flag drops only once the retries are
        // used up.
        QVERIFY(f.recognizer->isListening());
    }
    QCOMPARE(delays, (QList<double>{0.5, 1.0, 1.5, 1.5, 1.5, 1.5, 1.5, 1.5, 1.5, 1.5}));
    QVERIFY(!f.recognizer->isListening());
    // The failure that ends listening is not counted, so the count stays at the limit of ten.
    QCOMPARE(f.recognizer->retryCount(), 10);
}

void RecognitionSessionsTest::usedTranscriptionResetsBackOff()
{
    RecognizerFixture f;
    f.startListening();
    FakeSpeechEngine::fail(f.engine().current(), RecognitionErrorCode::decoderFailed);
    QCOMPARE(runNext(*f.clock), 0.5);
    FakeSpeechEngine::fail(f.engine().current(), RecognitionErrorCode::decoderFailed);
    QCOMPARE(runNext(*f.clock), 1.0);
    // Two failures have brought the count to 2, so a third would wait 1.5 s. Recognized text
    // clears the count, and the next failure waits 0.5 s again.
    FakeSpeechEngine::say(f.engine().current(), QStringLiteral("one"));
    QCOMPARE(f.recognizer->retryCount(), 0);
    FakeSpeechEngine::fail(f.engine().current(), RecognitionErrorCode::decoderFailed);
    QCOMPARE(runNext(*f.clock), 0.5);
}

void RecognitionSessionsTest::failedBeginsRetryEveryHalfSecond_data()
{
    QTest::addColumn<bool>("noInput");
    QTest::newRow("engine does not start") << false;
    QTest::newRow("no usable input") << true;
}

void RecognitionSessionsTest::failedBeginsRetryEveryHalfSecond()
{
    QFETCH(bool, noInput);
    RecognizerFixture f;
    if (noInput)
        f.files->setReportsNoInput(true);
    else
        f.files->failNextStarts(100);
    f.startListening();
    QList<double> delays;
    // This ends only because the retries are limited; each failed begin schedules the next one
    // until the tenth retry has failed.
    while (f.recognizer->hasPendingRestart())
        delays.append(runNext(*f.clock));
    // Parentheses matter here: they build ten elements of 0.5, where braces would build a list of
    // the two numbers 10 and 0.5.
    QCOMPARE(delays, QList<double>(10, 0.5));
    // One capture for the first start and one for each of the ten retries.
    QCOMPARE(f.files->capturesMade(), 11);
    QVERIFY(!f.recognizer->isListening());
}

void RecognitionSessionsTest::newInputAfterGivingUp_data()
{
    QTest::addColumn<bool>("stoppedFirst");
    QTest::newRow("still reading") << false;
    QTest::newRow("prompter closed") << true;
}

// A microphone that comes back after the retries gave up is used: the audio system says its
// inputs changed, and a reading that is still open begins again half a second later.
void RecognitionSessionsTest::newInputAfterGivingUp()
{
    QFETCH(bool, stoppedFirst);
    RecognizerFixture f;
    f.files->setReportsNoInput(true);
    f.startListening();
    // Use up every retry first, so that what follows can come only from the announcement.
    while (f.recognizer->hasPendingRestart())
        runNext(*f.clock);
    QVERIFY(!f.recognizer->isListening());
    if (stoppedFirst)
        f.recognizer->stop();

    // The input has to be usable before the change is announced, or the new begin would fail like
    // the earlier ones.
    f.files->setReportsNoInput(false);
    f.files->announceInputsChanged();
    // After a stop the announcement must not reopen the microphone: nothing is scheduled and the
    // count stays at the eleven captures made before.
    if (stoppedFirst) {
        QVERIFY(!f.recognizer->isListening());
        QVERIFY(!f.recognizer->hasPendingRestart());
        QCOMPARE(f.files->capturesMade(), 11);
        return;
    }
    // Listening is on again as soon as the change is announced, although the capture itself begins
    // half a second later as the twelfth.
    QVERIFY(f.recognizer->isListening());
    QCOMPARE(runNext(*f.clock), 0.5);
    QCOMPARE(f.files->capturesMade(), 12);
    QVERIFY(f.recognizer->isAudioEngineRunning());
    // Inputs that change while it listens are the capture's own business.
    f.files->announceInputsChanged();
    QVERIFY(!f.recognizer->hasPendingRestart());
    QCOMPARE(f.files->capturesMade(), 12);
}

void RecognitionSessionsTest::recoverableErrorsRestartAtOnce_data()
{
    QTest::addColumn<RecognitionErrorCode>("code");
    QTest::newRow("no speech") << RecognitionErrorCode::noSpeech;
    QTest::newRow("decoding fell behind") << RecognitionErrorCode::fellBehind;
}

void RecognitionSessionsTest::recoverableErrorsRestartAtOnce()
{
    QFETCH(RecognitionErrorCode, code);
    RecognizerFixture f;
    f.startListening(QStringLiteral("hello world and more"));
    FakeSpeechEngine::say(f.engine().current(), QStringLiteral("hello"));
    // 25 rounds go well past the limit of ten that applies to counted errors, which shows that
    // these codes do not use it up.
    for (int i = 0; i < 25; ++i) {
        const auto task = f.engine().current();
        FakeSpeechEngine::fail(task, code);
        // The clock is not moved in this loop: the old task must be cancelled and a new one in
        // place by the time the failure has been delivered.
        QVERIFY(task->cancelled);
        QVERIFY(f.engine().current() != task);
    }
    QCOMPARE(f.recognizer->retryCount(), 0);
    // Matching goes on behind the five characters of "hello" already heard instead of returning to
    // the top of the page.
    QCOMPARE(f.recognizer->matchStartOffset(), 5);
    // The capture runs on through all 25 restarts; only the recognition task is replaced.
    QCOMPARE(f.files->capturesMade(), 1);
    QVERIFY(f.recognizer->isListening());
}

void RecognitionSessionsTest::recoverableErrorWithEngineStoppedBeginsSoon()
{
    RecognizerFixture f;
    f.startListening();
    // With the capture stopped, a new task alone would get no audio. The same error therefore
    // leads to a full begin after 0.1 s, which makes the second capture.
    f.files->current()->stop();
    FakeSpeechEngine::fail(f.engine().current(), RecognitionErrorCode::noSpeech);
    QCOMPARE(runNext(*f.clock), 0.1);
    QCOMPARE(f.files->capturesMade(), 2);
    QVERIFY(f.recognizer->isAudioEngineRunning());
}

void RecognitionSessionsTest::errorsAfterStopOrWhileDismissing()
{
    RecognizerFixture f;
    f.startListening();
    // Keep hold of the task before stopping, since the late error has to come from the session
    // that was stopped.
    auto task = f.engine().current();
    f.recognizer->stop();
    FakeSpeechEngine::fail(task, RecognitionErrorCode::decoderFailed);
    QVERIFY(!f.recognizer->hasPendingRestart());
    // Stopping uses up the retries in one go, so a late failure finds none left and cannot bring
    // listening back.
    QCOMPARE(f.recognizer->retryCount(), 10);

    f.startListening();
    f.recognizer->setShouldDismiss(true);
    // This code would otherwise restart at once; while dismissing it ends listening instead.
    FakeSpeechEngine::fail(f.engine().current(), RecognitionErrorCode::noSpeech);
    QVERIFY(!f.recognizer->isListening());
    QVERIFY(!f.recognizer->hasPendingRestart());
}

void RecognitionSessionsTest::emptyPageEndsListeningAtFirstError()
{
    RecognizerFixture f;
    // Listening does start on an empty page, but with no text to follow even a recoverable error
    // ends it.
    f.startListening(QString());
    QVERIFY(f.recognizer->isListening());
    FakeSpeechEngine::fail(f.engine().current(), RecognitionErrorCode::noSpeech);
    QVERIFY(!f.recognizer->isListening());
    QVERIFY(!f.recognizer->hasPendingRestart());
}

void RecognitionSessionsTest::softRestartCancelsPendingBegin()
{
    RecognizerFixture f;
    f.startListening();
    FakeSpeechEngine::fail(f.engine().current(), RecognitionErrorCode::decoderFailed);
    QVERIFY(f.recognizer->hasPendingRestart());
    f.recognizer->softRestart();
    QVERIFY(!f.recognizer->hasPendingRestart());
    // Well past the 0.5 s at which the pending begin was due; a second capture here would mean it
    // had survived the soft restart.
    f.clock->advance(2.0);
    QCOMPARE(f.files->capturesMade(), 1);
}

void RecognitionSessionsTest::preemptiveRestartFollowsLatestRestart()
{
    RecognizerFixture f;
    f.startListening(QStringLiteral("hello world"));
    FakeSpeechEngine::say(f.engine().current(), QStringLiteral("hello"));
    // The soft restart comes 30 s in and starts the interval afresh. Counted from the first start,
    // the next restart would come 25 s later; counted from the soft restart, it comes between 54.9
    // and 55.1 s.
    f.clock->advance(30.0);
    f.recognizer->softRestart();
    const int tasks = f.engine().tasks.size();
    f.clock->advance(54.9);
    QCOMPARE(f.engine().tasks.size(), tasks);
    f.clock->advance(0.2);
    QCOMPARE(f.engine().tasks.size(), tasks + 1);
    QCOMPARE(f.recognizer->matchStartOffset(), 5);
    QCOMPARE(f.files->capturesMade(), 1);
    // Paused: the timer keeps running and does nothing.
    f.recognizer->setIsListening(false);
    // Long enough for another whole interval to pass, yet no task is added.
    f.clock->advance(56.0);
    QCOMPARE(f.engine().tasks.size(), tasks + 1);
}

void RecognitionSessionsTest::configurationChangeAfterDeviceSwitch_data()
{
    QTest::addColumn<double>("after");
    QTest::addColumn<bool>("restarts");
    QTest::newRow("within the second after a switch") << 0.5 << false;
    QTest::newRow("after the second") << 1.5 << true;
}

void RecognitionSessionsTest::configurationChangeAfterDeviceSwitch()
{
    QFETCH(double, after);
    QFETCH(bool, restarts);
    RecognizerFixture f;
    f.files->setInputDevices({{QStringLiteral("usb-mic"), QStringLiteral("USB microphone")}});
    // The choice has to be stored before listening starts, because the switch to that device
    // happens during the start and opens the period in which configuration changes are ignored.
    f.store.setSelectedMicUID(QStringLiteral("usb-mic"));
    f.startListening();
    QVERIFY(f.recognizer->suppressConfigChange());
    QCOMPARE(f.files->current()->selectedInputDevice(), QStringLiteral("usb-mic"));
    f.clock->advance(after);
    // The capture is stopped before the signal is sent, so a restart is really needed and its
    // absence in the first row comes from the suppression alone.
    f.files->current()->stop();
    emit f.files->current()->configurationChanged();
    QCOMPARE(f.recognizer->hasPendingRestart(), restarts);
    if (restarts) {
        QVERIFY(f.recognizer->isListening());
        QCOMPARE(runNext(*f.clock), 0.5);
        QCOMPARE(f.files->capturesMade(), 2);
    }
}

void RecognitionSessionsTest::tapFormatIsMono_data()
{
    QTest::addColumn<int>("channels");
    QTest::newRow("stereo input") << 2;
    QTest::newRow("mono input") << 1;
}

void RecognitionSessionsTest::tapFormatIsMono()
{
    QFETCH(int, channels);
    RecognizerFixture f(channels, 0.1f);
    f.startListening();
    f.files->current()->pump(1);
    // Only channel 0 reaches the request and the level.
    QCOMPARE(f.engine().current()->request->takeChunks().front().samples.size(), size_t(1024));
    // No event loop runs in this test, so queued calls are delivered by hand before the level is
    // read.
    QCoreApplication::sendPostedEvents();
    QVERIFY(std::abs(f.recognizer->audioLevels().last() - 0.5) < 1e-4);
}

void RecognitionSessionsTest::missingModelEndsListening()
{
    RecognizerFixture f;
    // A missing model and an unavailable engine are tried in turn. Unlike a failed begin, neither
    // schedules a retry.
    f.speech->hasModel = false;
    f.startListening();
    QVERIFY(!f.recognizer->isListening());
    QVERIFY(!f.recognizer->hasPendingRestart());
    f.speech->hasModel = true;
    f.speech->engine->available = false;
    f.startListening();
    QVERIFY(!f.recognizer->isListening());
    QVERIFY(!f.recognizer->hasPendingRestart());
}

// Provides a core application, which posted events need, without requiring a display.
QTEST_GUILESS_MAIN(RecognitionSessionsTest)
#include "tst_recognitionsessions.moc"
