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

// The settings page of director mode: its switch and, while it is on, the director's
// address (the copied one and the QR code carry the access token), the port and a restart
// that makes a new token.
class DirectorPage : public QWidget {
    Q_OBJECT
public:
    // The host comes from the sources' local address, "localhost" without one.
    DirectorPage(NotchSettings& settings, QuilloraService& service, const SettingsSources& sources = {},
                 QWidget* parent = nullptr);

    // Run each time the page is shown: asks for the host again.
    void refresh();
    // Stops the server and starts it again on the current port with a new access token.
    void restartDirectorServer();

    // The address with the access token, as copied and encoded.
    QString accessAddress() const;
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
