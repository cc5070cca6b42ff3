/*
 * Opens the settings store on settings.ini inside the temporary folder constructed before it.
 */
#include "support/TestSettings.h"

#include "orvale/core/SettingsBackend.h"

namespace testsupport {

TestSettings::TestSettings()
    : NotchSettings(std::make_unique<QSettingsBackend>(folder.filePath(QStringLiteral("settings.ini"))))
{
}

} // namespace testsupport
