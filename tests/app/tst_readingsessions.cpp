// Reading sessions on the real overlay controller: what happens once the prompter has closed.
#include "speech/RecognizerFakes.h"
#include "support/TestSettings.h"

#include "orvale/app/QuilloraService.h"
#include "orvale/core/NotchSettings.h"
#include "orvale/display/ExternalDisplayController.h"
#include "orvale/display/NotchOverlayController.h"
#include "orvale/remote/BrowserServer.h"
#include "orvale/remote/DirectorServer.h"
#include "orvale/speech/SpeechRecognizer.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Builds a real service around a real overlay controller and recognizer; the recognizer's own
// parts come from the fakes, which count tasks and report capture.
struct SessionFixture {
    SessionFixture()
    {
        QuilloraService::Parts parts;
        parts.overlayController = std::make_unique<NotchOverlayController>(
            settings, std::make_unique<SpeechRecognizer>(settings, fakes.parts()));
        // Fetched before the move empties parts. Moving the unique_ptr leaves the controller at
        // its address, so the pointer holds afterwards.
        listener = &parts.overlayController->speechRecognizer();
        service = std::make_unique<QuilloraService>(settings, std::move(parts));
    }
    NotchOverlayController& overlay() { return service->overlayController(); }

    // Declared before service because the objects in it were built on these two: members are
    // destroyed in reverse order, so service goes first.
    testsupport::TestSettings settings;
    RecognizerFakes fakes;
    SpeechRecognizer* listener = nullptr;
    std::unique_ptr<QuilloraService> service;
};

} // namespace

class ReadingSessionsTest : public QObject {
    Q_OBJECT
private slots:
    void closingAfterAPageMoveLeavesTheMicrophoneOff_data();
    void closingAfterAPageMoveLeavesTheMicrophoneOff();
    void resumeAfterAPageMoveStillRunsWhileOpen();
    void staleCompletionKeepsTheUsersNewerMode();
};

void ReadingSessionsTest::closingAfterAPageMoveLeavesTheMicrophoneOff_data()
{
    QTest::addColumn<int>("closeAfterMs");
    // Esc within the 0.3 s before the resume, and after the overlay's teardown has begun.
    QTest::newRow("closed at once") << 0;
    // 50 ms short of the 0.3 s, so the resume is still pending when the overlay closes.
    QTest::newRow("closed just before the resume") << 250;
}

void ReadingSessionsTest::closingAfterAPageMoveLeavesTheMicrophoneOff()
{
    QFETCH(int, closeAfterMs);
    SessionFixture f;
    f.settings.setListeningMode(ListeningMode::wordTracking);
    f.service->script().setPages({QStringLiteral("first page"), QStringLiteral("second page")});
    f.service->readCurrentPage();
    QVERIFY(f.overlay().panel());
    // Delivers what opening the page has posted; listening is checked without polling right after.
    QCoreApplication::sendPostedEvents();
    QVERIFY(f.listener->isListening());

    f.service->goToPage(1);
    // With 0 the event loop never turns between the page move and the close, so events posted by
    // goToPage() are still queued at dismiss().
    if (closeAfterMs > 0)
        QTest::qWait(closeAfterMs);
    f.overlay().dismiss();
    // Counted after the close, since the page move may start tasks of its own; only later ones
    // would be wrong.
    const int tasksAtClose = f.fakes.tasksStarted();
    QTRY_VERIFY(!f.overlay().panel());
    // Longer than the 300 ms resume delay, so a resume that survived the close would have fired by
    // now.
    QTest::qWait(500);
    // Nothing began listening again: no new task, the microphone closed.
    QCOMPARE(f.fakes.tasksStarted(), tasksAtClose);
    QVERIFY(!f.listener->isListening());
    QVERIFY(!f.fakes.hasLiveTask());
    QVERIFY(!f.fakes.isCapturing());
}

void ReadingSessionsTest::resumeAfterAPageMoveStillRunsWhileOpen()
{
    SessionFixture f;
    f.settings.setListeningMode(ListeningMode::wordTracking);
    f.service->script().setPages({QStringLiteral("first page"), QStringLiteral("second page")});
    f.service->readCurrentPage();
    QCoreApplication::sendPostedEvents();
    f.service->goToPage(1);
    // The new page's own start begins first; the resume then renews the recognition once more.
    QCoreApplication::sendPostedEvents();
    // The baseline includes the new page's start, so the one further task awaited below can only
    // be the resume.
    const int tasksAfterTurn = f.fakes.tasksStarted();
    QTRY_COMPARE(f.fakes.tasksStarted(), tasksAfterTurn + 1);
    QVERIFY(f.listener->isListening());
    QVERIFY(f.fakes.hasLiveTask());
    QVERIFY(f.fakes.isCapturing());
    f.overlay().dismiss();
    QTRY_VERIFY(!f.overlay().panel());
}

void ReadingSessionsTest::staleCompletionKeepsTheUsersNewerMode()
{
    SessionFixture f;
    f.settings.setListeningMode(ListeningMode::classic);
    f.service->startDirectorReading(QStringLiteral("The director's text"));
    QCOMPARE(f.settings.listeningMode(), ListeningMode::wordTracking);
    f.overlay().dismiss();
    QTRY_VERIFY(!f.overlay().panel());
    QTRY_VERIFY(!f.service->directorSession());
    QCOMPARE(f.settings.listeningMode(), ListeningMode::classic);

    // The user chooses another mode, then presses Stop while no overlay is open.
    f.settings.setListeningMode(ListeningMode::silencePaused);
    f.overlay().dismiss();
    // Outlasts the teardown by 200 ms: a completion that put classic back a second time would have
    // run before the mode is compared.
    QTest::qWait(NotchOverlayController::teardownDelayMs + 200);
    QCOMPARE(f.settings.listeningMode(), ListeningMode::silencePaused);
    QVERIFY(!f.service->directorIsReading());
}

QTEST_MAIN(ReadingSessionsTest)
#include "tst_readingsessions.moc"
