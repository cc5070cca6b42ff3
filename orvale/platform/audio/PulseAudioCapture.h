#pragma once

#include "orvale/platform/audio/AudioCapture.h"
#include "orvale/platform/audio/Mixdown.h"

#include <QByteArray>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

class QTimer;
struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;
struct pa_source_info;
struct pa_server_info;

// Captures from a source of the sound server (PulseAudio, or PipeWire's pulse server) through
// libpulse. Each capture has its own connection and its own libpulse thread, on which the tap
// runs; a capture made after the server restarted talks to the new server. It stops itself and
// reports a configuration change when its stream fails, the server goes away, its source goes
// away, the server's default source moves while it follows the default, the chosen source comes
// back while it serves on the default in its place, or no audio has arrived for a second.
class PulseAudioCapture : public AudioCapture {
    Q_OBJECT
public:
    explicit PulseAudioCapture(QObject* parent = nullptr);
    ~PulseAudioCapture() override;

    void setInputDevice(const QString& uid) override;
    void awaitInputDevice(const QString& uid) override;
    AudioFormat inputFormat() const override;
    void installTap(int frames, std::optional<AudioFormat> format, AudioTap tap) override;
    void removeTap() override;
    bool prepareAndStart() override;
    bool isRunning() const override { return m_running; }
    void stop() override;

    // How long a running capture may deliver nothing before it counts as lost.
    static constexpr int stallMilliseconds = 1000;

private:
    struct Source {
        QByteArray name;
        double sampleRate = 0;
        int channelCount = 0;
        bool isDefault = false;
    };
    struct MainloopFree {
        void operator()(pa_threaded_mainloop* loop) const;
    };
    struct ContextFree {
        void operator()(pa_context* context) const;
    };
    struct StreamFree {
        void operator()(pa_stream* stream) const;
    };

    // These three run on the main thread with the loop's lock held.
    bool connectLocked() const;
    std::optional<Source> sourceLocked(const QByteArray& name) const;
    std::optional<Source> chosenSourceLocked() const;
    QByteArray defaultSourceLocked() const;
    void stopStreamLocked();

    // On libpulse's thread.
    static void onContextState(pa_context* context, void* self);
    static void onStreamState(pa_stream* stream, void* self);
    static void onRead(pa_stream* stream, size_t bytes, void* self);
    static void onEvent(pa_context* context, int type, uint32_t index, void* self);
    static void onServerInfo(pa_context* context, const pa_server_info* info, void* self);
    static void onAddedSource(pa_context* context, const pa_source_info* info, int eol, void* self);
    void failLocked();

    void checkStalled();
    void stopSelf(quint64 generation);

    QString m_uid;
    bool m_running = false;
    QTimer* m_stallTimer = nullptr;

    std::unique_ptr<pa_threaded_mainloop, MainloopFree> m_loop;
    // A context that failed is replaced at the next use.
    mutable std::unique_ptr<pa_context, ContextFree> m_context;

    // Guarded by the loop's lock.
    std::unique_ptr<pa_stream, StreamFree> m_stream;
    QByteArray m_defaultAtStart;
    bool m_followsDefault = true;
    // The chosen source, while the default stands in for it.
    QByteArray m_awaitedSource;
    quint64 m_generation = 0;
    bool m_failurePosted = false;
    int m_tapFrames = 1024;
    bool m_monoOnly = true;
    bool m_tapChanged = true;
    AudioTap m_tap;
    int m_channels = 0;
    double m_sampleRate = 0;
    TapChunker m_chunker;
    std::vector<char> m_pending;
    std::vector<float> m_floats;

    // When audio last arrived; read on the main thread.
    std::atomic<qint64> m_lastAudioAt{0};
};

// The desktop's audio system as the sound server tells it.
class PulseAudioBackend : public AudioBackend {
public:
    PulseAudioBackend();
    std::unique_ptr<AudioCapture> createCapture() override;
    QVector<AudioInputInfo> inputDevices() const override;
    AudioInputsNotifier* inputsNotifier() override;

private:
    std::unique_ptr<AudioInputsNotifier> m_notifier;
};
