/*
 * Checks how the service turns pages, texts, setting changes and director commands into calls on
 * its overlay, external display, viewer server, director server and recognizer. Those
 * collaborators are replaced by subclasses that record calls instead of opening windows or
 * sockets, while their base classes still hold content, feeds and tokens. A test calls make(),
 * acts through the service, the settings store or a signal of the director, then compares the
 * recorded calls or the state left in the collaborators. The settings live in a temporary
 * directory made anew for each test, and make() has to run before a setting is changed if the
 * service is to react to it.
 */
#include "orvale/app/QuilloraService.h"
#include "orvale/core/NotchSettings.h"
#include "orvale/display/ExternalDisplayController.h"
#include "orvale/display/NotchOverlayController.h"
#include "orvale/remote/BrowserServer.h"
#include "orvale/remote/DirectorServer.h"
#include "orvale/speech/SpeechRecognizer.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Every fake appends what it was asked to one shared journal, so the order across
// collaborators can be checked.
using Journal = QStringList;

// Only stop() and resume() move the listening flag. start() leaves it alone, so a test that needs
// a listening recognizer sets the flag itself.
class FakeRecognizer : public SpeechRecognizer {
public:
    FakeRecognizer(NotchSettings& settings, Journal& journal) : SpeechRecognizer(settings), m_journal(journal)
    {
    }
    void start(const QString&) override { m_journal << "recognizer.start"; }
    void stop() override
    {
        setIsListening(false);
        m_journal << "recognizer.stop";
    }
    void resume() override
    {
        setIsListening(true);
        m_journal << "recognizer.resume";
    }
    void cleanupRecognition() override
    {
        // The flag is written down at the moment of the call, so the journal shows whether
        // listening had been switched off before the cleanup: "listening=0" means it had.
        m_journal << QStringLiteral("recognizer.cleanup listening=%1").arg(isListening());
    }
    void stopAudioEngine() override { m_journal << "recognizer.stopAudioEngine"; }
    void updateText(const QString& text, qint64 preserve) override
    {
        // The base class is not called, so the position in the recognizer stays as the test set
        // it; the text and the position asked for are what can be checked.
        m_journal << QStringLiteral("recognizer.updateText %1 %2").arg(text).arg(preserve);
    }

private:
    Journal& m_journal;
};

// Builds its base around a FakeRecognizer on the same journal, so recognizer calls and overlay
// calls appear in one sequence.
class FakeOverlay : public NotchOverlayController {
public:
    // The base is constructed before the members, so the recognizer is given the parameter
    // journal; m_journal is not bound yet at that point.
    FakeOverlay(NotchSettings& settings, Journal& journal)
        : NotchOverlayController(settings, std::make_unique<FakeRecognizer>(settings, journal)),
          m_journal(journal)
    {
    }
    void show(const QString& text, bool hasNext, std::function<void()> done) override
    {
        m_journal << QStringLiteral("overlay.show %1 next=%2").arg(text).arg(hasNext);
        // A second show() overwrites the stored completion without running it. The test of a
        // reading started during a director session depends on this.
        m_onComplete = std::move(done);
        // The content is still written, because tests read words and counts from overlayContent().
        setContentText(text, hasNext);
    }
    void updateContent(const QString& text, bool hasNext) override
    {
        m_journal << QStringLiteral("overlay.update %1 next=%2").arg(text).arg(hasNext);
        setContentText(text, hasNext);
    }
    // Runs the completion at once, as the real controller does after its teardown.
    void dismiss() override
    {
        m_journal << "overlay.dismiss";
        // The completion is taken out before it runs, so a dismiss() called from inside it, or a
        // later one, finds nothing and cannot end the same reading twice.
        if (auto done = std::exchange(m_onComplete, nullptr))
            done();
    }

private:
    Journal& m_journal;
};

