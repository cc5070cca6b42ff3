#pragma once

#include <pulse/operation.h>
#include <pulse/thread-mainloop.h>

#include <memory>

struct PulseOperationUnref {
    void operator()(pa_operation* operation) const { pa_operation_unref(operation); }
};
// An operation whose answer comes to its callback; dropping it does not cancel it.
using PulseOperation = std::unique_ptr<pa_operation, PulseOperationUnref>;

// Holds libpulse's lock while the main thread talks to a connection on its threaded loop;
// a null loop (none made yet) holds nothing.
class PulseLoopLock {
public:
    explicit PulseLoopLock(pa_threaded_mainloop* loop) : m_loop(loop)
    {
        if (m_loop)
            pa_threaded_mainloop_lock(m_loop);
    }
    ~PulseLoopLock()
    {
        if (m_loop)
            pa_threaded_mainloop_unlock(m_loop);
    }
    PulseLoopLock(const PulseLoopLock&) = delete;
    PulseLoopLock& operator=(const PulseLoopLock&) = delete;

private:
    pa_threaded_mainloop* m_loop;
};
