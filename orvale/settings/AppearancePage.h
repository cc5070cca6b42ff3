#pragma once

#include <QWidget>

class NotchSettings;
struct SettingsSources;

// The Appearance page of the settings sheet.
class AppearancePage : public QWidget {
    Q_OBJECT
public:
    AppearancePage(NotchSettings& settings, const SettingsSources& sources, QWidget* parent = nullptr);

    // Run by the sheet each time the page appears.
    void refresh();

private:
    NotchSettings& m_settings;
};
