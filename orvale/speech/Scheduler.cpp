/*
 * Implements the scheduler on Qt timers, which need a running event loop in the context's thread.
 * Cancellable work owns a timer through its handle, while posted work goes to a single-shot timer
 * with no handle.
 */
#include "orvale/speech/Scheduler.h"

#include <QElapsedTimer>
#include <QTimer>

namespace {

class TimerWork : public ScheduledWork {
public:
    TimerWork(double seconds, bool repeating, QObject* context, std::function<void()> work)
    {
        // As a child of the context, the timer dies with it; the QPointer then turns null and
        // cancel does nothing.
        m_timer = new QTimer(context);
        m_timer->setSingleShot(!repeating);
        // Rounds to the nearest millisecond: 0.0016 s becomes 2 ms, not 1.
        m_timer->setInterval(int(seconds * 1000.0 + 0.5));
        QObject::connect(m_timer, &QTimer::timeout, context, [work = std::move(work)]() { work(); });
        m_timer->start();
    }
    ~TimerWork() override { cancel(); }
    void cancel() override
    {
        if (m_timer) {
            m_timer->stop();
            // Deletion is deferred because cancel may be called from the work this timer is
            // running.
            m_timer->deleteLater();
            m_timer = nullptr;
        }
    }

private:
    QPointer<QTimer> m_timer;
};

} // namespace

double QtScheduler::now() const
{
    // Starts at the first call and is shared by all instances, so readings are useful as
    // differences.
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return double(clock.nsecsElapsed()) / 1e9;
}

std::unique_ptr<ScheduledWork> QtScheduler::after(double seconds, QObject* context,
                                                  std::function<void()> work)
{
    return std::make_unique<TimerWork>(seconds, false, context, std::move(work));
}

std::unique_ptr<ScheduledWork> QtScheduler::every(double seconds, QObject* context,
                                                  std::function<void()> work)
{
    return std::make_unique<TimerWork>(seconds, true, context, std::move(work));
}

void QtScheduler::post(double seconds, QObject* context, std::function<void()> work)
{
    QTimer::singleShot(int(seconds * 1000.0 + 0.5), context, std::move(work));
}
