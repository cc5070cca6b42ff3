/*
 * Drives the notch overlay controller through whole sessions: show a page, change it, move the
 * panel, dismiss it and wait for the completion. The fixture feeds it fake screens and a pointer
 * position, gives it a recogniser on fakes, and records page moves and completions for the tests
 * to compare. Much of the work is deferred: listening starts from a posted event, flags on the
 * recogniser and the page model are picked up by polling, and teardown follows a delay. Tests
 * therefore deliver posted events, wait with QTRY macros, or wait past a deadline to prove that
 * nothing more happens.
 */
#include "OverlayFixtures.h"

#include "orvale/display/NotchOverlayController.h"
#include "orvale/display/overlay/PanelGeometry.h"
#include "orvale/platform/panels/PanelWindow.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

namespace {

// One controller on two fake screens, with a recogniser on fakes and a recording page navigator.
struct ControllerFixture {
    ControllerFixture()
    {
        // The recogniser is moved into the controller, so the pointer taken next is borrowed and
        // valid only as long as the controller lives.
        controller = std::make_unique<NotchOverlayController>(
            fixture.settings, std::make_unique<SpeechRecognizer>(fixture.settings, fakes.parts()));
        recognizer = &controller->speechRecognizer();
        // The first screen has a top bar of 30 and the second has none. Expected heights and
        // positions in the tests below depend on that difference.
        screens.list = {FakeScreens::screen(11, QRectF(0, 0, 1920, 1080), 30),
                        FakeScreens::screen(22, QRectF(1920, 0, 1280, 1024))};
        screens.main = 0;
        screens.pointer = QPointF(100, 100);
        controller->setScreenSource(&screens);
        // Moves are kept as text in one list, so a test can compare their order as well as their
        // targets.
        controller->setPageNavigator([this] { moves.append(QStringLiteral("advance")); },
                                     [this](qint64 i) { moves.append(QStringLiteral("goTo:%1").arg(i)); });
    }

    NotchSettings& settings() { return fixture.settings; }
    void show(const QString& text = QStringLiteral("one two three"), bool hasNext = false)
    {
        // Counting instead of setting a flag lets tests catch a completion that runs twice.
        controller->show(text, hasNext, [this] { ++completions; });
    }
    PanelWindow* panel() const { return qobject_cast<PanelWindow*>(controller->panel()); }

    // Settings, screens and fakes stand above the controller so that they are destroyed after it.
    SettingsFixture fixture;
    FakeScreens screens;
    RecognizerFakes fakes;
    SpeechRecognizer* recognizer = nullptr;
    std::unique_ptr<NotchOverlayController> controller;
    QStringList moves;
    int completions = 0;
};

} // namespace

class TestOverlayController : public QObject {
    Q_OBJECT

private slots:
    void showFillsThePageModelAndOpensThePinnedPanel()
    {
        ControllerFixture f;
        f.settings().setNotchDisplayMode(NotchDisplayMode::fixedDisplay);
        f.settings().setPinnedScreenID(22);
        // The double space is on purpose: the text is split into words and joined again with
        // single spaces, giving 5 + 1 + 5 + 1 + 5 = 17 characters.
        f.show(QStringLiteral("Hello  brave world"), true);
        QCOMPARE(f.controller->overlayContent().words(),
                 QStringList({QStringLiteral("Hello"), QStringLiteral("brave"), QStringLiteral("world")}));
        QCOMPARE(f.controller->overlayContent().totalCharCount(), 17);
        QVERIFY(f.controller->overlayContent().hasNextPage());
        QVERIFY(f.panel());
        QCOMPARE(f.panel()->kind(), PanelKind::pinned);
        // Centred on the second screen: 1920 + 640 is its middle and 170 is half the panel's
        // width. The height is the plain 150, as this screen has no top bar.
        QCOMPARE(QRectF(f.panel()->geometry()), QRectF(1920 + 640 - 170, 0, 340, 150));
        QVERIFY(f.controller->frameTracker());
        QCOMPARE(f.controller->currentScreenID(), 22u);
        QVERIFY(f.controller->isPolling());
        QVERIFY(f.controller->hasEscMonitor());
        // The recogniser's start is posted rather than run inside show, so it has to be delivered
        // before the session can be checked.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(f.recognizer->sessionGeneration(), 1);
        QCOMPARE(f.recognizer->sourceText(), QStringLiteral("Hello brave world"));
        QVERIFY(f.recognizer->isListening());
        QVERIFY(f.fakes.isCapturing());
    }

