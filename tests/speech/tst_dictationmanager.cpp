/*
 * Drives a DictationManager through start, failure, restart and stop, with the engine, the
 * microphone and time all in the test's hands. Tests speak or fail through the current fake task,
 * pump the capture for sound and advance the clock for the delayed rebuild. Permission answers and
 * capture results travel as posted events, so a check made before sendPostedEvents sees the state
 * without them. The fixture's event list shows order as well as content, since a segment line
 * carries the number of tasks that existed when it was announced.
 */
#include "FakeSpeechEngine.h"
#include "SpeechTestSupport.h"

#include "orvale/platform/audio/FileAudioCapture.h"
#include "orvale/speech/DictationManager.h"
#include "orvale/speech/ManualScheduler.h"

#include <QTest>

// A dictation manager on a fake engine, a file capture in lockstep and a hand-moved clock; it
// records what its client is told, in order.
struct DictationFixture {
    TestSettings store;
    std::shared_ptr<FakeSpeechBackend> speech = std::make_shared<FakeSpeechBackend>();
    std::shared_ptr<WavAudio> audio = std::make_shared<WavAudio>();
    std::shared_ptr<FileAudioBackend> files;
    std::shared_ptr<ManualScheduler> clock = std::make_shared<ManualScheduler>();
    // Declared after the store, the clock and both backends, so it is destroyed before them.
    std::unique_ptr<DictationManager> manager;
    QStringList events;

    explicit DictationFixture(float amplitude = 0.0f)
    {
        audio->sampleRate = 48000;
        audio->channelCount = 2;
        // One second of stereo at a constant value. The RMS of such a signal is its amplitude,
        // which makes the expected levels easy to work out.
        audio->samples.assign(size_t(48000 * 2), amplitude);
        files = std::make_shared<FileAudioBackend>(audio, FileAudioPacing::lockstep);
        manager = std::make_unique<DictationManager>(store, DictationManager::Parts{speech, files, clock});
        // Both callbacks hold this, so the fixture must stay where it was built.
        manager->setOnNewSegment([this] { events.append(QStringLiteral("segment %1").arg(tasks())); });
        manager->setOnTextUpdate([this](const QString& text) { events.append(text); });
    }
    FakeSpeechEngine& engine() { return *speech->engine; }
    // Cancelled tasks are counted too: one restart takes this from 1 to 2.
    int tasks() { return int(engine().tasks.size()); }

    // Starts and lets the permission answers arrive.
    void start()
    {
        manager->start();
        // No event loop runs in these tests. Without this call the answers stay queued and no
        // session is built.
        QCoreApplication::sendPostedEvents();
    }
};

// Tests that need a manager build their own fixture, so nothing carries over from one test or data
// row to the next.
class DictationManagerTest : public QObject {
    Q_OBJECT
private slots:
    void startBuildsOneSessionOnTheGeneralModel();
    void startWhileRecordingDoesNothing();
    void errorRestartsWithANewSegment();
    void resultsOfAnEarlierStartAreDropped();
    void errorsWhileRebuildingOrStoppedRestartNothing();
    void staleRestartAfterStopAndStartDoesNothing();
    void sessionsThatCannotBeBuilt_data();
    void sessionsThatCannotBeBuilt();
    void missingModelOnRestartEndsDictation();
    void configurationChange_data();
    void configurationChange();
    void lostMicrophoneRestarts();
    void levelOfABuffer_data();
    void levelOfABuffer();
    void fortyLevelsAlways();
    void stopBeforePermissionAnswerStartsNothing();
};

void DictationManagerTest::startBuildsOneSessionOnTheGeneralModel()
{
    DictationFixture f;
    // Set after the manager was built, so the locale must be read at the start of dictation and
    // not in the constructor.
    f.store.setSpeechLocale(QStringLiteral("en_GB"));
    f.start();
    QVERIFY(f.manager->isRecording());
    QCOMPARE(f.manager->sessionGeneration(), 1);
    QCOMPARE(f.speech->localesAsked, QStringList{QStringLiteral("en_GB")});
    QCOMPARE(f.tasks(), 1);
    const auto request = f.engine().current()->request;
    QVERIFY(request->shouldReportPartialResults());
    QVERIFY(request->contextText().isEmpty());
    QVERIFY(request->contextualStrings().isEmpty());
    // The segment is announced before its task exists.
    QCOMPARE(f.events, QStringList{QStringLiteral("segment 0")});
    FakeSpeechEngine::say(f.engine().current(), QStringLiteral("hello"));
    FakeSpeechEngine::say(f.engine().current(), QStringLiteral("hello world"));
    // Text is passed on as the engine gives it: the second update is the whole "hello world", not
    // just the added word.
    QCOMPARE(f.events.mid(1), (QStringList{QStringLiteral("hello"), QStringLiteral("hello world")}));
}

