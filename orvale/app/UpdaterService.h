#pragma once

#include "orvale/app/Updater.h"

#include <QMetaObject>
#include <QObject>
#include <QVariant>

#include <memory>
#include <optional>

// Owns the updater for the whole run and mirrors whether a check can start now.
class UpdaterService final : public QObject {
    Q_OBJECT
public:
    // `updateKeyEntry` is the build's update-key entry, none when the build has none. Only the
    // placeholder string leaves the updater unstarted.
    UpdaterService(std::unique_ptr<Updater> controller, std::optional<QVariant> updateKeyEntry,
                   QObject* parent = nullptr);
    // The application's own updater: no backend, and this build's update key.
    UpdaterService();
    ~UpdaterService() override;

    static bool isUnconfigured(const std::optional<QVariant>& updateKeyEntry);

    bool canCheckForUpdates() const { return m_canCheckForUpdates; }
    Updater& controller() { return *m_controller; }
    bool isObserving() const { return bool(m_canCheckObservation); }

signals:
    void canCheckForUpdatesChanged();

private:
    void setCanCheckForUpdates(bool value);

    bool m_canCheckForUpdates = false;
    std::unique_ptr<Updater> m_controller;
    QMetaObject::Connection m_canCheckObservation;
};
