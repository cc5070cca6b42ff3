/*
 * Declares the page as a fixed set of child widgets, built once and then refreshed from shared
 * settings. The build methods fill the widget pointers during construction, and sync() later
 * copies stored values into those same widgets. The getters hand the pointers out for reading or
 * driving the controls, while refreshOverlayScreens() is the one public way to renew the screen
 * list.
 */
#pragma once

#include "orvale/core/NotchSettings.h"
#include "orvale/platform/panels/ScreenSource.h"
#include "orvale/settings/SettingsSources.h"

#include <QList>
#include <QWidget>

// Forward declarations are enough because the header uses these types only through pointers.
class CheckRow;
class QLabel;
class ScreenPicker;
class SegmentedControl;
class StepSlider;
class SwitchRow;

// Where the overlay is shown and how: the placement, the options of each placement, the clock,
// screen sharing and automatic paging.
class TeleprompterPage : public QWidget {
    Q_OBJECT
public:
    // The settings object is kept by reference and must outlive the page.
    TeleprompterPage(NotchSettings& settings, const SettingsSources& sources, QWidget* parent = nullptr);

    // The screens again, and the main screen for a pinned or full-screen screen not yet chosen.
    void refreshOverlayScreens();
    // Only the screens need asking for; settings values arrive on their own through the changed
    // signal.
    void refresh() { refreshOverlayScreens(); }

    // The list as of the latest refreshOverlayScreens(), and empty before the first.
    const QList<ScreenInfo>& overlayScreens() const { return m_overlayScreens; }
    // These widget getters return borrowed pointers. The widgets belong to the page's parent tree
    // and are set before the constructor returns, those in hidden sections included, so callers
    // need no null check but must not delete them.
    SegmentedControl* placementControl() const { return m_placement; }
    QLabel* placementCaption() const { return m_placementCaption; }
    QWidget* pinnedSection() const { return m_pinned; }
    QWidget* floatingSection() const { return m_floating; }
    QWidget* fullscreenSection() const { return m_fullscreen; }
    SegmentedControl* displayModeControl() const { return m_displayMode; }
    QLabel* displayModeCaption() const { return m_displayModeCaption; }
    ScreenPicker* pinnedScreens() const { return m_pinnedScreens; }
    ScreenPicker* fullscreenScreens() const { return m_fullscreenScreens; }
    SwitchRow* transparencySwitch() const { return m_transparency; }
    QWidget* amountBlock() const { return m_amount; }
    StepSlider* amountSlider() const { return m_amountSlider; }
    QLabel* amountText() const { return m_amountText; }
    SwitchRow* followCursorSwitch() const { return m_followCursor; }
    SwitchRow* glassSwitch() const { return m_glass; }
    QWidget* opacityBlock() const { return m_opacity; }
    StepSlider* opacitySlider() const { return m_opacitySlider; }
    QLabel* opacityText() const { return m_opacityText; }
    CheckRow* elapsedTimeCheck() const { return m_elapsed; }
    CheckRow* screenShareCheck() const { return m_screenShare; }
    CheckRow* autoNextPageCheck() const { return m_autoNext; }
    QWidget* countdownBlock() const { return m_countdown; }
    SegmentedControl* countdownControl() const { return m_countdownControl; }

    // "85%": a hundred times the value, fraction dropped.
    static QString percentText(double value);
    // Shares its name with the getter above but returns the wording for a given mode, not the
    // label on the page. It needs no page object.
    static QString placementCaption(OverlayMode mode);
    static QString displayModeCaption(NotchDisplayMode mode);

private:
    // Each build method returns a section parented to the page but not yet in its column, and sets
    // the members for the controls inside it.
    QWidget* buildPinned();
    QWidget* buildFloating();
    QWidget* buildFullscreen();
    // valueText is written, not read: pass the member that is to hold the new label.
    QWidget* sliderBlock(const QString& name, StepSlider* slider, QLabel*& valueText, const QString& lower,
                         const QString& upper);
    // Expects all widget members to be set, so it must not run before construction has reached its
    // end.
    void sync();

    NotchSettings& m_settings;
    SettingsSources m_sources;
    QList<ScreenInfo> m_overlayScreens;
    SegmentedControl* m_placement = nullptr;
    QLabel* m_placementCaption = nullptr;
    // sync() shows the one of these three that matches the overlay mode and hides the others.
    QWidget* m_pinned = nullptr;
    QWidget* m_floating = nullptr;
    QWidget* m_fullscreen = nullptr;
    SegmentedControl* m_displayMode = nullptr;
    QLabel* m_displayModeCaption = nullptr;
    ScreenPicker* m_pinnedScreens = nullptr;
    ScreenPicker* m_fullscreenScreens = nullptr;
    SwitchRow* m_transparency = nullptr;
    // Holds the slider and the text below, so the three disappear together while transparency is
    // off.
    QWidget* m_amount = nullptr;
    StepSlider* m_amountSlider = nullptr;
    QLabel* m_amountText = nullptr;
    SwitchRow* m_followCursor = nullptr;
    SwitchRow* m_glass = nullptr;
    QWidget* m_opacity = nullptr;
    StepSlider* m_opacitySlider = nullptr;
    QLabel* m_opacityText = nullptr;
    CheckRow* m_elapsed = nullptr;
    CheckRow* m_screenShare = nullptr;
    CheckRow* m_autoNext = nullptr;
    QWidget* m_countdown = nullptr;
    SegmentedControl* m_countdownControl = nullptr;
};
