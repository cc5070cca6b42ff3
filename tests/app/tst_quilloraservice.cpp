#include "support/FreePorts.h"
#include "support/RecordingSurface.h"
#include "support/TestSettings.h"

#include "orvale/app/QuilloraService.h"
#include "orvale/core/NotchSettings.h"
#include "orvale/display/NotchOverlayController.h"
#include "orvale/remote/BrowserServer.h"
#include "orvale/remote/DirectorServer.h"
#include "orvale/speech/SpeechRecognizer.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace testsupport;

namespace {

// Every stand-in appends what it was told to one shared journal, so the order across the
// surfaces can be checked.
using Journal = QStringList;

} // namespace

class QuilloraServiceTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void everyPartItMakesReadsItsStore();
    void nextPageSkipsBlankPages();
    void currentPageBeyondTheEnd();
    void blankTextsChangeNothing();
    void readCurrentPageRunsTheRoad();
    void goToPageRefusesBadTargets_data();
    void goToPageRefusesBadTargets();
    void pageChangeWhileListeningPausesAndResumes();
    void pageChangeWhileIdleSchedulesNothing();
    void previews_data();
    void previews();
    void everySurfaceIsToldInOrder();
    void unsavedRuleUsesCanonicalEquivalence();
    void readingAsksToHideTheMainWindows();
    void browserSwitch_data();
    void browserSwitch();
    void directorSwitchStartsWithFreshTokens();
    void directorCommandsAreWiredOnce();
    void directorSessionForcesWordTrackingAndRestores();
    void directorEditKeepsThePosition();
    void directorReadingHasOnePage();
    void readingStartedDuringADirectorSessionEndsIt();

private:
    QuilloraService& make();

    Journal m_journal;
    std::unique_ptr<TestSettings> m_settings;
    std::unique_ptr<QuilloraService> m_service;
    RecordingOverlay* m_overlay = nullptr;
    RecordingSurface* m_external = nullptr;
    RecordingSurface* m_viewer = nullptr;
    RecordingSurface* m_director = nullptr;
};

void QuilloraServiceTest::init()
{
    m_journal.clear();
    m_settings = std::make_unique<TestSettings>();
    const int viewerPort = freePortPair();
    m_settings->setBrowserServerPort(quint16(viewerPort));
    m_settings->setDirectorServerPort(quint16(freePortPair(viewerPort)));
}

void QuilloraServiceTest::cleanup()
{
    m_service.reset();
    m_settings.reset();
}

QuilloraService& QuilloraServiceTest::make()
{
    auto overlay = std::make_unique<RecordingOverlay>(QStringLiteral("overlay"), &m_journal);
    auto external = std::make_unique<RecordingSurface>(QStringLiteral("external"), &m_journal);
    auto viewer = std::make_unique<RecordingSurface>(QStringLiteral("viewer"), &m_journal);
    auto director = std::make_unique<RecordingSurface>(QStringLiteral("director"), &m_journal);
    m_overlay = overlay.get();
    m_external = external.get();
    m_viewer = viewer.get();
    m_director = director.get();
    QuilloraService::Parts parts;
    parts.overlay = std::move(overlay);
    parts.externalDisplay = std::move(external);
    parts.viewer = std::move(viewer);
    parts.director = std::move(director);
    m_service = std::make_unique<QuilloraService>(*m_settings, std::move(parts));
    return *m_service;
}

void QuilloraServiceTest::everyPartItMakesReadsItsStore()
{
    QuilloraService service(*m_settings, QuilloraService::Parts{});
    QCOMPARE(&service.overlayController().settings(), m_settings.get());
    QCOMPARE(&service.overlayController().speechRecognizer().settings(), m_settings.get());
}

void QuilloraServiceTest::nextPageSkipsBlankPages()
{
    QuilloraService& service = make();
    service.script().setPages({"first", "", "  \n\t", "last"});
    QVERIFY(service.hasNextPage());
    service.advanceToNextPage();
    QCOMPARE(service.script().currentPageIndex(), qint64(3));
    QVERIFY(!service.hasNextPage());
    service.advanceToNextPage();
    QCOMPARE(service.script().currentPageIndex(), qint64(3));
}

void QuilloraServiceTest::currentPageBeyondTheEnd()
{
    QuilloraService& service = make();
    service.script().setPages({"a", "b"});
    service.script().setCurrentPageIndex(5);
    QCOMPARE(service.script().currentPageText(), QString());
    QVERIFY(!service.hasNextPage());
    service.script().setCurrentPageIndex(-3);
    QCOMPARE(service.script().currentPageText(), QString());
}

