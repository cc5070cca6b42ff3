/*
 * Drives the settings pages through synthetic clicks and key presses, then compares what the page
 * shows with what the settings hold. Apart from the small static checks, a test builds its own
 * Fixture, which supplies settings over a backend that records the key of each write, together
 * with fake screens and microphones. Values are seeded first and the page is built on them
 * afterwards; where writes matter, the record is emptied in between, so that only the page's own
 * writes are counted. Changes travel both ways: a click must reach the settings, and a setter
 * called directly must move the marks, captions and sections of a page already built.
 */
#include "SettingsFixture.h"

#include "orvale/core/PromptFont.h"
#include "orvale/settings/AppearancePage.h"
#include "orvale/settings/CheckRow.h"
#include "orvale/settings/GuidancePage.h"
#include "orvale/settings/SampleCard.h"
#include "orvale/settings/ScreenPicker.h"
#include "orvale/settings/ScreenRow.h"
#include "orvale/settings/SegmentedControl.h"
#include "orvale/settings/StepSlider.h"
#include "orvale/settings/SwatchCard.h"
#include "orvale/settings/SwitchRow.h"
#include "orvale/settings/TeleprompterPage.h"
#include "orvale/settings/ToggleSwitch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using namespace settingstest;

namespace {

// Clicks the middle of a segment, as the user would.
void clickSegment(SegmentedControl* control, int index)
{
    // The position is local to the control, and the rectangle has fractional coordinates, so its
    // centre is rounded to a whole pixel. The callers show the page first, so that the segments
    // are laid out before they are hit.
    QTest::mouseClick(control, Qt::LeftButton, {}, control->segmentRect(index).center().toPoint());
}

// Makes a choice in a combo box as a user's pick would. QComboBox sends activated() only for a
// user's choice, so changing the index alone would not look like one.
void chooseEntry(QComboBox* box, int index)
{
    // The index moves before the signal goes out, so a slot that reads the box instead of the
    // argument finds the new entry.
    box->setCurrentIndex(index);
    emit box->activated(index);
}

} // namespace

// QTest runs the private slots in the order declared; a slot ending in _data fills the table for
// its namesake, which then runs once per row. The class holds no data of its own, so no test
// depends on what an earlier one stored.
class TestSettingsPages : public QObject {
    Q_OBJECT
private slots:
    void appearanceCardsWriteTheirOption();
    void sizeSamplesFollowTheFamily();
    void cardSelectionEasesInAndOut();
    void dimensionsShowStoredValuesWithoutWriting();
    void dimensionSlidersStepByTen();
    void swatchCheckMarks();
    void guidanceSections_data();
    void guidanceSections();
    void guidanceControlsWrite();
    void guidanceLocalesAndMicrophones();
    void teleprompterSections_data();
    void teleprompterSections();
    void teleprompterControlsWrite();
    void percentTexts_data();
    void percentTexts();
    void countdownOutsideItsChoices();
    void screenSharingShownAsUnavailable();
    void overlayScreensRefresh_data();
    void overlayScreensRefresh();
    void screenPicker();
    void visitingEveryPageWritesOnlyTheScreenDefaults();
};

void TestSettingsPages::appearanceCardsWriteTheirOption()
{
    Fixture f;
    AppearancePage page(f.settings, f.sources());
    page.show();
    // Cards and swatches are addressed by position, so reordering the options on the page breaks
    // these indices: family 1 is serif, size 3 is xl, and colour 4 is pink in both swatch rows.
    QTest::mouseClick(page.familyCards()[1], Qt::LeftButton);
    QCOMPARE(f.settings.fontFamilyPreset(), FontFamilyPreset::serif);
    QVERIFY(page.familyCards()[1]->isSelected());
    QVERIFY(!page.familyCards()[0]->isSelected());
    QTest::mouseClick(page.sizeCards()[3], Qt::LeftButton);
    QCOMPARE(f.settings.fontSizePreset(), FontSizePreset::xl);
    QTest::mouseClick(page.highlightSwatches()[4], Qt::LeftButton);
    QCOMPARE(f.settings.fontColorPreset(), FontColorPreset::pink);
    QTest::mouseClick(page.cueSwatches()[4], Qt::LeftButton);
    QCOMPARE(f.settings.cueColorPreset(), FontColorPreset::pink);
    clickSegment(page.cueBrightnessControl(), 2);
    QCOMPARE(f.settings.cueBrightness(), CueBrightness::medium);

    // The chosen card once more is written again and tells nobody.
    QSignalSpy changes(&f.settings, &NotchSettings::changed);
    // The clicks above have left their keys in the record. Emptied here, it can hold exactly one
    // entry after the repeated click, which proves that an unchanged value is still written while
    // changed() stays silent.
    f.backend->writes.clear();
    QTest::mouseClick(page.sizeCards()[3], Qt::LeftButton);
    QCOMPARE(f.backend->writes, QStringList{QStringLiteral("fontSizePreset")});
    QCOMPARE(changes.count(), 0);

    // A change from elsewhere moves the marks.
    f.settings.setFontColorPreset(FontColorPreset::green);
    // Both sides are checked: green at index 2 gains the mark and pink at index 4, clicked
    // earlier, loses it. Checking only the first would let two swatches stay marked.
    QVERIFY(page.highlightSwatches()[2]->isSelected());
    QVERIFY(!page.highlightSwatches()[4]->isSelected());
}

