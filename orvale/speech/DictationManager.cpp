/*
 * Runs dictation: it asks for permission, opens a listening session and passes text, segment
 * starts and audio levels on. start() leads to startRecognitionSession() once nothing is refused;
 * errors and audio configuration changes go through restartSession(), which closes the session and
 * opens another after a delay. Two counters discard late work: m_permissionChainToken for
 * permission answers, m_sessionGeneration for queued text and delayed restarts.
 */
#include "orvale/speech/DictationManager.h"

#include "orvale/core/NotchSettings.h"
#include "orvale/core/ObservableAssign.h"
#include "orvale/platform/audio/AudioCapture.h"
#include "orvale/platform/speech/SpeechEngine.h"
#include "orvale/speech/AudioInputDevice.h"
#include "orvale/speech/Scheduler.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

DictationManager::DictationManager(NotchSettings& settings, Parts parts, QObject* parent)
    : QObject(parent), m_settings(settings), m_parts(std::move(parts))
{
}

DictationManager::~DictationManager()
{
    // The tap and the task call into this object; neither may outlive it.
    tearDownSession();
}

void DictationManager::setParts(Parts parts)
{
    m_parts = std::move(parts);
}

// Fills only the gaps, so parts that were handed in are kept.
void DictationManager::ensureParts()
{
    if (!m_parts.scheduler)
        m_parts.scheduler = std::make_shared<QtScheduler>();
    if (!m_parts.audio)
        m_parts.audio = makeSystemAudioBackend();
    if (!m_parts.speech)
        m_parts.speech = makeDictationSpeechBackend();
}

Scheduler& DictationManager::scheduler()
{
    if (!m_parts.scheduler)
        m_parts.scheduler = std::make_shared<QtScheduler>();
    return *m_parts.scheduler;
}

void DictationManager::setIsRecording(bool recording)
{
    assignAndNotify(this, m_isRecording, recording, &DictationManager::isRecordingChanged);
}

void DictationManager::pushAudioLevel(double level)
{
    m_audioLevels.append(level);
    emit audioLevelsChanged();
    // The signal goes out after the append and after each removal, so a listener can briefly see
    // levelCount + 1 entries.
    while (m_audioLevels.size() > levelCount) {
        m_audioLevels.removeFirst();
        emit audioLevelsChanged();
    }
}

void DictationManager::setOnTextUpdate(std::function<void(const QString&)> callback)
{
    m_onTextUpdate = std::move(callback);
    emit onTextUpdateChanged();
}

void DictationManager::setOnNewSegment(std::function<void()> callback)
{
    m_onNewSegment = std::move(callback);
    emit onNewSegmentChanged();
}

void DictationManager::setSuppressConfigChange(bool value)
{
    assignAndNotify(this, m_suppressConfigChange, value, &DictationManager::suppressConfigChangeChanged);
}

bool DictationManager::isAudioEngineRunning() const
{
    return m_session.isCaptureRunning();
}

bool DictationManager::hasModelFor(const QString& localeId)
{
    if (!m_parts.speech)
        m_parts.speech = makeDictationSpeechBackend();
    return m_parts.speech->servesLocale(localeId);
}

// m_isRecording turns true only when capture starts, so a second start() during the permission
// questions gets past this check. It takes a new token, which makes the first chain's answer
// stale.
void DictationManager::start()
{
    if (m_isRecording)
        return;
    tearDownSession();
    ++m_sessionGeneration;
    emit sessionGenerationChanged();
    const quint64 token = ++m_permissionChainToken;
    SpeechPermissions::requestMicrophoneThenSpeech(
        this, [this, token]() { return token == m_permissionChainToken; },
        [this](std::optional<SpeechPermissions::Pane> refused) {
            if (!refused)
                startRecognitionSession();
        });
}

void DictationManager::stop()
{
    // A permission answer still on its way starts nothing now.
    ++m_permissionChainToken;
    // Cleared before the teardown, so an error or configuration change that arrives from here on
    // does not restart the session.
    setIsRecording(false);
    tearDownSession();
}

void DictationManager::tearDownSession()
{
    m_session.close();
}

// Serves the first start and every restart. Each early exit clears the recording flag, so a
// restart that fails ends dictation rather than leaving it marked as running.
void DictationManager::startRecognitionSession()
{
    ensureParts();
    NotchSettings& store = m_settings;
    if (!m_session.open(*m_parts.speech, *m_parts.audio, *m_parts.scheduler, store.selectedMicUID(),
                        store.speechLocale(), [this](bool value) { setSuppressConfigChange(value); })) {
        setIsRecording(false);
        return;
    }

    // The general model alone: no page text, no hint words.
    auto request = m_session.engine()->makeRequest();
    request->setShouldReportPartialResults(true);
    m_session.setRequest(std::move(request));
    if (!m_session.hasUsableInput()) {
        setIsRecording(false);
        return;
    }
    // A restart makes a new capture, so the tap feeds the request of its own session only.
    m_session.installTap(
        ListeningSession::TapChannels::device, [this]() { configurationChanged(); },
        [this](double level) { pushAudioLevel(level); });

    // Called for restarts too, and before the task starts, so the listener hears of the new
    // segment ahead of its text.
    if (m_onNewSegment)
        m_onNewSegment();

    // Copied now and carried with each text, so handleText() can tell whether a later start() has
    // taken over.
    const qint64 generation = m_sessionGeneration;
    // Runs on the engine's thread. A cancelled task reports nothing more, and queued calls die
    // with this object.
    m_session.startTask([this, generation](std::optional<QString> text,
                                           std::optional<RecognitionError> error) {
        if (text)
            QMetaObject::invokeMethod(
                this, [this, generation, t = *text]() { handleText(generation, t); }, Qt::QueuedConnection);
        if (error)
            QMetaObject::invokeMethod(
                this, [this]() { handleError(); }, Qt::QueuedConnection);
    });

    // The flag follows the outcome: if capture does not start, recording is reported as off.
    setIsRecording(m_session.startCapture());
}

// A restart keeps the generation, so text queued just before it is still delivered; only a new
// start() makes it stale.
void DictationManager::handleText(qint64 generation, const QString& text)
{
    if (generation == m_sessionGeneration && m_onTextUpdate)
        m_onTextUpdate(text);
}

// Recognition errors are not shown to the user but answered with a fresh session. After stop() the
// flag is false, so an error still queued does nothing.
void DictationManager::handleError()
{
    if (m_session.hasRequest() && m_isRecording)
        restartSession();
}

// The suppress flag is set through the callback given to open(); while it is up, changes are
// ignored and do not cause a restart.
void DictationManager::configurationChanged()
{
    if (!m_suppressConfigChange && m_isRecording)
        restartSession();
}

// m_isRecording stays true during the delay, so listeners do not see a stop, and a stop() in that
// time clears it and so cancels the pending step.
void DictationManager::restartSession()
{
    if (!m_isRecording)
        return;
    tearDownSession();
    const qint64 generation = m_sessionGeneration;
    ensureParts();
    // A stop and a new start within the delay own the dictation now; this step is then stale.
    m_parts.scheduler->post(restartDelaySeconds, this, [this, generation]() {
        if (m_isRecording && generation == m_sessionGeneration)
            startRecognitionSession();
    });
}