void QuilloraServiceTest::blankTextsChangeNothing()
{
    QuilloraService& service = make();
    service.script().setPages({" \n "});
    service.readText(QStringLiteral("  \n\t"));
    service.readCurrentPage();
    QVERIFY(m_journal.isEmpty());
    QVERIFY(!service.launchedExternally());
    QVERIFY(service.script().readPages().isEmpty());
}

void QuilloraServiceTest::readCurrentPageRunsTheRoad()
{
    QuilloraService& service = make();
    service.script().setPages({"  Hello there \n", "next page"});
    int ended = 0;
    service.onOverlayDismissed = [&] { ++ended; };

    service.readCurrentPage();
    QVERIFY(service.launchedExternally());
    QCOMPARE(service.script().readPages(), QSet<qint64>{0});
    QCOMPARE(m_journal, (Journal{"overlay.begin Hello there next=1", "external.begin Hello there next=1",
                                 "viewer.begin Hello there next=1"}));
    QCOMPARE(m_external->page->words, (QStringList{"Hello", "there"}));
    QCOMPARE(m_external->page->totalCharCount, qint64(11));
    QVERIFY(m_overlay->page->strip);
    QCOMPARE(m_overlay->page->strip->pageCount, qint64(2));
    QCOMPARE(m_overlay->page->strip->previews, (QStringList{"Hello there", "next page"}));

    // The overlay ends the reading itself; every surface it reached is told.
    m_journal.clear();
    m_overlay->dismiss();
    QCOMPARE(m_journal, (Journal{"overlay.dismiss", "overlay.end", "external.end", "viewer.end"}));
    QCOMPARE(ended, 1);
    QVERIFY(!service.isReading());
}

void QuilloraServiceTest::goToPageRefusesBadTargets_data()
{
    QTest::addColumn<qint64>("index");
    QTest::newRow("negative") << qint64(-1);
    QTest::newRow("one past the end") << qint64(3);
    QTest::newRow("blank page") << qint64(1);
}

void QuilloraServiceTest::goToPageRefusesBadTargets()
{
    QFETCH(qint64, index);
    QuilloraService& service = make();
    service.script().setPages({"a", "   ", "c"});
    m_overlay->listening = true;
    service.goToPage(index);
    QCOMPARE(service.script().currentPageIndex(), qint64(0));
    QVERIFY(m_journal.isEmpty());
    QVERIFY(m_overlay->listening);
}

void QuilloraServiceTest::pageChangeWhileListeningPausesAndResumes()
{
    QuilloraService& service = make();
    service.script().setPages({"one", "two words", "three"});
    service.readCurrentPage();
    m_overlay->listening = true;
    m_journal.clear();

    service.goToPage(1);
    QCOMPARE(m_journal, (Journal{"overlay.pause", "overlay.turnTo two words next=1",
                                 "external.turnTo two words next=1", "viewer.turnTo two words next=1"}));
    QCOMPARE(service.script().currentPageIndex(), qint64(1));
    QCOMPARE(service.script().readPages(), (QSet<qint64>{0, 1}));
    QCOMPARE(m_external->page->words, (QStringList{"two", "words"}));
    QCOMPARE(m_external->page->totalCharCount, qint64(9));

    QTRY_COMPARE(m_journal.count("overlay.resume"), 1);
    QTest::qWait(400);
    QCOMPARE(m_journal.count("overlay.resume"), 1);
}

void QuilloraServiceTest::pageChangeWhileIdleSchedulesNothing()
{
    QuilloraService& service = make();
    service.script().setPages({"one", "two"});
    service.goToPage(1);
    QTest::qWait(400);
    QCOMPARE(m_journal.count("overlay.resume"), 0);
    QCOMPARE(m_journal.count("overlay.pause"), 0);
}

void QuilloraServiceTest::previews_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("preview");
    // Each "é" is two code points, so a code-unit cut would show in these rows.
    const QString e = QString::fromUtf8("e\u0301");
    QTest::newRow("forty characters unchanged") << e.repeated(40) << e.repeated(40);
    QTest::newRow("forty-one characters cut") << e.repeated(41) << e.repeated(40) + QChar(0x2026);
    QTest::newRow("blank page") << " \n "
                                << "";
    QTest::newRow("trimmed before counting") << "  " + QString("x").repeated(40) + "\n"
                                             << QString("x").repeated(40);
}

void QuilloraServiceTest::previews()
{
    QFETCH(QString, page);
    QFETCH(QString, preview);
    QCOMPARE(QuilloraService::pagePreview(page), preview);
}