void TestSettingsPages::cardSelectionEasesInAndOut()
{
    Fixture f;
    AppearancePage page(f.settings, f.sources());
    // Built off screen, the chosen card shows at once.
    QCOMPARE(page.familyCards()[0]->selectionPhase(), 1.0);
    page.show();
    // The easing is checked on a window that is really on the screen, because before showing the
    // phase is already at its end value, as the check above shows.
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    SelectionCard* serif = page.familyCards()[1];
    SelectionCard* sans = page.familyCards()[0];
    QTest::mouseClick(serif, Qt::LeftButton);
    // Stored at once; the look follows within the fifth of a second.
    QCOMPARE(f.settings.fontFamilyPreset(), FontFamilyPreset::serif);
    QVERIFY(serif->isSelected());
    // Read straight after the click, without waiting. A card that jumped would already be at 1.0,
    // and the one left behind at 0.0, so these two strict comparisons are what tell easing from an
    // instant change.
    QVERIFY(serif->selectionPhase() < 1.0);
    QVERIFY(sans->selectionPhase() > 0.0);
    // The limit of one second is far longer than the easing, which leaves room for a slow machine;
    // the check ends as soon as the phase arrives.
    QTRY_COMPARE_WITH_TIMEOUT(serif->selectionPhase(), 1.0, 1000);
    QTRY_COMPARE_WITH_TIMEOUT(sans->selectionPhase(), 0.0, 1000);
    // A reset or another change from elsewhere eases the same way.
    f.settings.setFontFamilyPreset(FontFamilyPreset::sans);
    QVERIFY(sans->selectionPhase() < 1.0);
    QTRY_COMPARE_WITH_TIMEOUT(sans->selectionPhase(), 1.0, 1000);
}

void TestSettingsPages::sizeSamplesFollowTheFamily()
{
    Fixture f;
    f.settings.setFontFamilyPreset(FontFamilyPreset::serif);
    AppearancePage page(f.settings, f.sources());
    // Sample heights in pixels, from the smallest card to the largest. They are scaled down from
    // the reading size: the last, 16.8, is 0.7 of the 24 that the journey test expects for xl.
    const double expected[] = {9.8, 11.2, 14, 16.8};
    for (int i = 0; i < 4; ++i) {
        const QFont sample = page.sizeCards()[i]->sampleFont();
        // Only the family is compared here, so the 14 handed to PromptFont merely completes the
        // call; the size is checked separately below.
        QCOMPARE(sample.family(), PromptFont::font(FontFamilyPreset::serif, 14).family());
        // A QFont holds its size in points or in pixels and reports -1 for the other, so either
        // form is accepted. In points, 12.6 gives 12.6 * 96 / 72 = 16.8 pixels. pixelSize() is a
        // whole number, so of the four sizes only 14 can pass by the second branch.
        QVERIFY(qAbs(sample.pointSizeF() * 96 / 72 - expected[i]) < 0.01 ||
                qAbs(sample.pixelSize() - expected[i]) < 0.01);
    }
    // The same page is kept, so the samples must follow a family changed after they were built.
    f.settings.setFontFamilyPreset(FontFamilyPreset::mono);
    for (SampleCard* card : page.sizeCards())
        QCOMPARE(card->sampleFont().family(), PromptFont::font(FontFamilyPreset::mono, 14).family());
}

