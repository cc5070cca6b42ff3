#include "orvale/platform/audio/QtAudioCapture.h"

#include "orvale/platform/audio/Mixdown.h"

#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>
#include <QThread>

#include <mutex>
#include <vector>


// Receives the pushed audio on the capture thread, converts it to float and cuts tap buffers.
class QtCaptureWorker : public QIODevice {
    Q_OBJECT
public:
    QtCaptureWorker() { open(QIODevice::WriteOnly); }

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
        floatFormat.setSampleFormat(QAudioFormat::Float);
        if (device.isFormatSupported(floatFormat))
            format = floatFormat;
        if (format.sampleRate() <= 0 || format.channelCount() <= 0)
            return false;
        m_format = format;
        m_source = new QAudioSource(device, format, this);
        m_source->setBufferSize(format.bytesForFrames(4 * 1024));
        connect(m_source, &QAudioSource::stateChanged, this, [this](QAudio::State state) {
            if (state == QAudio::StoppedState && m_source &&
                (m_source->error() == QAudio::IOError || m_source->error() == QAudio::FatalError) && failed)
                failed();
        });
        m_tapChanged = true;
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

    std::function<void()> failed;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override
    {
        const int channels = m_format.channelCount();
        const int bytesPerFrame = m_format.bytesPerFrame();
        if (bytesPerFrame <= 0)
            return len;
        AudioTap tap;
        {
            std::lock_guard lock(m_tapMutex);
            if (m_tapChanged) {
                m_chunker.configure(m_tapFrames, channels, m_monoOnly, m_format.sampleRate());
                m_tapChanged = false;
            }
            tap = m_tap;
        }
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
    m_thread = new QThread(this);
    m_worker = new QtCaptureWorker;
    m_worker->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    QPointer<QtAudioCapture> self(this);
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
    stop();
    m_thread->quit();
    m_thread->wait();
}

QAudioDevice QtAudioCapture::currentDevice() const
{
    if (!m_uid.isEmpty()) {
        const auto inputs = QMediaDevices::audioInputs();
        for (const QAudioDevice& d : inputs)
            if (QString::fromUtf8(d.id()) == m_uid)
                return d;
    }
    return QMediaDevices::defaultAudioInput();
}

void QtAudioCapture::setInputDevice(const QString& uid)
{
    m_uid = uid;
}

AudioFormat QtAudioCapture::inputFormat() const
{
    const QAudioDevice device = currentDevice();
    if (device.isNull() || QMediaDevices::audioInputs().isEmpty())
        return {};
    const QAudioFormat f = device.preferredFormat();
    return {double(f.sampleRate()), f.channelCount(), AudioSampleFormat::float32, false};
}

void QtAudioCapture::installTap(int frames, std::optional<AudioFormat> format, AudioTap tap)
{
    m_worker->setTap(frames, format && format->channelCount == 1, std::move(tap));
}

void QtAudioCapture::removeTap()
{
    m_worker->setTap(1024, true, {});
}

bool QtAudioCapture::prepareAndStart()
{
    if (m_running)
        return true;
    m_device = currentDevice();
    if (m_device.isNull())
        return false;
    m_followsDefault = m_uid.isEmpty() || QString::fromUtf8(m_device.id()) != m_uid;
    m_defaultId = QMediaDevices::defaultAudioInput().id();
    bool started = false;
    const QAudioDevice device = m_device;
    QMetaObject::invokeMethod(
        m_worker, [&]() { started = m_worker->startOn(device); }, Qt::BlockingQueuedConnection);
    m_running = started;
    return started;
}

void QtAudioCapture::stop()
{
    if (!m_running)
        return;
    m_running = false;
    QMetaObject::invokeMethod(
        m_worker, [this]() { m_worker->stopSource(); }, Qt::BlockingQueuedConnection);
}

void QtAudioCapture::stopSelf()
{
    if (!m_running)
        return;
    stop();
    emit configurationChanged();
}

void QtAudioCapture::inputsChanged()
{
    if (!m_running)
        return;
    const auto inputs = QMediaDevices::audioInputs();
    bool present = false;
    for (const QAudioDevice& d : inputs)
        present = present || d.id() == m_device.id();
    const bool defaultMoved = m_followsDefault && QMediaDevices::defaultAudioInput().id() != m_defaultId;
    if (!present || defaultMoved)
        stopSelf();
}

std::unique_ptr<AudioCapture> QtAudioBackend::createCapture()
{
    return std::make_unique<QtAudioCapture>();
}

QVector<AudioInputInfo> QtAudioBackend::inputDevices() const
{
    QVector<AudioInputInfo> list;
    const auto inputs = QMediaDevices::audioInputs();
    for (const QAudioDevice& d : inputs) {
        const QString uid = QString::fromUtf8(d.id());
        if (uid.isEmpty())
            continue;
        list.append({uid, d.description()});
    }
    return list;
}

std::shared_ptr<AudioBackend> makeSystemAudioBackend()
{
    return std::make_shared<QtAudioBackend>();
}

#include "QtAudioCapture.moc"
