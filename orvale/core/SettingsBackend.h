#pragma once

#include <QMap>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

// Per-user key-value store behind the settings.
class SettingsBackend {
public:
    virtual ~SettingsBackend() = default;
    virtual std::optional<QVariant> read(const QString& key) const = 0;
    virtual void write(const QString& key, const QVariant& value) = 0;
    // Told once, at the first write that could not be stored (at once when one already failed),
    // with the failure's description. Values written stay in force for the run either way.
    virtual void setStoreFailureHandler(std::function<void(const QString& description)> handler) = 0;
};

// The user defaults in an INI file (~/.config/orvale/orvale.conf), read by QSettings' rules.
// Only a regular file is read, without blocking: anything else starts from the defaults and
// is never written over. Every write replaces the whole file atomically.
class QSettingsBackend final : public SettingsBackend {
public:
    QSettingsBackend();
    // A store in an INI file of its own; used by tests.
    explicit QSettingsBackend(const QString& iniPath);
    ~QSettingsBackend() override;

    std::optional<QVariant> read(const QString& key) const override;
    void write(const QString& key, const QVariant& value) override;
    void setStoreFailureHandler(std::function<void(const QString& description)> handler) override;

    // Files larger than this are not settings and are not read.
    static constexpr qint64 maxFileBytes = 1024 * 1024;

private:
    void storeFailed(const QString& description);

    QString m_path;
    QMap<QString, QVariant> m_values;
    // Why the file cannot be written over, when it is not a file of ours.
    QString m_refusal;
    std::optional<QString> m_failure;
    bool m_failureTold = false;
    std::function<void(const QString&)> m_onFailure;
};
