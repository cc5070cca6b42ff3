#include "orvale/settings/DirectorPage.h"

#include "orvale/app/NetworkAddress.h"
#include "orvale/app/QuilloraService.h"
#include "orvale/app/ServerAddress.h"
#include "orvale/core/NotchSettings.h"
#include "orvale/remote/DirectorServer.h"
#include "orvale/settings/ServerControls.h"
#include "orvale/settings/SettingsRows.h"
#include "orvale/settings/SwitchRow.h"
#include "orvale/settings/ToggleSwitch.h"

#include <QLabel>
#include <QVBoxLayout>

DirectorPage::DirectorPage(NotchSettings& settings, QuilloraService& service, const SettingsSources& sources,
                           QWidget* parent)
    : QWidget(parent), m_service(service), m_settings(settings)
{
    m_localIPAddress = sources.localIPAddress;
    if (!m_localIPAddress)
        m_localIPAddress = [] { return localIPAddress(); };

    auto* column = SettingsRows::pageColumn(this);
    column->addWidget(SettingsRows::caption(
        QStringLiteral("Director Mode lets a remote person control your teleprompter script in real-time via "
                       "a web browser. The editor will be disabled while active."),
        this));
    m_switch = new SwitchRow(QStringLiteral("Enable Director Mode"), this);
    column->addWidget(m_switch);

    DirectorServer& server = m_service.directorServer();
    m_controls = new ServerControls(
        m_settings,
        {.portKey = NotchSettings::Key::directorServerPort,
         .notRunningTitle = QStringLiteral("The director server is not running."),
         .note = QStringLiteral("Word tracking is forced when the director starts reading.")},
        {.isRunning = [&server] { return server.hasHttpListener() && server.hasWebSocketListener(); },
         .lastError = [&server] { return server.lastError(); },
         .sharedAddress =
             [&server](const QString& shown) { return directorAccessAddress(shown, server.authToken()); },
         .restart = [this] { restartDirectorServer(); }},
        this);
    column->addWidget(m_controls);
    column->addStretch(1);

    connect(m_switch, &SwitchRow::toggledByUser, this,
            [this](bool on) { m_settings.setDirectorModeEnabled(on); });
    connect(&m_settings, &NotchSettings::changed, this, [this](NotchSettings::Key key) {
        if (key == NotchSettings::Key::directorModeEnabled)
            syncSwitch();
    });
    // A restart changes the token, and with it what is copied and encoded.
    connect(&server, &DirectorServer::listenersChanged, m_controls, &ServerControls::sync);

    refresh();
    syncSwitch();
}

QString DirectorPage::accessAddress() const
{
    return directorAccessAddress(m_controls->address(), m_service.directorServer().authToken());
}

QAbstractButton* DirectorPage::enableSwitch() const
{
    return m_switch->toggle();
}

void DirectorPage::refresh()
{
    m_controls->setHost(m_localIPAddress ? m_localIPAddress() : std::nullopt);
}

void DirectorPage::restartDirectorServer()
{
    // Once stopped, the reading service starts it again as for the switch: a new access token,
    // both listeners on the current port, and its own callbacks.
    m_service.directorServer().stop();
    m_settings.setDirectorModeEnabled(true);
    refresh();
}

void DirectorPage::syncSwitch()
{
    const bool on = m_settings.directorModeEnabled();
    m_switch->setChecked(on);
    m_controls->setVisible(on);
    m_controls->sync();
}
