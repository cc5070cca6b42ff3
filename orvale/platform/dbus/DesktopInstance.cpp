/*
 * Lets one process per session answer for the application on D-Bus while later ones pass their
 * request to it. claim creates the adaptors, exports the object and then tries for the name;
 * incoming calls reach the adaptors, which turn them into signals or handler calls on their owner.
 * The forward methods are the sending side, for a process that did not get the name, and block
 * until an answer or a timeout. A probe has to be set before claim, because that is where the
 * adaptors are made.
 */
#include "orvale/platform/dbus/DesktopInstance.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>

namespace {

constexpr int forwardTimeoutMs = 10000;
// Has to match the interface name in ApplicationAdaptor's class info, or forwarded calls find no
// method.
const QString applicationInterface = QStringLiteral("org.freedesktop.Application");
const QString probeInterface = QStringLiteral("org.orvale.Orvale1.Probe");

// org.freedesktop.Application: what desktops and launchers call.
class ApplicationAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    // Being a child of the owner is what lets QtDBus find the adaptor when the object is
    // registered; the owner also deletes it. The same holds for the other adaptors.
    explicit ApplicationAdaptor(DesktopInstance* owner) : QDBusAbstractAdaptor(owner), m_owner(owner) {}

public slots:
    // Slot names and parameter types form the D-Bus method and its signature, so changing either
    // breaks callers.
    void Activate(const QVariantMap& platformData)
    {
        emit m_owner->activateRequested(DesktopInstance::activationToken(platformData));
    }
    void Open(const QStringList& uris, const QVariantMap& platformData)
    {
        emit m_owner->openRequested(uris, DesktopInstance::activationToken(platformData));
    }
    // The action's parameters are accepted, as the interface demands, but not passed on.
    void ActivateAction(const QString& name, const QVariantList&, const QVariantMap& platformData)
    {
        emit m_owner->actionRequested(name, DesktopInstance::activationToken(platformData));
    }

private:
    DesktopInstance* m_owner;
};

// The system's own interface: the Services entry.
class OrvaleAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.orvale.Orvale1")
public:
    explicit OrvaleAdaptor(DesktopInstance* owner) : QDBusAbstractAdaptor(owner), m_owner(owner) {}

public slots:
    // The message parameter is filled in by QtDBus and is not part of the method's signature;
    // callers send no arguments.
    void ReadInOrvale(const QDBusMessage& message)
    {
        const std::optional<QString> error = m_owner->readInOrvale();
        if (!error)
            return;
        // Suppresses the automatic empty reply, so the caller gets the error as its one answer. On
        // success the early return leaves that empty reply to QtDBus.
        message.setDelayedReply(true);
        QDBusConnection::sessionBus().send(
            message.createErrorReply(QString::fromLatin1(DesktopInstance::noTextError), *error));
    }

private:
    DesktopInstance* m_owner;
};

// Test-only view of the running instance.
class ProbeAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.orvale.Orvale1.Probe")
public:
    explicit ProbeAdaptor(DesktopInstance* owner) : QDBusAbstractAdaptor(owner), m_owner(owner) {}

public slots:
    QVariantMap State() { return m_owner->probeState(); }

private:
    DesktopInstance* m_owner;
};

// Sends the token under both the newer and the older key, so a receiver that knows either one
// finds it. An empty token gives an empty map.
QVariantMap platformData(const QString& activationToken)
{
    QVariantMap data;
    if (!activationToken.isEmpty()) {
        data.insert(QStringLiteral("activation-token"), activationToken);
        data.insert(QStringLiteral("desktop-startup-id"), activationToken);
    }
    return data;
}

} // namespace

DesktopInstance::DesktopInstance(QString serviceName, QObject* parent)
    : QObject(parent), m_serviceName(std::move(serviceName))
{
}

DesktopInstance::~DesktopInstance()
{
    // The other roles have nothing to undo: claim either registered nothing or already withdrew
    // the object.
    if (m_role == Role::primary) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterObject(objectPath(m_serviceName));
        bus.unregisterService(m_serviceName);
    }
}

bool DesktopInstance::hasSessionBus()
{
    return QDBusConnection::sessionBus().isConnected();
}

