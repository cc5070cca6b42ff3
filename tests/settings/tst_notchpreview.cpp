/*
 * Tests the live preview of the notch overlay in two layers. The content widget draws the
 * miniature and reacts to settings changes by itself: text, scroll, clock, and the animated change
 * between the pinned and floating looks. The controller places that content in a click-through
 * panel on the main screen, lets it follow the pointer, and hides or drops it. Tests change a
 * setting or call the controller and read the state back; where an animation is involved they wait
 * with a time limit, as the final state comes only after timers have run.
 */
#include "SettingsFixture.h"
#include "support/TestSettings.h"

#include "orvale/core/PromptFont.h"
#include "orvale/core/SharedColors.h"
#include "orvale/core/TextRules.h"
#include "orvale/display/views/SpeechScrollView.h"
#include "orvale/settings/NotchPreviewContent.h"
#include "orvale/settings/NotchPreviewController.h"

#include <QTest>
#include <QWindow>

using namespace settingstest;

namespace {

// One screen of 1512 × 982 with a menu band 37 high. The controller refers to screens and so is
// declared after it.
struct PreviewFixture {
    testsupport::TestSettings settings;
    FakeScreens screens;
    NotchPreviewController controller{screens};
    PreviewFixture()
    {
        screens.list = {FakeScreens::screen(1, QRectF(0, 0, 1512, 982), QStringLiteral("Built-in"), 37)};
    }
};

} // namespace

class TestNotchPreview : public QObject {
    Q_OBJECT
private slots:
    void sampleParagraph();
    void timedScroll_data();
    void timedScroll();
    void listeningModeRestartsTheScroll();
    void scrollViewFollowsTheSettings();
    void wordTrackingShowsTheCurrentWordCentred();
    void readingWordKeepsItsPlaceAtEverySize_data();
    void readingWordKeepsItsPlaceAtEverySize();
    void panelAtTheTopOfTheMainScreen();
    void noMainScreenShowsNothing();
    void followingThePointer();
    void orderedOutPanelComesBack();
    void orderedOutDuringTheGlideHomeComesBackHome();
    void placementChangeRedrawsTheTextBackdrop();
    void morphRunsInTwoSteps();
    void quickReversalLeavesNoStaleStep();
    void openingFloatingShowsTheFloatingLook();
    void clockComesAndGoesWithTheSetting();
    void clockShowsWithoutATopBand();
    void drawsTheNotchOutline();
};

void TestNotchPreview::sampleParagraph()
{
    const QStringList& words = NotchPreviewContent::sampleWords();
    QCOMPARE(words.size(), 124);
    QCOMPARE(words[12], QStringLiteral("[pause]"));
    QCOMPARE(totalCharCount(words), 811);
    const QVector<qint64> offsets = wordOffsets(words);
    QCOMPARE(words[6], QStringLiteral("adipiscing"));
    QCOMPARE(offsets[6], 39);
    QCOMPARE(offsets[12], 77);
}

void TestNotchPreview::timedScroll_data()
{
    QTest::addColumn<ListeningMode>("mode");
    QTest::addColumn<double>("speed");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<double>("expected");
    QTest::newRow("word tracking holds still") << ListeningMode::wordTracking << 3.0 << 20 << 0.0;
    QTest::newRow("classic advances 0.15 a tick") << ListeningMode::classic << 3.0 << 10 << 1.5;
    QTest::newRow("voice-activated scrolls like classic") << ListeningMode::silencePaused << 3.0 << 10 << 1.5;
    // 124 / 0.15 = 826.7: the 827th tick reaches the end and starts over.
    QTest::newRow("starts over after the last word") << ListeningMode::classic << 3.0 << 827 << 0.0;
    // 827 × 0.15 is 124.05, but the surplus is dropped and the next tick starts from 0, which
    // gives 0.15 and not 0.20.
    QTest::newRow("one tick past the start over") << ListeningMode::classic << 3.0 << 828 << 0.15;
}

void TestNotchPreview::timedScroll()
{
    QFETCH(ListeningMode, mode);
    QFETCH(double, speed);
    QFETCH(int, ticks);
    QFETCH(double, expected);
    PreviewFixture f;
    f.settings.setListeningMode(mode);
    f.settings.setScrollSpeed(speed);
    NotchPreviewContent content(f.settings, 37, true);
    // Ticks are made by hand, and no event loop runs meanwhile, so the count is exact.
    for (int i = 0; i < ticks; ++i)
        content.advancePreview();
    QVERIFY2(qAbs(content.previewWordProgress() - expected) < 1e-6,
             qPrintable(QString::number(content.previewWordProgress())));
}

