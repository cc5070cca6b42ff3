/*
 * Drives the settings sheet and checks what reaches the settings store, the file, the two servers
 * and the preview. Where a sheet is needed, the test builds a Fixture, changes its settings, takes
 * a sheet from it and acts on that by clicks, keys or direct calls. Sheets taken from one fixture
 * share its settings and its recorders (backend->writes, preview->calls, micReads). Those run on
 * for the fixture's life, so a test that looks at a single step clears them or notes a baseline
 * first. Rows of data feed the tests that repeat one course of steps with different values.
 */
#include "SettingsFixture.h"
#include "support/StateWaits.h"
#include "support/TestSettings.h"

#include "orvale/settings/GuidancePage.h"
#include "orvale/settings/ServerControls.h"
#include "orvale/settings/SettingsTabButton.h"
#include "orvale/settings/SheetPlacement.h"
#include "orvale/settings/TeleprompterPage.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <sys/inotify.h>
#include <unistd.h>

using namespace settingstest;

// Qt Test runs the private slots in the order of their declaration and pairs a slot with its data
// function by name: previewHooks_data fills the rows, and previewHooks runs once for each. Rename
// one and the other must follow, or QFETCH finds no data.
class TestSettingsView : public QObject {
    Q_OBJECT
private slots:
    void tabsAndTheirNames();
    void resetWritesEveryDefault();
    void resetStopsBothServers();
    void resetWritesTheSettingsFileOnce();
    void cancelledResetChangesNothing();
    void resetDuringDirectorSessionKeepsTheDefaultMode();
    void previewHooks_data();
    void previewHooks();
    void delayedFollowingChecksAgain();
    void pagesRefreshEachTimeTheyAppear();
    void newSheetStartsAfresh();
    void returnClosesFromAnyControl();
    void returnInThePortFieldDoesNothingMore_data();
    void returnInThePortFieldDoesNothingMore();
    void everyFocusableControlShowsItsFocus_data();
    void everyFocusableControlShowsItsFocus();
    void resetQuestionShowsItsTitleWhole();
    void closingDismissesThePreview();
    void sheetGoesBelowThePreview_data();
    void sheetGoesBelowThePreview();
    void sheetMovesWhenThePreviewSettlesLater();
};

void TestSettingsView::tabsAndTheirNames()
{
    // The raw names are checked both ways: each one must lead back to its own tab, and the whole
    // list must keep its spelling and its order.
    QStringList raws;
    for (SettingsTab tab : SettingsTabs::all) {
        raws.append(SettingsTabs::rawValue(tab));
        QCOMPARE(SettingsTabs::fromRawValue(SettingsTabs::rawValue(tab)), tab);
    }
    QCOMPARE(raws,
             QStringList({"appearance", "guidance", "teleprompter", "external", "browser", "director"}));
    QCOMPARE(SettingsTabs::title(SettingsTab::browser), QStringLiteral("Remote"));
    QCOMPARE(SettingsTabs::icon(SettingsTab::director), QStringLiteral("megaphone"));
    // Lookup takes the exact raw name. A capital letter fails, and so does the shown title: the
    // tab titled Remote has the raw name "browser".
    QVERIFY(!SettingsTabs::fromRawValue(QStringLiteral("Appearance")));
    QVERIFY(!SettingsTabs::fromRawValue(QStringLiteral("remote")));
}

