/*
 * Records from a microphone through libpulse and lists the microphones the sound server offers.
 * Starting a capture connects, picks the chosen or default source and opens a stream; onRead then
 * gathers bytes on libpulse's thread, cuts them into tap buffers and calls the tap. That thread
 * and the main thread share the stream, the tap settings and the generation counter under the
 * loop's lock. Stream failures, a moved default and a returning source all go through failLocked,
 * which queues stopSelf on the main thread; it stops the capture and emits configurationChanged,
 * and nothing here starts it again.
 */
#include "orvale/platform/audio/PulseAudioCapture.h"

#include "orvale/platform/audio/PulseAudioWatcher.h"
#include "orvale/platform/audio/PulseLoopLock.h"

#include <QDeadlineTimer>
#include <QMetaObject>
#include <QTimer>

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/stream.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>

#include <cstring>

namespace {

// Reads a deadline that expires right now as milliseconds of a steady clock. Only differences
// between two readings mean anything, and setting the wall clock does not disturb the stall check.
qint64 monotonicMilliseconds()
{
    return QDeadlineTimer::current().deadline();
}

// True from the start of connecting until the context fails or ends, so a usable context may not
// be ready yet; code that needs it ready tests for PA_CONTEXT_READY as well.
bool contextUsable(pa_context* context)
{
    return context && PA_CONTEXT_IS_GOOD(pa_context_get_state(context));
}

// Waits, with the loop's lock held, until the operation is answered or the connection fails;
// every callback signals the loop.
void waitFor(pa_threaded_mainloop* loop, pa_context* context, pa_operation* operation)
{
    // The wait gives up the lock while it sleeps and can be woken by a signal meant for another
    // answer, so the state is tested again each time. A null operation ends the wait at once and
    // leaves the caller's answer at its defaults.
    while (operation && pa_operation_get_state(operation) == PA_OPERATION_RUNNING && contextUsable(context))
        pa_threaded_mainloop_wait(loop);
}

// Lives on the stack of sourceLocked and is filled on libpulse's thread while the main thread
// sleeps in waitFor. It stays at found = false when no source has the name.
struct SourceAnswer {
    pa_threaded_mainloop* loop = nullptr;
    bool found = false;
    double sampleRate = 0;
    int channelCount = 0;
};

struct ServerAnswer {
    pa_threaded_mainloop* loop = nullptr;
    QByteArray defaultSource;
};

// How long the one-off listing waits for a server that does not answer.
constexpr int listingTimeoutMs = 2000;

// The server's microphones, asked once on a connection of its own; none when no server answers.
QVector<AudioInputInfo> listSourcesOnce()
{
    struct Loop {
        void operator()(pa_mainloop* loop) const { pa_mainloop_free(loop); }
    };
    struct Context {
        void operator()(pa_context* context) const
        {
            pa_context_disconnect(context);
            pa_context_unref(context);
        }
    };
    // The context uses the loop's api until it is released, so the loop is declared first and
    // thereby destroyed last.
    std::unique_ptr<pa_mainloop, Loop> loop(pa_mainloop_new());
    if (!loop)
        return {};
    std::unique_ptr<pa_context, Context> context(pa_context_new(pa_mainloop_get_api(loop.get()), "orvale"));
    if (!context || pa_context_connect(context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return {};
    // One deadline covers connecting and listing together, so the caller is held for about two
    // seconds in all, not two for each step.
    const QDeadlineTimer deadline(listingTimeoutMs);
    auto iterate = [&]() {
        const qint64 left = deadline.remainingTime();
        // The time left is in milliseconds, the poll timeout in microseconds: with 1500 ms left
        // the loop sleeps for at most 1500000 µs.
        if (left <= 0 || pa_mainloop_prepare(loop.get(), int(left * 1000)) < 0 ||
            pa_mainloop_poll(loop.get()) < 0)
            return false;
        return pa_mainloop_dispatch(loop.get()) >= 0;
    };
    while (pa_context_get_state(context.get()) != PA_CONTEXT_READY) {
        if (!contextUsable(context.get()) || !iterate())
            return {};
    }
    struct Listing {
        QVector<AudioInputInfo> sources;
        bool done = false;
    } listing;
    PulseOperation operation(pa_context_get_source_info_list(
        context.get(),
        [](pa_context*, const pa_source_info* info, int eol, void* data) {
            auto* l = static_cast<Listing*>(data);
            // A positive eol ends the list and a negative one reports an error. Both must end the
            // wait, or the loop below would run until the deadline.
            if (eol != 0 || !info) {
                l->done = true;
                return;
            }
            if (PulseAudioWatcher::isMicrophone(*info))
                l->sources.append({QString::fromUtf8(info->name),
                                   QString::fromUtf8(info->description ? info->description : info->name)});
        },
        &listing));
    while (operation && !listing.done) {
        // Running out of time or losing the server drops the entries gathered so far, so a
        // half-read list is not returned as the whole.
        if (!contextUsable(context.get()) || !iterate())
            return {};
    }
    return listing.sources;
}

} // namespace

// Stopping joins libpulse's thread, so no callback runs while the loop is freed. The loop's lock
// must not be held here, or the join could wait forever for a thread that wants it.
void PulseAudioCapture::MainloopFree::operator()(pa_threaded_mainloop* loop) const
{
    pa_threaded_mainloop_stop(loop);
    pa_threaded_mainloop_free(loop);
}

void PulseAudioCapture::ContextFree::operator()(pa_context* context) const
{
    // Disconnecting changes the context's state, which would call onContextState and report a
    // deliberate shutdown as a failure; hence the callbacks go first.
    pa_context_set_state_callback(context, nullptr, nullptr);
    pa_context_set_subscribe_callback(context, nullptr, nullptr);
    pa_context_disconnect(context);
    pa_context_unref(context);
}

// Runs with the loop's lock held, so onRead cannot be halfway through the stream. Clearing the
// callbacks first keeps the closing stream from reaching failLocked.
void PulseAudioCapture::StreamFree::operator()(pa_stream* stream) const
{
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_set_read_callback(stream, nullptr, nullptr);
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
}

PulseAudioCapture::PulseAudioCapture(QObject* parent) : AudioCapture(parent)
{
    m_stallTimer = new QTimer(this);
    // A fifth of the limit is 200 ms, so a silent stream is noticed roughly 1000 to 1200 ms after
    // its last audio.
    m_stallTimer->setInterval(stallMilliseconds / 5);
    connect(m_stallTimer, &QTimer::timeout, this, &PulseAudioCapture::checkStalled);
    m_loop.reset(pa_threaded_mainloop_new());
    // Without a running thread nothing would ever signal a wait, so the loop is dropped and
    // connectLocked refuses from then on.
    if (m_loop && pa_threaded_mainloop_start(m_loop.get()) < 0)
        m_loop.reset();
}

PulseAudioCapture::~PulseAudioCapture()
{
    stop();
    if (m_loop) {
        {
            // The thread still runs at this point, so the context is released under the lock. The
            // lock is given up again before the stop below, which joins the thread.
            PulseLoopLock lock(m_loop.get());
            m_context.reset();
        }
        pa_threaded_mainloop_stop(m_loop.get());
    }
    m_context.reset();
    m_loop.reset();
}

// A fresh connection when there is none or the last one failed (the server went away).
bool PulseAudioCapture::connectLocked() const
{
    if (!m_loop)
        return false;
    // A context that is still connecting is waited for, not replaced; only a missing, failed or
    // ended one gives way to a new one.
    if (contextUsable(m_context.get())) {
        while (pa_context_get_state(m_context.get()) != PA_CONTEXT_READY && contextUsable(m_context.get()))
            pa_threaded_mainloop_wait(m_loop.get());
        return pa_context_get_state(m_context.get()) == PA_CONTEXT_READY;
    }
    m_context.reset(pa_context_new(pa_threaded_mainloop_get_api(m_loop.get()), "orvale"));
    if (!m_context)
        return false;
    // The query methods are const yet may have to open the connection, hence the mutable context
    // and this cast.
    pa_context_set_state_callback(m_context.get(), &PulseAudioCapture::onContextState,
                                  const_cast<PulseAudioCapture*>(this));
    if (pa_context_connect(m_context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return false;
    while (contextUsable(m_context.get()) && pa_context_get_state(m_context.get()) != PA_CONTEXT_READY)
        pa_threaded_mainloop_wait(m_loop.get());
    if (pa_context_get_state(m_context.get()) != PA_CONTEXT_READY)
        return false;
    // Reached once per connection, since a ready context returns further up. Server events tell of
    // a moved default, source events of the awaited source coming back.
    pa_context_set_subscribe_callback(
        m_context.get(),
        [](pa_context* c, pa_subscription_event_type_t type, uint32_t index, void* s) {
            onEvent(c, int(type), index, s);
        },
        const_cast<PulseAudioCapture*>(this));
    PulseOperation(pa_context_subscribe(
        m_context.get(), pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SERVER | PA_SUBSCRIPTION_MASK_SOURCE),
        nullptr, nullptr));
    return true;
}

// Empty when the server names no default or the connection fails before it answers; sourceLocked
// turns an empty name into no source.
QByteArray PulseAudioCapture::defaultSourceLocked() const
{
    ServerAnswer answer{m_loop.get(), {}};
    PulseOperation operation(pa_context_get_server_info(
        m_context.get(),
        [](pa_context*, const pa_server_info* info, void* data) {
            auto* a = static_cast<ServerAnswer*>(data);
            if (info && info->default_source_name)
                a->defaultSource = info->default_source_name;
            pa_threaded_mainloop_signal(a->loop, 0);
        },
        &answer));
    waitFor(m_loop.get(), m_context.get(), operation.get());
    return answer.defaultSource;
}

std::optional<PulseAudioCapture::Source> PulseAudioCapture::sourceLocked(const QByteArray& name) const
{
    if (name.isEmpty())
        return std::nullopt;
    SourceAnswer answer{m_loop.get()};
    PulseOperation operation(pa_context_get_source_info_by_name(
        m_context.get(), name.constData(),
        [](pa_context*, const pa_source_info* info, int eol, void* data) {
            auto* a = static_cast<SourceAnswer*>(data);
            // The callback comes once with the source and once more with eol set. The operation
            // keeps running until the second call, so waitFor does not return on the first signal.
            if (eol == 0 && info) {
                a->found = true;
                a->sampleRate = info->sample_spec.rate;
                a->channelCount = info->sample_spec.channels;
            }
            pa_threaded_mainloop_signal(a->loop, 0);
        },
        &answer));
    waitFor(m_loop.get(), m_context.get(), operation.get());
    if (!answer.found || answer.sampleRate <= 0 || answer.channelCount <= 0)
        return std::nullopt;
    return Source{name, answer.sampleRate, answer.channelCount, false};
}

// The chosen source while the server lists it, else the server's default.
std::optional<PulseAudioCapture::Source> PulseAudioCapture::chosenSourceLocked() const
{
    if (!connectLocked())
        return std::nullopt;
    // With "usb" chosen but unplugged, the lookup finds nothing and the default is returned with
    // isDefault set; prepareAndStart then follows the default and awaits "usb". A chosen source
    // that is found is not marked as default, even if it happens to be it.
    if (!m_uid.isEmpty())
        if (auto chosen = sourceLocked(m_uid.toUtf8()))
            return chosen;
    const QByteArray fallback = defaultSourceLocked();
    auto source = sourceLocked(fallback);
    if (source)
        source->isDefault = true;
    return source;
}

// Only remembers the name, which is looked up at the next inputFormat or prepareAndStart; a
// running capture keeps its source. An empty uid selects the server's default.
void PulseAudioCapture::setInputDevice(const QString& uid)
{
    m_uid = uid;
}

// The chosen source is taken when it is back by the time the capture starts; otherwise the default
// stands in until it comes.
void PulseAudioCapture::awaitInputDevice(const QString& uid)
{
    m_uid = uid;
}

// Makes the same choice as prepareAndStart and gives the source's own rate and channel count. It
// may connect and it blocks until the server answers; without a source the format is the
// default-constructed one.
AudioFormat PulseAudioCapture::inputFormat() const
{
    PulseLoopLock lock(m_loop.get());
    const auto source = chosenSourceLocked();
    if (!source)
        return {};
    return {source->sampleRate, source->channelCount, AudioSampleFormat::float32, false};
}

// Swaps the tap under the lock that onRead runs with, so a buffer sees either the old settings or
// the new. Of the format only a channel count of one matters; the sample rate stays the source's.
void PulseAudioCapture::installTap(int frames, std::optional<AudioFormat> format, AudioTap tap)
{
    PulseLoopLock lock(m_loop.get());
    m_tapFrames = frames;
    m_monoOnly = format && format->channelCount == 1;
    m_tap = std::move(tap);
    m_tapChanged = true;
}

void PulseAudioCapture::removeTap()
{
    // The empty tap replaces the old one under the lock, so once this returns the old tap is not
    // called again.
    installTap(1024, std::nullopt, {});
}

bool PulseAudioCapture::prepareAndStart()
{
    if (m_running)
        return true;
    PulseLoopLock lock(m_loop.get());
    const auto source = chosenSourceLocked();
    if (!source)
        return false;
    pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, uint32_t(source->sampleRate), uint8_t(source->channelCount)};
    if (!pa_sample_spec_valid(&spec))
        return false;
    m_stream.reset(pa_stream_new(m_context.get(), "orvale", &spec, nullptr));
    if (!m_stream)
        return false;
    // Set before the stream connects, because onRead may run as soon as the wait below gives up
    // the lock.
    m_channels = source->channelCount;
    m_sampleRate = source->sampleRate;
    m_followsDefault = source->isDefault;
    m_defaultAtStart = m_followsDefault ? source->name : QByteArray();
    m_awaitedSource = m_followsDefault ? m_uid.toUtf8() : QByteArray();
    m_pending.clear();
    // Makes onRead configure the chunker for this source's rate and channels even if the tap is
    // the same as before.
    m_tapChanged = true;
    m_failurePosted = false;
    ++m_generation;
    // Starts the stall count afresh, so the time between two captures is not taken for silence.
    m_lastAudioAt = monotonicMilliseconds();
    pa_stream_set_state_callback(m_stream.get(), &PulseAudioCapture::onStreamState, this);
    pa_stream_set_read_callback(m_stream.get(), &PulseAudioCapture::onRead, this);
    // Fragments of about one tap buffer; a stream that may not move fails when its source goes.
    pa_buffer_attr attributes{};
    attributes.maxlength = uint32_t(-1);
    // A stereo float frame has 8 bytes, which gives fragments of 8192 bytes, about 21 ms at 48000
    // Hz.
    attributes.fragsize = uint32_t(pa_frame_size(&spec) * 1024);
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    if (pa_stream_connect_record(m_stream.get(), source->name.constData(), &attributes, flags) < 0) {
        m_stream.reset();
        return false;
    }
    while (contextUsable(m_context.get()) && pa_stream_get_state(m_stream.get()) == PA_STREAM_CREATING)
        pa_threaded_mainloop_wait(m_loop.get());
    if (pa_stream_get_state(m_stream.get()) != PA_STREAM_READY) {
        m_stream.reset();
        return false;
    }
    m_failurePosted = false;
    m_running = true;
    m_stallTimer->start();
    return true;
}

void PulseAudioCapture::stopStreamLocked()
{
    // No tap call follows once this is done under the lock. The new generation makes failure
    // notices still in the queue outdated.
    m_stream.reset();
    ++m_generation;
}

void PulseAudioCapture::stop()
{
    if (!m_running)
        return;
    m_running = false;
    m_stallTimer->stop();
    PulseLoopLock lock(m_loop.get());
    stopStreamLocked();
}

void PulseAudioCapture::checkStalled()
{
    // Stopping comes before the signal so that a receiver can start the capture again from its
    // handler; prepareAndStart would return at once while m_running is still set.
    if (m_running && monotonicMilliseconds() - m_lastAudioAt > stallMilliseconds) {
        stop();
        emit configurationChanged();
    }
}

// Main thread: the failure of the stream that ran as generation.
void PulseAudioCapture::stopSelf(quint64 generation)
{
    {
        PulseLoopLock lock(m_loop.get());
        // If stream 3 fails and the main thread stops it and starts anew before this call is
        // delivered, the counter stands at 5 and the late notice must not stop the new stream.
        if (generation != m_generation)
            return;
    }
    if (!m_running)
        return;
    stop();
    emit configurationChanged();
}

// On libpulse's thread: hands the failure of the running stream to the main thread, once.
void PulseAudioCapture::failLocked()
{
    if (!m_stream || m_failurePosted)
        return;
    // A dying stream and its dying connection can both report; the flag lets just the first
    // through. The call is queued because stopping takes the loop's lock and the timer belongs to
    // the main thread.
    m_failurePosted = true;
    const quint64 generation = m_generation;
    QMetaObject::invokeMethod(
        this, [this, generation]() { stopSelf(generation); }, Qt::QueuedConnection);
}

void PulseAudioCapture::onContextState(pa_context* context, void* self)
{
    auto* capture = static_cast<PulseAudioCapture*>(self);
    pa_threaded_mainloop_signal(capture->m_loop.get(), 0);
    if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context)))
        capture->failLocked();
}

