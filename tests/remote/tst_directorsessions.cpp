#include "RemoteTestSupport.h"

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
#include <QtTest>

using namespace remotetest;

namespace {

// Shows nothing; remembers the session's completion and runs it when dismissed.
class FakeOverlay : public NotchOverlayController {
public:
    using NotchOverlayController::NotchOverlayController;
    int shows = 0;
    int dismissals = 0;
    QString shownText;
    void show(const QString& text, bool, std::function<void()> onComplete) override
    {
        ++shows;
        shownText = text;
        m_onComplete = std::move(onComplete);
        setContentText(text, false);
    }
    void updateContent(const QString& text, bool hasNextPage) override { setContentText(text, hasNextPage); }
    void dismiss() override
    {
        ++dismissals;
        if (auto done = std::exchange(m_onComplete, {}))
            done();
    }
};

class FakeExternal : public ExternalDisplayController {
public:
    using ExternalDisplayController::ExternalDisplayController;
    int shows = 0;
    int hides = 0;
    void show(SpeechRecognizer*, const QStringList& words, qint64 total, bool) override
    {
        ++shows;
        m_overlayContent.setWords(words);
        m_overlayContent.setTotalCharCount(total);
    }
    void hide() override { ++hides; }
};

// The real server, able to tell how many receivers its commands have.
class WiredDirector : public DirectorServer {
public:
    using DirectorServer::DirectorServer;
    // Receivers of each command; 1 when wired once.
    QList<int> wiring() const
    {
        return {receivers(SIGNAL(setTextRequested(QString))),
                receivers(SIGNAL(updateTextRequested(QString, qint64))), receivers(SIGNAL(stopRequested()))};
    }
};

struct Fixture {
    TestSettings settings;
    FakeOverlay* overlay = new FakeOverlay(*settings);
    FakeExternal* external = new FakeExternal(*settings);
    BrowserServer* viewer = new BrowserServer(*settings);
    WiredDirector* director = new WiredDirector(*settings);
    std::unique_ptr<QuilloraService> service;
    Fixture()
    {
        const int viewerPort = freePortPair();
        settings->setBrowserServerPort(quint16(viewerPort));
        int directorPort = freePortPair();
        while (directorPort == viewerPort || directorPort == viewerPort + 1 || directorPort + 1 == viewerPort)
            directorPort = freePortPair();
        settings->setDirectorServerPort(quint16(directorPort));
        QuilloraService::Parts parts;
        parts.overlayController.reset(overlay);
        parts.externalDisplayController.reset(external);
        parts.browserServer.reset(viewer);
        parts.directorServer.reset(director);
        service = std::make_unique<QuilloraService>(*settings, std::move(parts));
        service->setPages({QStringLiteral("My own first page"), QStringLiteral("My second page")});
        service->setCurrentPageIndex(1);
        service->setReadPages({0});
    }
    SpeechRecognizer& recognizer() { return overlay->speechRecognizer(); }
    std::unique_ptr<Client> directorPage()
    {
        auto client = std::make_unique<Client>();
        client->open(director->webSocketPort());
        if (!client->waitOpen())
            return nullptr;
        client->socket.sendTextMessage(
            QStringLiteral("{\"type\":\"auth\",\"text\":\"%1\"}").arg(director->authToken()));
        if (!QTest::qWaitFor([&] { return director->authenticatedCount() == 1; }, 3000))
            return nullptr;
        return client;
    }
};

} // namespace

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
    f.settings->setDirectorModeEnabled(true);
    QVERIFY(f.director->hasHttpListener());
    const QString first = f.director->authToken();
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(first).hasMatch());
    QCOMPARE(f.director->wiring(), (QList<int>{1, 1, 1}));
    // Assigning true again changes nothing.
    f.settings->setDirectorModeEnabled(true);
    QCOMPARE(f.director->authToken(), first);
    f.settings->setDirectorModeEnabled(false);
    QVERIFY(!f.director->hasHttpListener());
    f.settings->setDirectorModeEnabled(true);
    QVERIFY(f.director->hasHttpListener());
    QVERIFY(f.director->authToken() != first);
    // A restart wires the commands again without doubling them.
    QCOMPARE(f.director->wiring(), (QList<int>{1, 1, 1}));
}

