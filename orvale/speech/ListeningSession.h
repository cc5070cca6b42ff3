#pragma once

#include "orvale/platform/speech/SpeechEngine.h"

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class AudioBackend;
class AudioCapture;
struct AudioBuffer;
class Scheduler;

// One stretch of listening: a fresh capture on the chosen microphone, a recogniser for the
// language, and the request and task that the capture's tap feeds. Opened by a full begin,
// renewed with a new request and task on the same capture, closed at the end. The recogniser
// and dictation each keep one. Main thread only, except the tap, which runs on the capture's
// thread.
class ListeningSession : public QObject {
    Q_OBJECT
public:
    static constexpr int tapFrames = 1024;

    // What the tap delivers: the device's own channels, or channel 0 alone.
    enum class TapChannels { device, mono };

    explicit ListeningSession(QObject* parent = nullptr);
    ~ListeningSession() override;

    // Replaces the capture with a fresh one on the chosen microphone and makes a recogniser for
    // the language. False when none serves it or it is unavailable.
    bool open(SpeechBackend& speech, AudioBackend& audio, Scheduler& scheduler, const QString& selectedMicUID,
              const QString& localeId, const std::function<void(bool)>& setSuppressConfigChange);
    // The request that the tap feeds from now on.
    void setRequest(std::shared_ptr<RecognitionRequest> request);
    bool hasRequest() const;
    // On the tap's thread: the buffer goes to the current request, if any.
    void append(const AudioBuffer& buffer);
    // The capture delivers some audio at all.
    bool hasUsableInput() const;
    // Watches the capture's configuration, installs the tap, and hands each buffer's level to
    // onLevel on the main thread.
    void installTap(TapChannels channels, std::function<void()> onConfigurationChanged,
                    std::function<void(double)> onLevel);
    // A task on the current request; its handler runs on any thread.
    void startTask(RecognitionHandler handler);
    bool startCapture();
    // Ends the request and task and starts a task on the given request, on the same capture.
    // False, with no task, when the recogniser is unavailable.
    bool renew(std::shared_ptr<RecognitionRequest> request, RecognitionHandler handler);

    // Stops watching the configuration and ends the request and task.
    void endRecognition();
    // Stops the capture and removes its tap.
    void stopCapture();
    void close();

    bool isCaptureRunning() const;
    SpeechEngine* engine() const { return m_engine.get(); }

    // The level of one tap buffer: channel 0's RMS times 5, at most 1; none without float data.
    static std::optional<double> levelOf(const AudioBuffer& buffer);

private:
    void endRequestAndTask();

    std::shared_ptr<SpeechEngine> m_engine;
    mutable std::mutex m_requestLock;
    std::shared_ptr<RecognitionRequest> m_request;
    std::unique_ptr<RecognitionTask> m_task;
    std::unique_ptr<AudioCapture> m_capture;
    QMetaObject::Connection m_configurationChangeObserver;
};