void PulseAudioCapture::onStreamState(pa_stream* stream, void* self)
{
    auto* capture = static_cast<PulseAudioCapture*>(self);
    pa_threaded_mainloop_signal(capture->m_loop.get(), 0);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)
        capture->failLocked();
}

void PulseAudioCapture::onEvent(pa_context* context, int type, uint32_t index, void* self)
{
    auto* capture = static_cast<PulseAudioCapture*>(self);
    if (!capture->m_stream || !capture->m_followsDefault)
        return;
    const int facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    // The answer has to come through a callback: waiting here would block the very thread that
    // delivers it.
    if (facility == PA_SUBSCRIPTION_EVENT_SERVER)
        PulseOperation(pa_context_get_server_info(context, &PulseAudioCapture::onServerInfo, self));
    else if (facility == PA_SUBSCRIPTION_EVENT_SOURCE &&
             (type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_NEW &&
             !capture->m_awaitedSource.isEmpty())
        PulseOperation(
            pa_context_get_source_info_by_index(context, index, &PulseAudioCapture::onAddedSource, self));
}

void PulseAudioCapture::onAddedSource(pa_context*, const pa_source_info* info, int eol, void* self)
{
    auto* capture = static_cast<PulseAudioCapture*>(self);
    // The event carries only an index, so the name is compared once the server has looked it up.
    // Stopping lets the next start find the chosen source by name.
    if (eol == 0 && info && info->name && capture->m_stream && capture->m_awaitedSource == info->name)
        capture->failLocked();
}

void PulseAudioCapture::onServerInfo(pa_context*, const pa_server_info* info, void* self)
{
    auto* capture = static_cast<PulseAudioCapture*>(self);
    pa_threaded_mainloop_signal(capture->m_loop.get(), 0);
    if (!info || !capture->m_stream || !capture->m_followsDefault)
        return;
    const QByteArray source =
        info->default_source_name ? QByteArray(info->default_source_name) : QByteArray();
    // Server events also come for changes unrelated to the default source; with the same name as
    // at the start nothing happens.
    if (source != capture->m_defaultAtStart)
        capture->failLocked();
}

void PulseAudioCapture::onRead(pa_stream* stream, size_t, void* self)
{
    auto* capture = static_cast<PulseAudioCapture*>(self);
    const size_t frameBytes = sizeof(float) * size_t(std::max(1, capture->m_channels));
    while (pa_stream_readable_size(stream) > 0) {
        const void* data = nullptr;
        size_t bytes = 0;
        // Peek returns the same fragment until it is dropped, so the drop below is what moves the
        // loop on. Zero bytes means the buffer is empty and there is nothing to drop.
        if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0)
            return;
        if (data) {
            const auto* p = static_cast<const char*>(data);
            capture->m_pending.insert(capture->m_pending.end(), p, p + bytes);
        } else {
            // A hole in the stream: the server lost that much audio.
            capture->m_pending.insert(capture->m_pending.end(), bytes, 0);
        }
        pa_stream_drop(stream);
    }
    if (capture->m_pending.empty())
        return;
    // Filled holes count as arrived audio too, so lost data alone does not trip the stall check.
    capture->m_lastAudioAt = monotonicMilliseconds();
    if (capture->m_tapChanged) {
        capture->m_chunker.configure(capture->m_tapFrames, capture->m_channels, capture->m_monoOnly,
                                     capture->m_sampleRate);
        capture->m_tapChanged = false;
    }
    // Only whole frames go on: with two channels a frame is 8 bytes, so 20 pending bytes give 2
    // frames, or 4 floats, and the last 4 bytes wait for the next read.
    const size_t frames = capture->m_pending.size() / frameBytes;
    if (frames == 0)
        return;
    capture->m_floats.resize(frames * size_t(capture->m_channels));
    std::memcpy(capture->m_floats.data(), capture->m_pending.data(), frames * frameBytes);
    capture->m_pending.erase(capture->m_pending.begin(),
                             capture->m_pending.begin() + qsizetype(frames * frameBytes));
    // The tap runs in here with the loop's lock held, so a slow tap holds up stop and installTap
    // on the main thread.
    capture->m_chunker.push(capture->m_floats.data(), qint64(frames), capture->m_tap);
}

