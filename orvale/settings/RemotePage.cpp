/*
 * Fills in the generic ServerPage for the browser server taken from the service: its texts, its
 * on/off setting and its port setting; the class adds no behaviour of its own.
 */
#include "orvale/settings/RemotePage.h"

#include "orvale/app/QuilloraService.h"
#include "orvale/remote/BrowserServer.h"

// switchKey and setSwitch refer to one setting, the first to identify it and the second to write
// it, so they must change together.
RemotePage::RemotePage(NotchSettings& settings, QuilloraService& service, const SettingsSources& sources,
                       QWidget* parent)
    : ServerPage(
          settings, service.browserServer(),
          {.caption = QStringLiteral("Scan the QR code or open the URL with your iPhone, Android or TV "
                                     "browser on the same Wi-Fi network."),
           .switchTitle = QStringLiteral("Enable Remote Connection"),
           .switchKey = NotchSettings::Key::browserServerEnabled,
           .setSwitch = &NotchSettings::setBrowserServerEnabled,
           .controls = {.portKey = NotchSettings::Key::browserServerPort,
                        .notRunningTitle = QStringLiteral("The viewer server is not running."),
                        .note = {}},
           .sharedAddress = {}},
          sources, parent)
{
}
