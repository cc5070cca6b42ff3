/*
 * Qt pushes raw input bytes into a worker device on its own thread, which turns them into float
 * frames and hands tap-sized buffers to the installed callback. Starting and stopping the source
 * are blocking calls into that thread, while tap settings cross over under a mutex and are picked
 * up with the next audio. Source errors, stalls and device changes all end in stopSelf, which
 * stops first and then announces the change. Device choice goes by the sound server's snapshot
 * while it is connected and by Qt's own device list otherwise.
 */
#include "orvale/platform/audio/QtAudioCapture.h"

#include "orvale/platform/audio/Mixdown.h"
#include "orvale/platform/audio/PulseAudioWatcher.h"

#include <QAudioSource>
#include <QDeadlineTimer>
#include <QIODevice>
#include <QMediaDevices>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace {

// A deadline set at the present moment, read back in milliseconds, serves as a steady clock, so
// changing the wall clock can't trip the stall check.
qint64 monotonicMilliseconds()
{
    return QDeadlineTimer::current().deadline();
}

} // namespace

// Receives the pushed audio on the capture thread, converts it to float and cuts tap buffers.
class QtCaptureWorker : public QIODevice {
    Q_OBJECT
public:
    // The audio source writes into this device, so it has to be open for writing before startOn
    // hands it over.
    QtCaptureWorker() { open(QIODevice::WriteOnly); }

    // Only stores the settings. The chunker belongs to the capture thread, so writeData
    // reconfigures it when it next sees m_tapChanged.
    void setTap(int frames, bool monoOnly, AudioTap tap)
    {
        std::lock_guard lock(m_tapMutex);
        m_tapFrames = frames;
        m_monoOnly = monoOnly;
        m_tap = std::move(tap);
        m_tapChanged = true;
    }

    bool startOn(const QAudioDevice& device)
    {
        QAudioFormat format = device.preferredFormat();
        QAudioFormat floatFormat = format;
        // Keeps the device's preferred rate and channel count and asks only for float samples; if
        // the device refuses, its preferred format stays and writeData does the conversion.
        floatFormat.setSampleFormat(QAudioFormat::Float);
        if (device.isFormatSupported(floatFormat))
            format = floatFormat;
        if (format.sampleRate() <= 0 || format.channelCount() <= 0)
            return false;
        m_format = format;
        m_source = new QAudioSource(device, format, this);
        // Room for 4096 frames, which is about 85 ms at 48 kHz.
        m_source->setBufferSize(format.bytesForFrames(4 * 1024));
        // Reports errors that end a source. A failed open is not passed on here, because startOn
        // answers it with false.
        connect(m_source, &QAudioSource::stateChanged, this, [this](QAudio::State state) {
            if (state == QAudio::StoppedState && m_source &&
                (m_source->error() == QAudio::IOError || m_source->error() == QAudio::FatalError) && failed)
                failed();
        });
        // The new format may differ in channels or rate, so the chunker is set up again even when
        // the tap stayed the same.
        m_tapChanged = true;
        // Set before the start, so the stall check counts from now and not from the last audio of
        // an earlier run.
        lastAudioAt = monotonicMilliseconds();
        m_source->start(this);
        if (m_source->error() == QAudio::OpenError || m_source->state() == QAudio::StoppedState) {
            delete m_source;
            m_source = nullptr;
            return false;
        }
        return true;
    }

    void stopSource()
    {
        if (m_source) {
            m_source->stop();
            delete m_source;
            m_source = nullptr;
        }
    }

    // Called on the capture thread, from within the source's state signal; the receiver must hop
    // to its own thread before it stops anything.
    std::function<void()> failed;
    // When audio last arrived; read on the main thread.
    std::atomic<qint64> lastAudioAt{0};

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override
    {
        const int channels = m_format.channelCount();
        const int bytesPerFrame = m_format.bytesPerFrame();
        // A format that was never set has no frame size; the bytes are reported as taken and
        // dropped, which also avoids dividing by zero below.
        if (bytesPerFrame <= 0)
            return len;
        if (len > 0)
            lastAudioAt = monotonicMilliseconds();
        // The tap is copied under the lock and called after it is released, so a slow callback
        // does not hold up setTap. A buffer already under way can therefore still reach the
        // previous tap after setTap has returned.
        AudioTap tap;
        {
            std::lock_guard lock(m_tapMutex);
            if (m_tapChanged) {
                m_chunker.configure(m_tapFrames, channels, m_monoOnly, m_format.sampleRate());
                m_tapChanged = false;
            }
            tap = m_tap;
        }
        // A push may end in the middle of a frame, so the rest waits for the next one. With stereo
        // float at 8 bytes a frame, 20 bytes give 2 frames and leave 4 bytes pending.
        m_pending.append(data, len);
        const qint64 frames = m_pending.size() / bytesPerFrame;
        if (frames == 0)
            return len;
        m_floats.resize(size_t(frames * channels));
        const char* p = m_pending.constData();
        for (qint64 i = 0; i < frames * channels; ++i)
            m_floats[size_t(i)] = m_format.normalizedSampleValue(p + i * m_format.bytesPerSample());
        m_pending.remove(0, frames * bytesPerFrame);
        m_chunker.push(m_floats.data(), frames, tap);
        return len;
    }

private:
    QAudioFormat m_format;
    QAudioSource* m_source = nullptr;
    std::mutex m_tapMutex;
    int m_tapFrames = 1024;
    bool m_monoOnly = true;
    bool m_tapChanged = true;
    AudioTap m_tap;
    TapChunker m_chunker;
    QByteArray m_pending;
    std::vector<float> m_floats;
};

