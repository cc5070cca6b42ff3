/*
 * Exercises the external display controller and its view against fake screens and a recogniser
 * built on fakes, so the screen layout and the speech state are set by the test. The controller
 * tests go through a fixture that opens a two-word page, then read back the panel, its geometry
 * and the state of the dismiss check. The view tests build the view directly, because they need a
 * page, a listening mode or a mirror axis of their own. Closing and progress run on the event
 * loop, so those results are waited for rather than read at once.
 */
#include "OverlayFixtures.h"

#include "orvale/display/ExternalDisplayController.h"
#include "orvale/display/overlay/ExternalDisplayView.h"
#include "orvale/platform/panels/PanelWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>

namespace {

// Members are destroyed in reverse order, so the controller goes first, then the recogniser, then
// the fakes, screens and settings they were given. Keep anything the controller uses declared
// above it.
struct ExternalFixture {
    ExternalFixture()
    {
        controller.setScreenSource(&screens);
        // The screens stand side by side, so a panel's x alone tells which one it opened on: 0,
        // 1920 or 3200.
        screens.list = {FakeScreens::screen(11, QRectF(0, 0, 1920, 1080)),
                        FakeScreens::screen(22, QRectF(1920, 0, 1280, 1024)),
                        FakeScreens::screen(33, QRectF(3200, 0, 800, 600))};
        screens.main = 0;
        fixture.settings.setExternalDisplayMode(ExternalDisplayMode::teleprompter);
    }
    void show(bool hasNext = false)
    {
        // The 7 is the length of "one two" with its space: 3 + 1 + 3.
        controller.show(&recognizer, {QStringLiteral("one"), QStringLiteral("two")}, 7, hasNext);
    }
    ExternalDisplayView* view() const
    {
        // Null both when no panel is open and when the panel holds some other content.
        auto* panel = qobject_cast<PanelWindow*>(controller.panel());
        return panel ? qobject_cast<ExternalDisplayView*>(panel->content()) : nullptr;
    }

    SettingsFixture fixture;
    FakeScreens screens;
    RecognizerFakes fakes;
    SpeechRecognizer recognizer{fixture.settings, fakes.parts()};
    ExternalDisplayController controller{fixture.settings};
};

} // namespace

class TestExternalDisplay : public QObject {
    Q_OBJECT

private slots:
    void nothingOpensWithoutASecondScreenOrWhenOff()
    {
        ExternalFixture f;
        // With the main screen alone, neither teleprompter nor mirror mode has anywhere to open.
        f.screens.list = f.screens.list.mid(0, 1);
        f.show();
        QVERIFY(!f.controller.panel());
        f.fixture.settings.setExternalDisplayMode(ExternalDisplayMode::mirror);
        f.show();
        QVERIFY(!f.controller.panel());
        // The three screens come back before the mode goes off, so the last check can fail on the
        // mode alone.
        f.screens.list = ExternalFixture().screens.list;
        f.fixture.settings.setExternalDisplayMode(ExternalDisplayMode::off);
        f.show();
        QVERIFY(!f.controller.panel());
    }

    void opensOnTheChosenScreen_data()
    {
        QTest::addColumn<quint32>("externalId");
        QTest::addColumn<QRect>("expected");
        // The first three rows all end on screen 22, the first one that is not the main screen: no
        // choice, a screen that is not attached, and the main screen itself are treated alike.
        QTest::newRow("id 0") << 0u << QRect(1920, 0, 1280, 1024);
        QTest::newRow("detached id") << 99u << QRect(1920, 0, 1280, 1024);
        QTest::newRow("the main screen's id") << 11u << QRect(1920, 0, 1280, 1024);
        QTest::newRow("chosen") << 33u << QRect(3200, 0, 800, 600);
    }
    void opensOnTheChosenScreen()
    {
        QFETCH(quint32, externalId);
        QFETCH(QRect, expected);
        ExternalFixture f;
        f.fixture.settings.setExternalScreenID(externalId);
        f.show(true);
        QVERIFY(f.controller.panel());
        QCOMPARE(f.controller.panel()->geometry(), expected);
        QCOMPARE(f.controller.overlayContent().totalCharCount(), 7);
        QVERIFY(f.controller.overlayContent().hasNextPage());
    }

