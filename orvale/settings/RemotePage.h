#pragma once

#include "orvale/settings/ServerPage.h"

class QuilloraService;

// The settings page of the viewer server: its switch and, while it is on, where phones,
// tablets and TVs open the viewer, with the port and a restart.
class RemotePage : public ServerPage {
    Q_OBJECT
public:
    RemotePage(NotchSettings& settings, QuilloraService& service, const SettingsSources& sources = {},
               QWidget* parent = nullptr);
};