void TestSettingsPages::dimensionsShowStoredValuesWithoutWriting()
{
    Fixture f;
    // 600 lies above the slider's end of 500. The text must show the stored number while the
    // handle rests at 500, and that limited value must not be written back.
    f.settings.setNotchWidth(600);
    // The fraction is cut off, not rounded: 150.9 reads 150px.
    f.settings.setTextAreaHeight(150.9);
    f.backend->writes.clear();
    AppearancePage page(f.settings, f.sources());
    page.show();
    QCOMPARE(page.widthText()->text(), QStringLiteral("600px"));
    QCOMPARE(page.heightText()->text(), QStringLiteral("150px"));
    QCOMPARE(page.widthSlider()->value(), 500.0);
    QVERIFY(f.backend->writes.isEmpty());
    // 1e300 has 301 digits before the point, and "px" makes 303 characters. A route through an
    // integer type would overflow long before that.
    QCOMPARE(AppearancePage::dimensionText(1e300).size(), 303);
    QCOMPARE(AppearancePage::dimensionText(340), QStringLiteral("340px"));
}

void TestSettingsPages::dimensionSlidersStepByTen()
{
    Fixture f;
    AppearancePage page(f.settings, f.sources());
    page.show();
    StepSlider* width = page.widthSlider();
    // The slider counts in whole steps, and valueForStep() turns a step into the setting's value.
    // From 310 to 500 by tens is 19 steps, which is the difference checked below.
    QCOMPARE(width->valueForStep(width->minimum()), 310.0);
    QCOMPARE(width->valueForStep(width->maximum()), 500.0);
    QCOMPARE(width->maximum() - width->minimum(), 19);
    width->setFocus();
    QTest::keyClick(width, Qt::Key_Right);
    // One key press is one step, so the untouched width of 340 becomes 350. The height goes the
    // other way below, from 150 to 140.
    QCOMPARE(f.settings.notchWidth(), 350.0);
    QCOMPARE(page.widthText()->text(), QStringLiteral("350px"));
    StepSlider* height = page.heightSlider();
    QCOMPARE(height->valueForStep(height->minimum()), 100.0);
    QCOMPARE(height->valueForStep(height->maximum()), 400.0);
    height->setFocus();
    QTest::keyClick(height, Qt::Key_Left);
    QCOMPARE(f.settings.textAreaHeight(), 140.0);
}

void TestSettingsPages::swatchCheckMarks()
{
    QCOMPARE(SwatchCard::checkColor(FontColorPreset::white), QColor(Qt::black));
    // Walks all options instead of a fixed list, so a colour added later is covered too: every
    // swatch but the white one carries a white mark.
    for (const auto& option : allOptions<FontColorPreset>())
        if (option.value != FontColorPreset::white)
            QCOMPARE(SwatchCard::checkColor(option.value), QColor(Qt::white));
}

void TestSettingsPages::guidanceSections_data()
{
    // The three flags say which sections must be visible in the mode. Language belongs to word
    // tracking alone, the microphone to both modes that listen, and the speed to both modes that
    // scroll at a set pace.
    QTest::addColumn<ListeningMode>("mode");
    QTest::addColumn<bool>("language");
    QTest::addColumn<bool>("microphone");
    QTest::addColumn<bool>("speed");
    QTest::addColumn<QString>("caption");
    QTest::newRow("word tracking") << ListeningMode::wordTracking << true << true << false
                                   << "Tracks each word you say and highlights it in real time.";
    QTest::newRow("classic") << ListeningMode::classic << false << false << true
                             << "Auto-scrolls at a constant speed. No microphone needed.";
    QTest::newRow("voice-activated") << ListeningMode::silencePaused << false << true << true
                                     << "Scrolls while you speak, pauses when you're silent.";
}

