#pragma once

#include "orvale/platform/audio/AudioCapture.h"

#include <QAudioDevice>
#include <QPointer>

#include <memory>

class QThread;
class QMediaDevices;
class QtCaptureWorker;

// Captures from a desktop input through Qt Multimedia. The audio source lives on a thread of its
// own, so the tap never waits for the main thread.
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

private:
    void inputsChanged();
    void stopSelf();
    QAudioDevice currentDevice() const;

    QString m_uid;
    QAudioDevice m_device;
    bool m_followsDefault = true;
    QByteArray m_defaultId;
    bool m_running = false;
    QMediaDevices* m_devices = nullptr;
    QThread* m_thread = nullptr;
    QtCaptureWorker* m_worker = nullptr;
};

class QtAudioBackend : public AudioBackend {
public:
    std::unique_ptr<AudioCapture> createCapture() override;
    QVector<AudioInputInfo> inputDevices() const override;
};
