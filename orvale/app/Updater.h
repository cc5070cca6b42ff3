#pragma once

#include <QObject>

// A software-update backend: started or not, with a flag that tells whether a check can
// begin now and reports its changes on the main thread.
class Updater : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void start() = 0;
    virtual bool canCheckForUpdates() const = 0;
    virtual void checkForUpdates() = 0;

signals:
    void canCheckForUpdatesChanged();
};

// The package manager updates the system on this platform, so this backend never checks.
class NullUpdater final : public Updater {
    Q_OBJECT
public:
    using Updater::Updater;
    void start() override {}
    bool canCheckForUpdates() const override { return false; }
    void checkForUpdates() override {}
};
