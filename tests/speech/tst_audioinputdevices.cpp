/*
 * Runs the microphone list and the microphone switch against a file-backed audio backend whose
 * inputs are set by the test, so no real device takes part. A test builds a backend, takes a
 * capture from it and passes both to applySelectedMicrophone with an Owner and a hand-moved clock.
 * The switch answers through the Owner's setter, and moving the clock shows when the suppression
 * flag falls again.
 */
#include "orvale/platform/audio/FileAudioCapture.h"
#include "orvale/speech/AudioInputDevice.h"
#include "orvale/speech/ManualScheduler.h"

#include <QTest>

// The microphone list and the input-device switch, on a listed set of inputs.
class AudioInputDevicesTest : public QObject {
    Q_OBJECT
private slots:
    void listAndLookUp();
    void equalNamesAreDifferentDevices();
    void switchToSelectedDevice_data();
    void switchToSelectedDevice();
    void firstResetClearsSuppressionAfterOneSecond();
};

namespace {

struct Owner : QObject {
    bool suppress = false;
    int changes = 0;
    std::function<void(bool)> setter()
    {
        // The function holds a bare this, so the Owner must outlive any call of it, delayed ones
        // included.
        return [this](bool v) {
            changes += suppress != v;
            suppress = v;
        };
    }
};

std::shared_ptr<FileAudioBackend> backendWith(QVector<AudioInputInfo> inputs)
{
    // Only the format is filled in: these tests choose devices and pump no sound.
    auto audio = std::make_shared<WavAudio>();
    audio->sampleRate = 16000;
    audio->channelCount = 1;
    auto backend = std::make_shared<FileAudioBackend>(audio, FileAudioPacing::lockstep);
    backend->setInputDevices(std::move(inputs));
    return backend;
}

} // namespace

void AudioInputDevicesTest::listAndLookUp()
{
    const auto none = backendWith({});
    QVERIFY(AudioInputDevice::availableInputDevices(*none).isEmpty());
    QVERIFY(!AudioInputDevice::deviceID(QStringLiteral("usb-mic"), *none));

    const auto two = backendWith({{"builtin", "Built-in microphone"}, {"usb-mic", "USB microphone"}});
    const auto list = AudioInputDevice::availableInputDevices(*two);
    QCOMPARE(list.size(), 2);
    QCOMPARE(list[1].uid, QStringLiteral("usb-mic"));
    QCOMPARE(list[1].name, QStringLiteral("USB microphone"));
    QCOMPARE(AudioInputDevice::deviceID(QStringLiteral("usb-mic"), *two), list[1].id);
    // The id follows from the uid alone; idForUid gets no backend to ask.
    QCOMPARE(list[0].id, AudioInputDevice::idForUid(QStringLiteral("builtin")));
}

void AudioInputDevicesTest::equalNamesAreDifferentDevices()
{
    const auto backend = backendWith({{"mic-a", "Headset"}, {"mic-b", "Headset"}});
    const auto list = AudioInputDevice::availableInputDevices(*backend);
    QCOMPARE(list.size(), 2);
    QVERIFY(list[0] != list[1]);
    // Unequal values may in general share a hash. This pair must not, which a hash of the name
    // alone would fail.
    QVERIFY(qHash(list[0]) != qHash(list[1]));
}

void AudioInputDevicesTest::switchToSelectedDevice_data()
{
    QTest::addColumn<QString>("selected");
    QTest::addColumn<bool>("switches");
    // An empty choice means the default input: nothing is switched and nothing is waited for.
    QTest::newRow("system default") << QString() << false;
    QTest::newRow("unplugged microphone") << "gone-mic" << false;
    QTest::newRow("attached microphone") << "usb-mic" << true;
}

void AudioInputDevicesTest::switchToSelectedDevice()
{
    QFETCH(QString, selected);
    QFETCH(bool, switches);
    const auto backend = backendWith({{"builtin", "Built-in microphone"}, {"usb-mic", "USB microphone"}});
    ManualScheduler clock;
    Owner owner;
    auto capture = backend->createCapture();
    applySelectedMicrophone(&owner, owner.setter(), selected, *capture, *backend, clock);
    // Checked before the clock moves, so the flag has to go up within the call itself.
    QCOMPARE(owner.suppress, switches);
    const auto& file = static_cast<FileAudioCapture&>(*capture);
    QCOMPARE(file.selectedInputDevice(), switches ? selected : QString());
    // A chosen microphone that is not attached is waited for.
    QCOMPARE(file.awaitedInputDevice(), !switches ? selected : QString());
    clock.advance(1.0);
    QVERIFY(!owner.suppress);
}

void AudioInputDevicesTest::firstResetClearsSuppressionAfterOneSecond()
{
    const auto backend = backendWith({{"usb-mic", "USB microphone"}});
    ManualScheduler clock;
    Owner owner;
    auto first = backend->createCapture();
    applySelectedMicrophone(&owner, owner.setter(), QStringLiteral("usb-mic"), *first, *backend, clock);
    clock.advance(0.6);
    auto second = backend->createCapture();
    applySelectedMicrophone(&owner, owner.setter(), QStringLiteral("usb-mic"), *second, *backend, clock);
    // Raised at 0 s and switched again at 0.6 s. The first reset, due at 1.0 s, still clears the
    // flag, although the second switch is then only 0.4 s old.
    QVERIFY(owner.suppress);
    clock.advance(0.4);
    QVERIFY(!owner.suppress);
}

QTEST_GUILESS_MAIN(AudioInputDevicesTest)
#include "tst_audioinputdevices.moc"