class FakeExternal : public ExternalDisplayController {
public:
    FakeExternal(NotchSettings& settings, Journal& journal)
        : ExternalDisplayController(settings), m_journal(journal)
    {
    }
    void show(SpeechRecognizer* r, const QStringList& words, qint64 total, bool hasNext) override
    {
        m_journal
            << QStringLiteral("external.show %1 %2 next=%3").arg(words.join('|')).arg(total).arg(hasNext);
        // The base runs as well, since tests read the external display's words and length from its
        // overlayContent(). hide() is only journaled.
        ExternalDisplayController::show(r, words, total, hasNext);
    }
    void hide() override { m_journal << "external.hide"; }

private:
    Journal& m_journal;
};

class FakeViewer : public BrowserServer {
public:
    FakeViewer(NotchSettings& settings, Journal& journal) : BrowserServer(settings), m_journal(journal) {}
    // Takes the place of a real listener: hasHttpListener() reports it, and a test may set it
    // directly to pretend the server is already running without journal entries.
    bool listening = false;
    // The journal says only that a broadcast took place; the states themselves are kept here so
    // that their fields can be compared.
    QList<BrowserState> sent;
    bool hasHttpListener() const override { return listening; }
    void stop() override
    {
        listening = false;
        m_journal << "viewer.stop";
    }
    void startHttpListener() override
    {
        listening = true;
        m_journal << "viewer.http";
    }
    // Leaves listening alone: the HTTP listener is the one that hasHttpListener() reports.
    void startWebSocketListener() override { m_journal << "viewer.websocket"; }
    void startBroadcastTimer() override { m_journal << "viewer.timer"; }
    void stopBroadcastTimer() override { m_journal << "viewer.stopTimer"; }
    void broadcast(const BrowserState& state) override
    {
        sent << state;
        m_journal << "viewer.broadcast";
    }

private:
    Journal& m_journal;
};

class FakeDirector : public DirectorServer {
public:
    FakeDirector(NotchSettings& settings, Journal& journal) : DirectorServer(settings), m_journal(journal) {}
    bool listening = false;
    QList<DirectorState> sent;
    bool hasHttpListener() const override { return listening; }
    void stop() override
    {
        listening = false;
        m_journal << "director.stop";
    }
    void startHttpListener() override
    {
        listening = true;
        m_journal << "director.http";
    }
    void startWebSocketListener() override { m_journal << "director.websocket"; }
    void startBroadcastTimer() override { m_journal << "director.timer"; }
    void stopBroadcastTimer() override { m_journal << "director.stopTimer"; }
    // Kept in sent but not journaled, unlike the viewer's broadcasts, so whole-journal comparisons
    // do not show the director's states.
    void broadcast(const DirectorState& state) override { sent << state; }
    // Receivers of each command; 1 when wired once.
    QList<int> wiring() const
    {
        // receivers() is a protected member of QObject, so the count has to be taken inside a
        // subclass.
        return {receivers(SIGNAL(setTextRequested(QString))),
                receivers(SIGNAL(updateTextRequested(QString, qint64))), receivers(SIGNAL(stopRequested()))};
    }

private:
    Journal& m_journal;
};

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
    void sessionEndWithoutViewerListenerStillEndsTheFeed();
    void viewerIsFedWhileListening();
    void unsavedRuleUsesCanonicalEquivalence();
    void readingAsksToHideTheMainWindows();
    void browserSwitch_data();
    void browserSwitch();
    void directorSwitchStartsWithFreshTokens();
    void directorSessionForcesWordTrackingAndRestores();
    void directorEditKeepsThePosition();
    void directorReadingHasOnePage();
    void readingStartedDuringADirectorSessionEndsIt();

private:
    QuilloraService& make();

    // The fakes hold references to this list. It stands before m_service, so it is destroyed after
    // the service and the fakes in it, and init() clears it in place.
    Journal m_journal;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<NotchSettings> m_settings;
    std::unique_ptr<QuilloraService> m_service;
    // This pointer and the two below are owned by m_service. make() sets them, and they may be
    // used until cleanup() destroys the service.
    FakeOverlay* m_overlay = nullptr;
    FakeViewer* m_viewer = nullptr;
    FakeDirector* m_director = nullptr;
};

