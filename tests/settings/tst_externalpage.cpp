/*
 * Tests the settings page that chooses an external display, its mode and its mirror axis. Screens
 * come from a fake list, so a test can add or remove them and then call refresh to have the page
 * rebuild its offer. Data travels both ways: clicks must reach the settings, and settings written
 * elsewhere must show on the page. The last test goes one step further and lets an
 * ExternalDisplayController act on what the clicks stored.
 */
#include "overlay/OverlayFixtures.h"

#include "orvale/display/ExternalDisplayController.h"
#include "orvale/display/overlay/ExternalDisplayView.h"
#include "orvale/platform/panels/PanelWindow.h"
#include "orvale/settings/ExternalPage.h"
#include "orvale/settings/ScreenPicker.h"
#include "orvale/settings/ScreenRow.h"
#include "orvale/settings/SegmentedControl.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

namespace {

using ScreenIds = QList<quint32>;

// Screens have the same size and the same top, so x alone places them side by side.
ScreenInfo screen(quint32 id, double x)
{
    ScreenInfo info = FakeScreens::screen(id, QRectF(x, 0, 1920, 1080));
    info.name = QStringLiteral("Screen %1").arg(id);
    return info;
}

struct Fixture {
    SettingsFixture store;
    NotchSettings& settings = store.settings;
    FakeScreens screens;
    std::unique_ptr<ExternalPage> page;

    Fixture()
    {
        screens.list = {screen(11, 0), screen(22, 1920)};
        // An index into the list, not a screen id: 11 is the main screen, which leaves 22 on
        // offer.
        screens.main = 0;
        page = std::make_unique<ExternalPage>(settings, SettingsSources{.screens = &screens});
        page->resize(329, 440);
        page->show();
    }
    ScreenIds available() const
    {
        ScreenIds ids;
        for (const ScreenInfo& info : page->availableScreens())
            ids.append(info.id);
        return ids;
    }
};

// Clicks the middle of a segment, so the choice takes the same way as a user's click. The index
// counts segments from 0.
void choose(SegmentedControl* control, int index)
{
    QTest::mouseClick(control, Qt::LeftButton, {}, control->segmentRect(index).center().toPoint());
}

} // namespace

class TestExternalPage : public QObject {
    Q_OBJECT
private slots:
    void refreshOffersTheOtherScreens_data();
    void refreshOffersTheOtherScreens();
    void sectionsFollowTheMode_data();
    void sectionsFollowTheMode();
    void controlsWriteTheirSettings();
    void singleScreenShowsTheNotice();
    void readingFollowsWhatThePageWrote();
};

void TestExternalPage::refreshOffersTheOtherScreens_data()
{
    QTest::addColumn<int>("screenCount");
    QTest::addColumn<std::optional<int>>("main");
    QTest::addColumn<quint32>("storedId");
    QTest::addColumn<ScreenIds>("offered");
    QTest::addColumn<quint32>("idAfter");
    QTest::newRow("one screen") << 1 << std::optional<int>(0) << 0u << ScreenIds{} << 0u;
    QTest::newRow("second screen taken while none is chosen")
        << 2 << std::optional<int>(0) << 0u << ScreenIds{22} << 22u;
    // The stored 99 is in no list, yet it stays: a screen that is unplugged for a while remains
    // the chosen one.
    QTest::newRow("a chosen screen is kept, gone or not")
        << 2 << std::optional<int>(0) << 99u << ScreenIds{22} << 99u;
    QTest::newRow("window moved to the second screen")
        << 2 << std::optional<int>(1) << 0u << ScreenIds{11} << 11u;
    // Without a main screen there is nothing to leave out, so both are offered and the first one,
    // 11, is taken.
    QTest::newRow("no main screen keeps all") << 2 << std::optional<int>() << 0u << ScreenIds{11, 22} << 11u;
}