QtAudioCapture::QtAudioCapture(QObject* parent) : AudioCapture(parent)
{
    m_devices = new QMediaDevices(this);
    connect(m_devices, &QMediaDevices::audioInputsChanged, this, &QtAudioCapture::inputsChanged);
    connect(&PulseAudioWatcher::shared(), &PulseAudioWatcher::changed, this, &QtAudioCapture::inputsChanged);
    m_stallTimer = new QTimer(this);
    // Checking every 200 ms finds a stall roughly 1000 to 1200 ms after the last audio.
    m_stallTimer->setInterval(stallMilliseconds / 5);
    connect(m_stallTimer, &QTimer::timeout, this, &QtAudioCapture::checkStalled);
    m_thread = new QThread(this);
    // Has no parent, because Qt refuses to move an object with a parent to another thread; the
    // thread's finished signal deletes it instead.
    m_worker = new QtCaptureWorker;
    m_worker->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    QPointer<QtAudioCapture> self(this);
    // Queued, since stopSelf makes a blocking call into the capture thread and would deadlock if
    // it ran there directly.
    m_worker->failed = [self]() {
        QMetaObject::invokeMethod(
            self.data(),
            [self]() {
                if (self)
                    self->stopSelf();
            },
            Qt::QueuedConnection);
    };
    m_thread->start();
}

QtAudioCapture::~QtAudioCapture()
{
    // Has to come before quit: the blocking call in stop needs the worker's event loop still
    // running.
    stop();
    m_thread->quit();
    m_thread->wait();
}

// The server's default source when it answers; Qt's own default names the first source listed.
QByteArray QtAudioCapture::defaultSourceId() const
{
    const PulseAudioWatcher::Snapshot server = PulseAudioWatcher::shared().snapshot();
    // An empty default from a connected server is passed on as it is, and currentDevice then finds
    // no device.
    if (server.connected)
        return server.defaultSource.toUtf8();
    return QMediaDevices::defaultAudioInput().id();
}

// Takes the chosen input if it is listed, else the default. While the server is connected, a
// device it doesn't list, or one Qt can't match by id, gives a null device and not some other
// input.
QAudioDevice QtAudioCapture::currentDevice() const
{
    const PulseAudioWatcher::Snapshot server = PulseAudioWatcher::shared().snapshot();
    // Without a server there is no list to check against, so each id counts as listed and the
    // search through Qt's inputs decides.
    auto listed = [&](const QString& uid) {
        return !server.connected || std::any_of(server.sources.begin(), server.sources.end(),
                                                [&](const AudioInputInfo& s) { return s.uid == uid; });
    };
    const QString wanted = !m_uid.isEmpty() && listed(m_uid) ? m_uid : QString::fromUtf8(defaultSourceId());
    if (wanted.isEmpty() || !listed(wanted))
        return server.connected ? QAudioDevice() : QMediaDevices::defaultAudioInput();
    const auto inputs = QMediaDevices::audioInputs();
    for (const QAudioDevice& d : inputs)
        if (QString::fromUtf8(d.id()) == wanted)
            return d;
    return server.connected ? QAudioDevice() : QMediaDevices::defaultAudioInput();
}

// A running capture keeps its device; the choice takes effect at the next start.
void QtAudioCapture::setInputDevice(const QString& uid)
{
    m_uid = uid;
}

AudioFormat QtAudioCapture::inputFormat() const
{
    const QAudioDevice device = currentDevice();
    if (device.isNull())
        return {};
    const QAudioFormat f = device.preferredFormat();
    // The rate and channels are the device's preferred ones, but the samples are stated as float
    // because the worker converts whatever arrives.
    return {double(f.sampleRate()), f.channelCount(), AudioSampleFormat::float32, false};
}

