/*
 * Checks the overlay views' animations at exact moments instead of waiting for them. A test
 * changes the recogniser or the content, which starts a named animation on the view; step pauses
 * that animation and sets its time, and opacities, geometry or the window mask are then compared
 * with the expected values. The change has to come first, because step acts on the animation as it
 * stands at that moment. The last tests send wheel events through the window to see which part of
 * the view takes them.
 */
#include "OverlayFixtures.h"

#include "orvale/display/NotchFrameTracker.h"
#include "orvale/display/OverlayContent.h"
#include "orvale/display/overlay/Easing.h"
#include "orvale/display/overlay/FloatingOverlayView.h"
#include "orvale/display/overlay/NotchOverlayView.h"
#include "orvale/display/overlay/OverlayViews.h"
#include "orvale/display/views/PresentationEffect.h"
#include "orvale/display/views/SpeechScrollView.h"
#include "orvale/platform/panels/PanelWindow.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

namespace {

struct ViewFixture {
    ViewFixture()
    {
        QStringList words;
        for (int i = 0; i < 40; ++i)
            words.append(QStringLiteral("word%1").arg(i));
        content.setWords(words);
        // The same joined text is what the recogniser listens for, so setting its count to total()
        // means the end of the page: 10 words of 5 characters, 30 of 6 and 39 spaces make 269.
        content.setTotalCharCount(words.join(QLatin1Char(' ')).size());
        startListening(recognizer, words.join(QLatin1Char(' ')));
    }
    qint64 total() const { return content.totalCharCount(); }
    SettingsFixture s;
    RecognizerFakes fakes;
    // Built from s and fakes, so it has to stay declared after both: members are initialised in
    // declaration order and destroyed in reverse.
    SpeechRecognizer recognizer{s.settings, fakes.parts()};
    OverlayContent content;
};

// Finds the animation among the view's descendants by object name, or returns null. A running one
// is paused so that real time no longer moves it; a stopped one is left stopped, which lets a test
// check that nothing is running.
QAbstractAnimation* motion(QObject* view, const char* name)
{
    auto* animation = view->findChild<QAbstractAnimation*>(QLatin1String(name));
    if (animation && animation->state() == QAbstractAnimation::Running)
        animation->pause();
    return animation;
}

// Moves a paused animation to `ms` after its start.
void step(QObject* view, const char* name, int ms)
{
    QAbstractAnimation* animation = motion(view, name);
    // QVERIFY2 returns from this helper alone: a missing animation marks the test as failed, but
    // the caller goes on.
    QVERIFY2(animation, name);
    // Setting the time to the full duration also stops the animation, so a step to the end leaves
    // it finished, not paused.
    animation->setCurrentTime(ms);
}

double easeOut(double t)
{
    return Easing::easeOut().valueForProgress(t);
}

double easeIn(double t)
{
    return Easing::easeIn().valueForProgress(t);
}

double easeInOut(double t)
{
    return Easing::easeInOut().valueForProgress(t);
}

// The window shape is the plate's outline: as tall as the plate, centred, and as wide up to
// the slivers of its flared top corners.
bool plateShaped(const QRegion& shape, double panelWidth, double width, double height)
{
    const QRect bounds = shape.boundingRect();
    // QRect::center works in whole pixels: for x from 0 to 339 it gives 169, and adding 0.5 makes
    // 169.5 against a middle of 170, within the tolerance of 1. An empty region fails because its
    // height is 0.
    return bounds.top() == 0 && bounds.height() == qRound(height) &&
           std::abs(bounds.center().x() + 0.5 - panelWidth / 2) <= 1 && bounds.width() <= width &&
           bounds.width() >= width - 10;
}

bool near(double a, double b)
{
    return std::abs(a - b) < 1e-3;
}

// Null when the scroll view carries no such effect, which the tests take as the sign that the text
// is drawn directly; check for it before reading opacity or scale.
const PresentationEffect* textEffect(const OverlayViewBase& view)
{
    return qobject_cast<const PresentationEffect*>(view.scrollView()->graphicsEffect());
}

// Delivers the wheel to the native window, so Qt picks the widget under the point as it does for
// real input; sent straight to the view, it would pass by a child lying there. The view must have
// been shown, or windowHandle is null. An angle of -240 is two ordinary wheel steps of 120 towards
// the user.
void sendWheel(QWidget* view, QPoint at)
{
    QWindow* window = view->window()->windowHandle();
    QVERIFY(window);
    const QPointF local = view->mapTo(view->window(), at);
    QWheelEvent wheel(local, view->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, -240), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(window, &wheel);
}

// A pinned view that has finished opening, in a panel of 340 × 180.
struct OpenNotch {
    // The fixture has to outlive this object: tests declare it first, so the panel goes before the
    // content and the recogniser that its view follows.
    explicit OpenNotch(ViewFixture& f, bool translucent = true)
    {
        // The middle of a 340 wide panel that starts at x = 0.
        tracker->setScreenMidX(170);
        tracker->setScreenTop(0);
        tracker->setVisibleWidth(340);
        tracker->setVisibleHeight(180);
        tracker->setPanel(&panel);
        panel.setGeometry(0, 0, 340, 180);
        view = static_cast<NotchOverlayView*>(OverlayViews::makePinnedView(
            f.content, f.recognizer, f.s.settings, 30, 150, 350, tracker, translucent));
        panel.setContent(view);
        panel.show();
        // Jumps over the opening, which ends at 600 ms, so tests start from a settled view.
        step(view, "open", 600);
    }
    std::shared_ptr<NotchFrameTracker> tracker = std::make_shared<NotchFrameTracker>();
    PanelWindow panel{PanelKind::pinned};
    NotchOverlayView* view = nullptr;
};

} // namespace

