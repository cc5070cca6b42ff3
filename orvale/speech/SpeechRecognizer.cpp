/*
 * Follows a reader through a text by ear: transcriptions from a listening session go to the
 * matcher, and a position in user-perceived characters comes back. start() passes the permission
 * chain to reach beginRecognition(), which opens the session, starts a task and then the capture.
 * Results are queued from the engine's thread to handleResult(), which matches them against the
 * text after m_matchStartOffset. Failed begins and errors go to the restart policy, and follow()
 * carries out its decision. Generation numbers and a token drop callbacks left over from an
 * earlier reading, capture or permission request.
 */
#include "orvale/speech/SpeechRecognizer.h"

#include "orvale/core/ObservableAssign.h"

#include "orvale/core/NotchSettings.h"
#include "orvale/core/TextRules.h"
#include "orvale/platform/audio/AudioCapture.h"
#include "orvale/platform/speech/SpeechEngine.h"
#include "orvale/speech/AudioInputDevice.h"
#include "orvale/speech/Scheduler.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <numeric>

SpeechRecognizer::SpeechRecognizer(NotchSettings& settings, QObject* parent)
    : SpeechRecognizer(settings, Parts{}, parent)
{
}

SpeechRecognizer::SpeechRecognizer(NotchSettings& settings, Parts parts, QObject* parent)
    : QObject(parent), m_settings(settings), m_parts(std::move(parts)), m_matcher(m_parts.matcherRules)
{
}

SpeechRecognizer::~SpeechRecognizer()
{
    tearDown();
}

void SpeechRecognizer::tearDown()
{
    cleanupRecognition();
    // Stops the capture directly, because stopAudioEngine() could emit audioLevelsChanged() while
    // the destructor runs.
    m_session.stopCapture();
}

// Fills in only the parts that were not passed in, and only when first needed, so a given
// scheduler or backend stays in use.
void SpeechRecognizer::ensureParts()
{
    if (!m_parts.scheduler)
        m_parts.scheduler = std::make_shared<QtScheduler>();
    if (!m_parts.audio)
        m_parts.audio = makeSystemAudioBackend();
    if (!m_parts.speech)
        m_parts.speech = makeSystemSpeechBackend(QStringLiteral("recognizer"));
}

void SpeechRecognizer::setRecognizedCharCount(qint64 count)
{
    assignAndNotify(this, m_recognizedCharCount, count, &SpeechRecognizer::recognizedCharCountChanged);
}

void SpeechRecognizer::setIsListening(bool listening)
{
    assignAndNotify(this, m_isListening, listening, &SpeechRecognizer::isListeningChanged);
}

void SpeechRecognizer::pushAudioLevel(double level)
{
    m_audioLevels.append(level);
    while (m_audioLevels.size() > levelCount)
        m_audioLevels.removeFirst();
    emit audioLevelsChanged();
}

void SpeechRecognizer::setLastSpokenText(const QString& text)
{
    assignAndNotify(this, m_lastSpokenText, text, &SpeechRecognizer::lastSpokenTextChanged);
}

void SpeechRecognizer::setShouldDismiss(bool value)
{
    assignAndNotify(this, m_shouldDismiss, value, &SpeechRecognizer::shouldDismissChanged);
}

void SpeechRecognizer::setShouldAdvancePage(bool value)
{
    assignAndNotify(this, m_shouldAdvancePage, value, &SpeechRecognizer::shouldAdvancePageChanged);
}

void SpeechRecognizer::setSuppressConfigChange(bool value)
{
    assignAndNotify(this, m_suppressConfigChange, value, &SpeechRecognizer::suppressConfigChangeChanged);
}

// Averages the newest 10 levels, or as many as there are. One level of 0.9 among nine zeros gives
// 0.09 and counts as speech; one of 0.5 gives 0.05 and does not.
bool SpeechRecognizer::isSpeaking() const
{
    if (m_audioLevels.isEmpty())
        return false;
    const qsizetype n = std::min<qsizetype>(10, m_audioLevels.size());
    const double sum = std::accumulate(m_audioLevels.end() - n, m_audioLevels.end(), 0.0);
    return sum / double(n) > 0.08;
}

bool SpeechRecognizer::isAudioEngineRunning() const
{
    return m_session.isCaptureRunning();
}