void TestSettingsView::resetWritesEveryDefault()
{
    Fixture f;
    NotchSettings& s = f.settings;
    // Every setting except the two server switches gets a value other than its default, so the
    // reset has something to change in each. A new key in the table needs a line here as well;
    // left at its default it would send no change, and the count of keyCount - 2 below would no
    // longer hold.
    s.setNotchWidth(480);
    s.setTextAreaHeight(300);
    s.setSpeechLocale(QStringLiteral("de_DE"));
    s.setFontSizePreset(FontSizePreset::xs);
    s.setFontFamilyPreset(FontFamilyPreset::mono);
    s.setFontColorPreset(FontColorPreset::pink);
    s.setCueColorPreset(FontColorPreset::blue);
    s.setCueBrightness(CueBrightness::bright);
    s.setOverlayMode(OverlayMode::floating);
    s.setNotchDisplayMode(NotchDisplayMode::fixedDisplay);
    s.setPinnedScreenID(7);
    s.setFloatingGlassEffect(true);
    s.setGlassOpacity(0.5);
    s.setOverlayTransparency(true);
    s.setOverlayTransparencyOpacity(0.3);
    s.setFollowCursorWhenUndocked(true);
    s.setFullscreenScreenID(8);
    s.setExternalDisplayMode(ExternalDisplayMode::mirror);
    s.setExternalScreenID(9);
    s.setMirrorAxis(MirrorAxis::both);
    s.setListeningMode(ListeningMode::classic);
    s.setScrollSpeed(6.5);
    s.setHideFromScreenShare(false);
    s.setShowElapsedTime(false);
    s.setSelectedMicUID(QStringLiteral("usb"));
    s.setAutoNextPage(true);
    s.setAutoNextPageDelay(5);
    s.setBrowserServerPort(9000);
    s.setDirectorServerPort(9100);

    auto sheet = f.sheet();
    // The spy and the cleared list come after the setup and after the sheet is built, so both see
    // the reset alone.
    QSignalSpy changes(&s, &NotchSettings::changed);
    f.backend->writes.clear();
    sheet->resetAllSettings();

    // A fresh store on an empty file holds every default.
    testsupport::TestSettings defaults;
    QStringList expectedOrder;
    // Walking the table by number takes in a newly added key without a change here, both for its
    // value and for its place in the order of writes.
    for (int k = 0; k < NotchSettings::keyCount; ++k) {
        const auto key = NotchSettings::Key(k);
        QCOMPARE(s.value(key), defaults.value(key));
        expectedOrder.append(NotchSettings::keyName(key));
    }
    // Every setting is written, in the table's order: the full-screen screen after the
    // following switch, and both server switches before their ports.
    expectedOrder.move(expectedOrder.indexOf(QStringLiteral("fullscreenScreenID")),
                       expectedOrder.indexOf(QStringLiteral("followCursorWhenUndocked")) + 1);
    QCOMPARE(f.backend->writes, expectedOrder);
    // Only the two server switches were at their defaults already.
    QCOMPARE(changes.count(), NotchSettings::keyCount - 2);
    QCOMPARE(s.speechLocale(), NotchSettings::currentLocaleIdentifier());
    QVERIFY(s.hideFromScreenShare());
}

// Setting values one by one could rewrite the file once per key. This counts how often the file is
// really replaced and holds that against the number of keys written: many writes to the backend,
// one store on disk.
void TestSettingsView::resetWritesTheSettingsFileOnce()
{
    Fixture f;
    f.settings.setNotchWidth(480);
    f.settings.setScrollSpeed(6.5);
    auto sheet = f.sheet();
    f.backend->writes.clear();
    // Every store of the file replaces it by a rename; the file system tells each one. (The
    // temporary files' creations come between, or the kernel would fold equal events into one.)
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watch >= 0);
    // The directory is watched, not the file: a rename puts a new file under the old name, and a
    // watch on the file itself would stay with the one replaced. The watch starts after the setup,
    // so the stores of the two setters above are not counted.
    QVERIFY(::inotify_add_watch(watch, QFile::encodeName(f.dir.path()).constData(),
                                IN_MOVED_TO | IN_CREATE) >= 0);
    sheet->resetAllSettings();
    int stores = 0;
    // The events are read in place through a cast pointer, so the buffer needs their alignment.
    alignas(inotify_event) char buffer[64 * 1024];
    // The descriptor does not block: once the queue is drained, read returns -1 and the loop ends.
    // There is no wait before it, so the reset must have stored the file by the time it returns.
    for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
        for (char* at = buffer; at < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            // Creations and renames of other names are passed over; only a rename onto
            // settings.ini is a store.
            if ((event->mask & IN_MOVED_TO) && event->len > 0 && qstrcmp(event->name, "settings.ini") == 0)
                ++stores;
            // Each event is followed by its name, and len counts the padding too, so the next
            // event starts at the fixed size plus len.
            at += sizeof(inotify_event) + event->len;
        }
    }
    ::close(watch);
    QCOMPARE(stores, 1);
    QCOMPARE(f.backend->writes.size(), NotchSettings::keyCount);
    // What was stored is every default.
    QSettingsBackend stored(f.dir.filePath(QStringLiteral("settings.ini")));
    // The ini format keeps plain text, so the numbers come back as strings and are compared as
    // such.
    QCOMPARE(stored.read(QStringLiteral("notchWidth")), QVariant(QStringLiteral("340")));
    QCOMPARE(stored.read(QStringLiteral("directorServerPort")), QVariant(QStringLiteral("7575")));
}

