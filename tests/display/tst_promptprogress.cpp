/*
 * Drives the reading-progress logic without windows, real timers or a microphone. A fixture
 * supplies what the logic reads as plain fields and counts what it asks for, and the tests fire
 * the ticks themselves. Most follow one order: set the fields, call `appear()` to fix the starting
 * state, change something, call `reconcile()` so that the change is noticed, then check the
 * results. Positions come in two units, a fractional word index and a character offset, and the
 * first tests pin down the conversion between them.
 */
#include "orvale/core/TextRules.h"
#include "orvale/display/views/PromptProgress.h"

#include <QTest>

namespace {

// Records the timer requests and never fires. The flag tells whether the countdown timer should be
// running now; the counter also reveals a second start that the flag would hide.
struct FakeTimers : ProgressTimers {
    bool countdownRunning = false;
    int countdownStarts = 0;
    int dismissScheduled = 0;
    void startCountdownTimer() override
    {
        countdownRunning = true;
        ++countdownStarts;
    }
    void stopCountdownTimer() override { countdownRunning = false; }
    void scheduleDismiss() override { ++dismissScheduled; }
};

// The page, settings and recogniser a view reads, and what it asks of the recogniser.
struct Fixture {
    // Tests assign to these fields directly. The lambdas read them at the time of each call, so a
    // new value counts from the next call on.
    QStringList words;
    bool hasNextPage = false;
    ListeningMode mode = ListeningMode::classic;
    double scrollSpeed = 3;
    bool autoNextPage = false;
    qint64 autoNextPageDelay = 3;
    qint64 recognized = 0;
    bool listening = true;
    bool speaking = true;

    int stops = 0;
    QList<qint64> jumps;
    int advances = 0;
    int dismissals = 0;
    FakeTimers timers;
    // Declared last and so destroyed first, while the timers and fields it refers to still exist.
    std::unique_ptr<PromptProgress> progress;

    // The lambdas capture `this`, so a fixture has to stay where it was built.
    explicit Fixture(const QStringList& pageWords, ProgressPolicy policy = ProgressPolicy::notch())
        : words(pageWords)
    {
        ProgressInputs inputs;
        inputs.words = [this] { return words; };
        // Derived from the words on each call, so replacing the words changes the total at once
        // and the two cannot disagree.
        inputs.totalCharCount = [this] { return totalCharCount(words); };
        inputs.hasNextPage = [this] { return hasNextPage; };
        inputs.listeningMode = [this] { return mode; };
        inputs.scrollSpeed = [this] { return scrollSpeed; };
        inputs.autoNextPage = [this] { return autoNextPage; };
        inputs.autoNextPageDelay = [this] { return autoNextPageDelay; };
        inputs.recognizedCharCount = [this] { return recognized; };
        inputs.isListening = [this] { return listening; };
        inputs.isSpeaking = [this] { return speaking; };
        ProgressActions actions;
        // Turning the flag off as well lets later reads of `isListening` see the effect of the
        // request.
        actions.stopListening = [this] {
            listening = false;
            ++stops;
        };
        // Only noted: `recognized` stays as it was, so a test that wants the recogniser to follow
        // must set it.
        actions.jumpTo = [this](qint64 c) { jumps.append(c); };
        actions.raiseShouldAdvancePage = [this] { ++advances; };
        actions.raiseShouldDismiss = [this] { ++dismissals; };
        progress = std::make_unique<PromptProgress>(policy, inputs, actions, &timers);
    }

    // One timer firing. Moving comes before reconciling, so a page that ends on this tick is
    // handled on this tick.
    void tick()
    {
        progress->advanceTimedProgress();
        progress->reconcile();
    }
};

// The words count as joined by single spaces: they start at offsets 0, 4 and 8, and the total is 3
// + 1 + 3 + 1 + 5 = 13.
const QStringList oneTwoThree{"one", "two", "three"};

} // namespace