void TestSettingsPages::guidanceSections()
{
    QFETCH(ListeningMode, mode);
    QFETCH(bool, language);
    QFETCH(bool, microphone);
    QFETCH(bool, speed);
    QFETCH(QString, caption);
    Fixture f;
    GuidancePage page(f.settings, f.sources());
    page.show();
    // Chosen on the page, and changed from elsewhere (a director session, Reset All).
    for (bool fromPage : {true, false}) {
        // Starts each pass from a different mode, so that the step under test is a real change.
        // Otherwise the second pass would find the mode the click had stored and prove nothing.
        // For the classic row the order is silencePaused, classic by click, silencePaused, classic
        // by setter.
        f.settings.setListeningMode(mode == ListeningMode::classic ? ListeningMode::silencePaused
                                                                   : ListeningMode::classic);
        // The enum's number serves as the segment's index, so the segments have to stand in the
        // order of ListeningMode.
        if (fromPage)
            clickSegment(page.modeControl(), int(mode));
        else
            f.settings.setListeningMode(mode);
        QCOMPARE(f.settings.listeningMode(), mode);
        QCOMPARE(page.modeControl()->currentIndex(), int(mode));
        QCOMPARE(page.modeCaption()->text(), caption);
        // isVisible() is false while any parent is hidden, so these checks only mean something
        // because the page was shown above.
        QCOMPARE(page.speechLanguageSection()->isVisible(), language);
        QCOMPARE(page.microphoneSection()->isVisible(), microphone);
        QCOMPARE(page.scrollSpeedSection()->isVisible(), speed);
    }
}

void TestSettingsPages::guidanceControlsWrite()
{
    Fixture f;
    f.settings.setListeningMode(ListeningMode::classic);
    // 12 is beyond the slider's top of 8.0. The text still reads 12.0, and building the page must
    // leave the stored speed alone.
    f.settings.setScrollSpeed(12);
    f.backend->writes.clear();
    GuidancePage page(f.settings, f.sources());
    page.show();
    QCOMPARE(page.speedText()->text(), QStringLiteral("12.0 words/s"));
    QVERIFY(f.backend->writes.isEmpty());
    StepSlider* speed = page.speedSlider();
    QCOMPARE(speed->valueForStep(speed->minimum()), 0.5);
    QCOMPARE(speed->valueForStep(speed->maximum()), 8.0);
    QCOMPARE(speed->maximum() - speed->minimum(), 15);
    speed->setFocus();
    QTest::keyClick(speed, Qt::Key_Left);
    // The step counts from where the handle rests, not from the stored speed: 8.0 less 0.5 gives
    // 7.5, not 11.5.
    QCOMPARE(f.settings.scrollSpeed(), 7.5);
    QCOMPARE(page.speedText()->text(), QStringLiteral("7.5 words/s"));
    QCOMPARE(GuidancePage::speedText(3.0), QStringLiteral("3.0 words/s"));
    QCOMPARE(GuidancePage::speedText(0.5), QStringLiteral("0.5 words/s"));
}

void TestSettingsPages::guidanceLocalesAndMicrophones()
{
    Fixture f;
    f.settings.setSpeechLocale(QStringLiteral("en_US"));
    // No microphone in the list below has this uid, which stands for a device chosen earlier and
    // since removed.
    f.settings.setSelectedMicUID(QStringLiteral("unplugged"));
    f.mics = {{.id = 1, .uid = QStringLiteral("usb"), .name = QStringLiteral("USB Mic")},
              {.id = 2, .uid = QStringLiteral("array"), .name = QStringLiteral("Built-in Array")}};
    SettingsSources sources = f.sources();
    // Replaces one source in a local copy; the others still come from the fixture. The locales are
    // deliberately out of order and include one that has no readable name.
    sources.speechLocales = [] {
        return QStringList{QStringLiteral("fr-FR"), QStringLiteral("en-US"), QStringLiteral("de"),
                           QStringLiteral("xx-YY")};
    };
    f.backend->writes.clear();
    GuidancePage page(f.settings, sources);
    page.refreshMicrophones();

    QComboBox* languages = page.languagePicker();
    QStringList ids;
    for (int i = 0; i < languages->count(); ++i)
        ids.append(languages->itemData(i).toString());
    // The order is by identifier, not by the name shown: "de" comes before "en-US", although
    // German would follow English by name.
    QCOMPARE(ids, QStringList({"de", "en-US", "fr-FR", "xx-YY"}));
    QCOMPARE(languages->itemText(0), QStringLiteral("German"));
    QCOMPARE(languages->itemText(1), QStringLiteral("English (United States)"));
    // A locale without a known name is listed under its bare identifier instead of being dropped.
    QCOMPARE(languages->itemText(3), QStringLiteral("xx-YY"));
    // The store's "en_US" is the catalogue's "en-US".
    QCOMPARE(languages->currentIndex(), 1);

    QComboBox* mics = page.microphonePicker();
    QCOMPARE(mics->count(), 3);
    QCOMPARE(mics->itemText(0), QStringLiteral("System Default"));
    QCOMPARE(mics->itemText(1), QStringLiteral("USB Mic"));
    QCOMPARE(mics->itemText(2), QStringLiteral("Built-in Array"));
    // An unplugged microphone shows no entry and keeps its setting.
    QCOMPARE(mics->currentIndex(), -1);
    QVERIFY(f.backend->writes.isEmpty());

    // Entry 0 is the system default, so the microphones sit one place later than in f.mics: entry
    // 2 is f.mics[1], "array".
    chooseEntry(mics, 2);
    QCOMPARE(f.settings.selectedMicUID(), QStringLiteral("array"));
    chooseEntry(mics, 0);
    QCOMPARE(f.settings.selectedMicUID(), QString());
    chooseEntry(languages, 2);
    QCOMPARE(f.settings.speechLocale(), QStringLiteral("fr-FR"));

    // The page reads the microphones through the fixture, so the emptied list arrives with the
    // next refresh. The default entry remains and is the current one, because it was chosen just
    // above.
    f.mics.clear();
    page.refreshMicrophones();
    QCOMPARE(mics->count(), 1);
    QCOMPARE(mics->currentIndex(), 0);
}

