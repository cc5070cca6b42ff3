#pragma once

#include <QObject>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>

enum class AudioSampleFormat { unknown, float32, int16, int32, uint8 };

struct AudioFormat {
    double sampleRate = 0;
    int channelCount = 0;
    AudioSampleFormat sampleFormat = AudioSampleFormat::float32;
    bool interleaved = false;
    bool operator==(const AudioFormat&) const = default;
};

// One tap buffer: non-interleaved float channels of frameLength samples each.
struct AudioBuffer {
    const float* const* channels = nullptr;
    int channelCount = 0;
    int frameLength = 0;
    double sampleRate = 0;
};

using AudioTap = std::function<void(const AudioBuffer&)>;

// One capture session on one input: the stand-in for an audio engine with its input node and
// tap. Made on the main thread; the tap runs on the capture's own thread.
class AudioCapture : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~AudioCapture() override = default;

    // Points the capture at the input with this UID before it starts; an unknown UID keeps the
    // system default.
    virtual void setInputDevice(const QString& uid) = 0;
    // The chosen input is not attached: the capture keeps the system default, and while it runs
    // on it, the chosen input's coming back is a configuration change.
    virtual void awaitInputDevice(const QString& uid) { Q_UNUSED(uid); }
    // Rate 0 and no channels when there is no usable input.
    virtual AudioFormat inputFormat() const = 0;
    virtual std::optional<AudioFormat> monoFormat(const AudioFormat& of) const
    {
        AudioFormat mono = of;
        mono.channelCount = 1;
        mono.sampleFormat = AudioSampleFormat::float32;
        return mono;
    }
    // With a one-channel format the tap receives channel 0 only; without one, every channel.
    virtual void installTap(int frames, std::optional<AudioFormat> format, AudioTap tap) = 0;
    virtual void removeTap() = 0;
    virtual bool prepareAndStart() = 0;
    virtual bool isRunning() const = 0;
    // Once it returns no tap call runs any more.
    virtual void stop() = 0;

signals:
    // The capture stopped itself because its input changed or failed (main thread).
    void configurationChanged();
};

struct AudioInputInfo {
    QString uid;
    QString name;
    bool operator==(const AudioInputInfo&) const = default;
};

// Says when the audio system's inputs change: one was added or removed, or the default moved.
class AudioInputsNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void changed();
};

// Makes captures and lists the inputs; production uses the desktop's audio system.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual std::unique_ptr<AudioCapture> createCapture() = 0;
    // Inputs in the audio system's order.
    virtual QVector<AudioInputInfo> inputDevices() const = 0;
    // On the main thread; none where the audio system does not say.
    virtual AudioInputsNotifier* inputsNotifier() { return nullptr; }
};

std::shared_ptr<AudioBackend> makeSystemAudioBackend();