void DictationManagerTest::startWhileRecordingDoesNothing()
{
    DictationFixture f;
    f.start();
    f.start();
    // The generation goes with a start. A 2 here would mean that the second call had begun a new
    // one and made the running task's results stale.
    QCOMPARE(f.manager->sessionGeneration(), 1);
    QCOMPARE(f.tasks(), 1);
    QVERIFY(!f.engine().current()->cancelled);
}

void DictationManagerTest::errorRestartsWithANewSegment()
{
    DictationFixture f;
    f.start();
    FakeSpeechEngine::say(f.engine().current(), QStringLiteral("one two"));
    FakeSpeechEngine::fail(f.engine().current(), RecognitionErrorCode::decoderFailed);
    // Torn down at once, rebuilt 0.3 s later; dictation stays on in between.
    QVERIFY(f.engine().current()->cancelled);
    QVERIFY(!f.manager->hasRecognitionRequest());
    QVERIFY(!f.manager->isAudioEngineRunning());
    QVERIFY(f.manager->isRecording());
    // The two steps hold the delay from both sides: nothing at 0.29 s, the new task at 0.30 s.
    f.clock->advance(0.29);
    QCOMPARE(f.tasks(), 1);
    f.clock->advance(0.01);
    QCOMPARE(f.tasks(), 2);
    QVERIFY(f.manager->isAudioEngineRunning());
    // An error restart belongs to the same start, so the generation stays at 1.
    QCOMPARE(f.manager->sessionGeneration(), 1);
    FakeSpeechEngine::say(f.engine().current(), QStringLiteral("three"));
    // "segment 1" counts the failed task only, as the new task is made after the announcement.
    QCOMPARE(f.events, (QStringList{QStringLiteral("segment 0"), QStringLiteral("one two"),
                                    QStringLiteral("segment 1"), QStringLiteral("three")}));
}

void DictationManagerTest::resultsOfAnEarlierStartAreDropped()
{
    DictationFixture f;
    f.start();
    const auto first = f.engine().current();
    // Reported by the first task, still on its way when dictation stops and starts again.
    first->handler(QStringLiteral("stale"), std::nullopt);
    f.manager->stop();
    // This start delivers the posted events, so the stale text reaches the manager here, after the
    // stop and with a newer start under way.
    f.start();
    QCOMPARE(f.events, (QStringList{QStringLiteral("segment 0"), QStringLiteral("segment 1")}));

    // A cancelled task of the current start still counts.
    const auto second = f.engine().current();
    second->handler(QStringLiteral("late but current"), std::nullopt);
    // The restart cancels the task but remains within the same start. Dropping queued text here
    // would lose the last words spoken before it.
    f.manager->restartSession();
    QVERIFY(second->cancelled);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(f.events.last(), QStringLiteral("late but current"));
}

void DictationManagerTest::errorsWhileRebuildingOrStoppedRestartNothing()
{
    DictationFixture f;
    f.start();
    const auto first = f.engine().current();
    FakeSpeechEngine::fail(first, RecognitionErrorCode::decoderFailed);
    QCOMPARE(f.clock->pendingCount(), 1);
    // No request while rebuilding: a second report of the old task is not a second restart.
    FakeSpeechEngine::fail(first, RecognitionErrorCode::fellBehind);
    QCOMPARE(f.clock->pendingCount(), 1);
    f.clock->advance(0.3);
    QCOMPARE(f.tasks(), 2);
    // If the second report had planned a rebuild of its own, it would show up as a third task in
    // this second.
    f.clock->advance(1.0);
    QCOMPARE(f.tasks(), 2);

    f.manager->stop();
    FakeSpeechEngine::fail(f.engine().current(), RecognitionErrorCode::decoderFailed);
    f.clock->advance(1.0);
    QCOMPARE(f.tasks(), 2);
    QVERIFY(!f.manager->isRecording());
}