void TestSettingsView::resetStopsBothServers()
{
    Fixture f;
    const int viewerPort = freePortPair();
    const int directorPort = freePortPair(viewerPort);
    // The ports are set before the switches, so the servers start on free ports and not on the
    // defaults, which another program may hold.
    f.settings.setBrowserServerPort(quint16(viewerPort));
    f.settings.setDirectorServerPort(quint16(directorPort));
    f.settings.setBrowserServerEnabled(true);
    f.settings.setDirectorModeEnabled(true);
    QVERIFY(f.service->browserServer().hasHttpListener());
    QVERIFY(f.service->directorServer().hasHttpListener());

    auto sheet = f.sheet();
    // The click takes the user's way, through the question, while resetAllSettings is called
    // directly in the tests that are not about asking.
    sheet->resetButton()->click();
    QCOMPARE(f.resetQuestions, 1);
    QVERIFY(!f.service->browserServer().hasHttpListener());
    QVERIFY(!f.service->browserServer().hasWebSocketListener());
    QVERIFY(!f.service->directorServer().hasHttpListener());
    QVERIFY(!f.service->directorServer().hasWebSocketListener());
    // The reset writes the switches before the ports, so the default port numbers arrive when both
    // servers are already switched off and neither starts to listen on them.
    QCOMPARE(f.settings.browserServerPort(), quint16(7373));
    QCOMPARE(f.settings.directorServerPort(), quint16(7575));
}

void TestSettingsView::cancelledResetChangesNothing()
{
    Fixture f;
    f.settings.setFontSizePreset(FontSizePreset::xl);
    f.settings.setOverlayMode(OverlayMode::fullscreen);
    f.answerReset = false;
    auto sheet = f.sheet();
    f.backend->writes.clear();
    // The question is asked once and answered with no. An empty write list is a stronger check
    // than the two values below: it also rules out a setting written again with the value it had.
    sheet->requestResetAll();
    QCOMPARE(f.resetQuestions, 1);
    QVERIFY(f.backend->writes.isEmpty());
    QCOMPARE(f.settings.fontSizePreset(), FontSizePreset::xl);
    QCOMPARE(f.settings.overlayMode(), OverlayMode::fullscreen);
}

void TestSettingsView::resetDuringDirectorSessionKeepsTheDefaultMode()
{
    Fixture f;
    f.settings.setDirectorServerPort(quint16(freePortPair()));
    f.settings.setDirectorModeEnabled(true);
    // Classic has to be chosen before the session starts, because the mode from before the session
    // is the one its end would put back. Were it put back after the default is written, the last
    // check would find classic.
    f.settings.setListeningMode(ListeningMode::classic);
    f.service->startDirectorReading(QStringLiteral("Read this from the director"));
    QVERIFY(f.service->directorIsReading());
    auto sheet = f.sheet();
    sheet->resetAllSettings();
    // Switching director mode off ended the session; it must not put classic back.
    QVERIFY(!f.service->directorIsReading());
    QCOMPARE(f.settings.listeningMode(), ListeningMode::wordTracking);
}

