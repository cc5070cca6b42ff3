/*
 * Keeps a snapshot of the sound server's microphones and default source, refreshed on libpulse's
 * thread and read from the main thread. Once the connection is ready, onState subscribes to
 * changes and calls refresh, whose two answers arrive in onServerInfo and onSourceInfo; each
 * updates the snapshot and, if something differs, queues the changed signal. The mutex guards the
 * snapshot and the flags snapshot() waits on, while the loop's lock guards the context. Losing a
 * server that had answered clears the snapshot and starts repeated reconnecting.
 */
#include "orvale/platform/audio/PulseAudioWatcher.h"

#include "orvale/platform/audio/PulseLoopLock.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>

#include <chrono>

namespace {

// Bounds how long snapshot() can hold up its caller when a server accepts the connection but stays
// silent.
constexpr auto firstAnswerWait = std::chrono::milliseconds(1000);
// How often a watcher that lost the server tries it again: a restarted server is back within a
// second or two, and a refused connection costs nothing.
constexpr int reconnectMs = 500;

} // namespace

void PulseAudioWatcher::MainloopFree::operator()(pa_threaded_mainloop* loop) const
{
    pa_threaded_mainloop_stop(loop);
    pa_threaded_mainloop_free(loop);
}

void PulseAudioWatcher::ContextFree::operator()(pa_context* context) const
{
    pa_context_set_state_callback(context, nullptr, nullptr);
    pa_context_set_subscribe_callback(context, nullptr, nullptr);
    pa_context_disconnect(context);
    pa_context_unref(context);
}

PulseAudioWatcher::PulseAudioWatcher(QObject* parent) : QObject(parent)
{
    m_loop.reset(pa_threaded_mainloop_new());
    if (!m_loop || pa_threaded_mainloop_start(m_loop.get()) < 0) {
        m_loop.reset();
        // Lets snapshot() return at once instead of waiting for an answer that cannot come.
        m_failed = true;
        return;
    }
    connectToServer();
}

PulseAudioWatcher::~PulseAudioWatcher()
{
    // With the thread joined no callback can run any more, so the context is released without the
    // lock.
    if (m_loop)
        pa_threaded_mainloop_stop(m_loop.get());
    m_context.reset();
    m_loop.reset();
}

PulseAudioWatcher& PulseAudioWatcher::shared()
{
    // The application object is the parent and deletes the watcher, so the reference is good only
    // while the application exists.
    static PulseAudioWatcher* watcher = new PulseAudioWatcher(QCoreApplication::instance());
    return *watcher;
}

void PulseAudioWatcher::connectToServer()
{
    {
        // Released before the loop's lock is taken: callbacks take this mutex while holding that
        // lock, and the opposite order here could deadlock.
        std::lock_guard guard(m_mutex);
        m_failed = false;
        m_haveSources = false;
        m_haveServer = false;
    }
    PulseLoopLock lock(m_loop.get());
    m_context.reset(pa_context_new(pa_threaded_mainloop_get_api(m_loop.get()), "orvale"));
    if (!m_context) {
        std::lock_guard guard(m_mutex);
        m_failed = true;
        return;
    }
    pa_context_set_state_callback(m_context.get(), &PulseAudioWatcher::onState, this);
    if (pa_context_connect(m_context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        {
            std::lock_guard guard(m_mutex);
            m_failed = true;
        }
        // Without an earlier connection a refused attempt is final; after a loss the next attempt
        // is scheduled.
        if (m_retrying)
            reconnectLater();
    }
}

// A context that failed cannot be used again: a new one is made on the main thread, outside the
// old one's callbacks.
void PulseAudioWatcher::reconnectLater()
{
    // The timer needs a thread with a Qt event loop, which libpulse's thread is not, so it is
    // started by a call queued to the main thread.
    QMetaObject::invokeMethod(
        this, [this]() { QTimer::singleShot(reconnectMs, this, &PulseAudioWatcher::connectToServer); },
        Qt::QueuedConnection);
}

PulseAudioWatcher::Snapshot PulseAudioWatcher::snapshot()
{
    std::unique_lock lock(m_mutex);
    // Only the mutex is involved, and the wait releases it, so the callbacks can fill in the state
    // meanwhile. On a timeout the state is returned as far as it has come.
    m_answered.wait_for(lock, firstAnswerWait,
                        [this]() { return m_failed || (m_haveSources && m_haveServer); });
    return m_state;
}

// On libpulse's thread, with its lock held.
void PulseAudioWatcher::onState(pa_context* context, void* self)
{
    auto* watcher = static_cast<PulseAudioWatcher*>(self);
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY: {
        pa_context_set_subscribe_callback(
            context,
            [](pa_context* c, pa_subscription_event_type_t type, uint32_t index, void* s) {
                onEvent(c, int(type), index, s);
            },
            self);
        PulseOperation(pa_context_subscribe(
            context, pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER),
            nullptr, nullptr));
        watcher->refresh();
        break;
    }
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED: {
        bool lost = false;
        {
            std::lock_guard guard(watcher->m_mutex);
            watcher->m_failed = true;
            // Read before the state is cleared. A server refused at startup gives false, so
            // nothing is published or retried; after a restart the first failure gives true, and
            // later failed attempts retry without publishing again.
            lost = watcher->m_state.connected;
            watcher->m_state = {};
        }
        watcher->m_answered.notify_all();
        // Only a server that was there is news; failed tries to reach one are not. A server
        // that went away may be restarting: the sources it lists once back are news to the
        // capture, so it is tried again until it answers.
        if (lost) {
            watcher->m_retrying = true;
            watcher->publish();
        }
        if (watcher->m_retrying)
            watcher->reconnectLater();
        break;
    }
    default:
        break;
    }
}