void QuilloraServiceTest::everySurfaceIsToldInOrder()
{
    QuilloraService& service = make();
    service.script().setPages({"alpha beta", "gamma"});
    service.readCurrentPage();
    service.advanceToNextPage();
    QCOMPARE(m_viewer->calls, (Journal{"viewer.begin alpha beta next=1", "viewer.turnTo gamma next=0"}));
    QCOMPARE(m_viewer->page->words, QStringList{"gamma"});
    // The director's page takes part in director readings only.
    QVERIFY(m_director->calls.isEmpty());
    service.readingEnded();
    QCOMPARE(m_viewer->calls.last(), QStringLiteral("viewer.end"));
    QCOMPARE(m_external->calls.last(), QStringLiteral("external.end"));
    // A completion that outlived its reading ends nothing.
    m_journal.clear();
    service.readingEnded();
    QVERIFY(m_journal.isEmpty());
}

void QuilloraServiceTest::unsavedRuleUsesCanonicalEquivalence()
{
    QuilloraService& service = make();
    ScriptModel& script = service.script();
    QVERIFY(!script.hasUnsavedChanges());
    script.setSavedPages({QString::fromUtf8("caf\u00e9")});
    script.setPages({QString::fromUtf8("cafe\u0301")});
    QVERIFY(!script.hasUnsavedChanges());
    script.setPages({QString::fromUtf8("cafe\u0301"), ""});
    QVERIFY(script.hasUnsavedChanges());
}

void QuilloraServiceTest::readingAsksToHideTheMainWindows()
{
    QuilloraService& service = make();
    QSignalSpy hide(&service, &QuilloraService::hideMainWindowsRequested);
    service.readText(QStringLiteral("  "));
    QCOMPARE(hide.count(), 0);
    service.readText(QStringLiteral("go"));
    QCOMPARE(hide.count(), 1);
}

void QuilloraServiceTest::browserSwitch_data()
{
    QTest::addColumn<bool>("listening");
    QTest::addColumn<bool>("assigned");
    QTest::addColumn<bool>("listeningAfter");
    QTest::addColumn<bool>("untouched");
    QTest::newRow("on while listening leaves it alone") << true << true << true << true;
    QTest::newRow("on while stopped starts both listeners") << false << true << true << false;
    QTest::newRow("off while stopped stays stopped") << false << false << false << true;
    QTest::newRow("off while listening stops") << true << false << false << false;
}

void QuilloraServiceTest::browserSwitch()
{
    QFETCH(bool, listening);
    QFETCH(bool, assigned);
    QFETCH(bool, listeningAfter);
    QFETCH(bool, untouched);
    QuilloraService& service = make();
    BrowserServer& server = service.browserServer();
    if (listening) {
        server.startHttpListener();
        server.startWebSocketListener();
        QVERIFY(server.hasHttpListener());
    }
    QSignalSpy changed(&server, &BrowserServer::listenersChanged);
    m_settings->setBrowserServerEnabled(assigned);
    QCOMPARE(server.hasHttpListener(), listeningAfter);
    QCOMPARE(server.hasWebSocketListener(), listeningAfter);
    QCOMPARE(changed.isEmpty(), untouched);
}

void QuilloraServiceTest::directorSwitchStartsWithFreshTokens()
{
    QuilloraService& service = make();
    DirectorServer& director = service.directorServer();
    m_settings->setDirectorModeEnabled(true);
    QVERIFY(director.hasHttpListener() && director.hasWebSocketListener());
    const QString first = director.authToken();
    QCOMPARE(first.size(), 64);
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(first).hasMatch());

    // Assigning true again while running keeps the token.
    m_settings->setDirectorModeEnabled(true);
    QCOMPARE(director.authToken(), first);
    m_settings->setDirectorModeEnabled(false);
    QVERIFY(!director.hasHttpListener());
    m_settings->setDirectorModeEnabled(true);
    QVERIFY(director.authToken() != first);
}

void QuilloraServiceTest::directorCommandsAreWiredOnce()
{
    QuilloraService& service = make();
    DirectorServer& director = service.directorServer();
    // Started three times: each command still reaches the service once.
    for (bool enabled : {true, false, true, false, true})
        m_settings->setDirectorModeEnabled(enabled);
    emit director.setTextRequested(QStringLiteral("one two"));
    QCOMPARE(m_overlay->calls, Journal{"overlay.begin one two next=0"});
    emit director.updateTextRequested(QStringLiteral("one two three"), 3);
    QCOMPARE(m_overlay->calls.count(QStringLiteral("overlay.revise one two three next=0")), 1);
    emit director.stopRequested();
    QCOMPARE(m_overlay->dismissals, 1);
}