void TestSettingsView::previewHooks_data()
{
    QTest::addColumn<OverlayMode>("mode");
    QTest::addColumn<bool>("follow");
    // An action is a list of steps parted by commas, and an empty one only opens the sheet. The
    // expected calls run from the opening on, so a row that opens in a mode with a preview begins
    // with "show" even when it is about a later step.
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("expected");

    const QStringList show{"show"};
    QTest::newRow("opening in full screen shows nothing")
        << OverlayMode::fullscreen << false << "" << QStringList{};
    QTest::newRow("opening pinned shows") << OverlayMode::pinned << true << "" << show;
    QTest::newRow("opening floating with following follows 0.1 s later")
        << OverlayMode::floating << true << "" << QStringList{"show", "startFollowing"};
    QTest::newRow("full screen to pinned creates the preview")
        << OverlayMode::fullscreen << false << "mode:pinned" << show;
    QTest::newRow("to full screen orders it out")
        << OverlayMode::pinned << false << "mode:fullscreen" << QStringList{"show", "orderOut"};
    // The first "show" is the opening in pinned mode, where following is set but has no effect;
    // the change to floating shows the preview again and then starts following.
    QTest::newRow("to floating with following starts following")
        << OverlayMode::pinned << true << "mode:floating" << QStringList{"show", "show", "startFollowing"};
    QTest::newRow("floating to pinned while following stops it")
        << OverlayMode::floating << true << "mode:pinned"
        << QStringList{"show", "startFollowing", "show", "stopFollowing"};
    QTest::newRow("following on in floating")
        << OverlayMode::floating << false << "follow:on" << QStringList{"show", "startFollowing"};
    // Following belongs to floating mode. In pinned mode the switch leads to "stopFollowing" even
    // though nothing was following.
    QTest::newRow("following on while pinned stops only")
        << OverlayMode::pinned << false << "follow:on" << QStringList{"show", "stopFollowing"};
    QTest::newRow("following off") << OverlayMode::floating << true << "follow:off"
                                   << QStringList{"show", "startFollowing", "stopFollowing"};
    QTest::newRow("application in the background")
        << OverlayMode::pinned << false << "inactive" << QStringList{"show", "orderOut"};
    QTest::newRow("back to the foreground in floating with following resumes")
        << OverlayMode::floating << true << "inactive,active"
        << QStringList{"show", "startFollowing", "orderOut", "show", "startFollowing"};
    // Traced: full screen opens without a preview, going inactive gives "orderOut", the change to
    // floating gives no call, and going active gives "show" and then "startFollowing" for the mode
    // chosen meanwhile.
    QTest::newRow("a mode change in the background waits for the foreground")
        << OverlayMode::fullscreen << true << "inactive,mode:floating,active"
        << QStringList{"orderOut", "show", "startFollowing"};
    QTest::newRow("back to the foreground in full screen shows nothing")
        << OverlayMode::fullscreen << false << "inactive,active" << QStringList{"orderOut"};
}

void TestSettingsView::previewHooks()
{
    QFETCH(OverlayMode, mode);
    QFETCH(bool, follow);
    QFETCH(QString, action);
    QFETCH(QStringList, expected);

    Fixture f;
    f.settings.setOverlayMode(mode);
    f.settings.setFollowCursorWhenUndocked(follow);
    auto sheet = f.sheet();
    sheet->show();
    // Past the sheet's 0.1 s delayed start of following, by its timers, not by the wall clock.
    testsupport::waitPastTimers(150);
    // A step not named in this chain changes nothing and raises no error, so a new word in a row
    // needs a branch here.
    for (const QString& step : action.split(u',', Qt::SkipEmptyParts)) {
        if (step == QLatin1String("mode:pinned"))
            f.settings.setOverlayMode(OverlayMode::pinned);
        else if (step == QLatin1String("mode:floating"))
            f.settings.setOverlayMode(OverlayMode::floating);
        else if (step == QLatin1String("mode:fullscreen"))
            f.settings.setOverlayMode(OverlayMode::fullscreen);
        else if (step == QLatin1String("follow:on"))
            f.settings.setFollowCursorWhenUndocked(true);
        else if (step == QLatin1String("follow:off"))
            f.settings.setFollowCursorWhenUndocked(false);
        else if (step == QLatin1String("inactive"))
            sheet->applicationStateChanged(Qt::ApplicationInactive);
        else if (step == QLatin1String("active"))
            sheet->applicationStateChanged(Qt::ApplicationActive);
        // Each step settles before the next one: 150 ms is past the 100 ms delay, so a start of
        // following set off by one step cannot turn up among the calls of the next.
        testsupport::waitPastTimers(150);
    }
    QCOMPARE(f.preview->calls, expected);
}

