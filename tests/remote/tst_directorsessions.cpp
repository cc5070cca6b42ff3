/*
 * Checks what a director's reading does to the user's own state: it takes over the overlay, the
 * external display, the feeds and the listening mode, and the user's settings and script must be
 * intact when it ends. Each test builds its own Fixture, then starts a reading through the
 * service, through the director server's signals or, in the last test, over a real WebSocket. The
 * recording surfaces log what would reach the screen, while the feeds show what connected pages
 * would get. A session can end by a dismissal, a stop, the mode going off or another reading.
 */
#include "RemoteTestSupport.h"
#include "support/FreePorts.h"
#include "support/RecordingSurface.h"
#include "support/TestSettings.h"

#include "orvale/app/QuilloraService.h"
#include "orvale/core/TextRules.h"
#include "orvale/display/ExternalDisplayController.h"
#include "orvale/display/NotchOverlayController.h"
#include "orvale/remote/BrowserServer.h"
#include "orvale/remote/DirectorServer.h"
#include "orvale/speech/SpeechRecognizer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

using namespace remotetest;
using namespace testsupport;

namespace {

// Builds a service around recording surfaces. The service owns overlay and external once the parts
// are moved in, so those pointers, like viewer and director, are valid only while service lives.
// settings is declared before service and so is destroyed after it, which matters as the service
// is constructed from it.
struct Fixture {
    TestSettings settings;
    RecordingOverlay* overlay = new RecordingOverlay;
    RecordingSurface* external = new RecordingSurface(QStringLiteral("external"));
    std::unique_ptr<QuilloraService> service;
    BrowserServer* viewer = nullptr;
    DirectorServer* director = nullptr;
    Fixture()
    {
        const int viewerPort = freePortPair();
        settings.setBrowserServerPort(quint16(viewerPort));
        settings.setDirectorServerPort(quint16(freePortPair(viewerPort)));
        QuilloraService::Parts parts;
        parts.overlay.reset(overlay);
        parts.externalDisplay.reset(external);
        service = std::make_unique<QuilloraService>(settings, std::move(parts));
        viewer = &service->browserServer();
        director = &service->directorServer();
        // Two pages, the second current and the first marked read, so that a restore which lost
        // the position or the read marks would show.
        service->script().setPages({QStringLiteral("My own first page"), QStringLiteral("My second page")});
        service->script().setCurrentPageIndex(1);
        service->script().setReadPages({0});
    }
    // Opens a page on the director's WebSocket port and logs it in with the current token. The
    // caller switches director mode on first. The result is null if the socket doesn't open or the
    // login isn't counted within three seconds, so it has to be checked.
    std::unique_ptr<Client> directorPage()
    {
        auto client = std::make_unique<Client>();
        client->open(director->webSocketPort());
        if (!client->waitOpen())
            return nullptr;
        client->socket.sendTextMessage(
            QStringLiteral("{\"type\":\"auth\",\"text\":\"%1\"}").arg(director->authToken()));
        // The wait is for exactly one login, so this serves the first page only; with one already
        // counted it could pass before the new login arrived.
        if (!QTest::qWaitFor([&] { return director->authenticatedCount() == 1; }, 3000))
            return nullptr;
        return client;
    }
};

} // namespace

// Qt Test runs the private slots in this order. No slot relies on another, since each makes a
// Fixture with its own settings and service.
class TestDirectorSessions : public QObject {
    Q_OBJECT
private slots:
    void directorModeStartsServerWithFreshToken();
    void blankTextChangesNothing();
    void sessionForcesWordTrackingAndRestoresEverything();
    void secondTextKeepsWhatTheFirstSetAside();
    void liveEditKeepsPosition();
    void updateWithoutSessionIsIgnored();
    void directorStopEndsSession();
    void directorModeOffEndsSession();
    void ordinaryReadingDuringSessionRestoresUserPages();
    void resetAllDropsTheModeToRestore();
    void directorPageDrivesTheService();
};

