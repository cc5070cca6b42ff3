/*
 * Starts the given backend unless its key entry is the placeholder, then mirrors the backend's
 * flag in a cached one, read once at construction and again on each change signal.
 */
#include "orvale/app/UpdaterService.h"

#include "orvale/resources/BuildInfo.h"

UpdaterService::UpdaterService(std::unique_ptr<Updater> controller, std::optional<QVariant> updateKeyEntry,
                               QObject* parent)
    : QObject(parent), m_controller(std::move(controller))
{
    if (isUnconfigured(updateKeyEntry))
        return;
    m_controller->start();
    m_canCheckObservation = connect(m_controller.get(), &Updater::canCheckForUpdatesChanged, this,
                                    [this] { setCanCheckForUpdates(m_controller->canCheckForUpdates()); });
    // The signal reports only later changes, so the starting value is read here.
    setCanCheckForUpdates(m_controller->canCheckForUpdates());
}

UpdaterService::UpdaterService()
    : UpdaterService(std::make_unique<NullUpdater>(), QVariant(QStringLiteral(ORVALE_UPDATE_KEY)))
{
}

UpdaterService::~UpdaterService()
{
    // The backend is destroyed after this body but before the QObject base, so a signal from its
    // destructor could otherwise reach the lambda.
    disconnect(m_canCheckObservation);
}

bool UpdaterService::isUnconfigured(const std::optional<QVariant>& updateKeyEntry)
{
    return updateKeyEntry && updateKeyEntry->typeId() == QMetaType::QString &&
           updateKeyEntry->toString() == QLatin1String(ORVALE_UPDATE_KEY_PLACEHOLDER);
}

void UpdaterService::setCanCheckForUpdates(bool value)
{
    if (m_canCheckForUpdates == value)
        return;
    m_canCheckForUpdates = value;
    emit canCheckForUpdatesChanged();
}
