// Each surface adapter over the real controller or server it drives.
#include "remote/RemoteTestSupport.h"
#include "support/FreePorts.h"
#include "support/TestSettings.h"

#include "orvale/app/ExternalDisplaySurface.h"
#include "orvale/app/OverlaySurface.h"
#include "orvale/app/ViewerSurface.h"
#include "orvale/display/ExternalDisplayController.h"
#include "orvale/display/NotchOverlayController.h"
#include "orvale/remote/BrowserServer.h"
#include "orvale/speech/SpeechRecognizer.h"

#include <QTest>

using testsupport::TestSettings;

// The adapters write into real objects, so the tests read the result back from what those objects
// hold: the overlay's content, the recognizer's position, the server's feed. Settings come first,
// then the controller or server, then the surface, because each is constructed from what stands
// before it.
class PromptSurfacesTest : public QObject {
    Q_OBJECT
private slots:
    void overlayWritesTheStrip_data();
    void overlayWritesTheStrip();
    void overlayRevisionKeepsTheReadingPosition();
    void externalDisplayTakesEveryPage();
    void viewerIsFedOnlyWhileListening();
    void viewerEndReachesConnectedViewers();
};

void PromptSurfacesTest::overlayWritesTheStrip_data()
{
    QTest::addColumn<qint64>("pageCount");
    QTest::addColumn<bool>("pickerAfter");
    QTest::newRow("several pages keep the picker") << qint64(3) << true;
    // The one page of a director's reading has no picker of the user's pages.
    QTest::newRow("one page closes the picker") << qint64(1) << false;
}

void PromptSurfacesTest::overlayWritesTheStrip()
{
    QFETCH(qint64, pageCount);
    QFETCH(bool, pickerAfter);
    TestSettings settings;
    NotchOverlayController controller(settings);
    OverlaySurface surface(controller);
    OverlayContent& content = controller.overlayContent();
    // The picker is opened first, so that the one-page row can show turnTo() closing it and the
    // other row can show it left open.
    content.setShowPagePicker(true);
    QStringList previews;
    for (qint64 i = 0; i < pageCount; ++i)
        previews.append(QStringLiteral("page %1").arg(i));
    // The next-page flag and the strip both follow pageCount: a count of 3 gives a next page and
    // the previews "page 0" to "page 2".
    surface.turnTo(PublishedPage::fromText(
        QStringLiteral("page 0"), pageCount > 1,
        PageStrip{.pageCount = pageCount, .currentPageIndex = 0, .previews = previews}));
    QCOMPARE(content.pageCount(), pageCount);
    QCOMPARE(content.currentPageIndex(), qint64(0));
    QCOMPARE(content.pagePreviews(), previews);
    QCOMPARE(content.showPagePicker(), pickerAfter);

    // A page without a strip leaves the page fields as they are.
    surface.turnTo(PublishedPage::fromText(QStringLiteral("other"), false));
    QCOMPARE(content.pageCount(), pageCount);
    QCOMPARE(content.pagePreviews(), previews);
}

void PromptSurfacesTest::overlayRevisionKeepsTheReadingPosition()
{
    TestSettings settings;
    NotchOverlayController controller(settings);
    OverlaySurface surface(controller);
    SpeechRecognizer& recognizer = controller.speechRecognizer();
    recognizer.start(QStringLiteral("one two three four"));
    // Eight characters are "one two ", so the reading stands at the start of "three".
    recognizer.setRecognizedCharCount(8);

    surface.revise(PublishedPage::fromText(QStringLiteral("one two tree four five"), false));
    // The edit begins at character 8, so the part already read is the same in both texts and the
    // position can stay. The new length is 3+1+3+1+4+1+4+1+4 = 22.
    QCOMPARE(recognizer.recognizedCharCount(), qint64(8));
    QCOMPARE(controller.overlayContent().words(), (QStringList{"one", "two", "tree", "four", "five"}));
    QCOMPARE(controller.overlayContent().totalCharCount(), qint64(22));
    QVERIFY(!controller.overlayContent().hasNextPage());
    // A shorter text limits the position.
    surface.revise(PublishedPage::fromText(QStringLiteral("one"), false));
    // "one" has three characters, so the position comes down from 8 to 3, the end of the text.
    QCOMPARE(recognizer.recognizedCharCount(), qint64(3));
}

