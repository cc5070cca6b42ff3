#pragma once

#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

class QSettings;

// Per-user key-value store behind the settings.
class SettingsBackend {
public:
    virtual ~SettingsBackend() = default;
    virtual std::optional<QVariant> read(const QString& key) const = 0;
    virtual void write(const QString& key, const QVariant& value) = 0;
};

// The user defaults on QSettings (organisation and application "orvale").
class QSettingsBackend final : public SettingsBackend {
public:
    QSettingsBackend();
    // A store in an INI file of its own; used by tests.
    explicit QSettingsBackend(const QString& iniPath);
    ~QSettingsBackend() override;

    std::optional<QVariant> read(const QString& key) const override;
    void write(const QString& key, const QVariant& value) override;

private:
    std::unique_ptr<QSettings> m_settings;
};
