#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QVector>

#include <functional>
#include <optional>

class AudioBackend;
class AudioCapture;
class Scheduler;

// One microphone of the machine.
struct AudioInputDevice {
    quint32 id = 0;
    QString uid;
    QString name;

    bool operator==(const AudioInputDevice&) const = default;

    // Input devices in the audio system's order; read anew at every call.
    static QVector<AudioInputDevice> availableInputDevices();
    static QVector<AudioInputDevice> availableInputDevices(const AudioBackend& backend);
    static std::optional<quint32> deviceID(const QString& uid);
    static std::optional<quint32> deviceID(const QString& uid, const AudioBackend& backend);
    // A stable number for a device UID (the audio system here has no device numbers).
    static quint32 idForUid(const QString& uid);
};

size_t qHash(const AudioInputDevice& device, size_t seed = 0);

// Points a freshly made capture at the microphone that selectedMicUID names. When it switches,
// the owner ignores configuration changes for the next second; when that microphone is not
// attached, the capture keeps the default and waits for it.
void applySelectedMicrophone(QObject* owner, const std::function<void(bool)>& setSuppressConfigChange,
                             const QString& selectedMicUID, AudioCapture& capture,
                             const AudioBackend& devices, Scheduler& scheduler);