void SpeechRecognizer::loadText(const QString& text)
{
    // Offsets count characters in this rejoined text, with one space between words, and not in the
    // text passed in.
    m_sourceText = splitTextIntoWords(text).join(QChar(' '));
}

void SpeechRecognizer::updateText(const QString& text, qint64 preserveCount)
{
    loadText(text);
    // A shorter text pulls the position back to its end: preserving 200 in a text of 120
    // characters gives 120.
    setRecognizedCharCount(std::min(preserveCount, graphemeCount(m_sourceText)));
    m_matchStartOffset = m_recognizedCharCount;
    m_recentMatchPositions.clear();
}

void SpeechRecognizer::jumpTo(qint64 charCount)
{
    setRecognizedCharCount(charCount);
    m_matchStartOffset = charCount;
    m_restartPolicy.reset();
    m_recentMatchPositions.clear();
    // The running task's transcription holds words spoken before the jump, so it is replaced. When
    // not listening, only the position moves.
    if (m_isListening)
        restartRecognition();
}

void SpeechRecognizer::start(const QString& text)
{
    cleanupRecognition();
    stopAudioEngine();
    loadText(text);
    setRecognizedCharCount(0);
    // A new reading has heard nothing yet.
    setLastSpokenText(QString());
    m_matchStartOffset = 0;
    m_restartPolicy.reset();
    m_recentMatchPositions.clear();
    // Results still queued from the previous reading carry the old number, so handleResult() drops
    // them and they cannot move the position just set to 0.
    ++m_sessionGeneration;
    runPermissionChain();
}

void SpeechRecognizer::runPermissionChain()
{
    // Starting another chain or calling stop() raises the token, which makes this chain's check
    // report false from then on.
    const quint64 token = ++m_permissionChainToken;
    SpeechPermissions::requestMicrophoneThenSpeech(
        this, [this, token]() { return token == m_permissionChainToken; },
        [this](std::optional<SpeechPermissions::Pane> refused) {
            if (refused)
                SpeechPermissions::openPrivacyPane(*refused);
            else
                beginRecognition();
        });
}

void SpeechRecognizer::stop()
{
    // A permission answered after the stop must not begin recognition.
    ++m_permissionChainToken;
    setIsListening(false);
    // The empty text also marks the reading as over: configuration changes, the preemptive timer,
    // errors and new inputs restart nothing without it.
    m_sourceText.clear();
    m_restartPolicy.exhaust();
    m_recentMatchPositions.clear();
    stopWaitingForInput();
    cleanupRecognition();
    stopAudioEngine();
}

void SpeechRecognizer::resume()
{
    m_restartPolicy.reset();
    // A new task transcribes from nothing, so it is matched from where the reader stopped: after
    // 340 characters, from 340.
    m_matchStartOffset = m_recognizedCharCount;
    m_recentMatchPositions.clear();
    setShouldDismiss(false);
    beginRecognition();
}

// Drops both timers before ending the task, so neither starts another one afterwards. The capture
// is left alone; stopAudioEngine() ends that.
void SpeechRecognizer::cleanupRecognition()
{
    m_pendingRestart.reset();
    m_preemptiveRestartTimer.reset();
    m_session.endRecognition();
}

void SpeechRecognizer::stopAudioEngine()
{
    // No sound is drawn that is not heard: the waveform goes flat, and levels still on their way
    // from the stopped capture are dropped.
    ++m_levelGeneration;
    // Emits only on a change. A list shorter than levelCount, such as an empty one, also differs
    // and is filled up to full length.
    if (m_audioLevels != QVector<double>(levelCount, 0.0)) {
        m_audioLevels.fill(0.0, levelCount);
        emit audioLevelsChanged();
    }
    m_session.stopCapture();
}

// Keeps the text and the position, which stop() does not do for the text, so that resume() can
// carry on.
void SpeechRecognizer::pause()
{
    setIsListening(false);
    cleanupRecognition();
    stopAudioEngine();
}

void SpeechRecognizer::scheduleRestart(double delaySeconds)
{
    ensureParts();
    m_pendingRestart.reset();
    m_pendingRestart = m_parts.scheduler->after(delaySeconds, this, [this]() {
        // The handle goes only after the work has run, so keep it until then.
        auto running = std::move(m_pendingRestart);
        // This resets m_pendingRestart through cleanupRecognition(); with the handle moved out,
        // that reset does not destroy the callback being run.
        beginRecognition();
    });
}

