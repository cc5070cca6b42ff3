#pragma once

#include "orvale/platform/panels/ScreenSource.h"
#include "orvale/settings/SettingsSources.h"

#include <QList>
#include <QWidget>

class NotchSettings;
class QLabel;
class ScreenPicker;
class SegmentedControl;

// The settings page of the external prompter: off, plain or mirrored, the mirror's axis and
// the screen it goes to. It only writes settings; the next reading shows them.
class ExternalPage : public QWidget {
    Q_OBJECT
public:
    ExternalPage(NotchSettings& settings, const SettingsSources& sources = {}, QWidget* parent = nullptr);

    // Run each time the page is shown and by Refresh: the screens other than the main one,
    // and the first of them as the target while none is chosen.
    void refresh();

    const QList<ScreenInfo>& availableScreens() const { return m_availableScreens; }
    SegmentedControl* modeControl() const { return m_mode; }
    QLabel* modeCaption() const { return m_modeCaption; }
    QWidget* mirrorSection() const { return m_mirrorSection; }
    SegmentedControl* axisControl() const { return m_axis; }
    QLabel* axisCaption() const { return m_axisCaption; }
    QWidget* targetSection() const { return m_targetSection; }
    ScreenPicker* screenPicker() const { return m_picker; }

private:
    void sync();

    NotchSettings& m_settings;
    ScreenSource* m_screens = nullptr;
    QList<ScreenInfo> m_availableScreens;
    SegmentedControl* m_mode = nullptr;
    QLabel* m_modeCaption = nullptr;
    QWidget* m_mirrorSection = nullptr;
    SegmentedControl* m_axis = nullptr;
    QLabel* m_axisCaption = nullptr;
    QWidget* m_targetSection = nullptr;
    ScreenPicker* m_picker = nullptr;
};
