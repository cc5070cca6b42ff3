/*
 * Lists the microphones an AudioBackend reports, finds one by its UID and points a capture at the
 * chosen one. Lookup goes through the same filtered list as the listing, and
 * applySelectedMicrophone() uses it just to learn whether the microphone is attached. The
 * overloads without a backend make a system one for that single call.
 */
#include "orvale/speech/AudioInputDevice.h"

#include "orvale/platform/audio/AudioCapture.h"
#include "orvale/speech/Scheduler.h"

#include <QPointer>

quint32 AudioInputDevice::idForUid(const QString& uid)
{
    // 32-bit FNV-1a over the UTF-8 bytes; unsigned overflow wraps, as the hash expects. No seed is
    // involved, so a UID gives the same number in every run.
    quint32 hash = 2166136261u;
    for (const char byte : uid.toUtf8()) {
        hash ^= quint8(byte);
        hash *= 16777619u;
    }
    return hash;
}

QVector<AudioInputDevice> AudioInputDevice::availableInputDevices(const AudioBackend& backend)
{
    QVector<AudioInputDevice> list;
    // Lookup and selection work by UID, so a device without one could not be chosen and is left
    // out.
    for (const AudioInputInfo& info : backend.inputDevices())
        if (!info.uid.isEmpty())
            list.append({idForUid(info.uid), info.uid, info.name});
    return list;
}

QVector<AudioInputDevice> AudioInputDevice::availableInputDevices()
{
    return availableInputDevices(*makeSystemAudioBackend());
}

std::optional<quint32> AudioInputDevice::deviceID(const QString& uid, const AudioBackend& backend)
{
    for (const AudioInputDevice& d : availableInputDevices(backend))
        if (d.uid == uid)
            return d.id;
    return std::nullopt;
}

std::optional<quint32> AudioInputDevice::deviceID(const QString& uid)
{
    return deviceID(uid, *makeSystemAudioBackend());
}

size_t qHash(const AudioInputDevice& device, size_t seed)
{
    // Uses the same three fields that operator== compares, so equal devices hash alike.
    return qHashMulti(seed, device.id, device.uid, device.name);
}

void applySelectedMicrophone(QObject* owner, const std::function<void(bool)>& setSuppressConfigChange,
                             const QString& selectedMicUID, AudioCapture& capture,
                             const AudioBackend& devices, Scheduler& scheduler)
{
    if (selectedMicUID.isEmpty())
        return;
    if (!AudioInputDevice::deviceID(selectedMicUID, devices)) {
        // Unplugged: the default serves meanwhile, and the chosen one plugged back is a change.
        capture.awaitInputDevice(selectedMicUID);
        return;
    }
    // Raised before the switch, so a configuration change that the switch itself causes is already
    // ignored.
    setSuppressConfigChange(true);
    capture.setInputDevice(selectedMicUID);
    // The callback may reach into the owner, so the delayed step first checks that the owner still
    // exists.
    QPointer<QObject> weakOwner(owner);
    scheduler.post(1.0, owner, [weakOwner, setSuppressConfigChange]() {
        if (weakOwner)
            setSuppressConfigChange(false);
    });
}
