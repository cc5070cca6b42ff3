#pragma once

#include "orvale/platform/audio/AudioCapture.h"
#include "orvale/platform/audio/Mixdown.h"
#include "orvale/platform/audio/WavFile.h"

#include <QPointer>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

// What a file-fed capture does once the file is used up.
enum class FileAudioEnd { silence, hold, deviceLost };
// Real-time pacing on a thread of its own, or buffers delivered only when the driver pumps.
enum class FileAudioPacing { realtime, lockstep };

// Feeds a decoded file to the tap as if it came from a microphone (tests and benchmarks).
class FileAudioCapture : public AudioCapture {
    Q_OBJECT
public:
    FileAudioCapture(std::shared_ptr<const WavAudio> audio, FileAudioPacing pacing, double speed = 1.0,
                     QObject* parent = nullptr);
    ~FileAudioCapture() override;

    void setInputDevice(const QString& uid) override { m_selectedUid = uid; }
    QString selectedInputDevice() const { return m_selectedUid; }
    void awaitInputDevice(const QString& uid) override { m_awaitedUid = uid; }
    QString awaitedInputDevice() const { return m_awaitedUid; }
    AudioFormat inputFormat() const override;
    void installTap(int frames, std::optional<AudioFormat> format, AudioTap tap) override;
    void removeTap() override;
    bool prepareAndStart() override;
    bool isRunning() const override { return m_running; }
    void stop() override;

    void setEndBehaviour(FileAudioEnd end) { m_end = end; }
    void failNextStarts(int count) { m_failStarts = count; }
    void setReportsNoInput(bool value) { m_noInput = value; }
    // Emits configurationChanged (after stopping) once this frame has been delivered.
    void setConfigurationChangeAtFrame(qint64 frame) { m_changeAtFrame = frame; }
    // Starts reading at this frame of the file (the next capture of a restart goes on from here).
    void setStartFrame(qint64 frame) { m_position = frame; }

    // Lockstep: delivers count tap buffers synchronously on the calling thread.
    void pump(int count);
    qint64 position() const { return m_position; }
    bool atEnd() const;
    double secondsDelivered() const;

private:
    void deliverOne();
    void runRealtime();
    void loseDevice();

    std::shared_ptr<const WavAudio> m_audio;
    FileAudioPacing m_pacing;
    double m_speed;
    QString m_selectedUid;
    QString m_awaitedUid;
    FileAudioEnd m_end = FileAudioEnd::silence;
    int m_failStarts = 0;
    bool m_noInput = false;
    qint64 m_changeAtFrame = -1;
    std::atomic<bool> m_running{false};
    std::atomic<qint64> m_position{0};
    qint64 m_delivered = 0;
    std::mutex m_tapMutex;
    AudioTap m_tap;
    int m_tapFrames = 1024;
    bool m_monoOnly = true;
    TapChunker m_chunker;
    std::vector<float> m_scratch;
    std::thread m_thread;
    std::atomic<bool> m_quit{false};
};

// Hands out file-fed captures that all read one file, continuing where the last one stopped.
class FileAudioBackend : public AudioBackend {
public:
    FileAudioBackend(std::shared_ptr<const WavAudio> audio, FileAudioPacing pacing, double speed = 1.0);
    std::unique_ptr<AudioCapture> createCapture() override;
    QVector<AudioInputInfo> inputDevices() const override { return m_devices; }
    void setInputDevices(QVector<AudioInputInfo> devices) { m_devices = std::move(devices); }

    FileAudioCapture* current() const { return m_current.data(); }
    int capturesMade() const { return m_made; }
    // Applied to every capture made from now on.
    void failNextStarts(int count) { m_failStarts = count; }
    void setEndBehaviour(FileAudioEnd end) { m_end = end; }
    void setReportsNoInput(bool value) { m_noInput = value; }
    AudioInputsNotifier* inputsNotifier() override { return &m_notifier; }
    // As the audio system does when an input is added or removed.
    void announceInputsChanged() { emit m_notifier.changed(); }

private:
    std::shared_ptr<const WavAudio> m_audio;
    FileAudioPacing m_pacing;
    double m_speed;
    bool m_noInput = false;
    QVector<AudioInputInfo> m_devices{{QStringLiteral("file"), QStringLiteral("Audio file")}};
    QPointer<FileAudioCapture> m_current;
    qint64 m_lastPosition = 0;
    int m_made = 0;
    int m_failStarts = 0;
    FileAudioEnd m_end = FileAudioEnd::silence;
    AudioInputsNotifier m_notifier;
};