void TestExternalPage::refreshOffersTheOtherScreens()
{
    QFETCH(int, screenCount);
    QFETCH(std::optional<int>, main);
    QFETCH(quint32, storedId);
    QFETCH(ScreenIds, offered);
    QFETCH(quint32, idAfter);
    Fixture f;
    f.screens.list = f.screens.list.mid(0, screenCount);
    f.screens.main = main;
    // Written after the page was built, so the row's start value holds whatever the page did until
    // then.
    f.settings.setExternalScreenID(storedId);
    // The default is taken even while the output is off and the list hidden.
    QCOMPARE(f.settings.externalDisplayMode(), ExternalDisplayMode::off);
    f.page->refresh();
    QCOMPARE(f.available(), offered);
    QCOMPARE(f.settings.externalScreenID(), idAfter);
    QCOMPARE(f.page->screenPicker()->rows().size(), offered.size());

    // Refresh on the picker runs the same rebuild.
    f.screens.list.append(screen(33, 3840));
    // In the row with one screen the list is now 11 and 33, of which 33 is offered and, with 0
    // stored, taken. In the row with 99 it is only offered.
    f.page->screenPicker()->refreshButton()->click();
    QCOMPARE(f.available().size(), offered.size() + 1);
    // A screen plugged in later is taken only while none is chosen.
    QCOMPARE(f.settings.externalScreenID(), idAfter ? idAfter : 33u);
}

// The axis caption is expected in each row, also where the mirror section is hidden, because it
// follows the stored axis and not the mode.
void TestExternalPage::sectionsFollowTheMode_data()
{
    QTest::addColumn<ExternalDisplayMode>("mode");
    QTest::addColumn<MirrorAxis>("axis");
    QTest::addColumn<QString>("modeCaption");
    QTest::addColumn<bool>("mirrorShown");
    QTest::addColumn<bool>("targetShown");
    QTest::addColumn<QString>("axisCaption");
    QTest::newRow("off") << ExternalDisplayMode::off << MirrorAxis::vertical
                         << QStringLiteral("No external display output.") << false << false
                         << QStringLiteral("Flipped top-to-bottom.");
    QTest::newRow("teleprompter") << ExternalDisplayMode::teleprompter << MirrorAxis::both
                                  << QStringLiteral("Fullscreen teleprompter on the selected display.")
                                  << false << true << QStringLiteral("Flipped on both axes (rotated 180°).");
    QTest::newRow("mirror, horizontal")
        << ExternalDisplayMode::mirror << MirrorAxis::horizontal
        << QStringLiteral("Horizontally flipped for use with a prompter mirror rig.") << true << true
        << QStringLiteral("Flipped left-to-right. Standard for prompter mirror rigs.");
    QTest::newRow("mirror, vertical")
        << ExternalDisplayMode::mirror << MirrorAxis::vertical
        << QStringLiteral("Horizontally flipped for use with a prompter mirror rig.") << true << true
        << QStringLiteral("Flipped top-to-bottom.");
}

void TestExternalPage::sectionsFollowTheMode()
{
    QFETCH(ExternalDisplayMode, mode);
    QFETCH(MirrorAxis, axis);
    QFETCH(QString, modeCaption);
    QFETCH(bool, mirrorShown);
    QFETCH(bool, targetShown);
    QFETCH(QString, axisCaption);
    Fixture f;
    // Written elsewhere (Reset All, another sheet): the page follows the store.
    f.settings.setExternalDisplayMode(mode);
    f.settings.setMirrorAxis(axis);
    // Works because the segments stand in the order of the enum's values; the same holds for the
    // axis below.
    QCOMPARE(f.page->modeControl()->currentIndex(), int(mode));
    QCOMPARE(f.page->modeCaption()->text(), modeCaption);
    QCOMPARE(f.page->mirrorSection()->isVisible(), mirrorShown);
    QCOMPARE(f.page->targetSection()->isVisible(), targetShown);
    QCOMPARE(f.page->axisControl()->currentIndex(), int(axis));
    QCOMPARE(f.page->axisCaption()->text(), axisCaption);
}

