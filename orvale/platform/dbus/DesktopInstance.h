#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

// One instance per desktop session on the D-Bus session bus. The first process owns the
// well-known name and answers org.freedesktop.Application plus its own interface with
// ReadInOrvale; later processes hand their request to it and end.
class DesktopInstance : public QObject {
    Q_OBJECT
public:
    enum class Role {
        primary,    // owns the name and answers requests
        secondary,  // another process owns it
        standalone, // no session bus: this process runs on its own
    };

    static constexpr const char* defaultServiceName = "org.orvale.Orvale";
    static constexpr const char* ownInterface = "org.orvale.Orvale1";
    static constexpr const char* noTextError = "org.orvale.Orvale1.Error.NoText";

    explicit DesktopInstance(QString serviceName = QString::fromLatin1(defaultServiceName),
                             QObject* parent = nullptr);
    ~DesktopInstance() override;

    static bool hasSessionBus();
    // Object path of a service name: dots become slashes.
    static QString objectPath(const QString& serviceName);

    // Takes the name when it is free and exports the interfaces.
    Role claim();
    Role role() const { return m_role; }
    QString serviceName() const { return m_serviceName; }

    // Requests to the owner of the name; false when it did not answer.
    bool forwardOpen(const QStringList& uris, const QString& activationToken);
    bool forwardActivate(const QString& activationToken);
    // The owner's answer to ReadInOrvale: none on success, else the error text.
    std::optional<QString> forwardReadInOrvale(bool* delivered = nullptr);

    // Answers ReadInOrvale in the owner: none, or the error text returned to the caller.
    void setReadInOrvaleHandler(std::function<std::optional<QString>()> handler);
    std::optional<QString> readInOrvale();
    // A read-only state for integration tests, exported only when set before claim().
    void setProbe(std::function<QVariantMap()> probe);
    QVariantMap probeState() const;

    static QString activationToken(const QVariantMap& platformData);

signals:
    void activateRequested(const QString& activationToken);
    void openRequested(const QStringList& uris, const QString& activationToken);
    void actionRequested(const QString& action, const QString& activationToken);

private:
    QString m_serviceName;
    Role m_role = Role::standalone;
    std::function<std::optional<QString>()> m_readInOrvale;
    std::function<QVariantMap()> m_probe;
};
