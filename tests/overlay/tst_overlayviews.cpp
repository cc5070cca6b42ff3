/*
 * Checks the overlay views and the helpers they are built on: functions for text, buttons, plates
 * and drags, then live pinned and floating views on a faked recogniser. Animations run in real
 * time here, so tests that click first wait until the view has appeared. Clicks go through the hit
 * layer: a view is rendered with grab, its clickable rectangles are read from the layer, and the
 * mouse is sent to their centres. Results are read back from the recogniser and the content, which
 * the views both follow and write to.
 */
#include "OverlayFixtures.h"

#include "orvale/core/SharedColors.h"
#include "orvale/display/NotchFrameTracker.h"
#include "orvale/display/OverlayContent.h"
#include "orvale/display/overlay/FloatingOverlayView.h"
#include "orvale/display/overlay/NotchOverlayView.h"
#include "orvale/display/overlay/OverlayControls.h"
#include "orvale/display/views/ElapsedTimeView.h"
#include "orvale/display/views/PromptProgressDriver.h"
#include "orvale/display/views/SpeechScrollView.h"

#include <QApplication>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

using namespace OverlayControls;

namespace {

// Splitting keeps empty pieces, so a double space would give an empty word; the text passed in has
// single spaces.
QStringList words(const char* text)
{
    return QString::fromUtf8(text).split(QLatin1Char(' '));
}

struct ViewFixture {
    ViewFixture()
    {
        content.setWords(words("one two three"));
        // 3 + 1 + 3 + 1 + 5 = 13, the words joined by single spaces. It is set apart from the
        // words, so a change to the text has to change this number and the 13 that tests pass as
        // the recognised count.
        content.setTotalCharCount(13);
    }
    SettingsFixture s;
    RecognizerFakes fakes;
    // Uses s and fakes, so it must stay declared after them.
    SpeechRecognizer recognizer{s.settings, fakes.parts()};
    OverlayContent content;
};

} // namespace