// The watcher follows the server from here on: made only once a reading waits for a new input,
// its first answer would read as a change.
PulseAudioBackend::PulseAudioBackend()
{
    PulseAudioWatcher::shared();
}

std::unique_ptr<AudioCapture> PulseAudioBackend::createCapture()
{
    return std::make_unique<PulseAudioCapture>();
}

// May block: up to a second for the watcher's first answer, then up to two for a listing of its
// own. An empty list from a connected server is returned as it is.
QVector<AudioInputInfo> PulseAudioBackend::inputDevices() const
{
    const PulseAudioWatcher::Snapshot server = PulseAudioWatcher::shared().snapshot();
    if (server.connected)
        return server.sources;
    // The watcher follows a server it once reached; one that came up later is asked here.
    return listSourcesOnce();
}

AudioInputsNotifier* PulseAudioBackend::inputsNotifier()
{
    // Made on first request and owned by the backend, so the pointer is good only as long as the
    // backend lives.
    if (!m_notifier) {
        m_notifier = std::make_unique<AudioInputsNotifier>();
        QObject::connect(&PulseAudioWatcher::shared(), &PulseAudioWatcher::changed, m_notifier.get(),
                         &AudioInputsNotifier::changed);
    }
    return m_notifier.get();
}

std::shared_ptr<AudioBackend> makeSystemAudioBackend()
{
    return std::make_shared<PulseAudioBackend>();
}