class TestOverlayMotion : public QObject {
    Q_OBJECT

private slots:
    void notchOpensInSteps()
    {
        ViewFixture f;
        QWidget panel;
        panel.resize(340, 180);
        auto* view =
            new NotchOverlayView(f.content, f.recognizer, f.s.settings, 30, 150, 350, nullptr, &panel);
        view->setGeometry(panel.rect());
        panel.show();

        step(view, "open", 0);
        // The closed plate is 200 × 37 and centred in the panel: (340 - 200) / 2 = 70.
        QCOMPARE(view->plateRect(), QRectF(70, 0, 200, 37));
        QVERIFY(!view->contentVisible());
        QVERIFY(!view->scrollView()->isVisible());

        step(view, "open", 200);
        // The plate grows over 400 ms, so 200 ms is the half of its curve, and the content is not
        // yet due.
        QVERIFY(near(view->expansion(), easeOut(0.5)));
        QVERIFY(!view->contentVisible());

        // The content starts fading in 0.35 s after opening.
        step(view, "open", 475);
        // 475 - 350 = 125 ms, half of the content's 250 ms fade.
        QVERIFY(view->contentVisible());
        QVERIFY(near(view->contentOpacity(), easeOut(0.5)));
        QVERIFY(view->scrollView()->isVisible());
        QVERIFY(textEffect(*view));
        QVERIFY(near(textEffect(*view)->opacity(), easeOut(0.5)));

        step(view, "open", 600);
        QCOMPARE(view->expansion(), 1.0);
        QCOMPARE(view->contentOpacity(), 1.0);
        QCOMPARE(view->plateRect(), QRectF(0, 0, 340, 180));
        // Drawn as it is, the text is no longer rendered off screen.
        QVERIFY(!view->scrollView()->graphicsEffect());
    }