void TestDirectorSessions::blankTextChangesNothing()
{
    Fixture f;
    f.settings->setListeningMode(ListeningMode::classic);
    f.service->startDirectorReading(QStringLiteral("  \n\t "));
    QCOMPARE(f.overlay->shows, 0);
    QCOMPARE(f.service->pages().size(), 2);
    QVERIFY(!f.service->directorIsReading());
    QCOMPARE(f.settings->listeningMode(), ListeningMode::classic);
}

void TestDirectorSessions::sessionForcesWordTrackingAndRestoresEverything()
{
    Fixture f;
    f.settings->setBrowserServerEnabled(true);
    QVERIFY(f.viewer->hasHttpListener());
    f.settings->setListeningMode(ListeningMode::classic);
    f.service->startDirectorReading(QStringLiteral("  Hello from the director  "));

    // The director reads a page of their own; the user's script stays as it was.
    QCOMPARE(f.service->directorSession()->text(), QStringLiteral("Hello from the director"));
    QCOMPARE(f.service->pages().size(), 2);
    QCOMPARE(f.service->currentPageIndex(), 1);
    QCOMPARE(f.settings->listeningMode(), ListeningMode::wordTracking);
    QVERIFY(f.service->directorIsReading());
    QCOMPARE(f.overlay->shownText, QStringLiteral("Hello from the director"));
    QVERIFY(f.director->feed().contentActive && f.director->hasBroadcastTimer());
    QCOMPARE(f.director->feed().words.size(), 4);
    QCOMPARE(f.director->feed().totalCharCount, 23);
    QCOMPARE(f.external->shows, 1);
    QVERIFY(f.viewer->feed().contentActive && f.viewer->hasBroadcastTimer());
    QVERIFY(!f.viewer->feed().hasNextPage);

    f.overlay->dismiss();
    QVERIFY(!f.service->directorIsReading());
    QCOMPARE(f.service->pages(),
             (QStringList{QStringLiteral("My own first page"), QStringLiteral("My second page")}));
    QCOMPARE(f.service->currentPageIndex(), 1);
    QCOMPARE(f.service->readPages(), QSet<qint64>{0});
    QCOMPARE(f.settings->listeningMode(), ListeningMode::classic);
    QVERIFY(!f.director->feed().contentActive && !f.director->hasBroadcastTimer());
    QVERIFY(!f.viewer->feed().contentActive && !f.viewer->hasBroadcastTimer());
    QCOMPARE(f.external->hides, 1);
}

void TestDirectorSessions::secondTextKeepsWhatTheFirstSetAside()
{
    Fixture f;
    f.settings->setListeningMode(ListeningMode::silencePaused);
    f.service->startDirectorReading(QStringLiteral("First script"));
    f.service->startDirectorReading(QStringLiteral("Second script"));
    QCOMPARE(f.overlay->shows, 2);
    QCOMPARE(f.service->directorSession()->text(), QStringLiteral("Second script"));
    f.overlay->dismiss();
    QCOMPARE(f.settings->listeningMode(), ListeningMode::silencePaused);
    QCOMPARE(f.service->pages().first(), QStringLiteral("My own first page"));
    QVERIFY(!f.service->directorIsReading());
}