    // The axis is handed to the view when it opens, and teleprompter mode hands it none even
    // though the setting holds one.
    void mirrorAxisOnlyInMirrorMode()
    {
        ExternalFixture f;
        f.fixture.settings.setMirrorAxis(MirrorAxis::vertical);
        f.show();
        QVERIFY(f.view());
        QVERIFY(!f.view()->mirrorAxis());
        f.fixture.settings.setExternalDisplayMode(ExternalDisplayMode::mirror);
        f.show();
        // The fallback is deliberately a different axis, so a view without one fails the
        // comparison instead of passing by accident.
        QCOMPARE(f.view()->mirrorAxis().value_or(MirrorAxis::horizontal), MirrorAxis::vertical);
        // Changed while open: the open view keeps its axis.
        f.fixture.settings.setMirrorAxis(MirrorAxis::both);
        QCOMPARE(f.view()->mirrorAxis().value_or(MirrorAxis::horizontal), MirrorAxis::vertical);
        QVERIFY(f.controller.panel());
    }

    void twoShowsLeaveOnePanel()
    {
        ExternalFixture f;
        f.show();
        // The old panel may outlive the second show for a moment. The guarded pointer turns null
        // once it is really deleted, which is what the wait below looks for.
        QPointer<QWidget> first = f.controller.panel();
        f.fixture.settings.setExternalScreenID(33);
        f.show();
        QTRY_VERIFY(!first);
        QCOMPARE(f.controller.panel()->geometry(), QRect(3200, 0, 800, 600));
    }

    void closesOneSecondAfterShouldDismiss()
    {
        ExternalFixture f;
        f.show();
        QElapsedTimer clock;
        // The clock starts before the flag is raised, so the measured time also holds the wait for
        // the check to notice it. That makes the delay a sound lower bound but no exact figure.
        clock.start();
        f.recognizer.setShouldDismiss(true);
        // The check ends as soon as it has seen the flag, while the panel stays open for the
        // delay.
        QTRY_VERIFY(!f.controller.isCheckingDismiss());
        QVERIFY(f.controller.panel());
        QTRY_VERIFY_WITH_TIMEOUT(!f.controller.panel(), 3000);
        QVERIFY(clock.elapsed() >= ExternalDisplayController::closeDelayMs);
    }

    void aPendingCloseSparesALaterPanel()
    {
        ExternalFixture f;
        f.show();
        f.recognizer.setShouldDismiss(true);
        QTRY_VERIFY(!f.controller.isCheckingDismiss());
        // The flag is lowered before the second show, otherwise the new panel's own check would
        // see it and close the panel for a valid reason.
        f.recognizer.setShouldDismiss(false);
        f.show();
        // Waits past the moment the first close was due. A check that is still running afterwards
        // shows that the second show started a new one.
        QTest::qWait(ExternalDisplayController::closeDelayMs + 200);
        QVERIFY(f.controller.panel());
        QVERIFY(f.controller.isCheckingDismiss());
    }

    void hideClosesAndStopsTheCheck()
    {
        ExternalFixture f;
        f.show();
        QVERIFY(f.controller.isCheckingDismiss());
        f.controller.hide();
        QVERIFY(!f.controller.panel());
        QVERIFY(!f.controller.isCheckingDismiss());
    }

