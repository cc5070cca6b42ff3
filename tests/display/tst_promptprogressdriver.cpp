/*
 * Checks that a page read to its end stops, closes or advances at the right moment, and that
 * nothing fires once the driver is gone. A shared fixture holds the page, the recognizer and the
 * input functions. A test fills the page, builds a driver on them, calls watch and then start, and
 * then sets the recognized count or lets the timer run. The results are read from the recognizer's
 * flags and the driver's progress, often through QTRY macros, because they arrive while the event
 * loop runs.
 */
#include "support/TestSettings.h"

#include "orvale/core/NotchSettings.h"
#include "orvale/core/SettingsBackend.h"
#include "orvale/core/TextRules.h"
#include "orvale/display/OverlayContent.h"
#include "orvale/display/views/PromptProgressDriver.h"
#include "orvale/speech/SpeechRecognizer.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Reading {
    // The order of the members matters: recognizer is built from settings, so settings has to be
    // constructed before it and destroyed after it.
    testsupport::TestSettings settings;
    OverlayContent content;
    SpeechRecognizer recognizer{settings};
    ListeningMode mode = ListeningMode::wordTracking;

    void setPage(const QStringList& words, bool hasNext)
    {
        content.setWords(words);
        content.setTotalCharCount(totalCharCount(words));
        content.setHasNextPage(hasNext);
    }

    ProgressInputs inputs()
    {
        ProgressInputs inputs = ProgressInputs::from(&content, &recognizer);
        // The function captures this, so a Reading must stay in place and outlive the driver that
        // uses it. In return, a mode changed later is seen at the next call.
        inputs.listeningMode = [this] { return mode; };
        inputs.scrollSpeed = [] { return 20.0; };
        inputs.autoNextPage = [] { return true; };
        inputs.autoNextPageDelay = [] { return qint64(1); };
        return inputs;
    }
};

} // namespace

class TestPromptProgressDriver : public QObject {
    Q_OBJECT

private slots:
    void trackingLastPageStopsAndClosesLater()
    {
        Reading reading;
        reading.setPage({"one", "two"}, false);
        reading.recognizer.setIsListening(true);
        PromptProgressDriver driver(ProgressPolicy::notch(), reading.inputs(),
                                    ProgressActions::forRecognizer(&reading.recognizer));
        driver.watch(&reading.content, &reading.recognizer);
        driver.start();
        QSignalSpy dismiss(&reading.recognizer, &SpeechRecognizer::shouldDismissChanged);
        // The page counts 3 + 1 + 3 = 7 characters, the space between the words included, so 7 is
        // its end.
        reading.recognizer.setRecognizedCharCount(7);
        QTRY_VERIFY(!reading.recognizer.isListening());
        // Tested as soon as listening has stopped, to show that closing is a separate, later step.
        QVERIFY(!reading.recognizer.shouldDismiss());
        QTRY_VERIFY_WITH_TIMEOUT(reading.recognizer.shouldDismiss(), 2000);
        QCOMPARE(dismiss.count(), 1);
    }

    void classicTicksToTheEndAndCountsDown()
    {
        Reading reading;
        reading.mode = ListeningMode::classic;
        reading.setPage({"a", "b", "c"}, true);
        PromptProgressDriver driver(ProgressPolicy::notch(), reading.inputs(),
                                    ProgressActions::forRecognizer(&reading.recognizer));
        driver.watch(&reading.content, &reading.recognizer);
        driver.start();
        // Twenty words a second: the three words pass in about 0.15 s, then one second of countdown.
        QTRY_VERIFY_WITH_TIMEOUT(driver.progress().isDone(), 1000);
        QTRY_VERIFY(driver.progress().isCountingDown());
        QCOMPARE(driver.progress().countdownRemaining(), qint64(1));
        QTRY_VERIFY_WITH_TIMEOUT(reading.recognizer.shouldAdvancePage(), 2500);
        QCOMPARE(driver.progress().countdownRemaining(), qint64(0));
    }

    // The next page, as long as the one just finished, starts unread, not done.
    void newPageOfTheSameLengthStartsUnread()
    {
        Reading reading;
        reading.mode = ListeningMode::classic;
        reading.setPage({"a", "b", "c"}, true);
        PromptProgressDriver driver(ProgressPolicy::notch(), reading.inputs(),
                                    ProgressActions::forRecognizer(&reading.recognizer));
        driver.watch(&reading.content, &reading.recognizer);
        driver.start();
        QTRY_VERIFY_WITH_TIMEOUT(driver.progress().isDone(), 1000);
        reading.content.beginPage();
        reading.setPage({"d", "e", "f"}, false);
        // No event loop runs between the new page and these checks, so the reset has to happen
        // within the calls on content, not at a later timer tick.
        QCOMPARE(driver.progress().timerWordProgress(), 0.0);
        QVERIFY(!driver.progress().isDone());
    }

    void timersDieWithTheView()
    {
        Reading reading;
        reading.setPage({"one"}, false);
        reading.recognizer.setIsListening(true);
        // Held by pointer so that the driver can be destroyed in the middle of the test while the
        // recognizer it acts on lives on.
        auto driver = std::make_unique<PromptProgressDriver>(
            ProgressPolicy::notch(), reading.inputs(), ProgressActions::forRecognizer(&reading.recognizer));
        driver->watch(&reading.content, &reading.recognizer);
        driver->start();
        reading.recognizer.setRecognizedCharCount(3);
        QTRY_VERIFY(!reading.recognizer.isListening());
        // The overlay closes before the delayed close fires: the next reading must not see it.
        driver.reset();
        // The wait keeps the event loop running, so a timer left behind would have 1.2 s to set
        // the flag.
        QTest::qWait(1200);
        QVERIFY(!reading.recognizer.shouldDismiss());
    }
};

QTEST_MAIN(TestPromptProgressDriver)
#include "tst_promptprogressdriver.moc"