void DictationManagerTest::staleRestartAfterStopAndStartDoesNothing()
{
    DictationFixture f;
    f.start();
    FakeSpeechEngine::fail(f.engine().current(), RecognitionErrorCode::decoderFailed);
    // The rebuild planned by the error is not yet due when dictation stops and starts again.
    f.manager->stop();
    f.start();
    QCOMPARE(f.tasks(), 2);
    // The old rebuild's time comes now. Acting on it would cancel the new start's healthy task and
    // make a third.
    f.clock->advance(0.3);
    QCOMPARE(f.tasks(), 2);
    QVERIFY(!f.engine().current()->cancelled);
    QVERIFY(f.manager->isAudioEngineRunning());
}

void DictationManagerTest::sessionsThatCannotBeBuilt_data()
{
    // Each row breaks one thing and leaves the rest working, so a row fails for its own reason.
    QTest::addColumn<QString>("fault");
    QTest::newRow("no model for the locale") << QStringLiteral("model");
    QTest::newRow("recogniser unavailable") << QStringLiteral("unavailable");
    QTest::newRow("no audio input") << QStringLiteral("input");
    QTest::newRow("engine does not start") << QStringLiteral("start");
}

void DictationManagerTest::sessionsThatCannotBeBuilt()
{
    QFETCH(QString, fault);
    DictationFixture f;
    f.speech->hasModel = fault != QLatin1String("model");
    f.engine().available = fault != QLatin1String("unavailable");
    f.files->setReportsNoInput(fault == QLatin1String("input"));
    if (fault == QLatin1String("start"))
        f.files->failNextStarts(1);
    // Having a model is a separate question from being able to record: the other three faults
    // leave the answer true.
    QCOMPARE(f.manager->hasModelFor(QStringLiteral("en_US")), fault != QLatin1String("model"));
    f.start();
    QVERIFY(!f.manager->isRecording());
    // Far longer than the 0.3 s restart delay, so a retry would have had time to run. A session
    // that fails to build ends dictation and is not tried again.
    f.clock->advance(5);
    QCOMPARE(f.clock->pendingCount(), 0);
    // Only a failed engine start has announced its segment.
    QCOMPARE(f.events.size(), fault == QLatin1String("start") ? 1 : 0);
}

void DictationManagerTest::missingModelOnRestartEndsDictation()
{
    DictationFixture f;
    f.start();
    // The model disappears while dictation runs, so only the rebuild can notice it.
    f.speech->hasModel = false;
    FakeSpeechEngine::fail(f.engine().current(), RecognitionErrorCode::noSpeech);
    f.clock->advance(0.3);
    // The rebuild finds no model and switches recording off; otherwise dictation would seem to be
    // on with no task listening.
    QVERIFY(!f.manager->isRecording());
    f.clock->advance(5);
    QCOMPARE(f.tasks(), 1);
    QCOMPARE(f.clock->pendingCount(), 0);
}

void DictationManagerTest::configurationChange_data()
{
    // "after" is the time from the start to the device's report. Reports are ignored while the
    // suppression flag is up, and it falls one second after the switch, so a report at exactly 1.0
    // s counts again.
    QTest::addColumn<bool>("switched");
    QTest::addColumn<double>("after");
    QTest::addColumn<bool>("restarts");
    QTest::newRow("right after the device switch") << true << 0.5 << false;
    QTest::newRow("a second after the switch") << true << 1.0 << true;
    QTest::newRow("on the default input") << false << 0.0 << true;
}

void DictationManagerTest::configurationChange()
{
    QFETCH(bool, switched);
    QFETCH(double, after);
    QFETCH(bool, restarts);
    DictationFixture f;
    // The microphone is attached in every row; only the stored choice differs.
    f.files->setInputDevices({{QStringLiteral("usb-mic"), QStringLiteral("USB microphone")}});
    if (switched)
        f.store.setSelectedMicUID(QStringLiteral("usb-mic"));
    f.start();
    QCOMPARE(f.manager->suppressConfigChange(), switched);
    QCOMPARE(f.files->current()->selectedInputDevice(), switched ? QStringLiteral("usb-mic") : QString());
    f.clock->advance(after);
    emit f.files->current()->configurationChanged();
    // Time for a rebuild to happen if one was planned: a report at 1.0 s gives the second task at
    // 1.3 s.
    f.clock->advance(0.3);
    QCOMPARE(f.tasks(), restarts ? 2 : 1);
    QCOMPARE(f.events.count(QStringLiteral("segment 1")), restarts ? 1 : 0);
}

