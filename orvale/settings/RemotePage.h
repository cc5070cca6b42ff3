#pragma once

#include "orvale/settings/SettingsSources.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class NotchSettings;
class QAbstractButton;
class SwitchRow;
class QuilloraService;
class ServerControls;

// The settings page of the viewer server: its switch and, while it is on, where phones,
// tablets and TVs open the viewer, with the port and a restart.
class RemotePage : public QWidget {
    Q_OBJECT
public:
    // The host comes from the sources' local address, "localhost" without one.
    RemotePage(NotchSettings& settings, QuilloraService& service, const SettingsSources& sources = {},
               QWidget* parent = nullptr);

    // Run each time the page is shown: asks for the host again.
    void refresh();
    // Stops the server and starts both listeners again on the current port.
    void restartBrowserServer();

    SwitchRow* switchRow() const { return m_switch; }
    QAbstractButton* enableSwitch() const;
    ServerControls* controls() const { return m_controls; }

private:
    void syncSwitch();

    QuilloraService& m_service;
    NotchSettings& m_settings;
    std::function<std::optional<QString>()> m_localIPAddress;
    SwitchRow* m_switch = nullptr;
    ServerControls* m_controls = nullptr;
};
