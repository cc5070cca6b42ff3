#include "orvale/core/SettingsBackend.h"

#include <QSettings>

QSettingsBackend::QSettingsBackend()
    : m_settings(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("orvale"),
                                             QStringLiteral("orvale")))
{
}

QSettingsBackend::QSettingsBackend(const QString& iniPath)
    : m_settings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat))
{
}

QSettingsBackend::~QSettingsBackend() = default;

std::optional<QVariant> QSettingsBackend::read(const QString& key) const
{
    if (!m_settings->contains(key))
        return std::nullopt;
    return m_settings->value(key);
}

void QSettingsBackend::write(const QString& key, const QVariant& value)
{
    m_settings->setValue(key, value);
    // Written at once: there is no save step, and quitting needs no flush.
    m_settings->sync();
}