// The progress starts over on entering a timed mode, not on leaving one: ten ticks give 1.5, word
// tracking keeps that value, and the switch to silencePaused sets it to 0.
void TestNotchPreview::listeningModeRestartsTheScroll()
{
    PreviewFixture f;
    f.settings.setListeningMode(ListeningMode::classic);
    NotchPreviewContent content(f.settings, 37, true);
    for (int i = 0; i < 10; ++i)
        content.advancePreview();
    f.settings.setListeningMode(ListeningMode::wordTracking);
    QVERIFY(content.previewWordProgress() > 1);
    f.settings.setListeningMode(ListeningMode::silencePaused);
    QCOMPARE(content.previewWordProgress(), 0.0);
}

void TestNotchPreview::scrollViewFollowsTheSettings()
{
    PreviewFixture f;
    NotchPreviewContent content(f.settings, 37, true);
    SpeechScrollView* view = content.scrollView();
    QCOMPARE(view->words(), NotchPreviewContent::sampleWords());
    // The word at index 6, adipiscing, starts at 39 and has ten letters, so 42 ends three
    // characters into it.
    QCOMPARE(view->highlightedCharCount(), 42);
    QVERIFY(!view->scrollModel().smoothScroll());
    f.settings.setListeningMode(ListeningMode::classic);
    QCOMPARE(view->highlightedCharCount(), 620);
    QVERIFY(view->scrollModel().smoothScroll());
    f.settings.setFontSizePreset(FontSizePreset::xl);
    f.settings.setFontFamilyPreset(FontFamilyPreset::serif);
    QCOMPARE(view->font(), PromptFont::font(FontFamilyPreset::serif, 24, QFont::DemiBold));
}

void TestNotchPreview::wordTrackingShowsTheCurrentWordCentred()
{
    PreviewFixture f;
    NotchPreviewContent content(f.settings, 37, true);
    content.resize(500, 300);
    content.show();
    QVERIFY(QTest::qWaitForWindowExposed(&content));
    const SpeechScrollView* view = content.scrollView();
    QTRY_VERIFY(view->isVisible() && view->height() > 0);
    // Where the word being read is drawn: at the vertical centre, not below it.
    const auto drawnAt = [view] {
        // The box is in layout coordinates, and the offset moves it to where it shows. A word at y
        // 200, 30 high, with an offset of -65 is drawn at 150, the middle of a view 300 high.
        const WordBox box = view->layout().wordBox(view->scrollModel().wordIndexForCharCount());
        return box.y + box.height / 2 + view->shownOffset();
    };
    QVERIFY(view->scrollModel().wordIndexForCharCount() > 0);
    QTRY_VERIFY2(qAbs(drawnAt() - view->height() / 2.0) < 1, qPrintable(QString::number(drawnAt())));
}

void TestNotchPreview::readingWordKeepsItsPlaceAtEverySize_data()
{
    QTest::addColumn<double>("topBar");
    QTest::addColumn<FontSizePreset>("size");
    QTest::addColumn<FontFamilyPreset>("family");
    // 2 bars × 4 sizes × 4 families make 32 rows. A bar of 0 stands for a look with no band above
    // the text.
    for (const double topBar : {0.0, 37.0}) {
        for (const FontSizePreset size :
             {FontSizePreset::xs, FontSizePreset::sm, FontSizePreset::lg, FontSizePreset::xl}) {
            for (const FontFamilyPreset family : {FontFamilyPreset::sans, FontFamilyPreset::serif,
                                                  FontFamilyPreset::mono, FontFamilyPreset::dyslexia}) {
                const QString name =
                    QStringLiteral("%1 %2, top bar %3").arg(optionName(size), optionName(family)).arg(topBar);
                QTest::newRow(qPrintable(name)) << topBar << size << family;
            }
        }
    }
}