void QuilloraServiceTest::init()
{
    m_journal.clear();
    // cleanup() has already dropped the settings of the test before, so replacing the directory
    // here does not pull the file from under a living store.
    m_dir = std::make_unique<QTemporaryDir>();
    m_settings = std::make_unique<NotchSettings>(
        std::make_unique<QSettingsBackend>(m_dir->filePath(QStringLiteral("orvale.conf"))));
}

void QuilloraServiceTest::cleanup()
{
    // The service and its parts were built on a reference to *m_settings, so they have to go
    // before the store does.
    m_service.reset();
    m_settings.reset();
}

// Builds the service under test with a fake in each of its four parts. A test that changes
// settings or emits director signals calls this first, since the service has to exist to respond.
QuilloraService& QuilloraServiceTest::make()
{
    auto overlay = std::make_unique<FakeOverlay>(*m_settings, m_journal);
    auto viewer = std::make_unique<FakeViewer>(*m_settings, m_journal);
    auto director = std::make_unique<FakeDirector>(*m_settings, m_journal);
    // The plain pointers are taken before the unique pointers are moved into Parts, which leaves
    // the local ones null. The external display is not kept; tests reach it through the service.
    m_overlay = overlay.get();
    m_viewer = viewer.get();
    m_director = director.get();
    m_service = std::make_unique<QuilloraService>(
        *m_settings,
        QuilloraService::Parts{std::move(overlay), std::make_unique<FakeExternal>(*m_settings, m_journal),
                               std::move(viewer), std::move(director)});
    return *m_service;
}

void QuilloraServiceTest::everyPartItMakesReadsItsStore()
{
    // With empty Parts the service makes its own collaborators. Addresses are compared, so a
    // second store with equal values would not pass.
    QuilloraService service(*m_settings, QuilloraService::Parts{});
    QCOMPARE(&service.overlayController().settings(), m_settings.get());
    QCOMPARE(&service.overlayController().speechRecognizer().settings(), m_settings.get());
}

void QuilloraServiceTest::nextPageSkipsBlankPages()
{
    QuilloraService& service = make();
    // Pages 1 and 2 are empty or only whitespace, so one step leads from index 0 to index 3. There
    // is nothing after it, and a further step stays at 3.
    service.setPages({"first", "", "  \n\t", "last"});
    QVERIFY(service.hasNextPage());
    service.advanceToNextPage();
    QCOMPARE(service.currentPageIndex(), qint64(3));
    QVERIFY(!service.hasNextPage());
    service.advanceToNextPage();
    QCOMPARE(service.currentPageIndex(), qint64(3));
}

void QuilloraServiceTest::currentPageBeyondTheEnd()
{
    QuilloraService& service = make();
    service.setPages({"a", "b"});
    // An index outside the list is accepted by the setter and reads as empty text: 5 does not fall
    // back to "b", nor -3 to "a".
    service.setCurrentPageIndex(5);
    QCOMPARE(service.currentPageText(), QString());
    QVERIFY(!service.hasNextPage());
    service.setCurrentPageIndex(-3);
    QCOMPARE(service.currentPageText(), QString());
}

void QuilloraServiceTest::blankTextsChangeNothing()
{
    QuilloraService& service = make();
    service.setPages({" \n "});
    service.readText(QStringLiteral("  \n\t"));
    service.readCurrentPage();
    // Neither a blank text nor a blank current page reaches a collaborator, marks a page as read
    // or sets launchedExternally().
    QVERIFY(m_journal.isEmpty());
    QVERIFY(!service.launchedExternally());
    QVERIFY(service.readPages().isEmpty());
}

