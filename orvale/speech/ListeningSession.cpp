/*
 * Runs the audio path from a capture to a recognition task: the tap appends each buffer to the
 * current request, startTask starts the engine on that same request, and the buffer's level is
 * queued back to the session's thread. The capture and engine come from open, and a request must
 * be set before startTask, which does nothing without one. The capture's thread and the main
 * thread share the request, so it is touched under m_requestLock. Closing ends recognition first
 * and the capture second.
 */
#include "orvale/speech/ListeningSession.h"

#include "orvale/platform/audio/AudioCapture.h"
#include "orvale/speech/AudioInputDevice.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

ListeningSession::ListeningSession(QObject* parent) : QObject(parent) {}

ListeningSession::~ListeningSession()
{
    // The tap and the task call into this object; neither may outlive it.
    close();
}

bool ListeningSession::open(SpeechBackend& speech, AudioBackend& audio, Scheduler& scheduler,
                            const QString& selectedMicUID, const QString& localeId,
                            const std::function<void(bool)>& setSuppressConfigChange)
{
    close();
    // Assignment alone would create the new capture while the old one still exists; the reset
    // destroys the old one first.
    m_capture.reset();
    m_capture = audio.createCapture();
    applySelectedMicrophone(this, setSuppressConfigChange, selectedMicUID, *m_capture, audio, scheduler);
    m_engine = speech.create(localeId);
    return m_engine && m_engine->isAvailable();
}

void ListeningSession::setRequest(std::shared_ptr<RecognitionRequest> request)
{
    std::lock_guard lock(m_requestLock);
    m_request = std::move(request);
}

bool ListeningSession::hasRequest() const
{
    std::lock_guard lock(m_requestLock);
    return m_request != nullptr;
}

void ListeningSession::append(const AudioBuffer& buffer)
{
    std::lock_guard lock(m_requestLock);
    if (m_request)
        m_request->append(buffer);
}

bool ListeningSession::hasUsableInput() const
{
    if (!m_capture)
        return false;
    const AudioFormat input = m_capture->inputFormat();
    return input.sampleRate > 0 && input.channelCount >= 1;
}

void ListeningSession::installTap(TapChannels channels, std::function<void()> onConfigurationChanged,
                                  std::function<void(double)> onLevel)
{
    if (!m_capture)
        return;
    std::optional<AudioFormat> format;
    if (channels == TapChannels::mono) {
        const AudioFormat input = m_capture->inputFormat();
        // A one-channel input keeps its own format; any other count asks the capture for a mono
        // one. In device mode the format stays empty.
        format = input.channelCount == 1 ? std::optional<AudioFormat>(input) : m_capture->monoFormat(input);
    }
    m_configurationChangeObserver = connect(m_capture.get(), &AudioCapture::configurationChanged, this,
                                            std::move(onConfigurationChanged));
    m_capture->removeTap();
    QPointer<ListeningSession> self(this);
    m_capture->installTap(tapFrames, format,
                          [this, self, onLevel = std::move(onLevel)](const AudioBuffer& buffer) {
                              append(buffer);
                              const auto level = levelOf(buffer);
                              if (!level)
                                  return;
                              // This runs on the capture's thread, so the level is queued, and
                              // self is tested when the queued call runs.
                              QMetaObject::invokeMethod(
                                  this,
                                  [self, onLevel, value = *level]() {
                                      if (self && onLevel)
                                          onLevel(value);
                                  },
                                  Qt::QueuedConnection);
                          });
}

void ListeningSession::startTask(RecognitionHandler handler)
{
    std::shared_ptr<RecognitionRequest> request;
    {
        // The copy keeps the request alive and releases the lock before the engine is called, so
        // the tap need not wait while a task starts.
        std::lock_guard lock(m_requestLock);
        request = m_request;
    }
    if (!m_engine || !request)
        return;
    m_task = m_engine->startTask(std::move(request), std::move(handler));
}

bool ListeningSession::startCapture()
{
    return m_capture && m_capture->prepareAndStart();
}

bool ListeningSession::renew(std::shared_ptr<RecognitionRequest> request, RecognitionHandler handler)
{
    endRequestAndTask();
    // The tap feeds the new request from here on, even when the check below returns false and no
    // task starts.
    setRequest(std::move(request));
    if (!m_engine || !m_engine->isAvailable())
        return false;
    startTask(std::move(handler));
    return true;
}

void ListeningSession::endRequestAndTask()
{
    {
        // Ending and dropping the request under one lock keeps the tap from appending to it after
        // endAudio.
        std::lock_guard lock(m_requestLock);
        if (m_request)
            m_request->endAudio();
        m_request.reset();
    }
    if (m_task)
        m_task->cancel();
    m_task.reset();
}

void ListeningSession::endRecognition()
{
    if (m_configurationChangeObserver) {
        QObject::disconnect(m_configurationChangeObserver);
        m_configurationChangeObserver = {};
    }
    endRequestAndTask();
}

void ListeningSession::stopCapture()
{
    if (!m_capture)
        return;
    if (m_capture->isRunning())
        m_capture->stop();
    // Also done when the capture is not running, since a tap can be installed without a successful
    // start.
    m_capture->removeTap();
}

void ListeningSession::close()
{
    endRecognition();
    stopCapture();
}

bool ListeningSession::isCaptureRunning() const
{
    return m_capture && m_capture->isRunning();
}

std::optional<double> ListeningSession::levelOf(const AudioBuffer& buffer)
{
    if (!buffer.channels || buffer.channelCount < 1 || !buffer.channels[0])
        return std::nullopt;
    const int n = std::max(0, buffer.frameLength);
    float sum = 0.0f;
    for (int i = 0; i < n; ++i)
        sum += buffer.channels[0][i] * buffer.channels[0][i];
    // A steady 0.1 has an RMS of 0.1 and gives 0.5; from 0.2 up the level is 1. With no frames the
    // divisor is 1, so the result is 0, not NaN.
    const float rms = std::sqrt(sum / float(std::max(n, 1)));
    return double(std::min(rms * 5.0f, 1.0f));
}