void TestSettingsPages::teleprompterSections_data()
{
    QTest::addColumn<OverlayMode>("mode");
    QTest::addColumn<NotchDisplayMode>("display");
    QTest::addColumn<bool>("pinned");
    QTest::addColumn<bool>("floating");
    QTest::addColumn<bool>("fullscreen");
    // The list of screens needs two things at once: pinned placement and a fixed display. The
    // other flags follow from the placement alone.
    QTest::addColumn<bool>("pinnedList");
    QTest::addColumn<QString>("caption");
    QTest::newRow("pinned, following the mouse")
        << OverlayMode::pinned << NotchDisplayMode::followMouse << true << false << false << false
        << "Anchored to the top edge of your screen, centred.";
    QTest::newRow("pinned to a fixed display")
        << OverlayMode::pinned << NotchDisplayMode::fixedDisplay << true << false << false << true
        << "Anchored to the top edge of your screen, centred.";
    // Uses a fixed display on purpose: that choice alone must not bring up the list of screens
    // once the overlay is no longer pinned.
    QTest::newRow("floating") << OverlayMode::floating << NotchDisplayMode::fixedDisplay << false << true
                              << false << false
                              << "A draggable window you can place anywhere. Always on top.";
    QTest::newRow("full screen") << OverlayMode::fullscreen << NotchDisplayMode::followMouse << false << false
                                 << true << false
                                 << "Fullscreen teleprompter on the selected display. Press Esc to stop.";
}

void TestSettingsPages::teleprompterSections()
{
    QFETCH(OverlayMode, mode);
    QFETCH(NotchDisplayMode, display);
    QFETCH(bool, pinned);
    QFETCH(bool, floating);
    QFETCH(bool, fullscreen);
    QFETCH(bool, pinnedList);
    QFETCH(QString, caption);
    Fixture f;
    // Stored before the page is built, so the page has to take up the display choice from the
    // settings, while the placement is then chosen by a click.
    f.settings.setNotchDisplayMode(display);
    TeleprompterPage page(f.settings, f.sources());
    page.show();
    clickSegment(page.placementControl(), int(mode));
    QCOMPARE(f.settings.overlayMode(), mode);
    QCOMPARE(page.placementCaption()->text(), caption);
    QCOMPARE(page.pinnedSection()->isVisible(), pinned);
    QCOMPARE(page.floatingSection()->isVisible(), floating);
    QCOMPARE(page.fullscreenSection()->isVisible(), fullscreen);
    QCOMPARE(page.pinnedScreens()->isVisible(), pinnedList);
    // Present in every placement.
    QVERIFY(page.elapsedTimeCheck()->isVisible());
    QVERIFY(page.screenShareCheck()->isVisible());
    QVERIFY(page.autoNextPageCheck()->isVisible());
}

