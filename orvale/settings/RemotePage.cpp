#include "orvale/settings/RemotePage.h"

#include "orvale/app/NetworkAddress.h"
#include "orvale/app/QuilloraService.h"
#include "orvale/core/NotchSettings.h"
#include "orvale/remote/BrowserServer.h"
#include "orvale/settings/ServerControls.h"
#include "orvale/settings/SettingsRows.h"
#include "orvale/settings/SwitchRow.h"
#include "orvale/settings/ToggleSwitch.h"

#include <QLabel>
#include <QVBoxLayout>

RemotePage::RemotePage(NotchSettings& settings, QuilloraService& service, const SettingsSources& sources,
                       QWidget* parent)
    : QWidget(parent), m_service(service), m_settings(settings)
{
    m_localIPAddress = sources.localIPAddress;
    if (!m_localIPAddress)
        m_localIPAddress = [] { return localIPAddress(); };

    auto* column = SettingsRows::pageColumn(this);
    column->addWidget(SettingsRows::caption(
        QStringLiteral("Scan the QR code or open the URL with your iPhone, Android or TV browser on the "
                       "same Wi-Fi network."),
        this));
    m_switch = new SwitchRow(QStringLiteral("Enable Remote Connection"), this);
    column->addWidget(m_switch);

    BrowserServer& server = m_service.browserServer();
    m_controls = new ServerControls(
        m_settings,
        {.portKey = NotchSettings::Key::browserServerPort,
         .notRunningTitle = QStringLiteral("The viewer server is not running."),
         .note = {}},
        {.isRunning = [&server] { return server.hasHttpListener() && server.hasWebSocketListener(); },
         .lastError = [&server] { return server.lastError(); },
         .sharedAddress = [](const QString& shown) { return shown; },
         .restart = [this] { restartBrowserServer(); }},
        this);
    column->addWidget(m_controls);
    column->addStretch(1);

    connect(m_switch, &SwitchRow::toggledByUser, this,
            [this](bool on) { m_settings.setBrowserServerEnabled(on); });
    connect(&m_settings, &NotchSettings::changed, this, [this](NotchSettings::Key key) {
        if (key == NotchSettings::Key::browserServerEnabled)
            syncSwitch();
    });
    connect(&server, &BrowserServer::listenersChanged, m_controls, &ServerControls::sync);

    refresh();
    syncSwitch();
}

QAbstractButton* RemotePage::enableSwitch() const
{
    return m_switch->toggle();
}

void RemotePage::refresh()
{
    m_controls->setHost(m_localIPAddress ? m_localIPAddress() : std::nullopt);
}

void RemotePage::restartBrowserServer()
{
    // Once stopped, the switch's own reaction starts both listeners on the current port.
    m_service.browserServer().stop();
    m_settings.setBrowserServerEnabled(true);
    refresh();
}

void RemotePage::syncSwitch()
{
    const bool on = m_settings.browserServerEnabled();
    m_switch->setChecked(on);
    m_controls->setVisible(on);
    m_controls->sync();
}
