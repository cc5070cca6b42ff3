/*
 * Sets up ServerPage for director mode: its captions, the setting keys and setter, and how a shown
 * address becomes the one to share. The base class is given the service's director server, and the
 * page keeps a reference to the same one for accessAddress, so that server must outlive the page.
 */
#include "orvale/settings/DirectorPage.h"

#include "orvale/app/QuilloraService.h"
#include "orvale/app/ServerAddress.h"
#include "orvale/remote/DirectorServer.h"

DirectorPage::DirectorPage(NotchSettings& settings, QuilloraService& service, const SettingsSources& sources,
                           QWidget* parent)
    : ServerPage(
          settings, service.directorServer(),
          {.caption =
               QStringLiteral("Director Mode lets a remote person control your teleprompter script in "
                              "real-time via a web browser. The editor will be disabled while active."),
           .switchTitle = QStringLiteral("Enable Director Mode"),
           .switchKey = NotchSettings::Key::directorModeEnabled,
           .setSwitch = &NotchSettings::setDirectorModeEnabled,
           .controls = {.portKey = NotchSettings::Key::directorServerPort,
                        .notRunningTitle = QStringLiteral("The director server is not running."),
                        .note = QStringLiteral("Word tracking is forced when the director starts reading.")},
           .sharedAddress =
               [&server = service.directorServer()](const QString& shown) {
                   // Reads the token at each call instead of storing it, so an address built after
                   // a restart carries the new token.
                   return directorAccessAddress(shown, server.authToken());
               }},
          sources, parent),
      m_server(service.directorServer())
{
}

QString DirectorPage::accessAddress() const
{
    return directorAccessAddress(controls()->address(), m_server.authToken());
}
