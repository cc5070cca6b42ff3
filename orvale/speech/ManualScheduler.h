#pragma once

#include "orvale/speech/Scheduler.h"

#include <QVector>

#include <memory>

// A scheduler on a clock that only moves when told to (tests, and benchmarks that run faster
// than real time).
class ManualScheduler : public Scheduler {
public:
    ManualScheduler();
    ~ManualScheduler() override;

    double now() const override { return m_now; }
    std::unique_ptr<ScheduledWork> after(double seconds, QObject* context,
                                         std::function<void()> work) override;
    std::unique_ptr<ScheduledWork> every(double seconds, QObject* context,
                                         std::function<void()> work) override;
    void post(double seconds, QObject* context, std::function<void()> work) override;

    // Moves the clock forward, running due work in time order.
    void advance(double seconds);
    // Time until the next due work, or a negative value when none is pending.
    double nextDueIn() const;
    int pendingCount() const;

    struct Entry;

private:
    std::shared_ptr<Entry> add(double seconds, double period, QObject* context, std::function<void()> work);

    double m_now = 0;
    quint64 m_sequence = 0;
    QVector<std::shared_ptr<Entry>> m_entries;
};