// The start of following is pending when the mode changes, since nothing waits between show and
// the setter. It must come to nothing: the calls hold "orderOut" but no "startFollowing".
void TestSettingsView::delayedFollowingChecksAgain()
{
    Fixture f;
    f.settings.setOverlayMode(OverlayMode::floating);
    f.settings.setFollowCursorWhenUndocked(true);
    auto sheet = f.sheet();
    sheet->show();
    // The mode changes inside the 0.1 s before following would start.
    f.settings.setOverlayMode(OverlayMode::fullscreen);
    testsupport::waitPastTimers(150);
    QCOMPARE(f.preview->calls, QStringList({"show", "orderOut"}));
}

void TestSettingsView::pagesRefreshEachTimeTheyAppear()
{
    Fixture f;
    f.mics = {{.id = 1, .uid = QStringLiteral("usb"), .name = QStringLiteral("USB Mic")}};
    auto sheet = f.sheet();
    sheet->show();
    // The baseline is taken after show, so whatever the opening itself reads does not count. The
    // later checks are relative to it.
    const int screensAtOpen = f.screens.reads;
    QCOMPARE(f.micReads, 0);
    sheet->tabButton(SettingsTab::guidance)->click();
    QCOMPARE(sheet->selectedTab(), SettingsTab::guidance);
    QCOMPARE(f.micReads, 1);
    auto* guidance = qobject_cast<GuidancePage*>(sheet->page(SettingsTab::guidance));
    QCOMPARE(guidance->availableMics(), f.mics);
    sheet->tabButton(SettingsTab::appearance)->click();
    // Going back to a tab without microphones or screens reads neither list again.
    QCOMPARE(f.micReads, 1);
    QCOMPARE(f.screens.reads, screensAtOpen);
    f.mics.append({.id = 2, .uid = QStringLiteral("dock"), .name = QStringLiteral("Dock Mic")});
    // The page was built before the second microphone was added. It can list two only by reading
    // again when it appears.
    sheet->tabButton(SettingsTab::guidance)->click();
    QCOMPARE(f.micReads, 2);
    QCOMPARE(guidance->availableMics().size(), 2);

    sheet->tabButton(SettingsTab::teleprompter)->click();
    QCOMPARE(f.screens.reads, screensAtOpen + 1);
    sheet->tabButton(SettingsTab::guidance)->click();
    sheet->tabButton(SettingsTab::teleprompter)->click();
    QCOMPARE(f.screens.reads, screensAtOpen + 2);
    // The third read comes from the visit to the guidance tab between the two visits to the
    // teleprompter tab.
    QCOMPARE(f.micReads, 3);
}

void TestSettingsView::newSheetStartsAfresh()
{
    Fixture f;
    {
        // The first sheet is destroyed at the end of this block, with two other tabs visited.
        // Neither the chosen tab nor the lists may pass to the next sheet.
        auto sheet = f.sheet();
        sheet->selectTab(SettingsTab::teleprompter);
        sheet->selectTab(SettingsTab::guidance);
    }
    f.micReads = 0;
    auto sheet = f.sheet();
    QCOMPARE(sheet->selectedTab(), SettingsTab::appearance);
    QVERIFY(sheet->tabButton(SettingsTab::appearance)->isChecked());
    // The second sheet is never shown and its tab never changed, so the lists must be empty: a
    // page fills them when it appears, not when it is built.
    QVERIFY(qobject_cast<GuidancePage*>(sheet->page(SettingsTab::guidance))->availableMics().isEmpty());
    QVERIFY(
        qobject_cast<TeleprompterPage*>(sheet->page(SettingsTab::teleprompter))->overlayScreens().isEmpty());
    QCOMPARE(f.micReads, 0);
}