// turnTo() and revise() both replace the words, the length and the next-page flag together. The
// length counts the spaces between words: "two words" is 3+1+5 = 9, and " more" brings it to 14.
void PromptSurfacesTest::externalDisplayTakesEveryPage()
{
    TestSettings settings;
    ExternalDisplayController controller(settings);
    SpeechRecognizer recognizer(settings);
    ExternalDisplaySurface surface(controller, recognizer);
    const OverlayContent& content = controller.overlayContent();
    surface.turnTo(PublishedPage::fromText(QStringLiteral("two words"), true));
    QCOMPARE(content.words(), (QStringList{"two", "words"}));
    QCOMPARE(content.totalCharCount(), qint64(9));
    QVERIFY(content.hasNextPage());
    surface.revise(PublishedPage::fromText(QStringLiteral("two words more"), false));
    QCOMPARE(content.words(), (QStringList{"two", "words", "more"}));
    QCOMPARE(content.totalCharCount(), qint64(14));
    QVERIFY(!content.hasNextPage());
}

void PromptSurfacesTest::viewerIsFedOnlyWhileListening()
{
    TestSettings settings;
    // The server opens an HTTP and a WebSocket listener, so it needs a pair of free ports.
    settings.setBrowserServerPort(quint16(testsupport::freePortPair()));
    BrowserServer server(settings);
    SpeechRecognizer recognizer(settings);
    ViewerSurface surface(server, recognizer);

    // Without a listener, begin() leaves the feed empty and starts no timer.
    surface.begin(PublishedPage::fromText(QStringLiteral("hello"), false));
    QVERIFY(server.feed().words.isEmpty());
    QVERIFY(!server.feed().contentActive);
    QVERIFY(!server.hasBroadcastTimer());
    // The end of a reading always ends the feed, listening or not.
    server.setFeed({.contentActive = true});
    surface.end();
    QVERIFY(!server.feed().contentActive);

    // With the listeners up, begin() fills the feed and starts the broadcast timer.
    server.startHttpListener();
    server.startWebSocketListener();
    QVERIFY(server.hasHttpListener());
    surface.begin(PublishedPage::fromText(QStringLiteral("alpha beta"), true));
    QCOMPARE(server.feed().words, (QStringList{"alpha", "beta"}));
    QCOMPARE(server.feed().totalCharCount, qint64(10));
    QVERIFY(server.feed().hasNextPage);
    QVERIFY(server.feed().contentActive);
    // The feed refers to the very recognizer given to the surface, which is why the addresses are
    // compared.
    QCOMPARE(server.feed().speechRecognizer.data(), &recognizer);
    QVERIFY(server.hasBroadcastTimer());

    // A new page must not begin with the progress of the old one. The progress is moved to 1.5
    // first, because a feed still at 0.0 would pass the check below even if turnTo() left it
    // alone.
    BrowserFeed moved = server.feed();
    moved.timerWordProgress = 1.5;
    server.setFeed(moved);
    surface.turnTo(PublishedPage::fromText(QStringLiteral("gamma"), false));
    QCOMPARE(server.feed().words, QStringList{"gamma"});
    QCOMPARE(server.feed().timerWordProgress, 0.0);
    QVERIFY(!server.feed().hasNextPage);
    QVERIFY(server.hasBroadcastTimer());
    surface.end();
    QVERIFY(!server.feed().contentActive);
    QVERIFY(!server.hasBroadcastTimer());
}

void PromptSurfacesTest::viewerEndReachesConnectedViewers()
{
    TestSettings settings;
    settings.setBrowserServerPort(quint16(testsupport::freePortPair()));
    BrowserServer server(settings);
    SpeechRecognizer recognizer(settings);
    ViewerSurface surface(server, recognizer);
    server.startHttpListener();
    server.startWebSocketListener();
    surface.begin(PublishedPage::fromText(QStringLiteral("alpha beta"), false));
    remotetest::Client viewer;
    viewer.open(server.webSocketPort());
    QVERIFY(viewer.waitOpen());
    // The client can be open before the server has counted it, and an end() sent in between could
    // miss this viewer.
    QTRY_COMPARE(server.connectionCount(), 1);
    // What has come so far is dropped, so a match below was received after this point.
    viewer.messages.clear();

    surface.end();
    // The exact encoded text is looked for, so a difference in one encoded field fails; contains()
    // allows other states to arrive around it.
    const QString inactive = QString::fromUtf8(BrowserServer::encode(BrowserState::inactive()));
    QTRY_VERIFY(viewer.messages.contains(inactive));
}

QTEST_MAIN(PromptSurfacesTest)
#include "tst_promptsurfaces.moc"