void QuilloraServiceTest::readCurrentPageRunsTheRoad()
{
    QuilloraService& service = make();
    // The page is trimmed before it is shown, so "Hello there" counts 5+1+5 = 11 characters in the
    // external display's entry below.
    service.setPages({"  Hello there \n", "next page"});
    int ended = 0;
    service.onOverlayDismissed = [&] { ++ended; };

    service.readCurrentPage();
    QVERIFY(service.launchedExternally());
    QCOMPARE(service.readPages(), QSet<qint64>{0});
    // The overlay is shown before the external display. No viewer entry appears, because its
    // listener is off.
    QCOMPARE(m_journal, (Journal{"overlay.show Hello there next=1", "external.show Hello|there 11 next=1"}));
    const OverlayContent& content = service.overlayController().overlayContent();
    QCOMPARE(content.pageCount(), qint64(2));
    QCOMPARE(content.pagePreviews(), (QStringList{"Hello there", "next page"}));

    m_journal.clear();
    // The end is reached through the completion stored by show(). The external display and the
    // viewer are told even though the viewer never listened, and onOverlayDismissed runs once.
    service.overlayController().dismiss();
    QCOMPARE(m_journal,
             (Journal{"overlay.dismiss", "external.hide", "viewer.stopTimer", "viewer.broadcast"}));
    QCOMPARE(ended, 1);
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
    service.setPages({"a", "   ", "c"});
    // Listening is switched on so that a refusal coming too late would show: a pause begun before
    // the target was checked would leave recognizer entries in the journal and the flag off.
    service.overlayController().speechRecognizer().setIsListening(true);
    service.goToPage(index);
    QCOMPARE(service.currentPageIndex(), qint64(0));
    QVERIFY(m_journal.isEmpty());
    QVERIFY(service.overlayController().speechRecognizer().isListening());
}

void QuilloraServiceTest::pageChangeWhileListeningPausesAndResumes()
{
    QuilloraService& service = make();
    service.setPages({"one", "two words", "three"});
    service.readCurrentPage();
    SpeechRecognizer& recognizer = service.overlayController().speechRecognizer();
    recognizer.setIsListening(true);
    m_journal.clear();

    service.goToPage(1);
    // The order matters: listening is off before the cleanup (listening=0), the audio engine stops
    // next, and only then does the text change. Resuming is not in this list, because it comes
    // later. The external display is updated without another external.show.
    QCOMPARE(m_journal, (Journal{"recognizer.cleanup listening=0", "recognizer.stopAudioEngine",
                                 "overlay.update two words next=1"}));
    QCOMPARE(service.currentPageIndex(), qint64(1));
    QCOMPARE(service.readPages(), (QSet<qint64>{0, 1}));
    const OverlayContent& external = service.externalDisplayController().overlayContent();
    QCOMPARE(external.words(), (QStringList{"two", "words"}));
    QCOMPARE(external.totalCharCount(), qint64(9));

    QTRY_COMPARE(m_journal.count("recognizer.resume"), 1);
    // The first wait ends as soon as one resume is seen; these 400 ms give a second one the time
    // to appear.
    QTest::qWait(400);
    QCOMPARE(m_journal.count("recognizer.resume"), 1);
}

void QuilloraServiceTest::pageChangeWhileIdleSchedulesNothing()
{
    QuilloraService& service = make();
    service.setPages({"one", "two"});
    service.goToPage(1);
    // A scheduled resume would come from the event loop, so the loop has to run for a while before
    // its absence means something.
    QTest::qWait(400);
    QCOMPARE(m_journal.count("recognizer.resume"), 0);
    // The pause is left out as well: changing the page while idle touches the recognizer in no way
    // the fake records.
    QCOMPARE(m_journal.filter("recognizer.").count(), 0);
}

