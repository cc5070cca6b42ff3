/*
 * Keeps scheduled work as entries in a list and runs them on the caller's stack when advance moves
 * the clock. The list owns the entries and handles hold weak references, so cancelling just sets a
 * flag, which advance later acts on by erasing the entry. A period of 0 marks work that runs once.
 */
#include "orvale/speech/ManualScheduler.h"

#include <algorithm>

struct ManualScheduler::Entry {
    double due = 0;
    double period = 0;
    quint64 sequence = 0;
    QPointer<QObject> context;
    std::function<void()> work;
    bool cancelled = false;
};

namespace {

class ManualWork : public ScheduledWork {
public:
    explicit ManualWork(std::weak_ptr<ManualScheduler::Entry> entry) : m_entry(std::move(entry)) {}
    ~ManualWork() override { cancel(); }
    void cancel() override
    {
        if (auto e = m_entry.lock())
            e->cancelled = true;
    }

private:
    std::weak_ptr<ManualScheduler::Entry> m_entry;
};

} // namespace

ManualScheduler::ManualScheduler() = default;
ManualScheduler::~ManualScheduler() = default;

std::shared_ptr<ManualScheduler::Entry> ManualScheduler::add(double seconds, double period, QObject* context,
                                                             std::function<void()> work)
{
    auto e = std::make_shared<Entry>();
    e->due = m_now + std::max(0.0, seconds);
    e->period = period;
    // Breaks ties: of two entries due at the same time, the one with the lower number runs first.
    e->sequence = m_sequence++;
    e->context = context;
    e->work = std::move(work);
    m_entries.append(e);
    return e;
}

std::unique_ptr<ScheduledWork> ManualScheduler::after(double seconds, QObject* context,
                                                      std::function<void()> work)
{
    return std::make_unique<ManualWork>(add(seconds, 0, context, std::move(work)));
}

std::unique_ptr<ScheduledWork> ManualScheduler::every(double seconds, QObject* context,
                                                      std::function<void()> work)
{
    return std::make_unique<ManualWork>(add(seconds, seconds, context, std::move(work)));
}

void ManualScheduler::post(double seconds, QObject* context, std::function<void()> work)
{
    // The entry stays in the list without a handle, so nothing outside can cancel it.
    add(seconds, 0, context, std::move(work));
}

void ManualScheduler::advance(double seconds)
{
    const double end = m_now + seconds;
    for (;;) {
        // Repeated before each pick, because the work just run may have cancelled other entries or
        // destroyed their contexts.
        m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                       [](const auto& e) { return e->cancelled || !e->context; }),
                        m_entries.end());
        std::shared_ptr<Entry> next;
        for (const auto& e : m_entries)
            if (e->due <= end + 1e-9 &&
                (!next || e->due < next->due || (e->due == next->due && e->sequence < next->sequence)))
                next = e;
        if (!next)
            break;
        // Work sees its own due time as now. In advance(2), work due at 1 that schedules more
        // after 0.5 has that run at 1.5, in the same call.
        m_now = std::max(m_now, next->due);
        if (next->period > 0) {
            // Counted from the due time, so repeats do not drift; the new number puts it behind
            // entries already waiting for the same moment.
            next->due += next->period;
            next->sequence = m_sequence++;
        } else {
            next->cancelled = true;
        }
        auto work = next->work;
        work();
    }
    m_now = end;
}

double ManualScheduler::nextDueIn() const
{
    double best = -1;
    // A negative best means nothing found yet, so overdue work is clamped to 0 to stay distinct
    // from that.
    for (const auto& e : m_entries)
        if (!e->cancelled && e->context && (best < 0 || e->due - m_now < best))
            best = std::max(0.0, e->due - m_now);
    return best;
}

int ManualScheduler::pendingCount() const
{
    return int(std::count_if(m_entries.begin(), m_entries.end(),
                             [](const auto& e) { return !e->cancelled && e->context; }));
}