// Collects up to 50 distinct words of at least 5 characters from the text still to be matched, in
// reading order. "Bakery, the BAKERY's" gives "bakery" and "bakerys": "the" is too short, and case
// and punctuation are gone before comparing.
QStringList SpeechRecognizer::contextualWords() const
{
    const QString remaining = textAfterOffset(m_matchStartOffset, m_sourceText);
    QStringList words;
    QSet<QString> seen;
    for (const QString& piece : remaining.split(QChar(0x20), Qt::SkipEmptyParts)) {
        const QString word = matchKey(piece.toLower());
        if (graphemeCount(word) < 5 || seen.contains(word))
            continue;
        seen.insert(word);
        words.append(word);
        if (words.size() == 50)
            break;
    }
    return words;
}

// Hints and context both come from m_matchStartOffset, so a caller that moves the offset must do
// so before this call.
std::shared_ptr<RecognitionRequest> SpeechRecognizer::makeRequest() const
{
    SpeechEngine* engine = m_session.engine();
    auto request = engine ? engine->makeRequest() : std::make_shared<RecognitionRequest>();
    request->setShouldReportPartialResults(true);
    const QStringList hints = contextualWords();
    if (!hints.isEmpty())
        request->setContextualStrings(hints);
    request->setContextText(textAfterOffset(m_matchStartOffset, m_sourceText));
    return request;
}

RecognitionHandler SpeechRecognizer::resultHandler()
{
    const qint64 generation = m_sessionGeneration;
    // Runs on the engine's thread. A cancelled task reports nothing more, and the queued calls
    // die with this object, so neither outlives the recogniser.
    return [this, generation](std::optional<QString> text, std::optional<RecognitionError> error) {
        // Text is queued ahead of the error, so when both come together the position moves first
        // and handleError() restarts from the newer place.
        if (text)
            QMetaObject::invokeMethod(
                this, [this, generation, t = *text]() { handleResult(generation, t); }, Qt::QueuedConnection);
        if (error)
            QMetaObject::invokeMethod(
                this, [this, code = error->code]() { handleError(code); }, Qt::QueuedConnection);
    };
}

void SpeechRecognizer::beginRecognition()
{
    ensureParts();
    stopWaitingForInput();
    cleanupRecognition();
    stopAudioEngine();

    NotchSettings& store = m_settings;
    if (!m_session.open(*m_parts.speech, *m_parts.audio, *m_parts.scheduler, store.selectedMicUID(),
                        store.speechLocale(), [this](bool value) { setSuppressConfigChange(value); })) {
        // A session that does not open ends listening here, without asking the restart policy for
        // another try.
        setIsListening(false);
        return;
    }

    m_session.setRequest(makeRequest());
    if (!m_session.hasUsableInput()) {
        failBegin();
        return;
    }
    m_session.installTap(
        ListeningSession::TapChannels::mono, [this]() { audioConfigurationChanged(); },
        [this, generation = m_levelGeneration](double level) {
            if (generation == m_levelGeneration)
                pushAudioLevel(level);
        });
    // The task starts before the capture, so the first buffers already have a task to go to.
    m_session.startTask(resultHandler());
    emit recognitionTaskStarted();

    if (m_session.startCapture()) {
        setIsListening(true);
        armPreemptiveTimer();
        return;
    }
    failBegin();
}

void SpeechRecognizer::failBegin()
{
    follow(m_restartPolicy.failedBegin());
}

void SpeechRecognizer::follow(RestartDecision decision)
{
    switch (decision.action) {
    case RestartDecision::Action::softRestartNow:
        softRestart();
        return;
    case RestartDecision::Action::beginAfter:
        scheduleRestart(decision.delaySeconds);
        return;
    case RestartDecision::Action::endListening:
        setIsListening(false);
        waitForNewInput();
        return;
    }
}

