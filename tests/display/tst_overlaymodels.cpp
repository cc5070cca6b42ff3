/*
 * Pins down when the overlay's content model notifies and when the frame tracker moves its panel.
 * The two treat an equal assignment differently: the model stays silent, while the tracker is
 * silent too but still puts the panel back in place. Signal spies count the notifications, and the
 * panel's geometry shows the framing.
 */
#include "orvale/display/NotchFrameTracker.h"
#include "orvale/display/OverlayContent.h"

#include <QSignalSpy>
#include <QTest>
#include <QWidget>

namespace {

// Counts how often the tracker re-frames it.
class FramedPanel : public QWidget {
public:
    int moves = 0;

protected:
    void moveEvent(QMoveEvent*) override { ++moves; }
};

} // namespace

class OverlayModelsTest : public QObject {
    Q_OBJECT
private slots:
    void equalAssignmentsNotifyNobody();
    void jumpRequestSurvivesAnEqualAssignment();
    void trackerFramesThePanelFromTheTopEdge();
    void trackerReframesOnEveryAssignment();
    void trackerWithoutPanelOnlyStores();
};

void OverlayModelsTest::equalAssignmentsNotifyNobody()
{
    OverlayContent content;
    QSignalSpy words(&content, &OverlayContent::wordsChanged);
    QSignalSpy total(&content, &OverlayContent::totalCharCountChanged);
    QSignalSpy previews(&content, &OverlayContent::pagePreviewsChanged);

    content.setWords({"one", "two"});
    content.setWords({"one", "two"});
    QCOMPARE(words.count(), 1);
    // The lists differ in one letter of one word, so the comparison is by content and not by
    // length.
    content.setWords({"one", "too"});
    QCOMPARE(words.count(), 2);
    QCOMPARE(total.count(), 0);
    QCOMPARE(previews.count(), 0);

    // One page is the initial value, so the very first assignment can already be an equal one.
    QCOMPARE(content.pageCount(), qint64(1));
    QSignalSpy pageCount(&content, &OverlayContent::pageCountChanged);
    content.setPageCount(1);
    QCOMPARE(pageCount.count(), 0);
}

void OverlayModelsTest::jumpRequestSurvivesAnEqualAssignment()
{
    OverlayContent content;
    QSignalSpy jump(&content, &OverlayContent::jumpToPageIndexChanged);
    content.setJumpToPageIndex(2);
    content.setJumpToPageIndex(2);
    QCOMPARE(jump.count(), 1);
    QCOMPARE(content.jumpToPageIndex(), std::optional<qint64>(2));
    // The request stays set until it is cleared. Asking for the same page twice needs this reset
    // in between, or the second request raises no signal.
    content.setJumpToPageIndex(std::nullopt);
    QCOMPARE(jump.count(), 2);
    QVERIFY(!content.jumpToPageIndex());
}

void OverlayModelsTest::trackerFramesThePanelFromTheTopEdge()
{
    QWidget panel;
    NotchFrameTracker tracker;
    tracker.setScreenMidX(756);
    tracker.setScreenTop(0);
    tracker.setPanel(&panel);
    tracker.setVisibleWidth(340);
    tracker.setVisibleHeight(250);
    // The panel is centred on the anchor: 756 − 340 / 2 = 586, with its top edge at the screen's
    // top.
    QCOMPARE(panel.geometry(), QRect(586, 0, 340, 250));

    // Moving the anchor alone moves nothing until the size is assigned again.
    tracker.setScreenMidX(1000);
    QCOMPARE(panel.geometry().x(), 586);
}

void OverlayModelsTest::trackerReframesOnEveryAssignment()
{
    FramedPanel panel;
    panel.setGeometry(0, 0, 10, 10);
    panel.show();
    NotchFrameTracker tracker;
    tracker.setPanel(&panel);
    tracker.setScreenMidX(500);
    QSignalSpy height(&tracker, &NotchFrameTracker::visibleHeightChanged);
    tracker.setVisibleHeight(37);
    // 37 is the height the tracker starts with, so no signal is raised, yet the panel is framed.
    // The width was never assigned either: its initial 200 gives x 500 − 100 = 400.
    QCOMPARE(height.count(), 0);
    QCOMPARE(panel.geometry(), QRect(400, 0, 200, 37));
    // An equal assignment still re-frames: a panel moved by anyone else snaps back.
    panel.move(5, 5);
    tracker.setVisibleHeight(37);
    QCOMPARE(panel.geometry(), QRect(400, 0, 200, 37));
}

void OverlayModelsTest::trackerWithoutPanelOnlyStores()
{
    // Declared outside the block so that it outlives the panel and has to forget it.
    NotchFrameTracker tracker;
    {
        QWidget panel;
        tracker.setPanel(&panel);
    }
    // The tracker drops its pointer when the panel is destroyed; otherwise the assignments below
    // would frame a dead widget.
    QCOMPARE(tracker.panel(), nullptr);
    tracker.setVisibleHeight(120);
    tracker.setVisibleWidth(300);
    QCOMPARE(tracker.visibleHeight(), 120.0);
    QCOMPARE(tracker.visibleWidth(), 300.0);
}

QTEST_MAIN(OverlayModelsTest)
#include "tst_overlaymodels.moc"