void TestSettingsPages::teleprompterControlsWrite()
{
    Fixture f;
    TeleprompterPage page(f.settings, f.sources());
    page.show();
    clickSegment(page.displayModeControl(), 1);
    QCOMPARE(f.settings.notchDisplayMode(), NotchDisplayMode::fixedDisplay);
    QCOMPARE(page.displayModeCaption()->text(), QStringLiteral("The overlay stays on the selected display."));

    // The amount only has a meaning while transparency is on, so its block appears and goes with
    // the switch.
    QVERIFY(!page.amountBlock()->isVisible());
    QTest::mouseClick(page.transparencySwitch()->toggle(), Qt::LeftButton);
    QVERIFY(f.settings.overlayTransparency());
    QVERIFY(page.amountBlock()->isVisible());
    QCOMPARE(page.amountText()->text(), QStringLiteral("85%"));
    page.amountSlider()->setFocus();
    QTest::keyClick(page.amountSlider(), Qt::Key_Right);
    // One step is a twentieth: 0.85 plus 0.05 gives 0.9. QCOMPARE allows doubles a small relative
    // error, so the last binary digit does not matter here.
    QCOMPARE(f.settings.overlayTransparencyOpacity(), 0.9);
    QCOMPARE(page.amountText()->text(), QStringLiteral("90%"));
    QCOMPARE(page.amountSlider()->valueForStep(page.amountSlider()->minimum()), 0.2);
    QCOMPARE(page.amountSlider()->valueForStep(page.amountSlider()->maximum()), 0.95);
    // Turning the switch off hides the block and keeps the amount.
    QTest::mouseClick(page.transparencySwitch()->toggle(), Qt::LeftButton);
    QVERIFY(!page.amountBlock()->isVisible());
    QCOMPARE(f.settings.overlayTransparencyOpacity(), 0.9);

    clickSegment(page.placementControl(), 1);
    QTest::mouseClick(page.followCursorSwitch()->toggle(), Qt::LeftButton);
    QVERIFY(f.settings.followCursorWhenUndocked());
    // Clicks the title instead of the switch itself, since the text beside a control has to work
    // it as well.
    QTest::mouseClick(page.glassSwitch()->title(), Qt::LeftButton);
    QVERIFY(f.settings.floatingGlassEffect());
    QVERIFY(page.opacityBlock()->isVisible());
    page.opacitySlider()->setFocus();
    // Ten steps of a twentieth take off 0.5, enough to bring the handle to its lower end.
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(page.opacitySlider(), Qt::Key_Left);
    // Around zero the comparison of doubles leaves no tolerance, so a tiny remainder from repeated
    // subtraction would fail here.
    QCOMPARE(f.settings.glassOpacity(), 0.0);
    QCOMPARE(page.opacityText()->text(), QStringLiteral("0%"));

    // The elapsed time starts switched on: the click on the box turns it off, and the click on the
    // title turns it on again.
    QTest::mouseClick(page.elapsedTimeCheck()->box(), Qt::LeftButton);
    QVERIFY(!f.settings.showElapsedTime());
    QTest::mouseClick(page.elapsedTimeCheck()->title(), Qt::LeftButton);
    QVERIFY(f.settings.showElapsedTime());
    QVERIFY(!page.countdownBlock()->isVisible());
    QTest::mouseClick(page.autoNextPageCheck()->box(), Qt::LeftButton);
    QVERIFY(f.settings.autoNextPage());
    QVERIFY(page.countdownBlock()->isVisible());
    clickSegment(page.countdownControl(), 1);
    QCOMPARE(f.settings.autoNextPageDelay(), 5);
    // Off and on again: the countdown block is hidden and comes back, and the five seconds chosen
    // before must still be marked.
    QTest::mouseClick(page.autoNextPageCheck()->box(), Qt::LeftButton);
    QTest::mouseClick(page.autoNextPageCheck()->box(), Qt::LeftButton);
    QCOMPARE(page.countdownControl()->currentIndex(), 1);
}

void TestSettingsPages::percentTexts_data()
{
    QTest::addColumn<int>("steps");
    // Every step of both sliders, as the slider computes it.
    for (int k = 0; k <= 19; ++k)
        QTest::newRow(qPrintable(QStringLiteral("%1/20").arg(k))) << k;
}