void TestDirectorSessions::liveEditKeepsPosition()
{
    Fixture f;
    f.settings->setBrowserServerEnabled(true);
    f.service->startDirectorReading(QStringLiteral("one two three four"));
    f.recognizer().start(QStringLiteral("one two three four"));
    f.recognizer().setRecognizedCharCount(8);
    f.service->updateDirectorText(QStringLiteral("one two tree four five"));
    QCOMPARE(f.overlay->shows, 1);
    QCOMPARE(f.recognizer().recognizedCharCount(), 8);
    const QStringList words = splitTextIntoWords(QStringLiteral("one two tree four five"));
    QCOMPARE(f.overlay->overlayContent().words(), words);
    QVERIFY(!f.overlay->overlayContent().hasNextPage());
    QCOMPARE(f.director->feed().words, words);
    QCOMPARE(f.director->feed().totalCharCount, 22);
    QCOMPARE(f.external->overlayContent().words(), words);
    QCOMPARE(f.viewer->feed().words, words);
    QCOMPARE(f.viewer->feed().timerWordProgress, 0.0);
    QCOMPARE(f.service->directorSession()->text(), QStringLiteral("one two tree four five"));
    QCOMPARE(f.service->pages().first(), QStringLiteral("My own first page"));
    // A shorter text limits the position.
    f.service->updateDirectorText(QStringLiteral("one"));
    QCOMPARE(f.recognizer().recognizedCharCount(), 3);
    f.service->updateDirectorText(QStringLiteral("   "));
    QCOMPARE(f.director->feed().words, QStringList{QStringLiteral("one")});
}

void TestDirectorSessions::updateWithoutSessionIsIgnored()
{
    Fixture f;
    f.service->updateDirectorText(QStringLiteral("new text"));
    QCOMPARE(f.service->pages().size(), 2);
    QVERIFY(f.director->feed().words.isEmpty());
}

void TestDirectorSessions::directorStopEndsSession()
{
    Fixture f;
    f.settings->setDirectorModeEnabled(true);
    emit f.director->stopRequested();
    QCOMPARE(f.overlay->dismissals, 0);
    emit f.director->setTextRequested(QStringLiteral("Read this"));
    QVERIFY(f.service->directorIsReading());
    emit f.director->stopRequested();
    QCOMPARE(f.overlay->dismissals, 1);
    QVERIFY(!f.service->directorIsReading());
    QCOMPARE(f.service->pages().size(), 2);
}

void TestDirectorSessions::directorModeOffEndsSession()
{
    Fixture f;
    f.settings->setDirectorModeEnabled(true);
    f.settings->setListeningMode(ListeningMode::classic);
    emit f.director->setTextRequested(QStringLiteral("Read this"));
    f.settings->setDirectorModeEnabled(false);
    QCOMPARE(f.overlay->dismissals, 1);
    QVERIFY(!f.service->directorIsReading());
    QVERIFY(!f.director->hasHttpListener());
    QCOMPARE(f.settings->listeningMode(), ListeningMode::classic);
    QCOMPARE(f.service->pages().first(), QStringLiteral("My own first page"));
}

void TestDirectorSessions::ordinaryReadingDuringSessionRestoresUserPages()
{
    Fixture f;
    f.settings->setListeningMode(ListeningMode::classic);
    f.service->startDirectorReading(QStringLiteral("Director text"));
    // A URL or the Services entry starts an ordinary reading, which replaces the session's end.
    f.service->readText(QStringLiteral("Text from elsewhere"));
    QVERIFY(!f.service->directorIsReading());
    QCOMPARE(f.settings->listeningMode(), ListeningMode::classic);
    QCOMPARE(f.service->pages().first(), QStringLiteral("My own first page"));
    QVERIFY(!f.director->feed().contentActive);
}

void TestDirectorSessions::resetAllDropsTheModeToRestore()
{
    Fixture f;
    f.settings->setListeningMode(ListeningMode::classic);
    f.service->startDirectorReading(QStringLiteral("Director text"));
    f.settings->setListeningMode(ListeningMode::wordTracking);
    f.service->forgetDirectorListeningMode();
    f.overlay->dismiss();
    QCOMPARE(f.settings->listeningMode(), ListeningMode::wordTracking);
}

void TestDirectorSessions::directorPageDrivesTheService()
{
    Fixture f;
    f.settings->setDirectorModeEnabled(true);
    auto page = f.directorPage();
    QVERIFY(page);
    page->socket.sendTextMessage(QStringLiteral("{\"type\":\"setText\",\"text\":\"Go go go\"}"));
    QTRY_VERIFY(f.service->directorIsReading());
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
    QTRY_COMPARE(page->messages.last(), inactive);
    QTRY_COMPARE(late->messages.last(), inactive);
}

QTEST_MAIN(TestDirectorSessions)
#include "tst_directorsessions.moc"
