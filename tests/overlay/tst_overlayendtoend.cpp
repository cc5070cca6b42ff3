/*
 * Renders one sentence to a WAV file with espeak-ng, pumps it block by block into the recogniser
 * and checks that the highlight moves midway, reaches the last character, and that the overlay
 * then dismisses itself once. The test drives the audio and the recogniser's ManualScheduler by
 * hand in equal steps, while the widgets run on the real event loop and are polled with the QTRY
 * macros. The recogniser is moved into the controller and the controller into the service, so the
 * test keeps plain pointers for watching.
 */
#include "OverlayFixtures.h"
#include "support/StateWaits.h"

#include "orvale/app/QuilloraService.h"
#include "orvale/core/TextRules.h"
#include "orvale/display/ExternalDisplayController.h"
#include "orvale/display/NotchOverlayController.h"
#include "orvale/display/overlay/NotchOverlayView.h"
#include "orvale/platform/audio/FileAudioCapture.h"
#include "orvale/platform/audio/WavFile.h"
#include "orvale/platform/panels/PanelWindow.h"
#include "orvale/platform/speech/PocketSphinxEngine.h"
#include "orvale/remote/BrowserServer.h"
#include "orvale/remote/DirectorServer.h"
#include "orvale/speech/ManualScheduler.h"

#include <QApplication>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

// The real road: a script read through the reading service, a recorded reading fed through
// the file capture into the real recogniser and decoder, and the pinned overlay following it
// to the end of the page and closing.
class TestOverlayEndToEnd : public QObject {
    Q_OBJECT

private slots:
    // A QSKIP in initTestCase skips the whole test case, so a machine without the voice or the
    // model reports a skip and no failure.
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("espeak-ng")).isEmpty())
            QSKIP("espeak-ng is not installed; it renders the reading for this test");
        if (!PocketSphinxBackend::modelFor(QStringLiteral("en_US"), PocketSphinxBackend::defaultModelRoot()))
            QSKIP("no English PocketSphinx model is installed");
    }

    void aSpokenPageIsFollowedToItsEnd()
    {
        const QString page = QStringLiteral("Good morning everyone and thank you all for coming here today");
        const QString wavPath = m_dir.filePath(QStringLiteral("reading.wav"));
        QProcess espeak;
        espeak.start(QStringLiteral("espeak-ng"),
                     {QStringLiteral("-v"), QStringLiteral("en-us"), QStringLiteral("-s"),
                      QStringLiteral("150"), QStringLiteral("-w"), wavPath, page});
        QVERIFY(espeak.waitForFinished(20000) && espeak.exitCode() == 0);
        const auto audio = readWavFile(wavPath);
        QVERIFY(audio);
        const auto shared = std::make_shared<const WavAudio>(*audio);

        SettingsFixture s;
        NotchSettings& settings = s.settings;
        settings.setOverlayMode(OverlayMode::pinned);
        settings.setNotchDisplayMode(NotchDisplayMode::fixedDisplay);
        settings.setListeningMode(ListeningMode::wordTracking);
        settings.setSpeechLocale(QStringLiteral("en_US"));

        auto files = std::make_shared<FileAudioBackend>(shared, FileAudioPacing::lockstep);
        auto speech = std::make_shared<PocketSphinxBackend>(QStringLiteral("overlay end-to-end test"));
        auto clock = std::make_shared<ManualScheduler>();
        auto recognizer =
            std::make_unique<SpeechRecognizer>(settings, SpeechRecognizer::Parts{speech, files, clock});
        // Taken before the unique_ptr is moved into the controller, since the local one is null
        // afterwards.
        SpeechRecognizer* rec = recognizer.get();
        QuilloraService::Parts parts;
        parts.overlayController = std::make_unique<NotchOverlayController>(settings, std::move(recognizer));
        QuilloraService service(settings, std::move(parts));
        int ended = 0;
        service.onOverlayDismissed = [&ended] { ++ended; };
        NotchOverlayController& overlay = service.overlayController();

        service.script().setPages({page});
        service.script().setCurrentPageIndex(0);
        service.readCurrentPage();
        auto* panel = qobject_cast<PanelWindow*>(overlay.panel());
        QVERIFY(panel);
        // The overlay closes at the end of the run, so the view is held in a QPointer, which turns
        // null if the widget is destroyed.
        QPointer<NotchOverlayView> view = qobject_cast<NotchOverlayView*>(panel->content());
        QVERIFY(view);
        QVERIFY(QTest::qWaitFor([&] { return rec->isListening(); }, testsupport::untilDone));

        const qint64 total = totalCharCount(splitTextIntoWords(page));
        // Seconds of audio in one tap block. The loop pumps two blocks a turn and moves both t and
        // the clock by 2 * step, which keeps scheduler time level with audio time.
        const double step = SpeechRecognizer::tapFrames / shared->sampleRate;
        qint64 highlightedMidway = 0;
        // The two extra seconds let late results arrive and still bound the loop if recognition
        // stalls short of the total.
        for (double t = 0; t < shared->duration() + 2.0 && rec->recognizedCharCount() < total;
             t += 2 * step) {
            if (!files->current())
                break;
            files->current()->pump(2);
            // Let the backend finish with these blocks and handle the queued events before the
            // clock moves, so that timers see the results that belong to this stretch of audio.
            QVERIFY(speech->waitUntilIdle(testsupport::untilDone));
            QCoreApplication::processEvents();
            clock->advance(2 * step);
            // Keeps the first non-zero count seen after half of the recording; a zero is sampled
            // again on the next turn.
            if (t > shared->duration() / 2 && highlightedMidway == 0 && view)
                highlightedMidway = view->progress().effectiveCharCount();
        }
        QVERIFY(highlightedMidway > 0);
        QVERIFY(highlightedMidway < total);
        QCOMPARE(rec->recognizedCharCount(), total);
        QTRY_COMPARE(view->progress().effectiveCharCount(), total);
        QTRY_COMPARE(view->body(), ProgressBody::doneView);

        // The last page in word tracking: the overlay closes by itself and the reading ends.
        QTRY_VERIFY_WITH_TIMEOUT(!overlay.panel(), 4000);
        QCOMPARE(ended, 1);
        QVERIFY(!rec->isListening());
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestOverlayEndToEnd)
#include "tst_overlayendtoend.moc"
