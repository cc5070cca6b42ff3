#pragma once

#include "orvale/platform/audio/AudioCapture.h"

#include <QObject>
#include <QString>
#include <QVector>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_server_info;
struct pa_source_info;

// Asks the sound server (PulseAudio, or PipeWire's pulse server) which microphones exist and which
// source is the default, and follows both as they change. Qt's own device list does not follow them here.
// Lives on the main thread; the server is answered on libpulse's own thread. A watcher that loses
// the server (a restart) connects again as soon as it is back.
class PulseAudioWatcher : public QObject {
    Q_OBJECT
public:
    struct Snapshot {
        bool connected = false;
        QString defaultSource;
        QVector<AudioInputInfo> sources;
    };

    explicit PulseAudioWatcher(QObject* parent = nullptr);
    ~PulseAudioWatcher() override;

    // The process's watcher, made at first use on the main thread.
    static PulseAudioWatcher& shared();

    // What the server said last; waits a little for its first answer.
    Snapshot snapshot();

    // Whether the server's source is a microphone to offer: a monitor of an output, which
    // PulseAudio and PipeWire both mark, is not.
    static bool isMicrophone(const pa_source_info& info);

signals:
    // Sources were added or removed, or the default source changed (main thread).
    void changed();

private:
    struct MainloopFree {
        void operator()(pa_threaded_mainloop* loop) const;
    };
    struct ContextFree {
        void operator()(pa_context* context) const;
    };

    void connectToServer();
    void reconnectLater();
    void refresh();
    void publish();
    static void onState(pa_context* context, void* self);
    static void onEvent(pa_context* context, int type, uint32_t index, void* self);
    static void onServerInfo(pa_context* context, const pa_server_info* info, void* self);
    static void onSourceInfo(pa_context* context, const pa_source_info* info, int eol, void* self);

    std::unique_ptr<pa_threaded_mainloop, MainloopFree> m_loop;
    std::unique_ptr<pa_context, ContextFree> m_context;

    std::mutex m_mutex;
    std::condition_variable m_answered;
    Snapshot m_state;
    QVector<AudioInputInfo> m_collecting;
    bool m_failed = false;
    // Set once a server that was connected went away: from then on it is tried again.
    std::atomic<bool> m_retrying = false;
    bool m_haveSources = false;
    bool m_haveServer = false;
};