void DictationManagerTest::lostMicrophoneRestarts()
{
    DictationFixture f(0.1f);
    f.files->setEndBehaviour(FileAudioEnd::deviceLost);
    f.start();
    FileAudioCapture* first = f.files->current();
    // The division gives the whole buffers in the one second of sound. The two extra pumps carry
    // the capture past its end, where the loss is reported.
    first->pump(int(48000 / DictationManager::tapFrames) + 2);
    QCoreApplication::sendPostedEvents();
    QVERIFY(!f.manager->isAudioEngineRunning());
    QVERIFY(f.manager->isRecording());
    f.clock->advance(0.3);
    // The rebuild makes a new capture and does not start the lost one again.
    QCOMPARE(f.files->capturesMade(), 2);
    QCOMPARE(f.tasks(), 2);
    QVERIFY(f.manager->isAudioEngineRunning());
}

void DictationManagerTest::levelOfABuffer_data()
{
    QTest::addColumn<int>("frames");
    QTest::addColumn<float>("amplitude");
    QTest::addColumn<double>("level");
    // With no frames there is nothing to average; the level must be 0 and not the result of a
    // division by zero.
    QTest::newRow("no frames") << 0 << 0.5f << 0.0;
    QTest::newRow("silence") << 1024 << 0.0f << 0.0;
    QTest::newRow("rms 0.1") << 1024 << 0.1f << 0.5;
    QTest::newRow("loud") << 1024 << 0.9f << 1.0;
}

void DictationManagerTest::levelOfABuffer()
{
    QFETCH(int, frames);
    QFETCH(float, amplitude);
    QFETCH(double, level);
    // At least one sample is kept so that data() points to something even when the buffer is said
    // to hold 0 frames.
    std::vector<float> samples(size_t(std::max(frames, 1)), amplitude);
    const float* channels[] = {samples.data()};
    const auto got = ListeningSession::levelOf(AudioBuffer{channels, 1, frames, 48000});
    QVERIFY(got);
    QVERIFY(std::abs(*got - level) < 1e-4);
    // No channels gives no level at all, unlike a channel with no frames, which gives 0.
    QVERIFY(!ListeningSession::levelOf(AudioBuffer{nullptr, 0, frames, 48000}));
}

void DictationManagerTest::fortyLevelsAlways()
{
    DictationFixture f(0.1f);
    // The list has its full length before any sound, so a reader can count on 40 values from the
    // beginning.
    QCOMPARE(f.manager->audioLevels(), QVector<double>(40, 0.0));
    f.start();
    f.files->current()->pump(3);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(f.manager->audioLevels().size(), 40);
    // New levels enter at the end: after three buffers there are 37 zeros and then three values of
    // 0.5, the level of amplitude 0.1.
    QCOMPARE(f.manager->audioLevels().mid(0, 37), QVector<double>(37, 0.0));
    for (double level : f.manager->audioLevels().mid(37))
        QVERIFY(std::abs(level - 0.5) < 1e-4);
    // Asks for more buffers than the list has places, so old levels must make way instead of the
    // list growing.
    f.files->current()->pump(50);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(f.manager->audioLevels().size(), 40);
    const QVector<double> before = f.manager->audioLevels();
    f.manager->stop();
    // Stopping leaves the last levels standing; they are not set back to zero.
    QCOMPARE(f.manager->audioLevels(), before);
    // The tap went with the session: its buffers reach no request.
    QVERIFY(f.engine().current()->request->ended());
}

void DictationManagerTest::stopBeforePermissionAnswerStartsNothing()
{
    DictationFixture f;
    // Called on the manager directly, because the fixture's start would deliver the permission
    // answers at once.
    f.manager->start();
    f.manager->stop();
    // The answers arrive after the stop. They must not open a microphone that the user has already
    // turned off.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(f.tasks(), 0);
    QVERIFY(!f.manager->isRecording());
    QCOMPARE(f.files->capturesMade(), 0);
}

QTEST_GUILESS_MAIN(DictationManagerTest)
#include "tst_dictationmanager.moc"