void QuilloraServiceTest::previews_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("preview");
    // Each "é" is two code points, so a code-unit cut would show in these rows.
    const QString e = QString::fromUtf8("e\u0301");
    // Forty repeats are 80 code units but 40 characters as a reader sees them, so nothing is cut.
    // With forty-one, 82 units, the preview keeps the first 80 and adds one ellipsis.
    QTest::newRow("forty characters unchanged") << e.repeated(40) << e.repeated(40);
    QTest::newRow("forty-one characters cut") << e.repeated(41) << e.repeated(40) + QChar(0x2026);
    QTest::newRow("blank page") << " \n "
                                << "";
    // The raw page has 43 characters, 40 after trimming. Counting before trimming would wrongly
    // cut it.
    QTest::newRow("trimmed before counting") << "  " + QString("x").repeated(40) + "\n"
                                             << QString("x").repeated(40);
}

void QuilloraServiceTest::previews()
{
    QFETCH(QString, page);
    QFETCH(QString, preview);
    QCOMPARE(QuilloraService::pagePreview(page), preview);
}

void QuilloraServiceTest::sessionEndWithoutViewerListenerStillEndsTheFeed()
{
    QuilloraService& service = make();
    service.readText(QStringLiteral("hello"));
    QCOMPARE(m_journal.filter("viewer.").count(), 0);
    QVERIFY(!m_viewer->feed().contentActive);

    // readText() left the feed inactive, so it is made active by hand; otherwise the check after
    // readingEnded() would pass without anything having been done.
    m_viewer->setFeed({.contentActive = true});
    service.readingEnded();
    QVERIFY(!m_viewer->feed().contentActive);
    QCOMPARE(m_viewer->sent.size(), 1);
    const BrowserState& final = m_viewer->sent.first();
    // This comparison follows whatever inactive() returns, so the checks after it pin down single
    // fields: not active, words highlighted, white text.
    QCOMPARE(final, BrowserState::inactive());
    QVERIFY(!final.isActive);
    QVERIFY(final.highlightWords);
    QCOMPARE(final.fontColor, QStringLiteral("#ffffff"));
}

void QuilloraServiceTest::viewerIsFedWhileListening()
{
    QuilloraService& service = make();
    // Set directly, so the server counts as running without start entries in the journal.
    m_viewer->listening = true;
    service.setPages({"alpha beta", "gamma"});
    service.readCurrentPage();
    QCOMPARE(m_viewer->feed().words, (QStringList{"alpha", "beta"}));
    QCOMPARE(m_viewer->feed().totalCharCount, qint64(10));
    QVERIFY(m_viewer->feed().hasNextPage);
    QVERIFY(m_viewer->feed().contentActive);
    QCOMPARE(m_viewer->feed().speechRecognizer.data(), &service.overlayController().speechRecognizer());
    QCOMPARE(m_journal.count("viewer.timer"), 1);

    BrowserFeed moved = m_viewer->feed();
    // The progress is moved away from 0.0 so that the page change can be seen to reset it.
    moved.timerWordProgress = 1.5;
    m_viewer->setFeed(moved);
    service.advanceToNextPage();
    QCOMPARE(m_viewer->feed().words, (QStringList{"gamma"}));
    QCOMPARE(m_viewer->feed().timerWordProgress, 0.0);
    QVERIFY(!m_viewer->feed().hasNextPage);
    // Still 1 after the page change: the new page goes into the feed while the timer from the
    // start of the reading carries on.
    QCOMPARE(m_journal.count("viewer.timer"), 1);
}

void QuilloraServiceTest::unsavedRuleUsesCanonicalEquivalence()
{
    QuilloraService& service = make();
    QVERIFY(!service.hasUnsavedChanges());
    // The saved page has é as one code point and the open page has e followed by a combining
    // accent. The two are canonically equivalent, so they count as the same text, whereas one more
    // page is a change even when it is empty.
    service.setSavedPages({QString::fromUtf8("caf\u00e9")});
    service.setPages({QString::fromUtf8("cafe\u0301")});
    QVERIFY(!service.hasUnsavedChanges());
    service.setPages({QString::fromUtf8("cafe\u0301"), ""});
    QVERIFY(service.hasUnsavedChanges());
}

