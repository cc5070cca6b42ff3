#pragma once

#include <QWidget>

class NotchSettings;
struct SettingsSources;

// The Teleprompter page of the settings sheet.
class TeleprompterPage : public QWidget {
    Q_OBJECT
public:
    TeleprompterPage(NotchSettings& settings, const SettingsSources& sources, QWidget* parent = nullptr);

    // Run by the sheet each time the page appears.
    void refresh();

private:
    NotchSettings& m_settings;
};
