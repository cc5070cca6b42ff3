#pragma once

#include "orvale/core/NotchSettings.h"
#include "orvale/settings/ServerControls.h"
#include "orvale/settings/SettingsSources.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class RemoteServer;
class SwitchRow;

// What the Remote and Director pages share: a caption, the server's switch and, while it is
// on, the server's controls. Each page passes in its texts, its switch's setting and what the
// copied address carries.
class ServerPage : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString caption;
        QString switchTitle;
        // The setting the switch shows and sets.
        NotchSettings::Key switchKey = NotchSettings::Key::browserServerEnabled;
        void (NotchSettings::*setSwitch)(bool) = &NotchSettings::setBrowserServerEnabled;
        ServerControls::Options controls;
        // What the copy button and the QR code carry for the shown address; the address itself
        // when empty.
        std::function<QString(const QString& shownAddress)> sharedAddress;
    };

    // Run each time the page is shown: asks for the host again.
    void refresh();
    // Stops the server; the switch's own reaction then starts it again on the current port.
    void restartServer();

    SwitchRow* switchRow() const { return m_switch; }
    QAbstractButton* enableSwitch() const;
    ServerControls* controls() const { return m_controls; }

protected:
    // The host comes from the sources' local address, "localhost" without one.
    ServerPage(NotchSettings& settings, RemoteServer& server, Options options, const SettingsSources& sources,
               QWidget* parent);

private:
    void syncSwitch();

    NotchSettings& m_settings;
    RemoteServer& m_server;
    Options m_options;
    std::function<std::optional<QString>()> m_localIPAddress;
    SwitchRow* m_switch = nullptr;
    ServerControls* m_controls = nullptr;
};