void PulseAudioWatcher::onEvent(pa_context*, int type, uint32_t, void* self)
{
    const int facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    // The index is ignored: additions, removals and changes alike lead to a full new query, so the
    // snapshot needs no piecemeal updates.
    if (facility == PA_SUBSCRIPTION_EVENT_SOURCE || facility == PA_SUBSCRIPTION_EVENT_SERVER)
        static_cast<PulseAudioWatcher*>(self)->refresh();
}

// On libpulse's thread: asks for the default source and the list of sources.
void PulseAudioWatcher::refresh()
{
    PulseOperation(pa_context_get_server_info(m_context.get(), &PulseAudioWatcher::onServerInfo, this));
    PulseOperation(pa_context_get_source_info_list(m_context.get(), &PulseAudioWatcher::onSourceInfo, this));
}

void PulseAudioWatcher::onServerInfo(pa_context*, const pa_server_info* info, void* self)
{
    auto* watcher = static_cast<PulseAudioWatcher*>(self);
    const QString source =
        info && info->default_source_name ? QString::fromUtf8(info->default_source_name) : QString();
    bool moved = false;
    {
        std::lock_guard guard(watcher->m_mutex);
        // The first answer on each connection counts as a move even if the name is the same, so
        // listeners hear of a server that came back.
        moved = !watcher->m_haveServer || watcher->m_state.defaultSource != source;
        watcher->m_state.defaultSource = source;
        watcher->m_state.connected = true;
        watcher->m_haveServer = true;
    }
    watcher->m_answered.notify_all();
    if (moved)
        watcher->publish();
}

void PulseAudioWatcher::onSourceInfo(pa_context*, const pa_source_info* info, int eol, void* self)
{
    auto* watcher = static_cast<PulseAudioWatcher*>(self);
    // Entries gather in m_collecting, which only this callback touches, so a half-received list
    // does not show in the snapshot.
    if (eol == 0 && info) {
        if (isMicrophone(*info))
            watcher->m_collecting.append(
                {QString::fromUtf8(info->name),
                 QString::fromUtf8(info->description ? info->description : info->name)});
        return;
    }
    bool listChanged = false;
    // A negative eol is an error: the last complete list stays in place and the partial one is
    // thrown away below.
    if (eol > 0) {
        std::lock_guard guard(watcher->m_mutex);
        listChanged = !watcher->m_haveSources || watcher->m_state.sources != watcher->m_collecting;
        watcher->m_state.sources = watcher->m_collecting;
        watcher->m_state.connected = true;
        watcher->m_haveSources = true;
    }
    watcher->m_collecting.clear();
    watcher->m_answered.notify_all();
    if (listChanged)
        watcher->publish();
}

bool PulseAudioWatcher::isMicrophone(const pa_source_info& info)
{
    return info.name && info.monitor_of_sink == PA_INVALID_INDEX;
}

void PulseAudioWatcher::publish()
{
    // Queued so that the signal is emitted on the main thread, after the new state has been
    // stored.
    QMetaObject::invokeMethod(this, &PulseAudioWatcher::changed, Qt::QueuedConnection);
}