void QtAudioCapture::installTap(int frames, std::optional<AudioFormat> format, AudioTap tap)
{
    // Of the requested format only a channel count of one matters here; buffers keep the device's
    // sample rate.
    m_worker->setTap(frames, format && format->channelCount == 1, std::move(tap));
}

void QtAudioCapture::removeTap()
{
    // The source keeps running and the stall clock keeps being fed; only the callback is emptied.
    m_worker->setTap(1024, true, {});
}

bool QtAudioCapture::prepareAndStart()
{
    if (m_running)
        return true;
    m_device = currentDevice();
    if (m_device.isNull())
        return false;
    // Also true when a chosen device was missing and the default stood in for it: with "a" chosen
    // but unlisted and "b" started, the capture follows the default.
    m_followsDefault = m_uid.isEmpty() || QString::fromUtf8(m_device.id()) != m_uid;
    m_defaultId = defaultSourceId();
    bool started = false;
    const QAudioDevice device = m_device;
    // Blocking keeps the captured locals alive while the worker uses them and has the result ready
    // on return.
    QMetaObject::invokeMethod(
        m_worker, [&]() { started = m_worker->startOn(device); }, Qt::BlockingQueuedConnection);
    m_running = started;
    if (started)
        m_stallTimer->start();
    return started;
}

// Once this returns the source is gone. It must not be called on the capture thread, where the
// blocking call would wait for itself.
void QtAudioCapture::stop()
{
    if (!m_running)
        return;
    // Cleared first, so a failure report still queued from this source finds nothing to stop.
    m_running = false;
    m_stallTimer->stop();
    QMetaObject::invokeMethod(
        m_worker, [this]() { m_worker->stopSource(); }, Qt::BlockingQueuedConnection);
}

void QtAudioCapture::checkStalled()
{
    if (m_running && monotonicMilliseconds() - m_worker->lastAudioAt > stallMilliseconds)
        stopSelf();
}

void QtAudioCapture::stopSelf()
{
    if (!m_running)
        return;
    // Stopped before the signal, so a listener can call prepareAndStart right away and get a new
    // source, not the early answer for a running one.
    stop();
    emit configurationChanged();
}

void QtAudioCapture::inputsChanged()
{
    if (!m_running)
        return;
    const PulseAudioWatcher::Snapshot server = PulseAudioWatcher::shared().snapshot();
    const QString id = QString::fromUtf8(m_device.id());
    bool present = false;
    if (server.connected) {
        for (const AudioInputInfo& s : server.sources)
            present = present || s.uid == id;
    } else {
        const auto inputs = QMediaDevices::audioInputs();
        for (const QAudioDevice& d : inputs)
            present = present || d.id() == m_device.id();
    }
    // Compared with the default noted at the start, so a change signal that leaves both the device
    // and the default in place doesn't interrupt the capture.
    const bool defaultMoved = m_followsDefault && defaultSourceId() != m_defaultId;
    if (!present || defaultMoved)
        stopSelf();
}

std::unique_ptr<AudioCapture> QtAudioBackend::createCapture()
{
    return std::make_unique<QtAudioCapture>();
}

QVector<AudioInputInfo> QtAudioBackend::inputDevices() const
{
    const PulseAudioWatcher::Snapshot server = PulseAudioWatcher::shared().snapshot();
    if (server.connected)
        return server.sources;
    QVector<AudioInputInfo> list;
    const auto inputs = QMediaDevices::audioInputs();
    for (const QAudioDevice& d : inputs) {
        const QString uid = QString::fromUtf8(d.id());
        // An empty uid means "follow the default" in setInputDevice, so it can't stand for a
        // particular device.
        if (uid.isEmpty())
            continue;
        list.append({uid, d.description()});
    }
    return list;
}

AudioInputsNotifier* QtAudioBackend::inputsNotifier()
{
    // Made on first request and owned by the backend, so the returned pointer is valid only as
    // long as the backend lives.
    if (!m_notifier) {
        m_notifier = std::make_unique<AudioInputsNotifier>();
        QObject::connect(&PulseAudioWatcher::shared(), &PulseAudioWatcher::changed, m_notifier.get(),
                         &AudioInputsNotifier::changed);
    }
    return m_notifier.get();
}

std::shared_ptr<AudioBackend> makeSystemAudioBackend()
{
    return std::make_shared<QtAudioBackend>();
}

#include "QtAudioCapture.moc"