void TestDirectorSessions::directorModeStartsServerWithFreshToken()
{
    Fixture f;
    f.settings.setDirectorModeEnabled(true);
    QVERIFY(f.director->hasHttpListener());
    const QString first = f.director->authToken();
    // 64 lowercase hex digits of 4 bits each, so 256 bits.
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(first).hasMatch());
    // Assigning true again changes nothing.
    f.settings.setDirectorModeEnabled(true);
    QCOMPARE(f.director->authToken(), first);
    f.settings.setDirectorModeEnabled(false);
    QVERIFY(!f.director->hasHttpListener());
    f.settings.setDirectorModeEnabled(true);
    QVERIFY(f.director->hasHttpListener());
    // Off and on again must give a new token, unlike the repeated assignment above, which left the
    // old one in place.
    QVERIFY(f.director->authToken() != first);
    // A restart wires the commands again without doubling them.
    emit f.director->setTextRequested(QStringLiteral("Once"));
    // Comparing the whole list catches both failures: a lost connection would leave it empty and a
    // doubled one would hold the text twice.
    QCOMPARE(f.overlay->shown, QStringList{QStringLiteral("Once")});
    emit f.director->stopRequested();
    QCOMPARE(f.overlay->dismissals, 1);
}

void TestDirectorSessions::blankTextChangesNothing()
{
    Fixture f;
    // classic differs from the mode a session forces, so the last check would notice a session
    // that had started and changed it.
    f.settings.setListeningMode(ListeningMode::classic);
    f.service->startDirectorReading(QStringLiteral("  \n\t "));
    QCOMPARE(f.overlay->shown.size(), 0);
    QCOMPARE(f.service->script().pages().size(), 2);
    QVERIFY(!f.service->directorIsReading());
    QCOMPARE(f.settings.listeningMode(), ListeningMode::classic);
}

void TestDirectorSessions::sessionForcesWordTrackingAndRestoresEverything()
{
    Fixture f;
    f.settings.setBrowserServerEnabled(true);
    QVERIFY(f.viewer->hasHttpListener());
    f.settings.setListeningMode(ListeningMode::classic);
    // The blanks at both ends are dropped before the text is used. What remains is 5 + 4 + 3 + 8
    // letters and 3 spaces, the 23 characters counted below.
    f.service->startDirectorReading(QStringLiteral("  Hello from the director  "));

    // The director reads a page of their own; the user's script stays as it was.
    QCOMPARE(f.service->directorSession()->text(), QStringLiteral("Hello from the director"));
    QCOMPARE(f.service->script().pages().size(), 2);
    QCOMPARE(f.service->script().currentPageIndex(), 1);
    QCOMPARE(f.settings.listeningMode(), ListeningMode::wordTracking);
    QVERIFY(f.service->directorIsReading());
    QCOMPARE(f.overlay->shown.last(), QStringLiteral("Hello from the director"));
    QVERIFY(f.director->feed().contentActive && f.director->hasBroadcastTimer());
    QCOMPARE(f.director->feed().words.size(), 4);
    QCOMPARE(f.director->feed().totalCharCount, 23);
    QCOMPARE(f.external->shown.size(), 1);
    QVERIFY(f.viewer->feed().contentActive && f.viewer->hasBroadcastTimer());
    QVERIFY(!f.viewer->feed().hasNextPage);

    // Closing the overlay is what ends the session here; the test makes no call to the service.
    // The checks that follow don't wait, so the restore must be finished by the time dismiss
    // returns.
    f.overlay->dismiss();
    QVERIFY(!f.service->directorIsReading());
    QCOMPARE(f.service->script().pages(),
             (QStringList{QStringLiteral("My own first page"), QStringLiteral("My second page")}));
    QCOMPARE(f.service->script().currentPageIndex(), 1);
    QCOMPARE(f.service->script().readPages(), QSet<qint64>{0});
    QCOMPARE(f.settings.listeningMode(), ListeningMode::classic);
    QVERIFY(!f.director->feed().contentActive && !f.director->hasBroadcastTimer());
    QVERIFY(!f.viewer->feed().contentActive && !f.viewer->hasBroadcastTimer());
    QCOMPARE(f.external->calls.count(QStringLiteral("external.end")), 1);
}

