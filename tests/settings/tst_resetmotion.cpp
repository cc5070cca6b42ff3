/*
 * Checks that resetting all settings eases the controls of the shown page over to their defaults,
 * while other changes appear at once. Each test opens a sheet on settings away from the defaults,
 * causes a change, and inspects the animation objects that the controls expose. The settings
 * themselves change immediately; only the drawn position lags behind. Tests move the animation
 * clock by hand with setCurrentTime, so the positions they expect do not depend on how fast the
 * machine runs.
 */
#include "SettingsFixture.h"

#include "orvale/display/overlay/Easing.h"
#include "orvale/settings/AppearancePage.h"
#include "orvale/settings/SegmentedControl.h"
#include "orvale/settings/StepSlider.h"
#include "orvale/settings/SwitchRow.h"
#include "orvale/settings/TeleprompterPage.h"
#include "orvale/settings/ToggleSwitch.h"

#include <QPushButton>
#include <QTest>

using namespace settingstest;

namespace {

// Maps linear progress from 0 to 1 onto the curve the controls are expected to use, giving the
// tests their midway values.
double eased(double progress)
{
    return Easing::easeInOut().valueForProgress(progress);
}

// Mixes the edges one by one; t of 0 gives from and 1 gives to. A left edge going from 300 to 0 is
// at 225 when t is 0.25.
QRectF between(const QRectF& from, const QRectF& to, double t)
{
    const auto mix = [t](double a, double b) { return a + (b - a) * t; };
    return QRectF(QPointF(mix(from.left(), to.left()), mix(from.top(), to.top())),
                  QPointF(mix(from.right(), to.right()), mix(from.bottom(), to.bottom())));
}

// A shown sheet on settings away from their defaults.
struct ResetFixture : Fixture {
    explicit ResetFixture(SettingsTab tab = SettingsTab::appearance)
    {
        // Written before the sheet is built, so it opens on these values and a reset has a
        // distance to cover: bright to dim, 500 to 340, on to off.
        settings.setCueBrightness(CueBrightness::bright);
        settings.setNotchWidth(500);
        settings.setOverlayTransparency(true);
        view = sheet();
        view->selectTab(tab);
        view->show();
        appearance = qobject_cast<AppearancePage*>(view->page(SettingsTab::appearance));
        teleprompter = qobject_cast<TeleprompterPage*>(view->page(SettingsTab::teleprompter));
    }

    SegmentedControl* brightness() const { return appearance->cueBrightnessControl(); }
    StepSlider* width() const { return appearance->widthSlider(); }
    ToggleSwitch* transparency() const { return teleprompter->transparencySwitch()->toggle(); }

    // Declared in the derived struct, so the sheet is destroyed before the settings in the base.
    // The two page pointers below come from the sheet and own nothing.
    std::unique_ptr<SettingsView> view;
    AppearancePage* appearance = nullptr;
    TeleprompterPage* teleprompter = nullptr;
};

} // namespace

class TestResetMotion : public QObject {
    Q_OBJECT
private slots:
    void resetEasesTheControlsOver()
    {
        ResetFixture f;
        // The glide applies only to a page on screen, so the reset must wait until the window is
        // exposed.
        QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
        // The start and end of the chip's path, read before the reset. Segment 3 is bright and
        // segment 0 is dim.
        const QRectF bright = f.brightness()->segmentRect(3);
        const QRectF dim = f.brightness()->segmentRect(0);
        const double wide = f.width()->knobPosition();
        f.view->resetButton()->click();
        // The settings are the defaults at once; only the controls' look follows.
        QCOMPARE(f.settings.cueBrightness(), CueBrightness::dim);
        QCOMPARE(f.width()->value(), 340.0);
        // sliderPosition() follows the value and is already at the target, while knobPosition() is
        // where the knob is drawn. The knob glides from wide to narrow.
        const double narrow = f.width()->sliderPosition();

        QVariantAnimation& chip = f.brightness()->chipAnimation();
        QVariantAnimation& knob = f.width()->knobAnimation();
        for (QVariantAnimation* animation : {&chip, &knob}) {
            QCOMPARE(animation->state(), QAbstractAnimation::Running);
            QCOMPARE(animation->duration(), SettingsView::resetMs);
            // Pins the duration because the clock times below are literal: 60 ms is progress 0.3
            // only while the whole glide takes 200.
            QCOMPARE(SettingsView::resetMs, 200);
            QCOMPARE(animation->easingCurve(), Easing::easeInOut());
        }
        // Some time may have passed since the click, so the clock goes back to the start, where
        // the controls must still look as they did before the reset.
        chip.setCurrentTime(0);
        knob.setCurrentTime(0);
        QCOMPARE(f.brightness()->chipRect(), bright);
        QCOMPARE(f.width()->knobPosition(), wide);
        chip.setCurrentTime(60);
        knob.setCurrentTime(60);
        // 60 of 200 ms is progress 0.3. The curve is applied to that first, and the result then
        // mixes the two ends.
        const QRectF midway = between(bright, dim, eased(0.3));
        QVERIFY(qFuzzyCompare(f.brightness()->chipRect().left(), midway.left()));
        QVERIFY(qFuzzyCompare(f.brightness()->chipRect().width(), midway.width()));
        QVERIFY(qFuzzyCompare(f.width()->knobPosition(), wide + (narrow - wide) * eased(0.3)));
        // Drawn mid-way as well, not only held.
        const QImage gliding = f.width()->grab().toImage();
        // Setting the clock to the full duration also stops the animation, so the end state can be
        // checked without waiting.
        chip.setCurrentTime(200);
        knob.setCurrentTime(200);
        QCOMPARE(chip.state(), QAbstractAnimation::Stopped);
        QCOMPARE(knob.state(), QAbstractAnimation::Stopped);
        QCOMPARE(f.brightness()->chipRect(), dim);
        QCOMPARE(f.width()->knobPosition(), narrow);
        const QImage settled = f.width()->grab().toImage();
        QVERIFY(gliding != settled);

        // At the end as a sheet that opens on the defaults shows them.
        ResetFixture fresh;
        fresh.view->resetAllSettings();
        // Puts the clock at the end, so no glide can leave the knob partway when the picture is
        // taken.
        fresh.width()->knobAnimation().setCurrentTime(200);
        QVERIFY(QTest::qWaitForWindowExposed(fresh.view.get()));
        QCOMPARE(fresh.width()->grab().toImage(), settled);
    }

