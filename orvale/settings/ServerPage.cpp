/*
 * Ties one server's switch, its setting and its ServerControls together. The user's toggle only
 * writes the setting; the setting's changed signal then leads to syncSwitch(), which updates the
 * switch and shows or hides the controls, so changes made elsewhere take the same path. The
 * controls are also synced when the server's listeners change, and refresh() gives them a newly
 * read host.
 */
#include "orvale/settings/ServerPage.h"

#include "orvale/app/NetworkAddress.h"
#include "orvale/remote/RemoteServer.h"
#include "orvale/settings/SettingsRows.h"
#include "orvale/settings/SwitchRow.h"
#include "orvale/settings/ToggleSwitch.h"

#include <QVBoxLayout>

ServerPage::ServerPage(NotchSettings& settings, RemoteServer& server, Options options,
                       const SettingsSources& sources, QWidget* parent)
    : QWidget(parent), m_settings(settings), m_server(server), m_options(std::move(options))
{
    m_localIPAddress = sources.localIPAddress;
    // A source without a local address function falls back to the application's own lookup.
    if (!m_localIPAddress)
        m_localIPAddress = [] { return localIPAddress(); };

    auto* column = SettingsRows::pageColumn(this);
    column->addWidget(SettingsRows::caption(m_options.caption, this));
    m_switch = new SwitchRow(m_options.switchTitle, this);
    column->addWidget(m_switch);

    // The hooks hold the server by reference and are called on each sync, so the server has to
    // outlive the page. One listener alone does not count as running.
    m_controls = new ServerControls(
        m_settings, m_options.controls,
        {.isRunning = [&server] { return server.hasHttpListener() && server.hasWebSocketListener(); },
         .lastError = [&server] { return server.lastError(); },
         .sharedAddress = m_options.sharedAddress,
         .restart = [this] { restartServer(); }},
        this);
    column->addWidget(m_controls);
    column->addStretch(1);

    connect(m_switch, &SwitchRow::toggledByUser, this,
            [this](bool on) { (m_settings.*m_options.setSwitch)(on); });
    connect(&m_settings, &NotchSettings::changed, this, [this](NotchSettings::Key key) {
        if (key == m_options.switchKey)
            syncSwitch();
    });
    // The director's restart changes its token, and with it what is copied and encoded.
    connect(&server, &RemoteServer::listenersChanged, m_controls, &ServerControls::sync);

    // The changed signal reports only later changes, so the host and the switch's present state
    // are loaded here.
    refresh();
    syncSwitch();
}

QAbstractButton* ServerPage::enableSwitch() const
{
    return m_switch->toggle();
}

void ServerPage::refresh()
{
    m_controls->setHost(m_localIPAddress ? m_localIPAddress() : std::nullopt);
}

void ServerPage::restartServer()
{
    // Once stopped, the reading service starts it again as for the switch: both listeners on
    // the current port, and for the director a new access token.
    m_server.stop();
    (m_settings.*m_options.setSwitch)(true);
    // Reads the host again, so a network change since the last refresh shows up in the address.
    refresh();
}

void ServerPage::syncSwitch()
{
    const bool on = m_settings.value(m_options.switchKey).toBool();
    m_switch->setChecked(on);
    m_controls->setVisible(on);
    m_controls->sync();
}
