#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

// Per-user key-value store behind the settings.
class SettingsBackend {
public:
    // What the user is told about the store.
    struct Notice {
        enum class Kind {
            // Writes cannot be stored: they last until the program quits.
            notStored,
            // The file could not be read and was kept aside; the writes are stored in its place.
            setAside,
        };
        Kind kind;
        QString description;
    };

    virtual ~SettingsBackend() = default;
    virtual std::optional<QVariant> read(const QString& key) const = 0;
    virtual void write(const QString& key, const QVariant& value) = 0;
    // Writes between the two are stored together when the outermost batch ends.
    virtual void beginBatch() = 0;
    virtual void endBatch() = 0;
    // Told once of each kind, when it happens (at once when it already happened). Values
    // written stay in force for the run either way.
    virtual void setNoticeHandler(std::function<void(const Notice& notice)> handler) = 0;
};

// Writes made while one lives are stored together when it ends.
class SettingsWriteBatch {
public:
    explicit SettingsWriteBatch(SettingsBackend& backend) : m_backend(backend) { m_backend.beginBatch(); }
    ~SettingsWriteBatch() { m_backend.endBatch(); }
    SettingsWriteBatch(const SettingsWriteBatch&) = delete;
    SettingsWriteBatch& operator=(const SettingsWriteBatch&) = delete;

private:
    SettingsBackend& m_backend;
};

// The user defaults in an INI file (~/.config/orvale/orvale.conf), read by QSettings' rules.
// Only a regular file is read, without blocking: anything else starts from the defaults and
// is never written over, except a file too large to be settings, which the first write keeps
// aside as orvale.conf.bak. Every write replaces the whole file atomically.
class QSettingsBackend final : public SettingsBackend {
public:
    QSettingsBackend();
    // A store in an INI file of its own; used by tests.
    explicit QSettingsBackend(const QString& iniPath);
    ~QSettingsBackend() override;

    std::optional<QVariant> read(const QString& key) const override;
    void write(const QString& key, const QVariant& value) override;
    void beginBatch() override;
    void endBatch() override;
    void setNoticeHandler(std::function<void(const Notice& notice)> handler) override;

    // Files larger than this are not settings and are not read.
    static constexpr qint64 maxFileBytes = 1024 * 1024;

    // Where a file too large to read is kept.
    QString setAsidePath() const { return m_path + QStringLiteral(".bak"); }

private:
    void store();
    // The file too large to read goes aside before the first write; false when it cannot.
    bool setAsideTooLargeFile();
    void tell(const Notice& notice);

    QString m_path;
    QMap<QString, QVariant> m_values;
    // Why the file cannot be written over, when it is not a file of ours.
    QString m_refusal;
    bool m_tooLarge = false;
    int m_batchDepth = 0;
    bool m_batchWritten = false;
    QMap<Notice::Kind, Notice> m_notices;
    QList<Notice::Kind> m_told;
    std::function<void(const Notice&)> m_onNotice;
};