class TestOverlayViews : public QObject {
    Q_OBJECT

private slots:
    void lastWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("expected");
        QTest::newRow("six words keep three") << "a b c d e f" << 3 << "d e f";
        // If empty pieces counted as words, the split would be a, b, c, an empty one, d, e, and
        // the last three would lose the c.
        QTest::newRow("double space dropped") << "a b c  d e" << 3 << "c d e";
        QTest::newRow("fewer than asked") << "a b" << 5 << "a b";
        QTest::newRow("empty") << "" << 3 << "";
        // Blank text must give an empty string, not the spaces themselves.
        QTest::newRow("spaces only") << "   " << 3 << "";
        QTest::newRow("seven keep five") << "1 2 3 4 5 6 7" << 5 << "3 4 5 6 7";
    }
    void lastWords()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(QString, expected);
        QCOMPARE(OverlayControls::lastWords(text, count), expected);
    }

    void pickerListsPagesWithPreviews()
    {
        // Rows hold zero-based page indices, and a page with an empty preview gets none: index 1
        // is left out.
        QCOMPARE(pickerRows(3, {QStringLiteral("a"), QString(), QStringLiteral("c")}), QList<int>({0, 2}));
        // Four pages but one preview: pages beyond the end of the list are left out and not looked
        // up.
        QCOMPARE(pickerRows(4, {QStringLiteral("a")}), QList<int>({0}));
    }

    void buttonLooks()
    {
        QCOMPARE(pageButton(true).icon, PromptIcon::forward);
        QCOMPARE(pageButton(false).icon, PromptIcon::backwardEnd);
        // In classic mode the icon follows the second argument: pause in the accent colour when
        // false, play in dim white when true. The two speech modes below show a microphone,
        // crossed out where the last argument is false.
        QCOMPARE(modeButton(ListeningMode::classic, false, false).icon, PromptIcon::pause);
        QCOMPARE(modeButton(ListeningMode::classic, false, false).color, appAccentColor());
        QCOMPARE(modeButton(ListeningMode::classic, true, false).icon, PromptIcon::play);
        QCOMPARE(modeButton(ListeningMode::classic, true, false).color, dimWhite(0.6));
        QCOMPARE(modeButton(ListeningMode::wordTracking, false, true).icon, PromptIcon::mic);
        QCOMPARE(modeButton(ListeningMode::silencePaused, false, false).icon, PromptIcon::micSlash);
        // A total of 0 gives 0 and no division by zero.
        QCOMPARE(progressFraction(5, 0), 0.0);
        QCOMPARE(progressFraction(5, 10), 0.5);
    }

    void longPressOpensWithoutClicking()
    {
        HitLayer layer;
        int clicks = 0;
        int holds = 0;
        // An element carries its area, its click action and its hold action.
        layer.add({QRectF(0, 0, 24, 24), [&clicks] { ++clicks; }, [&holds] { ++holds; }});
        layer.press(QPointF(10, 10));
        // The hold fires while the button is still down; the release that follows must not count
        // as a click as well.
        QTRY_COMPARE(holds, 1);
        layer.release(QPointF(10, 10));
        QCOMPARE(clicks, 0);
        // A short press is a click.
        layer.press(QPointF(10, 10));
        layer.release(QPointF(10, 10));
        QCOMPARE(clicks, 1);
        // A press that moves more than 10 points opens nothing.
        layer.press(QPointF(2, 2));
        // 12 across and 10 down is a distance of about 15.6, over the limit of 10. Both points lie
        // inside the 24 × 24 area, so it is the distance that cancels the hold and not leaving the
        // element.
        layer.move(QPointF(14, 12));
        QTest::qWait(longPressMs + 100);
        QCOMPARE(holds, 1);
    }

    void platesGrowOutOfTheNotch()
    {
        // The last argument is the expansion, 0 for closed and 1 for open. Closed, the plate is
        // 200 × 37 though the panel offers 340 × 180; open, it fills the panel.
        const NotchOverlayView::Plate closed = NotchOverlayView::plate(340, 180, 0);
        QCOMPARE(closed.width, 200.0);
        QCOMPARE(closed.height, 37.0);
        QCOMPARE(closed.topInset, 8.0);
        QCOMPARE(closed.bottomRadius, 8.0);
        const NotchOverlayView::Plate open = NotchOverlayView::plate(340, 180, 1);
        QCOMPARE(open.width, 340.0);
        QCOMPARE(open.height, 180.0);
        QCOMPARE(open.topInset, 16.0);
        QCOMPARE(open.bottomRadius, 18.0);
    }

    void dragClamp_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("translation");
        QTest::addColumn<double>("expected");
        QTest::newRow("500 down stops at 350") << 0.0 << 500.0 << 350.0;
        QTest::newRow("up past the start stops at 0") << 0.0 << -80.0 << 0.0;
        // 120 + 30 = 150: the start is the extra height left by the drag before.
        QTest::newRow("a second drag continues") << 120.0 << 30.0 << 150.0;
    }
    void dragClamp()
    {
        QFETCH(double, start);
        QFETCH(double, translation);
        QFETCH(double, expected);
        // The sum of start and translation is held between 0 and the limit of 350: 0 + 500 gives
        // 350, and 0 - 80 gives 0.
        QCOMPARE(NotchOverlayView::draggedExtraHeight(start, translation, 350), expected);
    }

    void notchOpensClosesAndResizesThroughTheTracker()
    {
        ViewFixture f;
        QWidget panel;
        panel.setGeometry(100, 0, 340, 180);
        auto tracker = std::make_shared<NotchFrameTracker>();
        // 100 + 340 / 2 = 270, the middle of the panel as placed above.
        tracker->setScreenMidX(270);
        tracker->setScreenTop(0);
        tracker->setVisibleWidth(340);
        tracker->setVisibleHeight(180);
        tracker->setPanel(&panel);
        QSignalSpy heights(tracker.get(), &NotchFrameTracker::visibleHeightChanged);
        auto* view =
            new NotchOverlayView(f.content, f.recognizer, f.s.settings, 30, 150, 350, tracker, &panel);
        view->setGeometry(panel.rect());
        panel.show();
        // No events have been waited for since show, so the plate is still closed.
        QCOMPARE(view->expansion(), 0.0);
        QVERIFY(!view->contentVisible());
        QTRY_COMPARE(view->expansion(), 1.0);
        QTRY_COMPARE(view->contentOpacity(), 1.0);
        // Opening moves the plate inside a panel that already has its full size, so the tracker
        // must report no change of height.
        QCOMPARE(heights.count(), 0);

        // Drags: 500 down stops at 350, and the panel grows downwards about its top centre.
        view->dragGrip(500);
        QCOMPARE(view->extraHeight(), 350.0);
        view->endGripDrag();
        // 180 + 350 = 530, and x stays at 100 because the width has not changed.
        QCOMPARE(panel.geometry(), QRect(100, 0, 340, 530));
        view->dragGrip(-100);
        // 350 - 100 = 250: this drag continues from the height that endGripDrag kept.
        QCOMPARE(view->extraHeight(), 250.0);
        view->endGripDrag();
        // A new width reaches the panel at the next drag.
        f.s.settings.setNotchWidth(400);
        QCOMPARE(panel.width(), 340);
        view->dragGrip(-1000);
        // 250 - 1000 is held at 0, which brings the height back to 180. A width of 400 about the
        // middle at 270 puts the left edge at 270 - 200 = 70. The panel follows during the drag,
        // before endGripDrag is called.
        QCOMPARE(panel.geometry(), QRect(70, 0, 400, 180));

        f.recognizer.setShouldDismiss(true);
        QTRY_COMPARE(view->contentOpacity(), 0.0);
        QTRY_COMPARE(view->expansion(), 0.0);
    }

    void elapsedTimeIsSeenWithOrWithoutATopBand_data()
    {
        QTest::addColumn<double>("menuBarHeight");
        QTest::addColumn<double>("clockTop");
        QTest::addColumn<double>("clockHeight");
        // The clock takes the height of the band at the top and falls back to bandMinimum where
        // the band is lower, so 0 and 6 give the same clock.
        QTest::newRow("under a panel") << 30.0 << 0.0 << 30.0;
        QTest::newRow("no panel") << 0.0 << 0.0 << ElapsedTimeView::bandMinimum;
        QTest::newRow("a panel lower than the clock") << 6.0 << 0.0 << ElapsedTimeView::bandMinimum;
    }

    void elapsedTimeIsSeenWithOrWithoutATopBand()
    {
        QFETCH(double, menuBarHeight);
        QFETCH(double, clockTop);
        QFETCH(double, clockHeight);
        ViewFixture f;
        QWidget panel;
        panel.resize(340, 180);
        auto* view = new NotchOverlayView(f.content, f.recognizer, f.s.settings, menuBarHeight, 150, 350,
                                          nullptr, &panel);
        view->setGeometry(panel.rect());
        panel.show();
        QTRY_COMPARE(view->contentOpacity(), 1.0);
        const QRectF clock = view->clockRect();
        QCOMPARE(clock.top(), clockTop);
        QCOMPARE(clock.height(), clockHeight);
        // The text lies below the clock, never over it.
        const auto* text = view->findChild<SpeechScrollView*>();
        QVERIFY(text && text->isVisible());
        // Rectangles that merely share an edge do not intersect, so the text may begin right at
        // the clock's bottom edge.
        QVERIFY(!QRectF(text->geometry()).intersects(clock));
        // The digits are seen whole: as many light pixels on the plate as the clock draws alone.
        const auto lightPixels = [&clock](const QImage& image) {
            int light = 0;
            for (int y = int(clock.top()); y < int(clock.bottom()); ++y)
                for (int x = int(clock.center().x()); x < int(clock.right()); ++x)
                    light += qGray(image.pixel(x, y)) > 60;
            return light;
        };
        const QImage shot = view->grab().toImage();
        QImage alone(shot.size(), QImage::Format_RGB32);
        alone.fill(Qt::black);
        {
            // The braces end the painter before the image is read; its drawing has to be finished
            // by then.
            QPainter painter(&alone);
            ElapsedTimeView::paint(painter, clock, QStringLiteral("00:00"), 11);
        }
        const int expected = lightPixels(alone);
        // Guards the comparison below: with an empty reference, a view showing no digits would
        // pass too.
        QVERIFY(expected > 10);
        // (Another second drawn has a few pixels less.)
        QVERIFY2(lightPixels(shot) >= expected * 7 / 10,
                 qPrintable(QStringLiteral("%1 of %2").arg(lightPixels(shot)).arg(expected)));
    }

    void aCloseRightAfterOpeningKeepsTheContentHidden()
    {
        ViewFixture f;
        QWidget panel;
        panel.resize(340, 180);
        auto* view =
            new NotchOverlayView(f.content, f.recognizer, f.s.settings, 30, 150, 350, nullptr, &panel);
        view->setGeometry(panel.rect());
        panel.show();
        f.recognizer.setShouldDismiss(true);
        // 700 ms outlasts the whole opening, so a content fade left pending from it would show by
        // now.
        QTest::qWait(700);
        QVERIFY(!view->contentVisible());
        QCOMPARE(view->contentOpacity(), 0.0);
        QCOMPARE(view->expansion(), 0.0);
    }

    void notchBottomBarControls()
    {
        ViewFixture f;
        f.content.setPageCount(2);
        f.content.setHasNextPage(true);
        // Listening has to be under way, or the checks after the close click would pass without a
        // stop.
        startListening(f.recognizer, QStringLiteral("one two three"));
        QWidget panel;
        panel.resize(340, 180);
        auto* view =
            new NotchOverlayView(f.content, f.recognizer, f.s.settings, 30, 150, 350, nullptr, &panel);
        view->setGeometry(panel.rect());
        panel.show();
        QTRY_COMPARE(view->contentOpacity(), 1.0);
        view->grab();
        // Close, mode and page buttons from the right.
        const QList<HitLayer::Element> elements = view->hitLayer().elements();
        QCOMPARE(elements.size(), 3);
        // Index 2 is the page button and index 0 the close button. The page button is tried first
        // because closing dismisses the view.
        QTest::mouseClick(view, Qt::LeftButton, {}, elements.at(2).rect.center().toPoint());
        QVERIFY(f.recognizer.shouldAdvancePage());
        QTest::mouseClick(view, Qt::LeftButton, {}, elements.at(0).rect.center().toPoint());
        // Stopped, not paused: the page is let go and the microphone closed.
        QVERIFY(!f.recognizer.isListening());
        QCOMPARE(f.recognizer.sourceText(), QString());
        QVERIFY(!f.fakes.hasLiveTask());
        QVERIFY(!f.fakes.isCapturing());
        QVERIFY(f.recognizer.shouldDismiss());
    }

    void theGripShowsWhileThePointerIsOverTheBottomArea()
    {
        ViewFixture f;
        QWidget panel;
        panel.resize(340, 180);
        auto* view =
            new NotchOverlayView(f.content, f.recognizer, f.s.settings, 30, 150, 350, nullptr, &panel);
        view->setGeometry(panel.rect());
        panel.show();
        QTRY_COMPARE(view->contentOpacity(), 1.0);
        // The top edge of the bar without the grip. Showing the grip lifts the bar by gripHeight,
        // and moving away must bring it back to this value.
        const double textBottom = view->bottomBarRect().top();
        QTest::mouseMove(view, view->bottomBarRect().center().toPoint());
        QTRY_VERIFY(view->isHovering());
        QTRY_COMPARE(view->bottomBarRect().top(), textBottom - NotchOverlayView::gripHeight);
        // A point over the text, well above the bottom bar.
        QTest::mouseMove(view, QPoint(170, 60));
        QTRY_VERIFY(!view->isHovering());
        QTRY_COMPARE(view->bottomBarRect().top(), textBottom);
    }

    void holdingThePageButtonOpensThePickerOnly()
    {
        ViewFixture f;
        f.content.setPageCount(3);
        f.content.setCurrentPageIndex(2);
        f.content.setPagePreviews({QStringLiteral("a"), QString(), QStringLiteral("c")});
        QWidget panel;
        panel.resize(340, 250);
        auto* view =
            new NotchOverlayView(f.content, f.recognizer, f.s.settings, 30, 220, 350, nullptr, &panel);
        view->setGeometry(panel.rect());
        panel.show();
        QTRY_COMPARE(view->contentOpacity(), 1.0);
        view->grab();
        const QPoint page = view->hitLayer().elements().at(2).rect.center().toPoint();
        QTest::mousePress(view, Qt::LeftButton, {}, page);
        // The button is still down here; the wait lets the hold time pass.
        QTRY_VERIFY(f.content.showPagePicker());
        QTest::mouseRelease(view, Qt::LeftButton, {}, page);
        // The release comes when the picker is already open, and it must not choose a page.
        QVERIFY(!f.content.jumpToPageIndex());
        QCOMPARE(view->body(), ProgressBody::pagePicker);
        view->grab();
        // Rows for pages 1 and 3; the second row jumps to the third page and closes.
        const QList<HitLayer::Element> rows = view->hitLayer().elements();
        QCOMPARE(rows.size(), 2);
        QTest::mouseClick(view, Qt::LeftButton, {}, rows.at(1).rect.center().toPoint());
        // Row 1 stands for zero-based page index 2, because the empty preview at index 1 has no
        // row. value_or(-1) turns a missing jump into a plain mismatch.
        QCOMPARE(f.content.jumpToPageIndex().value_or(-1), 2);
        QVERIFY(!f.content.showPagePicker());
    }

    void lastPageInWordTrackingClosesAfterASecond()
    {
        ViewFixture f;
        startListening(f.recognizer, QStringLiteral("one two three"));
        QWidget panel;
        panel.resize(340, 180);
        auto* view =
            new NotchOverlayView(f.content, f.recognizer, f.s.settings, 30, 150, 350, nullptr, &panel);
        view->setGeometry(panel.rect());
        panel.show();
        QTest::qWait(20);
        f.recognizer.setRecognizedCharCount(13);
        QTRY_COMPARE(view->body(), ProgressBody::doneView);
        // Listening stops first and the dismissal comes later: the flag must still be unset when
        // the microphone is closed, and 2000 ms covers the wait for it.
        QTRY_VERIFY(!f.recognizer.isListening());
        QVERIFY(!f.fakes.isCapturing());
        QVERIFY(!f.recognizer.shouldDismiss());
        QTRY_VERIFY_WITH_TIMEOUT(f.recognizer.shouldDismiss(), 2000);
    }

    void followingCardCountsDownWithoutButtons()
    {
        ViewFixture f;
        f.content.setPageCount(2);
        f.content.setHasNextPage(true);
        f.s.settings.setAutoNextPage(false);
        f.s.settings.setAutoNextPageDelay(1);
        startListening(f.recognizer, QStringLiteral("one two three"));
        // The last argument makes this the following card: it lays out no buttons, and its
        // countdown advances the page although automatic advance is off.
        FloatingOverlayView view(f.content, f.recognizer, f.s.settings, true);
        view.resize(340, 150);
        view.show();
        QTRY_COMPARE(view.appearance(), 1.0);
        view.grab();
        QCOMPARE(view.hitLayer().elements().size(), 0);
        f.recognizer.setRecognizedCharCount(13);
        QTRY_COMPARE(view.body(), ProgressBody::doneView);
        QTRY_VERIFY_WITH_TIMEOUT(f.recognizer.shouldAdvancePage(), 2500);
    }

    void movableCardWaitsForNextPage()
    {
        ViewFixture f;
        f.content.setHasNextPage(true);
        f.s.settings.setAutoNextPage(false);
        // With false as the last argument the card has a button, and with automatic advance off it
        // waits for a click on it.
        FloatingOverlayView view(f.content, f.recognizer, f.s.settings, false);
        view.resize(340, 150);
        view.show();
        QTRY_COMPARE(view.appearance(), 1.0);
        f.recognizer.setRecognizedCharCount(13);
        QTRY_COMPARE(view.body(), ProgressBody::doneView);
        QVERIFY(!view.progress().isCountingDown());
        // Gives the done view time to grow in, so that grab finds its button in place.
        QTest::qWait(600);
        view.grab();
        QCOMPARE(view.hitLayer().elements().size(), 1);
        QTest::mouseClick(&view, Qt::LeftButton, {},
                          view.hitLayer().elements().at(0).rect.center().toPoint());
        QVERIFY(f.recognizer.shouldAdvancePage());
    }

    void classicSinglePageKeepsItsText()
    {
        ViewFixture f;
        f.s.settings.setListeningMode(ListeningMode::classic);
        // Fast enough for three words to be done within the default QTRY wait.
        f.s.settings.setScrollSpeed(100);
        FloatingOverlayView view(f.content, f.recognizer, f.s.settings, false);
        view.resize(340, 150);
        view.show();
        QTRY_VERIFY(view.progress().isDone());
        // A single classic page ends without a done view, so its words stay on the card.
        QCOMPARE(view.body(), ProgressBody::reading);
        view.grab();
        // Waveform and space, then play/pause and close; no page button for one page.
        QCOMPARE(view.hitLayer().elements().size(), 2);
        // Longer than the second after which word tracking closes its last page; classic mode must
        // stay open.
        QTest::qWait(1100);
        QVERIFY(!f.recognizer.shouldDismiss());
    }

    void dismissFadesTheCardOut()
    {
        ViewFixture f;
        FloatingOverlayView view(f.content, f.recognizer, f.s.settings, false);
        view.resize(340, 150);
        view.show();
        QTRY_COMPARE(view.appearance(), 1.0);
        f.recognizer.setShouldDismiss(true);
        // The state flips at once, while the fade itself still has to run.
        QVERIFY(!view.appeared());
        QTRY_COMPARE(view.appearance(), 0.0);
    }
};

QTEST_MAIN(TestOverlayViews)
#include "tst_overlayviews.moc"
