/*
 * Keeps one table of names, titles and symbols for the settings tabs, and answers lookups from it
 * in both directions: by tab through an index, by name through a search.
 */
#include "orvale/settings/SettingsTab.h"

#include <QCoreApplication>

namespace {

struct TabInfo {
    SettingsTab tab;
    const char* raw;
    const char* title;
    const char* icon;
};

// The rows must stand in the order of the enum, since info() uses the enum value as the index. A
// new tab needs its row at the same place.
constexpr std::array<TabInfo, 6> tabs = {{
    {.tab = SettingsTab::appearance, .raw = "appearance", .title = "Appearance", .icon = "paintpalette"},
    {.tab = SettingsTab::guidance, .raw = "guidance", .title = "Guidance", .icon = "waveform"},
    {.tab = SettingsTab::teleprompter, .raw = "teleprompter", .title = "Teleprompter", .icon = "macwindow"},
    {.tab = SettingsTab::external, .raw = "external", .title = "External", .icon = "rectangle.on.rectangle"},
    {.tab = SettingsTab::browser,
     .raw = "browser",
     .title = "Remote",
     .icon = "antenna.radiowaves.left.and.right"},
    {.tab = SettingsTab::director, .raw = "director", .title = "Director", .icon = "megaphone"},
}};

const TabInfo& info(SettingsTab tab)
{
    return tabs[size_t(tab)];
}

} // namespace

namespace SettingsTabs {

QString rawValue(SettingsTab tab)
{
    return QString::fromLatin1(info(tab).raw);
}

std::optional<SettingsTab> fromRawValue(const QString& raw)
{
    // The match is exact and case-sensitive: "browser" gives the tab titled "Remote", while
    // "Remote" gives none.
    for (const TabInfo& entry : tabs)
        if (raw == QLatin1String(entry.raw))
            return entry.tab;
    return std::nullopt;
}

QString title(SettingsTab tab)
{
    // The table holds the untranslated title; it is looked up on each call in the "SettingsTab"
    // context.
    return QCoreApplication::translate("SettingsTab", info(tab).title);
}

QString icon(SettingsTab tab)
{
    return QString::fromLatin1(info(tab).icon);
}

} // namespace SettingsTabs