void TestDirectorSessions::secondTextKeepsWhatTheFirstSetAside()
{
    Fixture f;
    // The choice of silencePaused matters. If the second start saved the mode again, it would save
    // the wordTracking forced by the first, and the dismissal would then bring back the wrong
    // mode.
    f.settings.setListeningMode(ListeningMode::silencePaused);
    f.service->startDirectorReading(QStringLiteral("First script"));
    f.service->startDirectorReading(QStringLiteral("Second script"));
    QCOMPARE(f.overlay->shown.size(), 2);
    QCOMPARE(f.service->directorSession()->text(), QStringLiteral("Second script"));
    f.overlay->dismiss();
    QCOMPARE(f.settings.listeningMode(), ListeningMode::silencePaused);
    QCOMPARE(f.service->script().pages().first(), QStringLiteral("My own first page"));
    QVERIFY(!f.service->directorIsReading());
}

void TestDirectorSessions::liveEditKeepsPosition()
{
    Fixture f;
    f.settings.setBrowserServerEnabled(true);
    f.service->startDirectorReading(QStringLiteral("one two three four"));
    // An edit goes to the overlay as a revision, so the count of shown texts stays at one. The new
    // text has 18 letters and 4 spaces, hence the 22 characters below.
    f.service->updateDirectorText(QStringLiteral("one two tree four five"));
    QCOMPARE(f.overlay->shown.size(), 1);
    QCOMPARE(f.overlay->calls.last(), QStringLiteral("overlay.revise one two tree four five next=0"));
    const QStringList words = splitTextIntoWords(QStringLiteral("one two tree four five"));
    QCOMPARE(f.director->feed().words, words);
    QCOMPARE(f.director->feed().totalCharCount, 22);
    QCOMPARE(f.external->page->words, words);
    QCOMPARE(f.viewer->feed().words, words);
    QCOMPARE(f.viewer->feed().timerWordProgress, 0.0);
    QCOMPARE(f.service->directorSession()->text(), QStringLiteral("one two tree four five"));
    QCOMPARE(f.service->script().pages().first(), QStringLiteral("My own first page"));
    f.service->updateDirectorText(QStringLiteral("one"));
    // A blank edit is ignored while a session runs, so the words stay at the one set just before
    // and don't become an empty list.
    f.service->updateDirectorText(QStringLiteral("   "));
    QCOMPARE(f.director->feed().words, QStringList{QStringLiteral("one")});
}

void TestDirectorSessions::updateWithoutSessionIsIgnored()
{
    Fixture f;
    // With no session there is nothing to revise: the text must neither reach the feed nor add to
    // the user's script.
    f.service->updateDirectorText(QStringLiteral("new text"));
    QCOMPARE(f.service->script().pages().size(), 2);
    QVERIFY(f.director->feed().words.isEmpty());
}

void TestDirectorSessions::directorStopEndsSession()
{
    Fixture f;
    f.settings.setDirectorModeEnabled(true);
    // A stop that comes before any text dismisses nothing; the same signal ends the session
    // further down.
    emit f.director->stopRequested();
    QCOMPARE(f.overlay->dismissals, 0);
    emit f.director->setTextRequested(QStringLiteral("Read this"));
    QVERIFY(f.service->directorIsReading());
    emit f.director->stopRequested();
    QCOMPARE(f.overlay->dismissals, 1);
    QVERIFY(!f.service->directorIsReading());
    QCOMPARE(f.service->script().pages().size(), 2);
}

