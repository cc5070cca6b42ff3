#pragma once

#include <QWidget>

class NotchSettings;
struct SettingsSources;

// The Guidance page of the settings sheet.
class GuidancePage : public QWidget {
    Q_OBJECT
public:
    GuidancePage(NotchSettings& settings, const SettingsSources& sources, QWidget* parent = nullptr);

    // Run by the sheet each time the page appears.
    void refresh();

private:
    NotchSettings& m_settings;
};
