#pragma once

#include <QString>

#include <array>
#include <optional>

// The pages of the settings sheet, in sidebar order.
enum class SettingsTab { appearance, guidance, teleprompter, external, browser, director };

namespace SettingsTabs {

constexpr std::array<SettingsTab, 6> all = {SettingsTab::appearance,   SettingsTab::guidance,
                                            SettingsTab::teleprompter, SettingsTab::external,
                                            SettingsTab::browser,      SettingsTab::director};

// The case name, which is also the tab's identity.
QString rawValue(SettingsTab tab);
// No tab for a name outside the six.
std::optional<SettingsTab> fromRawValue(const QString& raw);
QString title(SettingsTab tab);
// The symbol of the sidebar row.
QString icon(SettingsTab tab);

} // namespace SettingsTabs