    void textSizeAndMargins_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("size");
        QTest::addColumn<double>("margin");
        // Size is width / 14 held between 48 and 96, and margin is 8% of the width but at least
        // 40. At 1920 the size would be 137 and stops at 96; at 300 it would be 21 and rises to
        // 48, while the margin rises from 24 to 40.
        QTest::newRow("1920") << 1920.0 << 96.0 << 153.6;
        QTest::newRow("600") << 600.0 << 48.0 << 48.0;
        QTest::newRow("1000") << 1000.0 << 1000.0 / 14 << 80.0;
        QTest::newRow("300") << 300.0 << 48.0 << 40.0;
    }
    void textSizeAndMargins()
    {
        QFETCH(double, width);
        QFETCH(double, size);
        QFETCH(double, margin);
        QCOMPARE(ExternalDisplayView::textSize(width), size);
        QCOMPARE(ExternalDisplayView::sideMargin(width), margin);
    }

    void mirroredTapsHitTheMirroredControl_data()
    {
        QTest::addColumn<int>("axis");
        QTest::newRow("horizontal") << int(MirrorAxis::horizontal);
        QTest::newRow("vertical") << int(MirrorAxis::vertical);
        QTest::newRow("both") << int(MirrorAxis::both);
    }
    void mirroredTapsHitTheMirroredControl()
    {
        QFETCH(int, axis);
        SettingsFixture s;
        RecognizerFakes fakes;
        SpeechRecognizer recognizer(s.settings, fakes.parts());
        // A reading paused by the reader: the mic button resumes it.
        startListening(recognizer, QStringLiteral("one"));
        recognizer.pause();
        OverlayContent content;
        content.setWords({QStringLiteral("one")});
        content.setTotalCharCount(3);
        ExternalDisplayView view(content, recognizer, s.settings, MirrorAxis(axis));
        view.resize(800, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Renders the view once before the button's rectangle is read.
        view.grab();
        const QRectF mic = view.micButtonRect();
        QVERIFY(!mic.isEmpty());
        // The rectangle is in unmirrored coordinates, so the transform gives the place where the
        // reader sees the button.
        const QPointF drawn = view.mirrorTransform().map(mic.center());
        // Tapping where the unmirrored button would be does nothing.
        if (drawn != mic.center()) {
            QTest::mouseClick(&view, Qt::LeftButton, {}, mic.center().toPoint());
            QVERIFY(!recognizer.isListening());
            QCOMPARE(fakes.tasksStarted(), 1);
        }
        QTest::mouseClick(&view, Qt::LeftButton, {}, drawn.toPoint());
        QVERIFY(recognizer.isListening());
        QVERIFY(fakes.isCapturing());
        // One task from the first start and one from the resume: the tap on the wrong spot added
        // none.
        QCOMPARE(fakes.tasksStarted(), 2);
    }

    void pageEndOnlyStopsListening()
    {
        SettingsFixture s;
        RecognizerFakes fakes;
        SpeechRecognizer recognizer(s.settings, fakes.parts());
        startListening(recognizer, QStringLiteral("one two"));
        OverlayContent content;
        content.setWords({QStringLiteral("one"), QStringLiteral("two")});
        content.setTotalCharCount(7);
        content.setHasNextPage(false);
        ExternalDisplayView view(content, recognizer, s.settings, std::nullopt);
        view.resize(800, 600);
        view.show();
        // All 7 characters are read and no page follows, so the view pauses the recogniser by
        // itself.
        recognizer.setRecognizedCharCount(7);
        QTRY_VERIFY(!fakes.isCapturing());
        QVERIFY(!recognizer.isListening());
        QVERIFY(!fakes.hasLiveTask());
        // Paused, not stopped: the page stays.
        QCOMPARE(recognizer.sourceText(), QStringLiteral("one two"));
        QCOMPARE(view.body(), ProgressBody::doneView);
        // Leaves time for a late dismissal or page advance to show up before both flags are
        // checked.
        QTest::qWait(1200);
        QVERIFY(!recognizer.shouldDismiss());
        QVERIFY(!recognizer.shouldAdvancePage());
    }

    void classicHasNoMicAndAdvancesAtOnce()
    {
        SettingsFixture s;
        s.settings.setListeningMode(ListeningMode::classic);
        RecognizerFakes fakes;
        SpeechRecognizer recognizer(s.settings, fakes.parts());
        OverlayContent content;
        content.setWords({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
        content.setTotalCharCount(13);
        ExternalDisplayView view(content, recognizer, s.settings, std::nullopt);
        view.resize(800, 600);
        view.show();
        QVERIFY(view.micButtonRect().isEmpty());
        // Nothing starts the recogniser here, so progress above zero has to come from the view's
        // own timer.
        QTRY_VERIFY(view.progress().timerWordProgress() > 0);
    }
};

// The moc include below is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestExternalDisplay)
#include "tst_externaldisplay.moc"