    void notchClosesInSteps()
    {
        ViewFixture f;
        OpenNotch notch(f);
        NotchOverlayView* view = notch.view;
        // Raising the flag starts the close; the steps below then hold it at chosen times.
        f.recognizer.setShouldDismiss(true);

        step(view, "close", 0);
        QCOMPARE(view->contentOpacity(), 1.0);
        step(view, "close", 75);
        // 75 of 150 ms. The plate is still fully open here because its own part begins at 100 ms.
        QVERIFY(near(view->contentOpacity(), 1 - easeIn(0.5)));
        QCOMPARE(view->expansion(), 1.0);
        step(view, "close", 150);
        QCOMPARE(view->contentOpacity(), 0.0);
        QVERIFY(!view->scrollView()->isVisible());
        // The plate collapses from 0.1 s to 0.4 s.
        step(view, "close", 250);
        // (250 - 100) / 300 = 0.5 of the collapse.
        QVERIFY(near(view->expansion(), 1 - easeIn(0.5)));
        step(view, "close", 400);
        QCOMPARE(view->expansion(), 0.0);
        QCOMPARE(view->plateRect(), QRectF(70, 0, 200, 37));
    }

    void doneViewGrowsInAndTheTextEntersFromTheTop()
    {
        ViewFixture f;
        // A next page and automatic advance are both set up so that the done view counts down.
        f.content.setPageCount(2);
        f.content.setHasNextPage(true);
        f.s.settings.setAutoNextPage(true);
        f.s.settings.setAutoNextPageDelay(3);
        OpenNotch notch(f);
        NotchOverlayView* view = notch.view;
        const QRect textAtRest = view->scrollView()->geometry();

        // Reaching the total switches the body within this call; no event loop runs before the
        // next check.
        f.recognizer.setRecognizedCharCount(f.total());
        QCOMPARE(view->body(), ProgressBody::doneView);
        step(view, "bodyTransition", 0);
        QCOMPARE(view->bodyShown(ProgressBody::doneView), 0.0);
        QCOMPARE(view->bodyShown(ProgressBody::reading), 1.0);
        step(view, "bodyTransition", 250);
        QVERIFY(near(view->bodyShown(ProgressBody::doneView), easeInOut(0.5)));
        QVERIFY(near(view->bodyShown(ProgressBody::reading), 1 - easeInOut(0.5)));
        // The text leaves upwards, fading, and takes no input any more.
        QVERIFY(view->scrollView()->isVisible());
        QVERIFY(!view->scrollView()->isInteractive());
        QVERIFY(view->scrollView()->geometry().top() < textAtRest.top());
        QVERIFY(near(textEffect(*view)->opacity(), 1 - easeInOut(0.5)));
        step(view, "bodyTransition", 500);
        QCOMPARE(view->bodyShown(ProgressBody::doneView), 1.0);
        QVERIFY(!view->scrollView()->isVisible());

        // The countdown's digits cross-fade over 0.3 s.
        QTRY_COMPARE(view->doneLayout().countdownRemaining, 3);
        // The digits change in real time, so the test waits for 3 to become 2 before it steps the
        // cross-fade which that change starts.
        QTRY_COMPARE(view->doneLayout().countdownRemaining, 2);
        step(view, "countdownChange", 0);
        QCOMPARE(view->countdownChange(), 0.0);
        step(view, "countdownChange", 150);
        QVERIFY(near(view->countdownChange(), easeInOut(0.5)));
        step(view, "countdownChange", 300);
        QCOMPARE(view->countdownChange(), 1.0);

        // Back to the text: it enters from the top edge while fading in.
        f.recognizer.setRecognizedCharCount(0);
        QCOMPARE(view->body(), ProgressBody::reading);
        step(view, "bodyTransition", 0);
        // Hidden at the first moment of the return, the text takes input again while it is still
        // fading in.
        QVERIFY(!view->scrollView()->isVisible());
        step(view, "bodyTransition", 250);
        const double shown = easeInOut(0.5);
        QVERIFY(near(view->bodyShown(ProgressBody::reading), shown));
        QVERIFY(view->scrollView()->isInteractive());
        // At shown 0 the text would sit one full height above its resting place and at 1 exactly
        // on it; the rounding matches whole-pixel widget geometry.
        QCOMPARE(view->scrollView()->geometry().top(),
                 qRound(textAtRest.top() - (1 - shown) * textAtRest.height()));
        QVERIFY(near(textEffect(*view)->opacity(), shown));
        step(view, "bodyTransition", 500);
        QCOMPARE(view->scrollView()->geometry(), textAtRest);
        QVERIFY(!view->scrollView()->graphicsEffect());
    }