void TestDirectorSessions::directorModeOffEndsSession()
{
    Fixture f;
    f.settings.setDirectorModeEnabled(true);
    f.settings.setListeningMode(ListeningMode::classic);
    emit f.director->setTextRequested(QStringLiteral("Read this"));
    // Switching the mode off has to end the running session along with the server, or the overlay
    // and the forced listening mode would stay behind with no director left to stop them.
    f.settings.setDirectorModeEnabled(false);
    QCOMPARE(f.overlay->dismissals, 1);
    QVERIFY(!f.service->directorIsReading());
    QVERIFY(!f.director->hasHttpListener());
    QCOMPARE(f.settings.listeningMode(), ListeningMode::classic);
    QCOMPARE(f.service->script().pages().first(), QStringLiteral("My own first page"));
}

void TestDirectorSessions::ordinaryReadingDuringSessionRestoresUserPages()
{
    Fixture f;
    f.settings.setListeningMode(ListeningMode::classic);
    f.service->startDirectorReading(QStringLiteral("Director text"));
    // A URL or the Services entry starts an ordinary reading, which replaces the session's end.
    f.service->readText(QStringLiteral("Text from elsewhere"));
    QVERIFY(!f.service->directorIsReading());
    QCOMPARE(f.settings.listeningMode(), ListeningMode::classic);
    QCOMPARE(f.service->script().pages().first(), QStringLiteral("My own first page"));
    QVERIFY(!f.director->feed().contentActive);
}

void TestDirectorSessions::resetAllDropsTheModeToRestore()
{
    Fixture f;
    f.settings.setListeningMode(ListeningMode::classic);
    f.service->startDirectorReading(QStringLiteral("Director text"));
    // The session has already forced this mode, so the value doesn't change. It is the forget call
    // that keeps the dismissal from putting classic back.
    f.settings.setListeningMode(ListeningMode::wordTracking);
    f.service->forgetDirectorListeningMode();
    f.overlay->dismiss();
    QCOMPARE(f.settings.listeningMode(), ListeningMode::wordTracking);
}

void TestDirectorSessions::directorPageDrivesTheService()
{
    Fixture f;
    f.settings.setDirectorModeEnabled(true);
    auto page = f.directorPage();
    QVERIFY(page);
    page->socket.sendTextMessage(QStringLiteral("{\"type\":\"setText\",\"text\":\"Go go go\"}"));
    QTRY_VERIFY(f.service->directorIsReading());
    // Messages arrive through the event loop, so the test polls for them. The text has 6 letters
    // and 2 spaces, giving the 8 expected.
    QTRY_VERIFY(!page->messages.isEmpty());
    QCOMPARE(QJsonDocument::fromJson(page->messages.last().toUtf8()).object().value("totalCharCount").toInt(),
             8);

    // A second page that comes in now sees the reading at once.
    auto late = std::make_unique<Client>();
    late->open(f.director->webSocketPort());
    QVERIFY(late->waitOpen());
    late->socket.sendTextMessage(
        QStringLiteral("{\"type\":\"auth\",\"text\":\"%1\"}").arg(f.director->authToken()));
    QTRY_COMPARE(late->messages.size(), 1);

    page->socket.sendTextMessage(QStringLiteral("{\"type\":\"stop\"}"));
    QTRY_VERIFY(!f.service->directorIsReading());
    const QString inactive = QString::fromUtf8(DirectorServer::encode(DirectorState::inactive()));
    // Reading states may still be on their way when the stop takes effect, so the last message is
    // polled until it is the inactive one.
    QTRY_COMPARE(page->messages.last(), inactive);
    QTRY_COMPARE(late->messages.last(), inactive);
}

// The class with Q_OBJECT is declared in a .cpp file, so its generated moc code has to be included
// after it.
QTEST_MAIN(TestDirectorSessions)
#include "tst_directorsessions.moc"