// The Application interface expects the object at this path: org.orvale.Orvale gives
// /org/orvale/Orvale. The name is copied because replace changes the string in place.
QString DesktopInstance::objectPath(const QString& serviceName)
{
    return QLatin1Char('/') + QString(serviceName).replace(QLatin1Char('.'), QLatin1Char('/'));
}

// To be called once, after setProbe, since it creates a new set of adaptors each time. A failure
// at either registration makes the process secondary.
DesktopInstance::Role DesktopInstance::claim()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return m_role = Role::standalone;
    // Adaptors first, so a caller that sees the name also finds the object.
    new ApplicationAdaptor(this);
    new OrvaleAdaptor(this);
    if (m_probe)
        new ProbeAdaptor(this);
    if (!bus.registerObject(objectPath(m_serviceName), this, QDBusConnection::ExportAdaptors))
        return m_role = Role::secondary;
    // Not queueing gives a loser its answer at once and keeps it from inheriting the name later;
    // refusing replacement lets the owner keep the name until it gives it up.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        bus.interface()->registerService(m_serviceName, QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        // The object would otherwise stay reachable in a process that doesn't answer for the name.
        bus.unregisterObject(objectPath(m_serviceName));
        return m_role = Role::secondary;
    }
    return m_role = Role::primary;
}

bool DesktopInstance::forwardOpen(const QStringList& uris, const QString& activationToken)
{
    QDBusMessage call = QDBusMessage::createMethodCall(m_serviceName, objectPath(m_serviceName),
                                                       applicationInterface, QStringLiteral("Open"));
    // Order and types must match Open in ApplicationAdaptor: the list of URIs, then the platform
    // data.
    call << uris << platformData(activationToken);
    return QDBusConnection::sessionBus().call(call, QDBus::Block, forwardTimeoutMs).type() ==
           QDBusMessage::ReplyMessage;
}

bool DesktopInstance::forwardActivate(const QString& activationToken)
{
    QDBusMessage call = QDBusMessage::createMethodCall(m_serviceName, objectPath(m_serviceName),
                                                       applicationInterface, QStringLiteral("Activate"));
    call << platformData(activationToken);
    // Error replies count as failure, and a timeout or a missing owner comes back as one too.
    return QDBusConnection::sessionBus().call(call, QDBus::Block, forwardTimeoutMs).type() ==
           QDBusMessage::ReplyMessage;
}

// Tells three outcomes apart. Success returns none with delivered true; the owner's no-text error
// returns its text with delivered true; a timeout or another bus error returns that error's text
// with delivered false.
std::optional<QString> DesktopInstance::forwardReadInOrvale(bool* delivered)
{
    const QDBusMessage call =
        QDBusMessage::createMethodCall(m_serviceName, objectPath(m_serviceName),
                                       QString::fromLatin1(ownInterface), QStringLiteral("ReadInOrvale"));
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, forwardTimeoutMs);
    const bool answered =
        reply.type() == QDBusMessage::ReplyMessage ||
        (reply.type() == QDBusMessage::ErrorMessage && reply.errorName() == QLatin1String(noTextError));
    if (delivered)
        *delivered = answered;
    if (reply.type() == QDBusMessage::ReplyMessage)
        return std::nullopt;
    return reply.errorMessage();
}

void DesktopInstance::setReadInOrvaleHandler(std::function<std::optional<QString>()> handler)
{
    m_readInOrvale = std::move(handler);
}

// With no handler set the request does nothing and counts as a success.
std::optional<QString> DesktopInstance::readInOrvale()
{
    if (!m_readInOrvale)
        return std::nullopt;
    return m_readInOrvale();
}

void DesktopInstance::setProbe(std::function<QVariantMap()> probe)
{
    m_probe = std::move(probe);
}

QVariantMap DesktopInstance::probeState() const
{
    return m_probe ? m_probe() : QVariantMap();
}

// Prefers the newer key and falls back to the older one when it is missing or empty; with neither
// the result is an empty string.
QString DesktopInstance::activationToken(const QVariantMap& platformData)
{
    const QString token = platformData.value(QStringLiteral("activation-token")).toString();
    return token.isEmpty() ? platformData.value(QStringLiteral("desktop-startup-id")).toString() : token;
}

#include "DesktopInstance.moc"
