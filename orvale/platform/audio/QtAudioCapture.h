#pragma once

#include "orvale/platform/audio/AudioCapture.h"

#include <QAudioDevice>
#include <QPointer>

#include <memory>

class QThread;
class QTimer;
class QMediaDevices;
class QtCaptureWorker;

// Captures from a desktop input through Qt Multimedia. The audio source lives on a thread of its
// own, so the tap never waits for the main thread. It stops itself and reports a configuration
// change when its source goes away, when the server's default source moves while it follows the
// default, or when no audio has arrived for a second.
class QtAudioCapture : public AudioCapture {
    Q_OBJECT
public:
    explicit QtAudioCapture(QObject* parent = nullptr);
    ~QtAudioCapture() override;

    void setInputDevice(const QString& uid) override;
    AudioFormat inputFormat() const override;
    void installTap(int frames, std::optional<AudioFormat> format, AudioTap tap) override;
    void removeTap() override;
    bool prepareAndStart() override;
    bool isRunning() const override { return m_running; }
    void stop() override;

    // How long a running capture may deliver nothing before it counts as lost.
    static constexpr int stallMilliseconds = 1000;

private:
    void inputsChanged();
    void checkStalled();
    void stopSelf();
    QAudioDevice currentDevice() const;
    QByteArray defaultSourceId() const;

    QString m_uid;
    QAudioDevice m_device;
    bool m_followsDefault = true;
    QByteArray m_defaultId;
    bool m_running = false;
    QMediaDevices* m_devices = nullptr;
    QTimer* m_stallTimer = nullptr;
    QThread* m_thread = nullptr;
    QtCaptureWorker* m_worker = nullptr;
};

class QtAudioBackend : public AudioBackend {
public:
    std::unique_ptr<AudioCapture> createCapture() override;
    QVector<AudioInputInfo> inputDevices() const override;
    AudioInputsNotifier* inputsNotifier() override;

private:
    std::unique_ptr<AudioInputsNotifier> m_notifier;
};