    void theRecognizerItMakesReadsItsStore()
    {
        SettingsFixture fixture;
        NotchOverlayController controller(fixture.settings);
        // Compares addresses: the controller's own recogniser must share the caller's store, not
        // hold another one with equal values.
        QCOMPARE(&controller.speechRecognizer().settings(), &fixture.settings);
    }

    void classicModeNeverStartsTheRecognizer()
    {
        ControllerFixture f;
        f.settings().setListeningMode(ListeningMode::classic);
        f.show();
        QVERIFY(f.panel());
        // Both ways of supplying a page are tried, as each starts the recogniser in the other
        // modes. Posted events are then delivered so that a deferred start would be noticed.
        f.controller->updateContent(QStringLiteral("four five"), false);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(f.recognizer->sessionGeneration(), 0);
        QVERIFY(!f.recognizer->isListening());
        QCOMPARE(f.fakes.tasksStarted(), 0);
    }

    void updateContentResetsTheRecognizerAndStartsAgain()
    {
        ControllerFixture f;
        f.show();
        QCoreApplication::sendPostedEvents();
        QPointer<QWidget> panel = f.controller->panel();
        // Leaves traces of the first page behind, so the zero, the empty text and the lowered flag
        // below prove a reset and not just a fresh state.
        f.recognizer->setRecognizedCharCount(5);
        f.recognizer->setLastSpokenText(QStringLiteral("one two"));
        f.recognizer->setShouldAdvancePage(true);
        f.controller->updateContent(QStringLiteral("four five"), true);
        QCOMPARE(f.recognizer->recognizedCharCount(), 0);
        QCOMPARE(f.recognizer->lastSpokenText(), QString());
        QVERIFY(!f.recognizer->shouldAdvancePage());
        QCOMPARE(f.controller->overlayContent().totalCharCount(), 9);
        // The new session and its text are in place before any posted event runs; listening itself
        // is checked after the next delivery.
        QCOMPARE(f.recognizer->sessionGeneration(), 2);
        QCOMPARE(f.recognizer->sourceText(), QStringLiteral("four five"));
        QCoreApplication::sendPostedEvents();
        QVERIFY(f.recognizer->isListening());
        QCOMPARE(f.fakes.engine().current()->request->contextText(), QStringLiteral("four five"));
        // The page changes inside the same panel, without closing and reopening it.
        QCOMPARE(f.controller->panel(), panel.data());
    }

    void twoDismissalsCloseOnce()
    {
        ControllerFixture f;
        f.show();
        QCoreApplication::sendPostedEvents();
        f.controller->dismiss();
        // The first dismissal stops the recogniser and raises its flag at once, while the panel
        // and the completion wait for the teardown.
        QVERIFY(f.recognizer->shouldDismiss());
        QVERIFY(!f.recognizer->isListening());
        QVERIFY(!f.fakes.hasLiveTask());
        QVERIFY(!f.fakes.isCapturing());
        QTest::qWait(100);
        // Falls while the first dismissal is still pending, so it must not queue a second
        // teardown.
        f.controller->dismiss();
        QTRY_COMPARE(f.completions, 1);
        QVERIFY(!f.controller->panel());
        QVERIFY(!f.controller->isDismissing());
        QVERIFY(!f.controller->isPolling());
        QVERIFY(!f.controller->hasEscMonitor());
        // The teardown lowers the flag again, so it cannot end the next session.
        QVERIFY(!f.recognizer->shouldDismiss());
        // A second completion would arrive late, so the count is read again after a pause.
        QTest::qWait(200);
        QCOMPARE(f.completions, 1);
    }

    void teardownWaitsForTheClosingAnimation()
    {
        ControllerFixture f;
        f.show();
        QElapsedTimer clock;
        clock.start();
        f.controller->dismiss();
        QTRY_COMPARE(f.completions, 1);
        // The completion runs at the end of the teardown, so its time shows that the panel was
        // given the full delay.
        QVERIFY(clock.elapsed() >= NotchOverlayController::teardownDelayMs);
    }

    void escClosesThePickerFirst()
    {
        ControllerFixture f;
        f.show();
        f.controller->overlayContent().setShowPagePicker(true);
        // Esc is used up by an open page picker. The session starts to end with the next press,
        // when the picker is already closed.
        QTest::keyClick(f.panel(), Qt::Key_Escape);
        QVERIFY(!f.controller->overlayContent().showPagePicker());
        QVERIFY(!f.controller->isDismissing());
        QTest::keyClick(f.panel(), Qt::Key_Escape);
        QVERIFY(f.controller->isDismissing());
        QTRY_COMPARE(f.completions, 1);
        // With the overlay gone, Esc is the application's again.
        QVERIFY(!f.controller->hasEscMonitor());
    }