    void resetSlidesASwitch()
    {
        // The switch sits on the teleprompter page, which must be the shown one for a reset to
        // ease it.
        ResetFixture f(SettingsTab::teleprompter);
        QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
        // The phase is 1 when the switch is on and 0 when it is off.
        QCOMPARE(f.transparency()->knobPhase(), 1.0);
        f.view->resetAllSettings();
        QVERIFY(!f.transparency()->isChecked());
        QVariantAnimation& slide = f.transparency()->knobAnimation();
        QCOMPARE(slide.state(), QAbstractAnimation::Running);
        QCOMPARE(slide.duration(), 200);
        QCOMPARE(slide.easingCurve(), Easing::easeInOut());
        slide.setCurrentTime(100);
        // Halfway in time is progress 0.5. The phase falls from 1 to 0, so the eased share is
        // taken away from 1.
        QVERIFY(qFuzzyCompare(f.transparency()->knobPhase(), 1 - eased(0.5)));
        slide.setCurrentTime(200);
        QCOMPARE(f.transparency()->knobPhase(), 0.0);
    }

    // The user's own changes, and changes made elsewhere, show at once; so do controls of a
    // page that is not shown.
    void otherChangesShowAtOnce_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("segment chosen") << QStringLiteral("segment");
        QTest::newRow("slider moved") << QStringLiteral("slider");
        QTest::newRow("switch flipped") << QStringLiteral("switch");
        QTest::newRow("setting written elsewhere") << QStringLiteral("elsewhere");
        QTest::newRow("reset with the page not shown") << QStringLiteral("hidden page");
    }

    void otherChangesShowAtOnce()
    {
        QFETCH(QString, change);
        // Only the switch row needs the teleprompter page. The hidden page row opens on the
        // appearance page and watches the same switch, which is then out of sight.
        ResetFixture f(change == QLatin1String("switch") ? SettingsTab::teleprompter
                                                         : SettingsTab::appearance);
        QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
        if (change == QLatin1String("segment")) {
            QTest::mouseClick(f.brightness(), Qt::LeftButton, {},
                              f.brightness()->segmentRect(1).center().toPoint());
            QCOMPARE(f.settings.cueBrightness(), CueBrightness::low);
            QCOMPARE(f.brightness()->chipAnimation().state(), QAbstractAnimation::Stopped);
            QCOMPARE(f.brightness()->chipRect(), f.brightness()->segmentRect(1));
        } else if (change == QLatin1String("slider")) {
            f.width()->setFocus();
            // One key press is one step of 10, so 500 becomes 490.
            QTest::keyClick(f.width(), Qt::Key_Left);
            QCOMPARE(f.settings.notchWidth(), 490.0);
            QCOMPARE(f.width()->knobAnimation().state(), QAbstractAnimation::Stopped);
        } else if (change == QLatin1String("switch")) {
            QTest::mouseClick(f.transparency(), Qt::LeftButton);
            QVERIFY(!f.settings.overlayTransparency());
            QCOMPARE(f.transparency()->knobAnimation().state(), QAbstractAnimation::Stopped);
            QCOMPARE(f.transparency()->knobPhase(), 0.0);
        } else if (change == QLatin1String("elsewhere")) {
            // Written straight to the settings, without touching a control. Medium is segment 2.
            f.settings.setCueBrightness(CueBrightness::medium);
            f.settings.setNotchWidth(400);
            QCOMPARE(f.brightness()->chipAnimation().state(), QAbstractAnimation::Stopped);
            QCOMPARE(f.brightness()->chipRect(), f.brightness()->segmentRect(2));
            QCOMPARE(f.width()->knobAnimation().state(), QAbstractAnimation::Stopped);
        } else {
            // The same call eases the switch in resetSlidesASwitch; here it must jump, as its page
            // is not shown.
            f.view->resetAllSettings();
            QCOMPARE(f.transparency()->knobAnimation().state(), QAbstractAnimation::Stopped);
            QCOMPARE(f.transparency()->knobPhase(), 0.0);
        }
    }

    // The user takes the slider during the glide: it is theirs, and the setting follows them.
    void aMoveDuringTheGlideWins()
    {
        ResetFixture f;
        QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
        f.view->resetAllSettings();
        // Halfway through the glide, so the knob is drawn between the old and the new position
        // when the key arrives.
        f.width()->knobAnimation().setCurrentTime(100);
        f.width()->setFocus();
        QTest::keyClick(f.width(), Qt::Key_Right);
        // The step starts from the value, already reset to 340, and not from where the knob was
        // drawn: 340 plus 10 is 350.
        QCOMPARE(f.settings.notchWidth(), 350.0);
        QCOMPARE(f.width()->knobAnimation().state(), QAbstractAnimation::Stopped);
        // The drawn knob has caught up with the value, so nothing of the interrupted glide
        // remains.
        QCOMPARE(f.width()->knobPosition(), double(f.width()->sliderPosition()));
    }
};

QTEST_MAIN(TestResetMotion)
#include "tst_resetmotion.moc"