void TestSettingsView::everyFocusableControlShowsItsFocus_data()
{
    QTest::addColumn<SettingsTab>("tab");
    for (SettingsTab tab : SettingsTabs::all)
        QTest::newRow(qPrintable(SettingsTabs::rawValue(tab))) << tab;
}

void TestSettingsView::everyFocusableControlShowsItsFocus()
{
    QFETCH(SettingsTab, tab);
    Fixture f;
    // The loop below passes over hidden and disabled controls, so a control that depends on a
    // switch is checked only while that switch is on.
    f.settings.setOverlayTransparency(true);
    f.settings.setAutoNextPage(true);
    auto sheet = f.sheet();
    sheet->show();
    sheet->activateWindow();
    // Qt gives a widget the focus only in the active window. Without this wait hasFocus could
    // fail, or both pictures could show no focus.
    QVERIFY(QTest::qWaitForWindowActive(sheet.get()));
    sheet->selectTab(tab);
    // What Qt marks once the user has moved the focus with the keyboard.
    sheet->setAttribute(Qt::WA_KeyboardFocusChange);
    // The sidebar, the footer and the page: whatever Tab reaches.
    QWidget* outside = sheet->doneButton();
    for (QWidget* w : sheet->findChildren<QWidget*>()) {
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisible() || !w->isEnabled() || w == outside)
            continue;
        // Done holds the focus while the plain picture is taken, so the two pictures of a control
        // differ by its focus alone. That is why Done is left out of the loop and compared after
        // it.
        outside->setFocus(Qt::TabFocusReason);
        const QImage plain = w->grab().toImage();
        w->setFocus(Qt::TabFocusReason);
        QVERIFY(w->hasFocus());
        QVERIFY2(w->grab().toImage() != plain,
                 qPrintable(QStringLiteral("%1 \"%2\" shows no focus")
                                .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName())));
    }
    // Done itself, with the focus elsewhere.
    sheet->resetButton()->setFocus(Qt::TabFocusReason);
    const QImage plainDone = outside->grab().toImage();
    outside->setFocus(Qt::TabFocusReason);
    QVERIFY2(outside->grab().toImage() != plainDone, "Done shows no focus");
}

void TestSettingsView::resetQuestionShowsItsTitleWhole()
{
    // The question of the running program, not the fixture's stand-in.
    QWidget parent;
    parent.show();
    QString title;
    QString text;
    // confirmReset blocks in the box's own event loop, so the look at the box is queued beforehand
    // and runs inside that loop. Rejecting the box lets the call return false. The texts are
    // copied out because a failed check in here would leave only the lambda.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        title = box->windowTitle();
        text = box->text();
        box->reject();
    });
    QVERIFY(!SettingsSources{}.withDefaults().confirmReset(&parent));
    // A window manager shortens a title that does not fit the narrow box; the box says it whole.
    QCOMPARE(text, QStringLiteral("Reset All Settings?"));
    QVERIFY2(title.isEmpty(), qPrintable(title));
}