void QuilloraServiceTest::readingAsksToHideTheMainWindows()
{
    QuilloraService& service = make();
    // The spy is attached before both readings, so its count shows that the blank text asked for
    // nothing and the real one asked once.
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
    QTest::addColumn<Journal>("calls");
    // What happens depends on whether the server listens and on the value assigned. A start goes
    // through stop first, and an off calls stop even when nothing listens.
    QTest::newRow("on while listening leaves it alone") << true << true << Journal{};
    QTest::newRow("on while stopped starts both listeners")
        << false << true << Journal{"viewer.stop", "viewer.http", "viewer.websocket"};
    QTest::newRow("off while stopped still stops") << false << false << Journal{"viewer.stop"};
    QTest::newRow("off while listening stops") << true << false << Journal{"viewer.stop"};
}

void QuilloraServiceTest::browserSwitch()
{
    QFETCH(bool, listening);
    QFETCH(bool, assigned);
    QFETCH(Journal, calls);
    // The service has to exist before the setting is assigned, as it is the one that acts on the
    // change.
    make();
    m_viewer->listening = listening;
    m_settings->setBrowserServerEnabled(assigned);
    QCOMPARE(m_journal, calls);
}

void QuilloraServiceTest::directorSwitchStartsWithFreshTokens()
{
    make();
    // Turning the mode on starts the server, and a token of 64 lowercase hex digits is there as
    // soon as the assignment returns.
    m_settings->setDirectorModeEnabled(true);
    const QString first = m_director->authToken();
    QCOMPARE(first.size(), 64);
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(first).hasMatch());
    // One receiver each for setting a text, updating it and stopping; a second connection would
    // carry out a command twice.
    QCOMPARE(m_director->wiring(), (QList<int>{1, 1, 1}));

    // Assigning true again while running keeps the token.
    m_settings->setDirectorModeEnabled(true);
    QCOMPARE(m_director->authToken(), first);
    m_settings->setDirectorModeEnabled(false);
    QVERIFY(!m_director->listening);
    m_settings->setDirectorModeEnabled(true);
    // Going off and on again is a new start, so the earlier token no longer matches.
    QVERIFY(m_director->authToken() != first);
}

void QuilloraServiceTest::directorSessionForcesWordTrackingAndRestores()
{
    QuilloraService& service = make();
    m_settings->setDirectorModeEnabled(true);
    service.setPages({"my own script", "page two"});
    service.setCurrentPageIndex(1);
    // A mode other than wordTracking is needed here, or neither the forced change nor the return
    // to it could be seen.
    m_settings->setListeningMode(ListeningMode::classic);
    int ended = 0;
    service.onOverlayDismissed = [&] { ++ended; };

    // A blank text begins no session. The signal is emitted directly, as if a connected director
    // had sent the command.
    emit m_director->setTextRequested(QStringLiteral("   "));
    QVERIFY(!service.directorIsReading());

    emit m_director->setTextRequested(QStringLiteral(" Director text "));
    QVERIFY(service.directorIsReading());
    // The director reads their own page; the user's pages are never theirs.
    QCOMPARE(service.directorSession()->text(), QStringLiteral("Director text"));
    QCOMPARE(service.pages(), (QStringList{"my own script", "page two"}));
    QCOMPARE(m_settings->listeningMode(), ListeningMode::wordTracking);
    // Unlike readCurrentPage(), a director's reading does not set launchedExternally().
    QVERIFY(!service.launchedExternally());
    QVERIFY(m_director->feed().contentActive);
    QCOMPARE(m_director->feed().words, (QStringList{"Director", "text"}));

    // A second text keeps the mode remembered by the first.
    emit m_director->setTextRequested(QStringLiteral("Second text"));
    emit m_director->stopRequested();
    QVERIFY(!service.directorIsReading());
    // Had the second text remembered the mode current at that time, wordTracking would come back
    // here instead of classic.
    QCOMPARE(m_settings->listeningMode(), ListeningMode::classic);
    QCOMPARE(service.pages(), (QStringList{"my own script", "page two"}));
    QCOMPARE(service.currentPageIndex(), qint64(1));
    QVERIFY(!m_director->feed().contentActive);
    QCOMPARE(m_director->sent.last(), DirectorState::inactive());
    // The end of a director's session does not run onOverlayDismissed, which readCurrentPage()
    // does run on dismissal.
    QCOMPARE(ended, 0);
}