class TestPromptProgress : public QObject {
    Q_OBJECT

private slots:
    void charOffsetForWordProgress_data()
    {
        QTest::addColumn<double>("progress");
        QTest::addColumn<qint64>("offset");
        QTest::newRow("start") << 0.0 << qint64(0);
        // The second word starts at 4, and half of its three letters is 1.5, cut to 1, which gives
        // 5.
        QTest::newRow("half of the second word") << 1.5 << qint64(5);
        QTest::newRow("start of the third word") << 2.0 << qint64(8);
        QTest::newRow("past the end gives the total") << 3.0 << qint64(13);
        // Values this large do not fit an integer, and converting them would be undefined
        // behaviour, so the range has to be checked before the conversion.
        QTest::newRow("far past the end") << 1e300 << qint64(13);
        QTest::newRow("infinite") << qInf() << qint64(13);
    }
    void charOffsetForWordProgress()
    {
        QFETCH(double, progress);
        QFETCH(qint64, offset);
        const std::vector<qint64> lengths{3, 3, 5};
        QCOMPARE(PromptProgress::charOffsetForWordProgress(lengths, progress, 13), offset);
        Fixture f(oneTwoThree);
        // The static function is given lengths and total; the member takes them from the page.
        // Both must agree.
        QCOMPARE(f.progress->charOffsetForWordProgress(progress), offset);
    }

    void wordProgressForCharOffset_data()
    {
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<double>("progress");
        QTest::newRow("first character of the second word") << qint64(4) << 1.0;
        // Offset 3 is the space. The whole first word lies before it, so it gives the same
        // position as offset 4, and the two conversions are not exact inverses: 1.0 goes back to
        // 4.
        QTest::newRow("just after the first word") << qint64(3) << 1.0;
        // Two of the three letters after offset 4 have passed, hence 1 + 2 / 3.
        QTest::newRow("inside the second word") << qint64(6) << 1.0 + 2.0 / 3.0;
        QTest::newRow("start") << qint64(0) << 0.0;
        QTest::newRow("past the end") << qint64(40) << 3.0;
    }
    void wordProgressForCharOffset()
    {
        QFETCH(qint64, offset);
        QFETCH(double, progress);
        const std::vector<qint64> lengths{3, 3, 5};
        QCOMPARE(PromptProgress::wordProgressForCharOffset(lengths, offset), progress);
        Fixture f(oneTwoThree);
        QCOMPARE(f.progress->wordProgressForCharOffset(offset), progress);
    }

    void classicTicksOverAFiveLetterWord()
    {
        Fixture f({"hello"});
        f.progress->appear();
        QList<qint64> counts;
        for (int i = 0; i < 9; ++i) {
            f.tick();
            counts << f.progress->effectiveCharCount();
        }
        // At three words a second a tick of 0.05 s moves 0.15 word, or 0.75 letter here. The
        // letters 0.75, 1.5, 2.25, 3, 3.75 and 4.5 are cut to 0, 1, 2, 3, 3 and 4; the seventh
        // tick passes the end and the count stays at 5.
        QCOMPARE(counts, (QList<qint64>{0, 1, 2, 3, 3, 4, 5, 5, 5}));
        QVERIFY(f.progress->isDone());
    }