void TestExternalPage::controlsWriteTheirSettings()
{
    Fixture f;
    // Takes screen 22 as the default, which the last check of this test relies on.
    f.page->refresh();
    choose(f.page->modeControl(), 2);
    QCOMPARE(f.settings.externalDisplayMode(), ExternalDisplayMode::mirror);
    choose(f.page->axisControl(), 1);
    QCOMPARE(f.settings.mirrorAxis(), MirrorAxis::vertical);
    // Hiding the axis keeps it; showing it again shows the stored one.
    choose(f.page->modeControl(), 1);
    QCOMPARE(f.settings.externalDisplayMode(), ExternalDisplayMode::teleprompter);
    QVERIFY(!f.page->mirrorSection()->isVisible());
    QCOMPARE(f.settings.mirrorAxis(), MirrorAxis::vertical);
    choose(f.page->modeControl(), 2);
    QCOMPARE(f.page->axisControl()->currentIndex(), int(MirrorAxis::vertical));
    // Off hides the target and keeps it.
    choose(f.page->modeControl(), 0);
    QVERIFY(!f.page->targetSection()->isVisible());
    QCOMPARE(f.settings.externalScreenID(), 22u);
}

void TestExternalPage::singleScreenShowsTheNotice()
{
    Fixture f;
    f.screens.list = f.screens.list.mid(0, 1);
    f.page->refresh();
    choose(f.page->modeControl(), 1);
    QVERIFY(f.page->targetSection()->isVisible());
    QVERIFY(f.page->screenPicker()->emptyNotice()->isVisible());
    QVERIFY(f.page->screenPicker()->rows().isEmpty());
    // Refresh keeps a stored id, so 0 here also means that building the page with two screens had
    // not chosen one.
    QCOMPARE(f.settings.externalScreenID(), 0u);
}

void TestExternalPage::readingFollowsWhatThePageWrote()
{
    Fixture f;
    f.screens.list.append(screen(33, 3840));
    f.page->refresh();
    choose(f.page->modeControl(), 2);
    choose(f.page->axisControl(), 2);
    // Of 11, 22 and 33 the main screen 11 is left out, so the row at index 1 is 33.
    QCOMPARE(f.page->screenPicker()->rows().size(), 2);
    QTest::mouseClick(f.page->screenPicker()->rows().at(1), Qt::LeftButton);
    QCOMPARE(f.settings.externalScreenID(), 33u);

    // The page passes nothing to the controller: the chosen screen, the mode and the axis reach it
    // through the settings alone.
    ExternalDisplayController controller(f.settings);
    controller.setScreenSource(&f.screens);
    RecognizerFakes fakes;
    SpeechRecognizer recognizer(f.settings, fakes.parts());
    controller.show(&recognizer, {QStringLiteral("one"), QStringLiteral("two")}, 7, false);
    auto* panel = qobject_cast<PanelWindow*>(controller.panel());
    QVERIFY(panel);
    QCOMPARE(panel->geometry(), QRect(3840, 0, 1920, 1080));
    auto* view = qobject_cast<ExternalDisplayView*>(panel->content());
    QVERIFY(view);
    QCOMPARE(view->mirrorAxis(), std::optional<MirrorAxis>(MirrorAxis::both));
    controller.hide();

    choose(f.page->modeControl(), 1);
    controller.show(&recognizer, {QStringLiteral("one")}, 3, false);
    // Fetched again after each show, because a pointer from before hide must not be relied on.
    panel = qobject_cast<PanelWindow*>(controller.panel());
    QVERIFY(panel);
    // The stored axis is still both, but teleprompter mode does not mirror, so the view gets none.
    QCOMPARE(qobject_cast<ExternalDisplayView*>(panel->content())->mirrorAxis(), std::nullopt);
    controller.hide();

    choose(f.page->modeControl(), 0);
    controller.show(&recognizer, {QStringLiteral("one")}, 3, false);
    // In off mode show leaves no panel, even with a screen chosen.
    QVERIFY(!controller.panel());
}

QTEST_MAIN(TestExternalPage)
#include "tst_externalpage.moc"