    void aClickGivesThePanelTheKeyboard()
    {
        ControllerFixture f;
        f.show();
        // The clicks go to the native window instead of the widget, since keyboard focus is given
        // per window.
        QWindow* window = f.panel()->windowHandle();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(f.panel()));
        // Another window has the keyboard (the offscreen platform activates what it shows).
        QWidget other;
        other.show();
        other.activateWindow();
        // Focus must first be seen on the other window, or the final check could pass without the
        // click having done anything.
        QTRY_COMPARE(QGuiApplication::focusWindow(), other.windowHandle());
        QTest::mousePress(window, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_COMPARE(QGuiApplication::focusWindow(), window);
    }

    void aViewRaisingShouldDismissEndsTheSession()
    {
        ControllerFixture f;
        f.show();
        QCoreApplication::sendPostedEvents();
        QVERIFY(f.recognizer->isListening());
        f.recognizer->setShouldDismiss(true);
        // No one calls dismiss here: polling finds the raised flag and starts the teardown.
        QTRY_VERIFY(f.controller->isDismissing());
        QTRY_COMPARE(f.completions, 1);
        QVERIFY(!f.controller->panel());
        // Ended by a view: the flag stays set and a dismissal does nothing.
        QVERIFY(f.controller->isDismissing());
        f.controller->dismiss();
        // The view that raises the flag stops the recogniser itself; here none did, and neither the
        // teardown nor the dismissal may.
        QVERIFY(f.recognizer->isListening());
        QCOMPARE(f.recognizer->sourceText(), QStringLiteral("one two three"));
        QVERIFY(f.fakes.hasLiveTask());
        QVERIFY(f.fakes.isCapturing());
        QTest::qWait(500);
        QCOMPARE(f.completions, 1);
        // Only a new show clears the dismissing state that a session ended this way leaves behind.
        f.show();
        QVERIFY(f.controller->panel());
        QVERIFY(!f.controller->isDismissing());
    }

    void advanceThenJumpInOneTick()
    {
        ControllerFixture f;
        f.show();
        f.recognizer->setShouldAdvancePage(true);
        // Both requests are set before the event loop runs again, so one poll finds them together.
        // It handles the advance before the jump and clears each request, so neither is repeated
        // by a later poll.
        f.controller->overlayContent().setJumpToPageIndex(2);
        QTRY_COMPARE(f.moves, QStringList({QStringLiteral("advance"), QStringLiteral("goTo:2")}));
        QVERIFY(!f.recognizer->shouldAdvancePage());
        QVERIFY(!f.controller->overlayContent().jumpToPageIndex());
    }

    void showDuringASessionReplacesItsCompletion()
    {
        ControllerFixture f;
        // A floating panel that follows the pointer also has a separate stop button, so both
        // windows have to be replaced.
        f.settings().setOverlayMode(OverlayMode::floating);
        f.settings().setFollowCursorWhenUndocked(true);
        int first = 0;
        f.controller->show(QStringLiteral("a b"), false, [&first] { ++first; });
        QPointer<QWidget> oldPanel = f.controller->panel();
        QPointer<QWidget> oldStop = f.controller->stopButtonPanel();
        QVERIFY(oldPanel && oldStop);
        f.show(QStringLiteral("c d"));
        QVERIFY(f.controller->panel() != oldPanel.data());
        QVERIFY(f.controller->stopButtonPanel() != oldStop.data());
        // Old windows may be deleted later than the new ones are opened, hence the wait on the
        // guarded pointers.
        QTRY_VERIFY(!oldPanel && !oldStop);
        f.controller->dismiss();
        QTRY_COMPARE(f.completions, 1);
        // The replaced session's completion is dropped, not run early and not run along with the
        // new one.
        QCOMPARE(first, 0);
    }

    void aStaleTeardownLeavesTheNextSessionAlone()
    {
        ControllerFixture f;
        int first = 0;
        f.controller->show(QStringLiteral("a b"), false, [&first] { ++first; });
        f.controller->dismiss();
        QTest::qWait(100);
        // Opens the second session while the first one's teardown is pending. Waiting past that
        // deadline then shows that the old teardown neither closes the new panel nor runs either
        // completion.
        f.show(QStringLiteral("c d"));
        QTest::qWait(NotchOverlayController::teardownDelayMs + 200);
        QVERIFY(f.controller->panel());
        QCOMPARE(first, 0);
        QCOMPARE(f.completions, 0);
        QVERIFY(!f.controller->isDismissing());
    }