    // Which conditions let a tick move the position. Classic looks at the pause alone, voice mode
    // also needs the microphone on and someone speaking, and word tracking leaves the position to
    // the recogniser. Modes travel through the table as integers and are cast back in the test.
    void tickStops_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("paused");
        QTest::addColumn<bool>("listening");
        QTest::addColumn<bool>("speaking");
        QTest::addColumn<bool>("moves");
        const int classic = int(ListeningMode::classic);
        const int voice = int(ListeningMode::silencePaused);
        const int tracking = int(ListeningMode::wordTracking);
        QTest::newRow("classic runs with the microphone off") << classic << false << false << false << true;
        QTest::newRow("classic paused") << classic << true << true << true << false;
        QTest::newRow("voice while speaking") << voice << false << true << true << true;
        QTest::newRow("voice while silent") << voice << false << true << false << false;
        QTest::newRow("voice with the microphone off") << voice << false << false << true << false;
        QTest::newRow("voice paused") << voice << true << true << true << false;
        QTest::newRow("word tracking never ticks") << tracking << false << true << true << false;
    }
    void tickStops()
    {
        QFETCH(int, mode);
        QFETCH(bool, paused);
        QFETCH(bool, listening);
        QFETCH(bool, speaking);
        QFETCH(bool, moves);
        Fixture f(oneTwoThree);
        f.mode = ListeningMode(mode);
        f.listening = listening;
        f.speaking = speaking;
        f.progress->setPaused(paused);
        f.progress->advanceTimedProgress();
        // The position starts at zero, so a single tick is enough to tell moving from standing
        // still.
        QCOMPARE(f.progress->timerWordProgress() > 0, moves);
    }

    void externalDisplayHasNoPause()
    {
        Fixture f(oneTwoThree, ProgressPolicy::externalDisplay());
        // This policy ignores the request: the view stays active and the next tick still moves.
        f.progress->setPaused(true);
        QVERIFY(f.progress->isActive());
        f.progress->advanceTimedProgress();
        QVERIFY(f.progress->timerWordProgress() > 0);
    }

    void isActive_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("paused");
        QTest::addColumn<bool>("listening");
        QTest::addColumn<bool>("active");
        QTest::newRow("classic running") << int(ListeningMode::classic) << false << false << true;
        QTest::newRow("classic paused") << int(ListeningMode::classic) << true << true << false;
        QTest::newRow("tracking listening") << int(ListeningMode::wordTracking) << false << true << true;
        QTest::newRow("tracking stopped") << int(ListeningMode::wordTracking) << false << false << false;
        // Activity follows the microphone here even though the pause is set, while the ticks do
        // stop in that state, as the table of `tickStops` shows.
        QTest::newRow("voice follows the microphone")
            << int(ListeningMode::silencePaused) << true << true << true;
    }
    void isActive()
    {
        QFETCH(int, mode);
        QFETCH(bool, paused);
        QFETCH(bool, listening);
        QFETCH(bool, active);
        Fixture f(oneTwoThree);
        f.mode = ListeningMode(mode);
        f.listening = listening;
        f.progress->setPaused(paused);
        QCOMPARE(f.progress->isActive(), active);
    }

    void emptyPageIsNeverDone()
    {
        Fixture f({});
        f.mode = ListeningMode::wordTracking;
        f.hasNextPage = true;
        f.autoNextPage = true;
        f.progress->appear();
        // Five recognised characters exceed the page's total of zero, so a bare comparison would
        // call the page done and, with a next page and automatic advance on, start the countdown.
        f.recognized = 5;
        f.progress->reconcile();
        QVERIFY(!f.progress->isDone());
        QCOMPARE(f.timers.countdownStarts, 0);
        QCOMPARE(f.timers.dismissScheduled, 0);
        QCOMPARE(f.progress->body(false), ProgressBody::reading);
    }

    // Every new page starts at its beginning, whatever its length; an edit of the shown page
    // keeps the place.
    void newPageStartsAtItsBeginning_data()
    {
        QTest::addColumn<QStringList>("next");
        QTest::addColumn<bool>("newPage");
        QTest::addColumn<double>("position");
        QTest::newRow("new page of another total") << QStringList{"four", "five"} << true << 0.0;
        // These words also add up to 13 characters, so the total cannot reveal that the page is a
        // new one.
        QTest::newRow("new page of the same total") << QStringList{"abc", "def", "ghijk"} << true << 0.0;
        // Three characters in all, fewer than the old place at offset 4: a position carried over
        // would finish the page before it was read.
        QTest::newRow("new page no longer than the place") << QStringList{"abc"} << true << 0.0;
        QTest::newRow("edit of the page") << QStringList{"one", "two", "three", "four"} << false << 1.0;
        QTest::newRow("edit to the same total") << QStringList{"one", "two", "thre!"} << false << 1.0;
    }
    void newPageStartsAtItsBeginning()
    {
        QFETCH(QStringList, next);
        QFETCH(bool, newPage);
        QFETCH(double, position);
        Fixture f(oneTwoThree);
        f.progress->appear();
        f.progress->handleWordTap(4);
        QCOMPARE(f.progress->timerWordProgress(), 1.0);
        // This call is what marks a new page. Without it `reconcile()` takes changed words for an
        // edit and keeps the position, as the last two rows expect.
        if (newPage)
            f.progress->startPage();
        f.words = next;
        f.progress->reconcile();
        QCOMPARE(f.progress->timerWordProgress(), position);
        QCOMPARE(f.progress->isDone(), false);
        QCOMPARE(f.progress->body(false), ProgressBody::reading);
    }

    void tapOnAWord_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<double>("position");
        QTest::addColumn<QList<qint64>>("jumps");
        QTest::newRow("timed mode moves the position")
            << int(ListeningMode::classic) << 1.0 << QList<qint64>();
        // The timed position stays at zero, and the tapped offset is handed on unchanged as a
        // jump.
        QTest::newRow("word tracking asks the recogniser")
            << int(ListeningMode::wordTracking) << 0.0 << QList<qint64>{4};
    }
    void tapOnAWord()
    {
        QFETCH(int, mode);
        QFETCH(double, position);
        QFETCH(QList<qint64>, jumps);
        Fixture f(oneTwoThree);
        f.mode = ListeningMode(mode);
        f.progress->handleWordTap(4);
        QCOMPARE(f.progress->timerWordProgress(), position);
        QCOMPARE(f.jumps, jumps);
        // Under word tracking the count comes from `recognized`, which the recorded jump does not
        // change, so the timed mode alone can show the new offset.
        if (f.mode == ListeningMode::classic)
            QCOMPARE(f.progress->effectiveCharCount(), qint64(4));
    }

    void manualScrollHoldsAndClamps()
    {
        Fixture f(oneTwoThree);
        f.progress->appear();
        // While the hand holds the text, ticks do not move it. The call with false lets go and
        // sets the position where the scroll ended.
        f.progress->handleManualScroll(true, 0);
        f.tick();
        QCOMPARE(f.progress->timerWordProgress(), 0.0);
        // Beyond the three words, so it is cut to 3, which also finishes the page; the negative
        // value further down is cut to 0.
        f.progress->handleManualScroll(false, 7.2);
        QCOMPARE(f.progress->timerWordProgress(), 3.0);
        QVERIFY(f.progress->isDone());
        f.progress->handleManualScroll(false, -2);
        QCOMPARE(f.progress->timerWordProgress(), 0.0);
    }

    void alreadyDoneAtFirstShowWaitsForAChange()
    {
        Fixture f(oneTwoThree);
        f.mode = ListeningMode::wordTracking;
        f.recognized = 13;
        f.hasNextPage = true;
        f.autoNextPage = true;
        // The page is already complete here, so this state becomes the baseline. The end is acted
        // on when an unfinished page becomes finished, not because it is found finished.
        f.progress->appear();
        f.progress->reconcile();
        QCOMPARE(f.stops, 0);
        QCOMPARE(f.timers.countdownStarts, 0);
        f.recognized = 2;
        // This call has to see the unfinished state. If the count went to 2 and back to 13 between
        // two calls, no change would be noticed.
        f.progress->reconcile();
        f.recognized = 13;
        f.progress->reconcile();
        QCOMPARE(f.stops, 1);
        QCOMPARE(f.timers.countdownStarts, 1);
    }

    // What reaching the end sets off under each policy. Word tracking stops the recogniser, timed
    // modes leave it alone. A countdown needs a next page and the automatic setting, except that
    // the following view does without the setting and the external display never counts. Among
    // these rows, closing is asked for by the notch alone, at the last page under word tracking.
    void pageEnd_data()
    {
        QTest::addColumn<int>("view");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("hasNextPage");
        QTest::addColumn<bool>("autoNextPage");
        QTest::addColumn<int>("stops");
        QTest::addColumn<bool>("countsDown");
        QTest::addColumn<int>("dismissals");
        // Indexes into the array of policies in the test below; the two orders have to match.
        const int notch = 0, floating = 1, following = 2, external = 3;
        const int tracking = int(ListeningMode::wordTracking), classic = int(ListeningMode::classic);
        QTest::newRow("notch, next page, auto") << notch << tracking << true << true << 1 << true << 0;
        QTest::newRow("notch, next page, no auto") << notch << tracking << true << false << 1 << false << 0;
        QTest::newRow("notch, last page closes") << notch << tracking << false << false << 1 << false << 1;
        QTest::newRow("notch, classic last page stays")
            << notch << classic << false << true << 0 << false << 0;
        QTest::newRow("floating, no auto") << floating << tracking << true << false << 1 << false << 0;
        QTest::newRow("following counts down without auto")
            << following << classic << true << false << 0 << true << 0;
        QTest::newRow("external never counts down")
            << external << tracking << true << true << 1 << false << 0;
        QTest::newRow("external never closes") << external << tracking << false << false << 1 << false << 0;
    }
    void pageEnd()
    {
        QFETCH(int, view);
        QFETCH(int, mode);
        QFETCH(bool, hasNextPage);
        QFETCH(bool, autoNextPage);
        QFETCH(int, stops);
        QFETCH(bool, countsDown);
        QFETCH(int, dismissals);
        const ProgressPolicy policies[] = {ProgressPolicy::notch(), ProgressPolicy::floating(false),
                                           ProgressPolicy::floating(true), ProgressPolicy::externalDisplay()};
        Fixture f(oneTwoThree, policies[view]);
        f.mode = ListeningMode(mode);
        f.hasNextPage = hasNextPage;
        f.autoNextPage = autoNextPage;
        f.progress->appear();
        // Both ways to the end are set, the recognised count for word tracking and the scroll for
        // the timed mode, so one body serves all rows.
        f.recognized = 13;
        f.progress->handleManualScroll(false, 3.0);
        f.progress->reconcile();
        QVERIFY(f.progress->isDone());
        QCOMPARE(f.stops, stops);
        QCOMPARE(f.progress->isCountingDown(), countsDown);
        QCOMPARE(f.timers.dismissScheduled, dismissals);
    }

    void countdownCountsToTheNextPage()
    {
        Fixture f(oneTwoThree);
        f.hasNextPage = true;
        f.autoNextPage = true;
        f.progress->appear();
        f.progress->handleManualScroll(false, 3.0);
        f.progress->reconcile();
        // The countdown starts at the delay from the settings and loses one per tick: 3, 2, 1, and
        // at 0 it advances the page and stops its timer.
        QCOMPARE(f.progress->countdownRemaining(), qint64(3));
        QVERIFY(f.timers.countdownRunning);
        f.progress->countdownTick();
        QCOMPARE(f.progress->countdownRemaining(), qint64(2));
        f.progress->countdownTick();
        QCOMPARE(f.progress->countdownRemaining(), qint64(1));
        // With one second left nothing has happened yet; the advance belongs to the tick that
        // reaches zero.
        QCOMPARE(f.advances, 0);
        f.progress->countdownTick();
        QCOMPARE(f.progress->countdownRemaining(), qint64(0));
        QCOMPARE(f.advances, 1);
        QVERIFY(!f.timers.countdownRunning);
        // A firing that arrives after the countdown ended changes nothing.
        f.progress->countdownTick();
        QCOMPARE(f.advances, 1);
        QCOMPARE(f.progress->countdownRemaining(), qint64(0));
    }

    void countdownCancelledWhenThePageIsNoLongerDone()
    {
        Fixture f(oneTwoThree);
        f.hasNextPage = true;
        f.autoNextPage = true;
        f.progress->appear();
        f.progress->handleManualScroll(false, 3.0);
        f.progress->reconcile();
        f.progress->countdownTick();
        // Position 3.0 was the end of three words but is the start of the fourth here, offset 14
        // of 17, so the page is unfinished again and the countdown has to go.
        f.words = QStringList{"a", "longer", "page", "now"};
        f.progress->reconcile();
        QVERIFY(!f.progress->isCountingDown());
        QCOMPARE(f.progress->countdownRemaining(), qint64(0));
        QCOMPARE(f.progress->body(false), ProgressBody::reading);
        f.progress->handleManualScroll(false, 4.0);
        f.progress->reconcile();
        // A fresh countdown begins at the full 3, not at the 2 where the cancelled one stood.
        QCOMPARE(f.progress->countdownRemaining(), qint64(3));
    }

    void nextPageNowCancelsAndAdvances()
    {
        Fixture f(oneTwoThree);
        f.hasNextPage = true;
        f.autoNextPage = true;
        f.progress->appear();
        f.progress->handleManualScroll(false, 3.0);
        f.progress->reconcile();
        f.progress->nextPageNow();
        // Exactly one advance: the countdown is stopped as well, so it cannot turn a second page
        // later.
        QCOMPARE(f.advances, 1);
        QVERIFY(!f.progress->isCountingDown());
        QVERIFY(!f.timers.countdownRunning);
    }

    // The choice of what to show. An open picker wins over everything; then a finished page shows
    // the done view if words are tracked or a page follows; otherwise the text stays.
    void body_data()
    {
        QTest::addColumn<bool>("picker");
        QTest::addColumn<bool>("done");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("hasNextPage");
        QTest::addColumn<int>("body");
        const int tracking = int(ListeningMode::wordTracking), classic = int(ListeningMode::classic);
        QTest::newRow("picker first") << true << true << tracking << true << int(ProgressBody::pagePicker);
        QTest::newRow("tracking done shows Done")
            << false << true << tracking << false << int(ProgressBody::doneView);
        QTest::newRow("timed done with next page")
            << false << true << classic << true << int(ProgressBody::doneView);
        // With timed scrolling and nothing to go on to, the reader keeps the last lines in view.
        // The `pageEnd` table agrees: this case does not close the notch either.
        QTest::newRow("timed last page keeps its text")
            << false << true << classic << false << int(ProgressBody::reading);
        QTest::newRow("reading") << false << false << tracking << true << int(ProgressBody::reading);
    }
    void body()
    {
        QFETCH(bool, picker);
        QFETCH(bool, done);
        QFETCH(int, mode);
        QFETCH(bool, hasNextPage);
        QFETCH(int, body);
        // The static form takes every condition as an argument, so no page has to be brought into
        // each state. The enum is compared as an integer to match the column.
        QCOMPARE(int(PromptProgress::body(picker, done, ListeningMode(mode), hasNextPage)), body);
    }

    void voiceModeMovesAtScrollSpeedWhileSpeaking()
    {
        // Long enough that the position stays far from the end, where it would be cut to the word
        // count.
        Fixture f(QStringList(200, QStringLiteral("word")));
        f.mode = ListeningMode::silencePaused;
        f.scrollSpeed = 2;
        f.progress->appear();
        f.speaking = false;
        for (int i = 0; i < 20; ++i)
            f.tick();
        // Silence adds nothing, and the lost time is not made up once speech begins.
        QCOMPARE(f.progress->timerWordProgress(), 0.0);
        f.speaking = true;
        // Each tick adds 2 × 0.05 = 0.1 word. That number has no exact binary form, so the sum of
        // twenty is compared with a small tolerance.
        for (int i = 0; i < 20; ++i)
            f.tick();
        // One second of ticks at two words a second.
        QVERIFY(qAbs(f.progress->timerWordProgress() - 2.0) < 1e-9);
    }
};

// No application object is created. That is enough because the timers are fakes and nothing here
// is a widget; a test with real timers or views would need another main macro.
QTEST_APPLESS_MAIN(TestPromptProgress)
#include "tst_promptprogress.moc"
