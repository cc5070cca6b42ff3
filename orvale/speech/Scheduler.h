#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

// A scheduled piece of main-thread work; cancel() keeps it from running.
class ScheduledWork {
public:
    virtual ~ScheduledWork() = default;
    virtual void cancel() = 0;
};

// Delays and repeating timers on the main thread, with a clock. Work whose context object is
// gone does not run.
class Scheduler {
public:
    virtual ~Scheduler() = default;
    virtual double now() const = 0;
    // Cancellable; destroying the handle cancels it too.
    virtual std::unique_ptr<ScheduledWork> after(double seconds, QObject* context,
                                                 std::function<void()> work) = 0;
    virtual std::unique_ptr<ScheduledWork> every(double seconds, QObject* context,
                                                 std::function<void()> work) = 0;
    // Not cancellable.
    virtual void post(double seconds, QObject* context, std::function<void()> work) = 0;
};

class QtScheduler : public Scheduler {
public:
    double now() const override;
    std::unique_ptr<ScheduledWork> after(double seconds, QObject* context,
                                         std::function<void()> work) override;
    std::unique_ptr<ScheduledWork> every(double seconds, QObject* context,
                                         std::function<void()> work) override;
    void post(double seconds, QObject* context, std::function<void()> work) override;
};