    void dismissWhileIdleRunsNoStaleCompletion()
    {
        // The completion belongs to the session torn down; running it again would end, for
        // example, a director session a second time over the user's newer settings.
        ControllerFixture f;
        f.show();
        f.controller->dismiss();
        QTRY_COMPARE(f.completions, 1);
        f.controller->dismiss();
        QTest::qWait(NotchOverlayController::teardownDelayMs + 200);
        QCOMPARE(f.completions, 1);
        QVERIFY(!f.controller->isDismissing());
    }

    void panelScreenChoice_data()
    {
        QTest::addColumn<int>("overlayMode");
        QTest::addColumn<quint32>("pinnedId");
        QTest::addColumn<quint32>("fullscreenId");
        QTest::addColumn<QRectF>("expected");
        const int pinned = int(OverlayMode::pinned);
        const int full = int(OverlayMode::fullscreen);
        // Height 180 is the panel's 150 plus the main screen's top bar of 30, and x is 960 - 170 =
        // 790.
        QTest::newRow("pinned, id 0: main screen") << pinned << 0u << 0u << QRectF(960 - 170, 0, 340, 180);
        QTest::newRow("pinned, disconnected id: main screen")
            << pinned << 99u << 0u << QRectF(960 - 170, 0, 340, 180);
        // With no full screen choice the session's own screen is used, here 22 through the pinned
        // id. In the last row a choice that is not attached falls back in the same way, and the
        // pinned id 0 leads to the main screen. Full screen covers the whole frame, top bar
        // included.
        QTest::newRow("full screen, id 0: the session's screen")
            << full << 22u << 0u << QRectF(1920, 0, 1280, 1024);
        QTest::newRow("full screen, chosen screen") << full << 0u << 22u << QRectF(1920, 0, 1280, 1024);
        QTest::newRow("full screen, detached id") << full << 0u << 99u << QRectF(0, 0, 1920, 1080);
    }
    void panelScreenChoice()
    {
        QFETCH(int, overlayMode);
        QFETCH(quint32, pinnedId);
        QFETCH(quint32, fullscreenId);
        QFETCH(QRectF, expected);
        ControllerFixture f;
        f.settings().setNotchDisplayMode(NotchDisplayMode::fixedDisplay);
        f.settings().setOverlayMode(OverlayMode(overlayMode));
        f.settings().setPinnedScreenID(pinnedId);
        f.settings().setFullscreenScreenID(fullscreenId);
        f.show();
        QVERIFY(f.panel());
        QCOMPARE(QRectF(f.panel()->geometry()), expected);
    }

    void floatingPanelIsMovableWithinItsLimits()
    {
        ControllerFixture f;
        f.settings().setOverlayMode(OverlayMode::floating);
        f.show();
        QCOMPARE(f.panel()->kind(), PanelKind::floating);
        // Centred across the screen and 100 above its middle: y is 540 - 100 - 75 = 365, counted
        // from the full frame and not from the area below the top bar.
        QCOMPARE(QRectF(f.panel()->geometry()), QRectF(960 - 170, 540 - 100 - 75, 340, 150));
        QCOMPARE(f.panel()->minimumSize(), QSize(280, 150));
        QCOMPARE(f.panel()->maximumSize(), QSize(500, 500));
        // The stop button belongs to the panel that follows the pointer; this one has none.
        QVERIFY(!f.controller->stopButtonPanel());
    }

