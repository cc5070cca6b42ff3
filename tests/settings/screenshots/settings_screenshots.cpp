// Renders each page of the settings sheet and the live preview in its pinned and floating
// looks into PNG files for review: settings_screenshots <output folder>. Run under a real X
// server (Xvfb); QT_SCALE_FACTOR=2 gives the high-density shots.
#include "support/TestSettings.h"

#include "orvale/app/QuilloraService.h"
#include "orvale/core/NotchSettings.h"
#include "orvale/display/ExternalDisplayController.h"
#include "orvale/display/NotchOverlayController.h"
#include "orvale/remote/BrowserServer.h"
#include "orvale/remote/DirectorServer.h"
#include "orvale/settings/SelectionCard.h"
#include "orvale/settings/SettingsTab.h"
#include "orvale/settings/SettingsTabButton.h"
#include "orvale/settings/SettingsView.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

namespace {

// Waits, takes a picture of the whole primary screen and cuts the area out of it, so overlapping
// windows appear as a viewer would see them. The area is in logical pixels but the picture is cut
// in device pixels, hence the scaling: with a ratio of 2, the rectangle 290, 290, 520 × 520 is cut
// at 580, 580 with 1040 × 1040.
void grabScreen(const QString& folder, const QString& name, const QRect& area)
{
    // A page switch or an animation started just before the call needs time to finish. qWait also
    // runs the event loop, without which nothing would repaint.
    QTest::qWait(700);
    QApplication::processEvents();
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
    const double dpr = shot.devicePixelRatio();
    shot.copy(QRect(area.topLeft() * dpr, area.size() * dpr))
        .save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(folder);

    // These settings live for the whole run, so a change made for one shot carries over to the
    // later ones until it is set again. Moving a step can change the pictures after it.
    testsupport::TestSettings settings;
    settings.setSpeechLocale(QStringLiteral("en_US"));
    QuilloraService service(settings, QuilloraService::Parts{});

    SettingsSources sources;
    sources.microphones = [] {
        return QVector<AudioInputDevice>{
            {.id = 1, .uid = QStringLiteral("usb"), .name = QStringLiteral("USB Microphone")}};
    };
    // A light desktop behind the preview, so that its outline shows.
    QWidget desktop;
    // Without a frame and as large as the screen, it covers the whole background. It is shown
    // before the sheet, so that the sheet opens over it.
    desktop.setWindowFlags(Qt::FramelessWindowHint);
    desktop.setStyleSheet(QStringLiteral("background: #c8d0dc;"));
    desktop.setGeometry(QGuiApplication::primaryScreen()->geometry());
    desktop.show();
    QTest::qWait(200);

    SettingsView sheet(settings, service, sources);
    sheet.move(300, 300);
    sheet.show();
    // Starts 10 pixels above and left of the sheet's position at 300, 300, so that its edge is in
    // the picture.
    const QRect sheetArea(290, 290, 520, 520);
    for (SettingsTab tab : SettingsTabs::all) {
        sheet.selectTab(tab);
        grabScreen(folder, QStringLiteral("page-") + SettingsTabs::rawValue(tab), sheetArea);
    }
    // Focus rings, as after moving with Tab.
    sheet.selectTab(SettingsTab::appearance);
    sheet.activateWindow();
    if (!QTest::qWaitForWindowActive(&sheet))
        qWarning("the sheet did not become active");
    // Qt sets this on a window once the keyboard moves the focus. Setting it by hand lets styles
    // draw focus rings although no key was pressed.
    sheet.setAttribute(Qt::WA_KeyboardFocusChange);
    const QList<std::pair<QString, QWidget*>> focused = {
        {QStringLiteral("focus-sidebar"), static_cast<QWidget*>(sheet.tabButton(SettingsTab::guidance))},
        {QStringLiteral("focus-reset-all"), static_cast<QWidget*>(sheet.resetButton())},
        {QStringLiteral("focus-done"), static_cast<QWidget*>(sheet.doneButton())},
        {QStringLiteral("focus-card"),
         static_cast<QWidget*>(sheet.page(SettingsTab::appearance)->findChild<SelectionCard*>())},
    };
    for (const auto& [name, widget] : focused) {
        // findChild gives null when the page holds no such card; that entry is then left out.
        if (!widget)
            continue;
        widget->setFocus(Qt::TabFocusReason);
        grabScreen(folder, name, sheetArea);
    }
    // The reset question over the sheet.
    QTimer::singleShot(1000, [&] {
        grabScreen(folder, QStringLiteral("reset-question"), QRect(200, 200, 720, 720));
        if (QWidget* box = QApplication::activeModalWidget())
            box->close();
    });
    // The timer has to be armed before this call: when the question blocks here, the callback runs
    // in the question's own event loop, takes the picture and closes the box so that the run goes
    // on.
    sheet.requestResetAll();
    // The lower half of the scrolled pages.
    for (SettingsTab tab : {SettingsTab::appearance, SettingsTab::teleprompter}) {
        sheet.selectTab(tab);
        for (QScrollArea* scroll : sheet.findChildren<QScrollArea*>())
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        grabScreen(folder, QStringLiteral("page-%1-end").arg(SettingsTabs::rawValue(tab)), sheetArea);
    }
    // The scroll areas go back to the top, also those of pages not shown now, since findChildren
    // reaches hidden children too.
    for (QScrollArea* scroll : sheet.findChildren<QScrollArea*>())
        scroll->verticalScrollBar()->setValue(0);
    sheet.selectTab(SettingsTab::guidance);
    settings.setListeningMode(ListeningMode::silencePaused);
    grabScreen(folder, QStringLiteral("page-guidance-voice"), sheetArea);
    sheet.selectTab(SettingsTab::teleprompter);
    settings.setOverlayMode(OverlayMode::floating);
    settings.setFloatingGlassEffect(true);
    grabScreen(folder, QStringLiteral("page-teleprompter-floating"), sheetArea);
    settings.setOverlayMode(OverlayMode::fullscreen);
    grabScreen(folder, QStringLiteral("page-teleprompter-fullscreen"), sheetArea);
    settings.setOverlayMode(OverlayMode::pinned);
    settings.setNotchDisplayMode(NotchDisplayMode::fixedDisplay);
    settings.setOverlayTransparency(true);
    settings.setAutoNextPage(true);
    grabScreen(folder, QStringLiteral("page-teleprompter-pinned-fixed"), sheetArea);

    const QRect top = QGuiApplication::primaryScreen()->geometry();
    // A strip 520 wide, centred at the top: on a screen 1280 wide that starts at 0, the centre is
    // 639 and the strip starts at 379.
    const QRect previewArea(top.center().x() - 260, 0, 520, 260);
    settings.setListeningMode(ListeningMode::wordTracking);
    grabScreen(folder, QStringLiteral("preview-pinned"), previewArea);
    settings.setOverlayMode(OverlayMode::floating);
    // Adds to the wait in grabScreen, so the move from pinned to floating has 1.5 s before the
    // picture.
    QTest::qWait(800);
    grabScreen(folder, QStringLiteral("preview-floating"), previewArea);
    settings.setListeningMode(ListeningMode::classic);
    settings.setFontColorPreset(FontColorPreset::yellow);
    settings.setFontSizePreset(FontSizePreset::xl);
    grabScreen(folder, QStringLiteral("preview-floating-classic"), previewArea);
    return 0;
}