void TestNotchPreview::readingWordKeepsItsPlaceAtEverySize()
{
    QFETCH(double, topBar);
    QFETCH(FontSizePreset, size);
    QFETCH(FontFamilyPreset, family);
    PreviewFixture f;
    NotchPreviewContent content(f.settings, topBar, true);
    content.resize(500, 477);
    content.show();
    QVERIFY(QTest::qWaitForWindowExposed(&content));
    const SpeechScrollView* view = content.scrollView();
    QTRY_VERIFY(view->isVisible() && view->height() > 0);
    const auto drawnAt = [view] {
        const WordBox box = view->layout().wordBox(view->scrollModel().wordIndexForCharCount());
        return box.y + box.height / 2 + view->shownOffset();
    };
    // Settles at the starting size first, so that the changes below move a text already in place.
    QTRY_VERIFY(qAbs(drawnAt() - view->height() / 2.0) < 1);

    // Chosen on the Appearance page while the preview is up.
    f.settings.setFontSizePreset(size);
    f.settings.setFontFamilyPreset(family);
    QTRY_VERIFY2(qAbs(drawnAt() - view->height() / 2.0) < 1,
                 qPrintable(QStringLiteral("drawn at %1 of %2").arg(drawnAt()).arg(view->height())));
    // The reading word is whole, clear of the faded edges.
    const WordBox box = view->layout().wordBox(view->scrollModel().wordIndexForCharCount());
    // The box was read again after the font change, since the old one belongs to another layout.
    // The outer 5% at top and bottom must stay free: in a view 150 high, the word has to lie
    // between 7.5 and 142.5.
    const double top = box.y + view->shownOffset();
    QVERIFY(top >= 0.05 * view->height());
    QVERIFY(top + box.height <= 0.95 * view->height());
    // The clock sits above the first line, not over it.
    const ElapsedTimeView* clock = content.clockView();
    QVERIFY(clock && clock->isVisible());
    QVERIFY(!clock->geometry().intersects(view->geometry()));
}