void TestSettingsPages::percentTexts()
{
    QFETCH(int, steps);
    // With a lower end of 0, step k stands for k/20, or k * 5 percent. Twentieths such as 0.35
    // have no exact binary form, so every step is tried: step 7 must read 35%, never 34%.
    StepSlider slider(0.0, 0.95, {.numerator = 1, .denominator = 20});
    QCOMPARE(TeleprompterPage::percentText(slider.valueForStep(steps)), QStringLiteral("%1%").arg(steps * 5));
}

void TestSettingsPages::countdownOutsideItsChoices()
{
    Fixture f;
    f.settings.setAutoNextPage(true);
    // 7 seconds is not among the segments. None may be marked, and the stored delay must stay
    // until the user picks one; the first segment then stores 3.
    f.settings.setAutoNextPageDelay(7);
    f.backend->writes.clear();
    TeleprompterPage page(f.settings, f.sources());
    page.show();
    QCOMPARE(page.countdownControl()->currentIndex(), -1);
    QVERIFY(f.backend->writes.isEmpty());
    clickSegment(page.countdownControl(), 0);
    QCOMPARE(f.settings.autoNextPageDelay(), 3);
}

void TestSettingsPages::screenSharingShownAsUnavailable()
{
    Fixture f;
    TeleprompterPage page(f.settings, f.sources());
    page.show();
    CheckRow* row = page.screenShareCheck();
    QVERIFY(!row->box()->isEnabled());
    QVERIFY(!row->isChecked());
    QVERIFY(row->description()->text().contains(QStringLiteral("Not available on this system")));
    f.backend->writes.clear();
    // Both ways of working a check row are tried, the box and its title, and neither may get past
    // the disabled state.
    QTest::mouseClick(row->box(), Qt::LeftButton);
    QTest::mouseClick(row->title(), Qt::LeftButton);
    QVERIFY(f.backend->writes.isEmpty());
    // The row is drawn unchecked although the stored setting is on. Showing it as unavailable must
    // not alter what the user's settings hold.
    QVERIFY(f.settings.hideFromScreenShare());
}

void TestSettingsPages::overlayScreensRefresh_data()
{
    QTest::addColumn<quint32>("pinnedBefore");
    QTest::addColumn<quint32>("fullscreenBefore");
    // An index into the fixture's screens, not a screen number; -1 stands for no main screen.
    // Index 0 is screen 11, index 1 is screen 22, and index 2 is the one without a number that the
    // test appends.
    QTest::addColumn<int>("main");
    QTest::addColumn<quint32>("pinnedAfter");
    QTest::addColumn<quint32>("fullscreenAfter");
    QTest::newRow("both unset take the main screen") << 0u << 0u << 1 << 22u << 22u;
    // 99 names no screen in the list and is kept all the same: only a setting of 0 counts as
    // unset.
    QTest::newRow("chosen screens are kept") << 11u << 99u << 1 << 11u << 99u;
    // The two settings are filled in separately: the pinned one takes screen 11 from index 0,
    // while the full screen one already has its choice.
    QTest::newRow("one unset") << 0u << 11u << 0 << 11u << 11u;
    QTest::newRow("no main screen changes nothing") << 0u << 0u << -1 << 0u << 0u;
    QTest::newRow("a main screen without a number writes 0") << 0u << 0u << 2 << 0u << 0u;
}

void TestSettingsPages::overlayScreensRefresh()
{
    QFETCH(quint32, pinnedBefore);
    QFETCH(quint32, fullscreenBefore);
    QFETCH(int, main);
    QFETCH(quint32, pinnedAfter);
    QFETCH(quint32, fullscreenAfter);
    Fixture f;
    f.screens.list.append(FakeScreens::screen(0, QRectF(0, 1080, 800, 600), QStringLiteral("Unnamed")));
    f.screens.main = main < 0 ? std::nullopt : std::optional<int>(main);
    f.settings.setPinnedScreenID(pinnedBefore);
    f.settings.setFullscreenScreenID(fullscreenBefore);
    TeleprompterPage page(f.settings, f.sources());
    // Building the page does not fetch the screens; the list stays empty until
    // refreshOverlayScreens(), which also fills in the unset settings.
    QVERIFY(page.overlayScreens().isEmpty());
    page.refreshOverlayScreens();
    QCOMPARE(page.overlayScreens().size(), 3);
    QCOMPARE(page.pinnedScreens()->rows().size(), 3);
    QCOMPARE(f.settings.pinnedScreenID(), pinnedAfter);
    QCOMPARE(f.settings.fullscreenScreenID(), fullscreenAfter);
}

