#pragma once

#include "orvale/settings/ServerPage.h"

class DirectorServer;
class QuilloraService;

// The settings page of director mode: its switch and, while it is on, the director's
// address (the copied one and the QR code carry the access token), the port and a restart
// that makes a new token.
class DirectorPage : public ServerPage {
    Q_OBJECT
public:
    DirectorPage(NotchSettings& settings, QuilloraService& service, const SettingsSources& sources = {},
                 QWidget* parent = nullptr);

    // The address with the access token, as copied and encoded.
    QString accessAddress() const;

private:
    DirectorServer& m_server;
};