void TestSettingsView::returnClosesFromAnyControl()
{
    Fixture f;
    f.settings.setOverlayTransparency(true);
    f.settings.setAutoNextPage(true);
    f.settings.setNotchDisplayMode(NotchDisplayMode::fixedDisplay);
    int checked = 0;
    // Two passes for each tab. The first notes which controls can take the focus, by their place
    // among the sheet's children; the second opens a new sheet for each, since Return closes it.
    // This relies on sheets with equal settings building their children in the same order.
    for (SettingsTab tab : SettingsTabs::all) {
        QStringList names;
        {
            auto probe = f.sheet();
            probe->show();
            probe->selectTab(tab);
            for (QWidget* w : probe->findChildren<QWidget*>())
                if (w->focusPolicy() != Qt::NoFocus && w->isVisibleTo(probe.get()))
                    names.append(QString::number(probe->findChildren<QWidget*>().indexOf(w)));
        }
        for (const QString& index : names) {
            auto sheet = f.sheet();
            sheet->show();
            sheet->selectTab(tab);
            QWidget* target = sheet->findChildren<QWidget*>().at(index.toInt());
            // A control visible in the first sheet may be hidden in this one; it is left out and
            // not counted.
            if (!target->isVisible())
                continue;
            target->setFocus(Qt::TabFocusReason);
            QSignalSpy accepted(sheet.get(), &QDialog::accepted);
            f.backend->writes.clear();
            QTest::keyClick(target, Qt::Key_Return);
            QVERIFY2(accepted.count() == 1,
                     qPrintable(QStringLiteral("%1 on %2 kept Return")
                                    .arg(QString::fromLatin1(target->metaObject()->className()),
                                         SettingsTabs::rawValue(tab))));
            QVERIFY(!sheet->isVisible());
            // Closing must be all that Return does. A switch or button that acted on the key as
            // well would leave a write here.
            QVERIFY2(f.backend->writes.isEmpty(), qPrintable(f.backend->writes.join(u',')));
            ++checked;
        }
    }
    // Without this the test would pass if the search found no controls at all.
    QVERIFY(checked > 20);
}

void TestSettingsView::returnInThePortFieldDoesNothingMore_data()
{
    QTest::addColumn<SettingsTab>("tab");
    QTest::newRow("remote") << SettingsTab::browser;
    QTest::newRow("director") << SettingsTab::director;
}

// The exception to returnClosesFromAnyControl, where the servers are off and this field does not
// show: here Return and Enter stay in the field, the sheet remains open and an unedited port is
// not written again.
void TestSettingsView::returnInThePortFieldDoesNothingMore()
{
    QFETCH(SettingsTab, tab);
    Fixture f;
    // The controls show while their server is switched on.
    if (tab == SettingsTab::browser) {
        f.settings.setBrowserServerPort(quint16(freePortPair()));
        f.settings.setBrowserServerEnabled(true);
    } else {
        f.settings.setDirectorServerPort(quint16(freePortPair()));
        f.settings.setDirectorModeEnabled(true);
    }
    auto sheet = f.sheet();
    sheet->show();
    sheet->selectTab(tab);
    auto* controls = sheet->page(tab)->findChild<ServerControls*>();
    QVERIFY(controls);
    QTest::mouseClick(controls->advancedButton(), Qt::LeftButton);
    QLineEdit* field = controls->portField();
    // The field is hidden until the advanced part is opened, and the check polls for it because it
    // need not appear at once.
    QTRY_VERIFY(field->isVisible());
    field->setFocus(Qt::TabFocusReason);
    QSignalSpy accepted(sheet.get(), &QDialog::accepted);
    f.backend->writes.clear();
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClick(field, Qt::Key_Enter);
    QCOMPARE(accepted.count(), 0);
    QVERIFY(sheet->isVisible());
    QCOMPARE(f.backend->writes, QStringList());
}

void TestSettingsView::closingDismissesThePreview()
{
    Fixture f;
    auto sheet = f.sheet();
    sheet->show();
    QTest::keyClick(sheet->doneButton(), Qt::Key_Return);
    QVERIFY(!sheet->isVisible());
    // Both sheets report to the same preview, so the calls of the second add to these. Below, only
    // the last call is compared.
    QCOMPARE(f.preview->calls, QStringList({"show", "dismiss"}));
    // Esc closes too, and the preview goes with the sheet.
    auto second = f.sheet();
    second->show();
    QTest::keyClick(second.get(), Qt::Key_Escape);
    QVERIFY(!second->isVisible());
    QCOMPARE(f.preview->calls.last(), QStringLiteral("dismiss"));
}