void TestNotchPreview::panelAtTheTopOfTheMainScreen()
{
    PreviewFixture f;
    f.controller.show(f.settings);
    PanelWindow* panel = f.controller.panel();
    QVERIFY(panel);
    // Centred on the screen: (1512 − 500) / 2 = 506. The height is the band of 37 plus 440.
    QCOMPARE(panel->geometry(), QRect(506, 0, 500, 477));
    QCOMPARE(f.controller.hostingView()->menuBarHeight(), 37.0);
    // Click-through and never focused.
    QVERIFY(panel->windowFlags().testFlag(Qt::WindowTransparentForInput));
    QVERIFY(panel->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    QVERIFY(panel->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(panel->testAttribute(Qt::WA_ShowWithoutActivating));
    QVERIFY(!panel->takesFocusOnClick());
    // The miniature: notchWidth wide, centred, menu band + text area high.
    QCOMPARE(f.controller.hostingView()->shapeRect(), QRectF(80, 0, 340, 37 + 150));

    f.controller.show(f.settings);
    QCOMPARE(f.controller.panel(), panel);
    // dismiss clears the controller's pointer at once, but the panel itself may be deleted later
    // from the event loop. The QPointer turns null only then, so its check is retried.
    QPointer<PanelWindow> weak(panel);
    f.controller.dismiss();
    QVERIFY(!f.controller.panel());
    QVERIFY(!f.controller.hostingView());
    QVERIFY(!f.controller.originalFrame());
    QTRY_VERIFY(!weak);
    f.controller.show(f.settings);
    QVERIFY(f.controller.panel());
}

void TestNotchPreview::noMainScreenShowsNothing()
{
    PreviewFixture f;
    // Without a main screen no panel is made, and following, stopping and hiding must all cope
    // with having none.
    f.screens.main = std::nullopt;
    f.controller.show(f.settings);
    QVERIFY(!f.controller.panel());
    f.controller.startFollowingCursor(f.settings);
    QVERIFY(!f.controller.isFollowing());
    f.controller.stopFollowingCursor();
    f.controller.orderOut();
}

void TestNotchPreview::followingThePointer()
{
    PreviewFixture f;
    f.settings.setOverlayMode(OverlayMode::floating);
    f.controller.show(f.settings);
    const QRect home = f.controller.panel()->geometry();
    f.screens.pointer = QPointF(800, 500);
    f.controller.startFollowingCursor(f.settings);
    QCOMPARE(f.controller.originalFrame(), home);
    // 800 + 8 − (500 − 340) / 2 = 728; the floating look sits 60 below the panel's top.
    QTRY_COMPARE_WITH_TIMEOUT(f.controller.panel()->pos(), QPoint(728, 440), 1500);
    QTRY_VERIFY(f.controller.cursorTimerRunning());
    f.screens.pointer = QPointF(1000, 700);
    // 1000 + 8 − 80 = 928 and 700 − 60 = 640. The limit is much shorter than for the first glide,
    // as the timer now moves the panel.
    QTRY_COMPARE_WITH_TIMEOUT(f.controller.panel()->pos(), QPoint(928, 640), 200);
    // A second start keeps the first frame.
    f.controller.startFollowingCursor(f.settings);
    QCOMPARE(f.controller.originalFrame(), home);
    f.controller.stopFollowingCursor();
    QVERIFY(!f.controller.isFollowing());
    QVERIFY(!f.controller.cursorTimerRunning());
    QTRY_COMPARE_WITH_TIMEOUT(f.controller.panel()->geometry(), home, 1500);
    // The end of the glide home must not start the timer again, as the end of the first glide did.
    QTest::qWait(100);
    QVERIFY(!f.controller.cursorTimerRunning());
}

void TestNotchPreview::orderedOutPanelComesBack()
{
    PreviewFixture f;
    f.controller.show(f.settings);
    PanelWindow* panel = f.controller.panel();
    QVERIFY(panel->isVisible());
    f.controller.orderOut();
    QVERIFY(!panel->isVisible());
    // orderOut hides the panel but keeps it, unlike dismiss; the next show brings the same one
    // back.
    QCOMPARE(f.controller.panel(), panel);
    f.controller.show(f.settings);
    QVERIFY(panel->isVisible());
}

void TestNotchPreview::orderedOutDuringTheGlideHomeComesBackHome()
{
    PreviewFixture f;
    f.settings.setOverlayMode(OverlayMode::floating);
    f.controller.show(f.settings);
    const QRect home = f.controller.panel()->geometry();
    f.screens.pointer = QPointF(800, 500);
    f.controller.startFollowingCursor(f.settings);
    QTRY_COMPARE_WITH_TIMEOUT(f.controller.panel()->pos(), QPoint(728, 440), 1500);
    // Following switched off, then the application loses the focus at once.
    f.controller.stopFollowingCursor();
    // Hides the panel in the middle of its glide home. The next show has to put it at home at
    // once, so the check there does not retry.
    f.controller.orderOut();
    f.controller.show(f.settings);
    QCOMPARE(f.controller.panel()->geometry(), home);
}

void TestNotchPreview::placementChangeRedrawsTheTextBackdrop()
{
    PreviewFixture f;
    f.settings.setOverlayMode(OverlayMode::pinned);
    f.settings.setOverlayTransparency(false);
    f.settings.setFloatingGlassEffect(true);
    NotchPreviewContent content(f.settings, 37, true);
    // Pinned without transparency has a solid colour behind the text; the glass setting has no
    // effect on this look.
    QVERIFY(content.scrollView()->opaqueBackground().has_value());
    // Floating with glass shows what lies behind, not the pinned look's black.
    f.settings.setOverlayMode(OverlayMode::floating);
    QCOMPARE(content.scrollView()->opaqueBackground(), std::optional<QColor>());
}

void TestNotchPreview::morphRunsInTwoSteps()
{
    // For both phases 0 is the pinned look and 1 the floating one. They are separate values, which
    // lets one step wait while the other runs.
    PreviewFixture f;
    NotchPreviewContent content(f.settings, 37, true);
    content.resize(500, 477);
    f.settings.setOverlayMode(OverlayMode::floating);
    // The flares flatten first; the drop waits 0.25 s.
    QTRY_COMPARE_WITH_TIMEOUT(content.cornerPhase(), 1.0, 400);
    QVERIFY(content.offsetPhase() < 0.5);
    QTRY_COMPARE_WITH_TIMEOUT(content.offsetPhase(), 1.0, 1500);
    // Floating sits 60 below the top, and its band is 14 high instead of 37, so the shape is 164
    // high.
    QCOMPARE(content.shapeRect().top(), 60.0);
    QCOMPARE(content.shapeRect().height(), 14.0 + 150);

    f.settings.setOverlayMode(OverlayMode::pinned);
    // The window rises first; the flares come back 0.3 s later.
    QTRY_VERIFY_WITH_TIMEOUT(content.offsetPhase() < 0.05, 600);
    // Still fully flat while the rise is nearly over, which proves the order of the steps.
    QCOMPARE(content.cornerPhase(), 1.0);
    QTRY_COMPARE_WITH_TIMEOUT(content.cornerPhase(), 0.0, 1000);
    // The spring may still be settling within a hair of its end.
    QVERIFY(qAbs(content.offsetPhase()) < 0.01);
}

void TestNotchPreview::quickReversalLeavesNoStaleStep()
{
    PreviewFixture f;
    NotchPreviewContent content(f.settings, 37, true);
    f.settings.setOverlayMode(OverlayMode::floating);
    // Turns back before the 0.25 s delay of the drop is over. If the waiting step were not
    // cancelled, it would push the window down after the return to pinned; the long wait below
    // gives it time to show.
    QTest::qWait(100);
    f.settings.setOverlayMode(OverlayMode::pinned);
    QTest::qWait(1500);
    QVERIFY(qAbs(content.offsetPhase()) < 1e-6);
    QCOMPARE(content.cornerPhase(), 0.0);
}

void TestNotchPreview::openingFloatingShowsTheFloatingLook()
{
    PreviewFixture f;
    f.settings.setOverlayMode(OverlayMode::floating);
    NotchPreviewContent content(f.settings, 37, true);
    // No event loop has run since construction, so the phases must start at their end values and
    // not be animated from the pinned look.
    QCOMPARE(content.cornerPhase(), 1.0);
    QCOMPARE(content.offsetPhase(), 1.0);
}

void TestNotchPreview::clockComesAndGoesWithTheSetting()
{
    PreviewFixture f;
    NotchPreviewContent content(f.settings, 37, true);
    content.resize(500, 477);
    content.show();
    QPointer<ElapsedTimeView> first = content.clockView();
    QVERIFY(first);
    // The right limit is 388, which is 32 inside the shape's right edge at 420.
    QVERIFY(first->geometry().right() <= 80 + 340 - 20 - 12);
    QCOMPARE(first->geometry().height(), 37);
    f.settings.setShowElapsedTime(false);
    QVERIFY(!content.clockView());
    // Checked without waiting: the clock has to be deleted within the setter call.
    QVERIFY(!first);
    f.settings.setShowElapsedTime(true);
    QVERIFY(content.clockView());
    QCOMPARE(content.clockView()->elapsedSeconds(), 0);
}

void TestNotchPreview::clockShowsWithoutATopBand()
{
    // No panel at the top of the screen: the pinned look has no band above the text.
    PreviewFixture f;
    NotchPreviewContent content(f.settings, 0, true);
    content.resize(500, 440);
    content.show();
    ElapsedTimeView* clock = content.clockView();
    QVERIFY(clock);
    QVERIFY(clock->isVisible());
    // With a band of 0 the clock cannot take its height from the band, as it does with 37, so it
    // must keep at least its own size hint.
    QVERIFY(clock->height() >= clock->sizeHint().height());
    QVERIFY(content.shapeRect().contains(QRectF(clock->geometry())));
}

void TestNotchPreview::drawsTheNotchOutline()
{
    PreviewFixture f;
    NotchPreviewContent content(f.settings, 37, true);
    content.resize(500, 477);
    content.show();
    QImage pinned(500, 477, QImage::Format_ARGB32_Premultiplied);
    // Starts clear, and the content is rendered without its window background, so alpha 0 means
    // that nothing was drawn at that pixel.
    pinned.fill(Qt::transparent);
    content.render(&pinned, {}, {}, QWidget::DrawChildren);
    // Opaque black inside, clear in the flare's corner below the top edge and outside.
    QCOMPARE(pinned.pixelColor(250, 5), QColor(Qt::black));
    // x = 81 is inside the shape's rectangle, which starts at 80, but at y 30 the flare has
    // already curved away. At y 1 the top edge is still filled at x 90. The point 250, 250 is
    // below the shape, which ends at 187.
    QCOMPARE(pinned.pixelColor(81, 30).alpha(), 0);
    QCOMPARE(pinned.pixelColor(90, 1).alpha(), 255);
    QCOMPARE(pinned.pixelColor(40, 40).alpha(), 0);
    QCOMPARE(pinned.pixelColor(250, 250).alpha(), 0);

    f.settings.setNotchWidth(400);
    QTRY_COMPARE_WITH_TIMEOUT(content.shownSize(), QSizeF(400, 150), 600);
    // (500 − 400) / 2 = 50: the shape stays centred as it grows.
    QCOMPARE(content.shapeRect().left(), 50.0);
}

QTEST_MAIN(TestNotchPreview)
#include "tst_notchpreview.moc"