void QuilloraServiceTest::directorSessionForcesWordTrackingAndRestores()
{
    QuilloraService& service = make();
    DirectorServer& director = service.directorServer();
    m_settings->setDirectorModeEnabled(true);
    service.script().setPages({"my own script", "page two"});
    service.script().setCurrentPageIndex(1);
    m_settings->setListeningMode(ListeningMode::classic);
    int ended = 0;
    service.onOverlayDismissed = [&] { ++ended; };

    emit director.setTextRequested(QStringLiteral("   "));
    QVERIFY(!service.directorIsReading());

    emit director.setTextRequested(QStringLiteral(" Director text "));
    QVERIFY(service.directorIsReading());
    // The director reads their own page; the user's pages are never theirs.
    QCOMPARE(service.directorSession()->text(), QStringLiteral("Director text"));
    QCOMPARE(service.script().pages(), (QStringList{"my own script", "page two"}));
    QCOMPARE(m_settings->listeningMode(), ListeningMode::wordTracking);
    QVERIFY(!service.launchedExternally());
    QVERIFY(m_director->page);
    QCOMPARE(m_director->page->words, (QStringList{"Director", "text"}));

    // A second text keeps the mode remembered by the first.
    emit director.setTextRequested(QStringLiteral("Second text"));
    emit director.stopRequested();
    QVERIFY(!service.directorIsReading());
    QCOMPARE(m_settings->listeningMode(), ListeningMode::classic);
    QCOMPARE(service.script().pages(), (QStringList{"my own script", "page two"}));
    QCOMPARE(service.script().currentPageIndex(), qint64(1));
    QCOMPARE(m_director->calls.last(), QStringLiteral("director.end"));
    QCOMPARE(ended, 0);
}

void QuilloraServiceTest::directorReadingHasOnePage()
{
    QuilloraService& service = make();
    m_settings->setDirectorModeEnabled(true);
    service.script().setPages({"my own script", "page two"});
    service.readCurrentPage();
    QCOMPARE(m_overlay->page->strip->pageCount, qint64(2));
    // The director's text replaces the user's reading: their one page, with no page button and
    // no picker of the user's pages.
    emit service.directorServer().setTextRequested(QStringLiteral("Director text"));
    QVERIFY(m_overlay->page->strip);
    QCOMPARE(m_overlay->page->strip->pageCount, qint64(1));
    QCOMPARE(m_overlay->page->strip->previews, QStringList{"Director text"});
    QVERIFY(!m_overlay->page->hasNextPage);
    QCOMPARE(m_overlay->page->words, (QStringList{"Director", "text"}));
}

void QuilloraServiceTest::directorEditKeepsThePosition()
{
    QuilloraService& service = make();
    DirectorServer& director = service.directorServer();
    m_settings->setDirectorModeEnabled(true);
    emit director.updateTextRequested(QStringLiteral("ignored without a session"), 0);
    QVERIFY(m_journal.isEmpty());

    emit director.setTextRequested(QStringLiteral("one two three"));
    m_journal.clear();
    emit director.updateTextRequested(QStringLiteral("one two four five"), 4);
    // Revised, not begun again: each surface keeps its reading position.
    QCOMPARE(m_journal,
             (Journal{"overlay.revise one two four five next=0", "director.revise one two four five next=0",
                      "external.revise one two four five next=0", "viewer.revise one two four five next=0"}));
    QCOMPARE(m_overlay->page->words, (QStringList{"one", "two", "four", "five"}));
    QCOMPARE(m_external->page->totalCharCount, qint64(17));
    QCOMPARE(m_director->page->totalCharCount, qint64(17));
}

void QuilloraServiceTest::readingStartedDuringADirectorSessionEndsIt()
{
    QuilloraService& service = make();
    m_settings->setDirectorModeEnabled(true);
    service.script().setPages({"mine"});
    m_settings->setListeningMode(ListeningMode::silencePaused);
    emit service.directorServer().setTextRequested(QStringLiteral("theirs"));

    // The new session replaces the director's completion, so the director's end happens now.
    service.readText(QStringLiteral("from a link"));
    QVERIFY(!service.directorIsReading());
    QCOMPARE(m_settings->listeningMode(), ListeningMode::silencePaused);
    QCOMPARE(service.script().pages(), QStringList{"mine"});
    QCOMPARE(m_director->calls.last(), QStringLiteral("director.end"));
}

QTEST_MAIN(QuilloraServiceTest)
#include "tst_quilloraservice.moc"