void TestSettingsView::sheetGoesBelowThePreview_data()
{
    QTest::addColumn<QRect>("sheet");
    QTest::addColumn<QRect>("covered");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<bool>("moves");
    QTest::addColumn<int>("by");
    QTest::addColumn<int>("height");
    // The frames are 525 high, 500 of content and 25 of extra frame height; "height" is the
    // content alone. A moved sheet starts 8 below the preview: with the preview ending at 150 and
    // the sheet at 100, it moves by 150 + 8 - 100 = 58.
    const QRect large(0, 0, 1920, 1080);
    const QRect scaled(0, 0, 960, 540);
    QTest::newRow("clear of it already")
        << QRect(710, 300, 500, 525) << QRect(790, 0, 340, 150) << large << false << 0 << 500;
    QTest::newRow("beside it") << QRect(1300, 20, 500, 525) << QRect(790, 0, 340, 150) << large << false << 0
                               << 500;
    QTest::newRow("room below") << QRect(710, 100, 500, 525) << QRect(790, 0, 340, 150) << large << true << 58
                                << 500;
    QTest::newRow("room below for a taller preview")
        << QRect(710, 100, 500, 525) << QRect(710, 0, 500, 400) << large << true << 308 << 500;
    // The sheet moves to 158, which leaves 540 - 158 = 382 on the screen; less the 25 of the
    // frame, that is a content height of 357.
    QTest::newRow("room for a lower sheet")
        << QRect(230, 20, 500, 525) << QRect(310, 0, 340, 150) << scaled << true << 138 << 357;
    // Below the preview, 540 - 408 = 132 is left, less than the least frame of 280 + 25 = 305. The
    // sheet then ends at the screen's bottom: 540 - 305 = 235, a move of 215 from 20.
    QTest::newRow("no room: the least sheet at the bottom")
        << QRect(230, 20, 500, 525) << QRect(230, 0, 500, 400) << scaled << true << 215 << 280;
}

void TestSettingsView::sheetGoesBelowThePreview()
{
    QFETCH(QRect, sheet);
    QFETCH(QRect, covered);
    QFETCH(QRect, screen);
    QFETCH(bool, moves);
    QFETCH(int, by);
    QFETCH(int, height);
    const std::optional<SheetPlacement::Move> step = SheetPlacement::clearOf(
        {.frame = sheet, .frameExtraHeight = 25, .minimumHeight = 280}, covered, screen);
    QCOMPARE(step.has_value(), moves);
    if (!step)
        return;
    QCOMPARE(step->by, QPoint(0, by));
    // A move without a height keeps the content height the sheet has, 525 - 25 = 500.
    QCOMPARE(step->height.value_or(sheet.height() - 25), height);
    const QRect placed(sheet.topLeft() + step->by, QSize(sheet.width(), height + 25));
    QVERIFY(screen.contains(placed));
    // At the least height the sheet may still cover part of the preview, as in the last row, where
    // it starts at 235 and the preview ends at 400. Staying on the screen comes first.
    if (height > 280)
        QVERIFY(!placed.intersects(covered));
}

void TestSettingsView::sheetMovesWhenThePreviewSettlesLater()
{
    Fixture f;
    std::unique_ptr<SettingsView> view = f.sheet();
    // The sheet starts near the top, and the check of its position shows that nothing has moved it
    // before the preview reports its place.
    view->move(100, 40);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    QTest::qWait(50);
    QCOMPARE(view->pos(), QPoint(100, 40));
    // The panel is up before the window manager has put it in its place, over the sheet.
    const QRect covered(view->frameGeometry().left(), 0, 340, view->frameGeometry().top() + 60);
    // The area is 340 wide from the sheet's left edge and reaches 60 below its top, so the two
    // surely overlap. It has to be set before areaChanged is called, since the call carries no
    // area itself.
    f.preview->area = covered;
    QVERIFY(f.preview->areaChanged);
    f.preview->areaChanged();
    QTRY_VERIFY(!view->frameGeometry().intersects(covered));
    QVERIFY(view->screen()->availableGeometry().contains(view->frameGeometry()));
}

// Since the class with Q_OBJECT is declared in a source file, moc's output for it is included at
// the end, after the class is complete.
QTEST_MAIN(TestSettingsView)
#include "tst_settingsview.moc"