// A reading that gave up for want of a working microphone begins again when the audio system's
// inputs change: a microphone plugged back in, or another one made the default.
void SpeechRecognizer::waitForNewInput()
{
    // A stopped reading has no text and waits for nothing; a live connection means one wait is
    // already set up.
    if (m_sourceText.isEmpty() || m_inputsObserver)
        return;
    AudioInputsNotifier* notifier = m_parts.audio ? m_parts.audio->inputsNotifier() : nullptr;
    if (!notifier)
        return;
    m_inputsObserver = connect(notifier, &AudioInputsNotifier::changed, this, [this]() {
        // Disconnecting first makes the wait one-shot. If the restart gives up too, follow() sets
        // up a new wait.
        stopWaitingForInput();
        if (!m_sourceText.isEmpty() && !m_isListening)
            restartRecognition();
    });
}

void SpeechRecognizer::stopWaitingForInput()
{
    // Disconnecting an empty handle does nothing, so this may be called when no wait is set up.
    QObject::disconnect(m_inputsObserver);
    m_inputsObserver = {};
}

void SpeechRecognizer::armPreemptiveTimer()
{
    ensureParts();
    m_preemptiveRestartTimer.reset();
    m_preemptiveRestartTimer =
        m_parts.scheduler->every(preemptiveRestartSeconds, this, [this]() { preemptiveRestartFired(); });
}

void SpeechRecognizer::restartRecognition()
{
    m_restartPolicy.reset();
    // Listening is reported before the restart has happened, so the half-second delay below does
    // not show as a stop.
    setIsListening(true);
    // With the capture running only the task is replaced; otherwise everything is torn down and
    // begun again after the delay.
    if (isAudioEngineRunning()) {
        softRestart();
        return;
    }
    cleanupRecognition();
    stopAudioEngine();
    scheduleRestart(0.5);
}

void SpeechRecognizer::appendAudioBuffer(const AudioBuffer& buffer)
{
    m_session.append(buffer);
}

void SpeechRecognizer::softRestart()
{
    // Must come before makeRequest(), which reads the offset. The recent positions belong to the
    // old transcription and would wrongly confirm jumps in the new one.
    m_matchStartOffset = m_recognizedCharCount;
    m_recentMatchPositions.clear();
    m_pendingRestart.reset();
    if (m_session.renew(makeRequest(), resultHandler())) {
        emit recognitionTaskStarted();
        armPreemptiveTimer();
        return;
    }
    setIsListening(false);
}

void SpeechRecognizer::handleResult(qint64 generation, const QString& transcription)
{
    if (generation != m_sessionGeneration)
        return;
    m_restartPolicy.reset();
    setLastSpokenText(transcription);
    processSpokenText(transcription);
}

void SpeechRecognizer::handleError(RecognitionErrorCode code)
{
    // A queued error can arrive after the request has gone, and then there is no task to restart.
    if (!m_session.hasRequest())
        return;
    if (!m_isListening || m_shouldDismiss || m_sourceText.isEmpty()) {
        setIsListening(false);
        return;
    }
    // A delayed begin does not move the offset itself, as softRestart() does; without this the new
    // task would be matched from the old start.
    m_matchStartOffset = m_recognizedCharCount;
    follow(m_restartPolicy.recognitionError(code, isAudioEngineRunning()));
}

void SpeechRecognizer::audioConfigurationChanged()
{
    // The session raises the suppress flag through the callback given to open(), so changes
    // reported meanwhile do not set off a restart.
    if (!m_suppressConfigChange && !m_sourceText.isEmpty())
        restartRecognition();
}

void SpeechRecognizer::preemptiveRestartFired()
{
    if (m_isListening && !m_sourceText.isEmpty())
        softRestart();
}

MatchState SpeechRecognizer::matchState() const
{
    // The order must follow MatchState's fields: the two counts have the same type, so swapping
    // them would still compile.
    return {m_sourceText, m_matchStartOffset, m_recognizedCharCount, m_recentMatchPositions};
}

void SpeechRecognizer::processSpokenText(const QString& spoken)
{
    // The matcher works on a copy; only the recent positions and the returned position are written
    // back.
    MatchState state = matchState();
    const qint64 position = m_matcher.processSpokenText(state, spoken);
    m_recentMatchPositions = state.recentMatchPositions;
    setRecognizedCharCount(position);
}

qint64 SpeechRecognizer::charLevelMatch(const QString& spoken)
{
    return m_matcher.charLevelMatch(matchState(), spoken);
}

qint64 SpeechRecognizer::wordLevelMatch(const QString& spoken)
{
    return m_matcher.wordLevelMatch(matchState(), spoken);
}
