#include "orvale/settings/AppearancePage.h"

#include "orvale/core/NotchSettings.h"
#include "orvale/settings/SettingsRows.h"
#include "orvale/settings/SettingsSources.h"

#include <QVBoxLayout>

AppearancePage::AppearancePage(NotchSettings& settings, const SettingsSources&, QWidget* parent)
    : QWidget(parent), m_settings(settings)
{
    SettingsRows::pageColumn(this);
}

void AppearancePage::refresh() {}