void TestSettingsPages::screenPicker()
{
    Fixture f;
    {
        // The notice exists only when a text is given. It shows while the list is empty and goes
        // once screens arrive; the picker below, built without a text, has none, and its pointer
        // is null.
        ScreenPicker withMessage(f.settings, NotchSettings::Key::externalScreenID,
                                 QStringLiteral("No displays."));
        withMessage.show();
        QVERIFY(withMessage.emptyNotice()->isVisible());
        QVERIFY(withMessage.rows().isEmpty());
        QVERIFY(withMessage.refreshButton()->isVisible());
        withMessage.setScreens(f.screens.list);
        QVERIFY(!withMessage.emptyNotice()->isVisible());
    }
    ScreenPicker picker(f.settings, NotchSettings::Key::pinnedScreenID);
    picker.show();
    QVERIFY(!picker.emptyNotice());
    QSignalSpy refreshes(&picker, &ScreenPicker::refreshRequested);
    QTest::mouseClick(picker.refreshButton(), Qt::LeftButton);
    QCOMPARE(refreshes.count(), 1);

    QList<ScreenInfo> screens = f.screens.list;
    // A third screen with number 0 and a fractional size, used both for the selection rule and for
    // sizeLine(), which cuts 1512.5 by 982.9 down to 1512×982.
    screens.append(FakeScreens::screen(0, QRectF(0, 0, 1512.5, 982.9), QStringLiteral("No number")));
    picker.setScreens(screens);
    QCOMPARE(picker.rows().size(), 3);
    // 0 chooses nothing, except a screen that carries no number.
    QCOMPARE(picker.rows()[0]->isSelected(), false);
    // The stored number is still 0, which equals this screen's own, so its row is marked.
    QCOMPARE(picker.rows()[2]->isSelected(), true);
    QCOMPARE(ScreenRow::sizeLine(screens[2].frame.size()), QStringLiteral("1512×982"));

    QTest::mouseClick(picker.rows()[1], Qt::LeftButton);
    QCOMPARE(f.settings.pinnedScreenID(), 22u);
    QVERIFY(picker.rows()[1]->isSelected());
    QVERIFY(!picker.rows()[2]->isSelected());
    QSignalSpy changes(&f.settings, &NotchSettings::changed);
    f.backend->writes.clear();
    QTest::mouseClick(picker.rows()[1], Qt::LeftButton);
    // As with the cards, choosing the same row again writes its key once more but does not
    // announce a change.
    QCOMPARE(f.backend->writes, QStringList{QStringLiteral("pinnedScreenID")});
    QCOMPARE(changes.count(), 0);
    // A number that names no listed screen marks nothing.
    f.settings.setPinnedScreenID(4242);
    for (ScreenRow* row : picker.rows())
        QVERIFY(!row->isSelected());
    // A picker writes only the key it was built with, so the clicks for the pinned screen have
    // left this one untouched.
    QCOMPARE(f.settings.externalScreenID(), 0u);
}

void TestSettingsPages::visitingEveryPageWritesOnlyTheScreenDefaults()
{
    Fixture f;
    // The width, the speed and the delay lie outside what their controls offer, so a control that
    // wrote back its limited value would show up in the record.
    f.settings.setNotchWidth(600);
    f.settings.setScrollSpeed(12);
    f.settings.setAutoNextPageDelay(7);
    f.settings.setGlassOpacity(0.9);
    f.backend->writes.clear();
    auto sheet = f.sheet();
    sheet->show();
    for (SettingsTab tab : SettingsTabs::all)
        sheet->selectTab(tab);
    // The second round returns to pages already visited. The screen settings were filled in by the
    // first, so no key may be written twice.
    for (SettingsTab tab : SettingsTabs::all)
        sheet->selectTab(tab);
    // The whole list is compared, so the order counts too: the pinned screen, the full screen one,
    // then the external one, each written once.
    QCOMPARE(f.backend->writes, QStringList({"pinnedScreenID", "fullscreenScreenID", "externalScreenID"}));
}

// The include of the .moc file after this is needed because the Q_OBJECT class is declared in a
// source file, not in a header.
QTEST_MAIN(TestSettingsPages)
#include "tst_settingspages.moc"
