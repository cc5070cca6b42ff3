#include "orvale/settings/TeleprompterPage.h"

#include "orvale/core/NotchSettings.h"
#include "orvale/settings/SettingsRows.h"
#include "orvale/settings/SettingsSources.h"

#include <QVBoxLayout>

TeleprompterPage::TeleprompterPage(NotchSettings& settings, const SettingsSources&, QWidget* parent)
    : QWidget(parent), m_settings(settings)
{
    SettingsRows::pageColumn(this);
}

void TeleprompterPage::refresh() {}