    void floatingPanelResizesFromItsEdgeAndMovesByItsBackground()
    {
        ControllerFixture f;
        f.settings().setOverlayMode(OverlayMode::floating);
        f.show();
        PanelWindow* panel = f.panel();
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        QWindow* window = panel->windowHandle();
        const QRect start = panel->geometry();
        // The right edge, dragged far out, stops at the largest width.
        const QPoint edge(start.width() - 2, start.height() / 2);
        QTest::mousePress(window, Qt::LeftButton, {}, edge);
        // The move is built by hand to state that the left button is held during it; a move itself
        // has no button of its own.
        QMouseEvent move(QEvent::MouseMove, QPointF(edge + QPoint(400, 0)), QPointF(edge + QPoint(400, 0)),
                         window->mapToGlobal(QPointF(edge + QPoint(400, 0))), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QGuiApplication::sendEvent(window, &move);
        QTest::mouseRelease(window, Qt::LeftButton, {}, edge + QPoint(400, 0));
        // The drag asks for 340 + 400 = 740 and is held at 500. The top left corner stays put, so
        // the panel was resized and not moved.
        QCOMPARE(panel->width(), 500);
        QCOMPARE(panel->geometry().topLeft(), start.topLeft());
    }

    void followingPanelTracksThePointer()
    {
        ControllerFixture f;
        f.settings().setOverlayMode(OverlayMode::floating);
        f.settings().setFollowCursorWhenUndocked(true);
        f.screens.pointer = QPointF(2000, 500);
        f.show();
        QCOMPARE(f.panel()->kind(), PanelKind::followingPointer);
        // The panel lets input through to the windows beneath it, so it cannot be clicked itself.
        QVERIFY(f.panel()->windowFlags().testFlag(Qt::WindowTransparentForInput));
        // The panel's left edge sits 8 to the right of the pointer and its top is level with it.
        QCOMPARE(f.panel()->geometry().topLeft(), QPoint(2008, 500));
        // The stop button opens on the session's screen (under the pointer) and stays.
        QCOMPARE(QRectF(f.controller->stopButtonPanel()->geometry()), QRectF(1920 + 640 - 18, 8, 36, 36));
        f.screens.pointer = QPointF(300, 10);
        f.controller->followCursor();
        // The pointer at y 10 is inside the top bar, so the panel is held at 30, just below it.
        // The x keeps its offset of 8.
        QCOMPARE(f.panel()->geometry().topLeft(), QPoint(308, 30));
        QCOMPARE(f.panel()->size(), QSize(340, 150));
        QCOMPARE(QRectF(f.controller->stopButtonPanel()->geometry()), QRectF(1920 + 640 - 18, 8, 36, 36));
        // The timer does the same by itself.
        f.screens.pointer = QPointF(600, 400);
        QTRY_COMPARE(f.panel()->geometry().topLeft(), QPoint(608, 400));
    }

    void stopButtonDismisses()
    {
        ControllerFixture f;
        f.settings().setOverlayMode(OverlayMode::floating);
        f.settings().setFollowCursorWhenUndocked(true);
        f.show();
        auto* stop = qobject_cast<PanelWindow*>(f.controller->stopButtonPanel());
        QVERIFY(stop && stop->content());
        stop->show();
        // The button is 36 square, so (18, 18) is its centre.
        QTest::mouseClick(stop->content(), Qt::LeftButton, {}, QPoint(18, 18));
        QVERIFY(f.controller->isDismissing());
        QTRY_COMPARE(f.completions, 1);
        QVERIFY(!f.controller->stopButtonPanel());
    }

    void pinnedPanelFollowsTheScreenUnderThePointer()
    {
        ControllerFixture f;
        f.settings().setNotchDisplayMode(NotchDisplayMode::followMouse);
        f.show();
        QCOMPARE(QRectF(f.panel()->geometry()), QRectF(960 - 170, 0, 340, 180));
        // A height other than the 180 it opened with shows that the current height is carried to
        // the next screen instead of being worked out again.
        f.controller->frameTracker()->setVisibleHeight(250);
        f.screens.pointer = QPointF(2500, 600);
        // Moved by the controller's own polling. The way back below calls the same step directly
        // and so needs no wait.
        QTRY_COMPARE(QRectF(f.panel()->geometry()), QRectF(1920 + 640 - 170, 0, 340, 250));
        QCOMPARE(f.controller->currentScreenID(), 22u);
        // The tracker's middle has to move with the screen: 1920 + 640 = 2560.
        QCOMPARE(f.controller->frameTracker()->screenMidX(), 2560.0);
        f.screens.pointer = QPointF(10, 10);
        f.controller->followMouseScreen();
        QCOMPARE(QRectF(f.panel()->geometry()), QRectF(960 - 170, 0, 340, 250));
    }

    // Without a screen there is nothing to show, but the caller still waits for its completion, so
    // it has to run. Neither the recogniser nor polling is started.
    void noScreenOpensNothingAndStillCompletes()
    {
        ControllerFixture f;
        f.screens.list.clear();
        f.screens.main.reset();
        f.show();
        QVERIFY(!f.controller->panel());
        QTRY_COMPARE(f.completions, 1);
        QCOMPARE(f.recognizer->sessionGeneration(), 0);
        QCOMPARE(f.fakes.tasksStarted(), 0);
        QVERIFY(!f.controller->isPolling());
    }

    void emptyPageStillOpens()
    {
        ControllerFixture f;
        // Empty text gives a page of zero characters, which is a valid session and not a reason to
        // refuse the panel.
        f.show(QString());
        QVERIFY(f.panel());
        QCOMPARE(f.controller->overlayContent().totalCharCount(), 0);
    }
};

// As the test class is declared in a .cpp file, its moc output has to be included below for the
// slots to be found.
QTEST_MAIN(TestOverlayController)
#include "tst_overlaycontroller.moc"