void QuilloraServiceTest::directorReadingHasOnePage()
{
    QuilloraService& service = make();
    m_settings->setDirectorModeEnabled(true);
    service.setPages({"my own script", "page two"});
    // The user's own reading goes first, so the overlay holds two pages and an open picker that
    // the director's text has to replace.
    service.readCurrentPage();
    OverlayContent& overlay = service.overlayController().overlayContent();
    QCOMPARE(overlay.pageCount(), qint64(2));
    overlay.setShowPagePicker(true);
    // The director's text replaces the user's reading: their one page, with no page button and
    // no picker of the user's pages.
    emit m_director->setTextRequested(QStringLiteral("Director text"));
    QCOMPARE(overlay.pageCount(), qint64(1));
    QVERIFY(!overlay.showPagePicker());
    QCOMPARE(overlay.words(), (QStringList{"Director", "text"}));
}

void QuilloraServiceTest::directorEditKeepsThePosition()
{
    QuilloraService& service = make();
    m_settings->setDirectorModeEnabled(true);
    // An edit has nothing to change before a text has been set, so it must not reach the
    // recognizer.
    emit m_director->updateTextRequested(QStringLiteral("ignored without a session"), 0);
    QCOMPARE(m_journal.filter("recognizer.updateText").count(), 0);

    emit m_director->setTextRequested(QStringLiteral("one two three"));
    // Four characters are "one ", so the place is at the start of "two", ahead of the words that
    // the edit changes.
    service.overlayController().speechRecognizer().setRecognizedCharCount(4);
    m_journal.clear();
    emit m_director->updateTextRequested(QStringLiteral("one two four five"), 4);
    // The recognizer's entry is the only one: an edit goes through neither overlay.show nor
    // overlay.update, yet the words below are new on the overlay. The length is 3+1+3+1+4+1+4 = 17
    // on the external display and in the director's feed alike.
    QCOMPARE(m_journal, Journal{"recognizer.updateText one two four five 4"});
    QCOMPARE(service.overlayController().overlayContent().words(),
             (QStringList{"one", "two", "four", "five"}));
    QCOMPARE(service.externalDisplayController().overlayContent().totalCharCount(), qint64(17));
    QCOMPARE(m_director->feed().totalCharCount, qint64(17));
}

void QuilloraServiceTest::readingStartedDuringADirectorSessionEndsIt()
{
    QuilloraService& service = make();
    m_settings->setDirectorModeEnabled(true);
    service.setPages({"mine"});
    // Differs from the wordTracking that a director's session forces, so getting it back below
    // proves that the session was ended properly.
    m_settings->setListeningMode(ListeningMode::silencePaused);
    emit m_director->setTextRequested(QStringLiteral("theirs"));

    // The new session replaces the director's completion, so the director's end happens now.
    service.readText(QStringLiteral("from a link"));
    // FakeOverlay::show() drops the former completion without running it, so a service that waited
    // for that completion would still report the director as reading and keep the forced mode.
    QVERIFY(!service.directorIsReading());
    QCOMPARE(m_settings->listeningMode(), ListeningMode::silencePaused);
    QCOMPARE(service.pages(), QStringList{"mine"});
    QVERIFY(!m_director->feed().contentActive);
}

QTEST_MAIN(QuilloraServiceTest)
#include "tst_quilloraservice.moc"