    void pickerFadesInAndOut()
    {
        ViewFixture f;
        f.content.setPageCount(3);
        f.content.setPagePreviews({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        OpenNotch notch(f);
        NotchOverlayView* view = notch.view;

        f.content.setShowPagePicker(true);
        step(view, "bodyTransition", 0);
        QCOMPARE(view->bodyShown(ProgressBody::pagePicker), 0.0);
        // The picker takes 350 ms both ways, shorter than the 500 ms of the done view, so 175 ms
        // is its half.
        step(view, "bodyTransition", 175);
        QVERIFY(near(view->bodyShown(ProgressBody::pagePicker), easeInOut(0.5)));
        step(view, "bodyTransition", 350);
        QCOMPARE(view->bodyShown(ProgressBody::pagePicker), 1.0);
        QCOMPARE(view->pickerLayout().rows.size(), 3);

        f.content.setShowPagePicker(false);
        step(view, "bodyTransition", 175);
        QVERIFY(near(view->bodyShown(ProgressBody::pagePicker), 1 - easeInOut(0.5)));
        step(view, "bodyTransition", 350);
        QCOMPARE(view->bodyShown(ProgressBody::pagePicker), 0.0);
        QCOMPARE(view->bodyShown(ProgressBody::reading), 1.0);
    }

    void floatingCardAndItsTextScaleTogether()
    {
        ViewFixture f;
        FloatingOverlayView view(f.content, f.recognizer, f.s.settings, false);
        view.resize(340, 150);
        view.show();

        // The card comes in over 300 ms with easeOut while its scale runs from 0.9 to 1, that is
        // 0.9 + 0.1 * appearance.
        step(&view, "appear", 0);
        QCOMPARE(view.appearance(), 0.0);
        QCOMPARE(view.cardScale(), 0.9);
        step(&view, "appear", 150);
        const double shown = easeOut(0.5);
        QVERIFY(near(view.appearance(), shown));
        QVERIFY(textEffect(view));
        QVERIFY(near(textEffect(view)->opacity(), shown));
        QVERIFY(near(textEffect(view)->scale(), 0.9 + 0.1 * shown));
        step(&view, "appear", 300);
        QCOMPARE(view.appearance(), 1.0);
        QVERIFY(!view.scrollView()->graphicsEffect());

        f.recognizer.setShouldDismiss(true);
        // The same animation now serves the way out in 250 ms with easeIn, so 125 ms is half.
        step(&view, "appear", 125);
        QVERIFY(near(view.appearance(), 1 - easeIn(0.5)));
        // The text is a widget of its own, so its effect has to carry the card's scale, or the
        // words would drift from the card.
        QVERIFY(near(textEffect(view)->scale(), view.cardScale()));
        step(&view, "appear", 250);
        QCOMPARE(view.appearance(), 0.0);
    }

    void floatingWithoutCompositorShowsAndHidesAtOnce()
    {
        ViewFixture f;
        PanelWindow panel(PanelKind::floating);
        panel.resize(340, 150);
        panel.setContent(OverlayViews::makeFloatingView(f.content, f.recognizer, f.s.settings, false, false));
        auto* view = static_cast<FloatingOverlayView*>(panel.content());
        panel.show();
        // Checked straight after show, with no waiting: the card is already in its end state and
        // the animation is stopped.
        QCOMPARE(view->appearance(), 1.0);
        QVERIFY(!view->scrollView()->graphicsEffect());
        QVERIFY(motion(view, "appear")->state() == QAbstractAnimation::Stopped);
        // The corners are cut from the window.
        QVERIFY(!panel.mask().contains(QPoint(1, 1)));
        QVERIFY(panel.mask().contains(QPoint(170, 75)));

        f.recognizer.setShouldDismiss(true);
        // Again without the event loop: the flag alone takes the card away and hides the window
        // before the setter returns.
        QCOMPARE(view->appearance(), 0.0);
        QVERIFY(!panel.isVisible());
    }

    void pinnedWindowShapeFollowsOpenDragAndCloseWithoutCompositor()
    {
        ViewFixture f;
        OpenNotch notch(f, false);
        QVERIFY(plateShaped(notch.panel.mask(), 340, 340, 180));

        notch.view->dragGrip(100);
        notch.view->endGripDrag();
        // 180 + 100 of extra height. The mask has to grow with the panel, or the new strip at the
        // bottom would be cut off.
        QCOMPARE(notch.panel.height(), 280);
        // The bottom bar and the grip stay inside the window's shape.
        QVERIFY(plateShaped(notch.panel.mask(), 340, 340, 280));
        QVERIFY(notch.panel.mask().contains(notch.view->bottomBarRect().center().toPoint()));

        f.recognizer.setShouldDismiss(true);
        step(notch.view, "close", 400);
        // Back to the closed plate of 200 × 37, still centred in a width of 340.
        QVERIFY(plateShaped(notch.panel.mask(), 340, 200, 37));
    }

    void wheelOverTheDoneViewLeavesTheTimedPosition()
    {
        ViewFixture f;
        f.s.settings.setListeningMode(ListeningMode::classic);
        // Fast enough for 40 words to pass within the default QTRY wait, while the delay of 5
        // leaves the countdown running during the checks.
        f.s.settings.setScrollSpeed(200);
        f.content.setPageCount(2);
        f.content.setHasNextPage(true);
        f.s.settings.setAutoNextPage(true);
        f.s.settings.setAutoNextPageDelay(5);
        OpenNotch notch(f);
        NotchOverlayView* view = notch.view;
        QTRY_COMPARE(view->body(), ProgressBody::doneView);
        QVERIFY(view->progress().isCountingDown());
        // Read after the end of the page is reached, where a wheel over the done view must not
        // move it.
        const double position = view->progress().timerWordProgress();

        sendWheel(view, view->rect().center());
        QVERIFY(!view->scrollView()->scrollModel().isUserScrolling());
        QVERIFY(!view->progress().isUserScrolling());
        QCOMPARE(view->progress().timerWordProgress(), position);
        QVERIFY(view->progress().isCountingDown());
    }

    void wheelOverThePickerScrollsOnlyThePicker()
    {
        ViewFixture f;
        f.s.settings.setListeningMode(ListeningMode::classic);
        // Twelve rows do not fit into the panel, so a downward wheel has something to scroll.
        const int pages = 12;
        f.content.setPageCount(pages);
        QStringList previews;
        for (int i = 0; i < pages; ++i)
            previews.append(QStringLiteral("page %1").arg(i + 1));
        f.content.setPagePreviews(previews);
        OpenNotch notch(f);
        NotchOverlayView* view = notch.view;
        f.content.setShowPagePicker(true);
        // Finish the transition first, so that the wheel meets the picker fully shown and not the
        // outgoing text.
        step(view, "bodyTransition", 350);

        sendWheel(view, view->rect().center());
        QVERIFY(view->pickerScroll() > 0);
        QVERIFY(!view->scrollView()->scrollModel().isUserScrolling());
        // Neither the text's manual offset nor its user-scrolling state may change, otherwise
        // closing the picker would reveal the text at another place.
        QCOMPARE(view->scrollView()->scrollModel().manualOffset(), 0.0);
        QVERIFY(!view->progress().isUserScrolling());
    }
};

QTEST_MAIN(TestOverlayMotion)
#include "tst_overlaymotion.moc"
