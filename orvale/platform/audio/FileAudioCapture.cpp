/*
 * Plays decoded samples into a tap in fixed-size buffers, either from a thread that keeps time or
 * whenever pump is called. Both routes go through deliverOne, which copies frames at the current
 * position, advances it and hands them to the chunker. The tap has to be installed before the
 * start, since the chunker takes its buffer size and channel choice then. A lost device clears the
 * running flag and queues the change signal, while the backend carries the position over to the
 * next capture.
 */
#include "orvale/platform/audio/FileAudioCapture.h"

#include <chrono>

FileAudioCapture::FileAudioCapture(std::shared_ptr<const WavAudio> audio, FileAudioPacing pacing,
                                   double speed, QObject* parent)
    : AudioCapture(parent), m_audio(std::move(audio)), m_pacing(pacing), m_speed(speed > 0 ? speed : 1.0)
{
}

FileAudioCapture::~FileAudioCapture()
{
    // Joins the thread first, as destroying a joinable std::thread ends the program.
    stop();
}

AudioFormat FileAudioCapture::inputFormat() const
{
    if (m_noInput || !m_audio || m_audio->sampleRate <= 0)
        return {};
    return {m_audio->sampleRate, m_audio->channelCount, AudioSampleFormat::float32, false};
}

void FileAudioCapture::installTap(int frames, std::optional<AudioFormat> format, AudioTap tap)
{
    std::lock_guard lock(m_tapMutex);
    m_tapFrames = frames;
    m_monoOnly = format && format->channelCount == 1;
    m_tap = std::move(tap);
}

void FileAudioCapture::removeTap()
{
    std::lock_guard lock(m_tapMutex);
    m_tap = {};
}

bool FileAudioCapture::prepareAndStart()
{
    if (m_running)
        return true;
    if (m_failStarts > 0) {
        --m_failStarts;
        return false;
    }
    if (inputFormat().sampleRate <= 0)
        return false;
    // Configured before the thread exists, because the thread pushes into the chunker at once.
    // After a lost device the finished thread stays joinable, so stop() must come before another
    // realtime start.
    m_chunker.configure(m_tapFrames, m_audio->channelCount, m_monoOnly, m_audio->sampleRate);
    m_running = true;
    if (m_pacing == FileAudioPacing::realtime) {
        m_quit = false;
        m_thread = std::thread([this]() { runRealtime(); });
    }
    return true;
}

void FileAudioCapture::stop()
{
    m_running = false;
    m_quit = true;
    if (m_thread.joinable())
        m_thread.join();
}

bool FileAudioCapture::atEnd() const
{
    return !m_audio || m_position >= m_audio->frameCount();
}

double FileAudioCapture::secondsDelivered() const
{
    return m_audio && m_audio->sampleRate > 0 ? double(m_position) / m_audio->sampleRate : 0;
}

void FileAudioCapture::deliverOne()
{
    const int channels = std::max(1, m_audio->channelCount);
    AudioTap tap;
    {
        // The tap is copied so that it runs without the lock held, and may itself install or
        // remove a tap.
        std::lock_guard lock(m_tapMutex);
        tap = m_tap;
    }
    const qint64 total = m_audio->frameCount();
    const qint64 start = m_position;
    const qint64 available = std::max<qint64>(0, std::min<qint64>(m_tapFrames, total - start));
    // Zeros pad a short last buffer: with 2500 frames and buffers of 1024, the third carries 452
    // real frames and 572 of silence, and the position ends at 3072.
    m_scratch.assign(size_t(m_tapFrames) * size_t(channels), 0.0f);
    if (available > 0) {
        std::copy_n(m_audio->samples.begin() + start * channels, available * channels, m_scratch.begin());
    } else if (m_end == FileAudioEnd::hold) {
        return;
    } else if (m_end == FileAudioEnd::deviceLost) {
        loseDevice();
        return;
    }
    m_position = start + m_tapFrames;
    m_chunker.push(m_scratch.data(), m_tapFrames, tap);
    // Checked after delivery, so the buffer holding the frame still goes out: frame 1500 with
    // buffers of 1024 triggers at 2048. Resetting to -1 makes it happen once.
    if (m_changeAtFrame >= 0 && m_position >= m_changeAtFrame) {
        m_changeAtFrame = -1;
        loseDevice();
    }
}

void FileAudioCapture::loseDevice()
{
    m_running = false;
    QPointer<FileAudioCapture> self(this);
    // Queued because this may run on the capture thread; the signal is then emitted on the
    // object's own thread.
    QMetaObject::invokeMethod(
        this,
        [self]() {
            if (self)
                emit self->configurationChanged();
        },
        Qt::QueuedConnection);
}

void FileAudioCapture::pump(int count)
{
    for (int i = 0; i < count && m_running; ++i)
        deliverOne();
}

void FileAudioCapture::runRealtime()
{
    using clock = std::chrono::steady_clock;
    const auto begin = clock::now();
    const qint64 first = m_position;
    while (!m_quit && m_running) {
        // Deadlines count from the start, so one late buffer doesn't delay the rest. At 16000 Hz
        // and speed 2, a buffer of 1024 frames takes 32 ms.
        const double seconds = double(m_position - first) / m_audio->sampleRate / m_speed;
        std::this_thread::sleep_until(begin + std::chrono::microseconds(qint64(seconds * 1e6)));
        if (m_quit)
            break;
        deliverOne();
    }
}

FileAudioBackend::FileAudioBackend(std::shared_ptr<const WavAudio> audio, FileAudioPacing pacing,
                                   double speed)
    : m_audio(std::move(audio)), m_pacing(pacing), m_speed(speed)
{
}

std::unique_ptr<AudioCapture> FileAudioBackend::createCapture()
{
    if (m_current)
        m_lastPosition = m_current->position();
    auto capture = std::make_unique<FileAudioCapture>(m_audio, m_pacing, m_speed);
    capture->setStartFrame(m_lastPosition);
    capture->setEndBehaviour(m_end);
    capture->setReportsNoInput(m_noInput);
    // Each new capture takes one failure, so a count of 3 makes the next three captures each fail
    // their first start.
    if (m_failStarts > 0) {
        capture->failNextStarts(1);
        --m_failStarts;
    }
    m_current = capture.get();
    ++m_made;
    return capture;
}
