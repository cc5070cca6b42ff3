#pragma once

#include "orvale/speech/ListeningSession.h"
#include "orvale/speech/RestartPolicy.h"
#include "orvale/speech/SpeechMatcher.h"

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>
#include <optional>

class AudioBackend;
struct AudioBuffer;
class NotchSettings;
class RecognitionRequest;
class Scheduler;
class ScheduledWork;
class SpeechBackend;

// Follows the reader's voice through one page. The state below is what every prompter
// surface and both servers read; the prompter views also raise the two request flags.
// Main thread only, except the microphone tap, which runs on the capture's thread.
class SpeechRecognizer : public QObject {
    Q_OBJECT
public:
    // Collaborators may be handed in (tests, benchmarks); missing ones are made when the first
    // recognition begins, so constructing reads no setting and starts nothing.
    struct Parts {
        std::shared_ptr<SpeechBackend> speech;
        std::shared_ptr<AudioBackend> audio;
        std::shared_ptr<Scheduler> scheduler;
        MatcherRules matcherRules = MatcherRules::resynchronising;
    };

    // The store is read at every full begin (language, microphone); not owned.
    explicit SpeechRecognizer(NotchSettings& settings, QObject* parent = nullptr);
    SpeechRecognizer(NotchSettings& settings, Parts parts, QObject* parent = nullptr);
    ~SpeechRecognizer() override;

    NotchSettings& settings() const { return m_settings; }

    static constexpr int levelCount = 30;
    static constexpr qint64 maxRetries = RestartPolicy::maxRetries;
    static constexpr double preemptiveRestartSeconds = 55.0;
    static constexpr int tapFrames = ListeningSession::tapFrames;

    qint64 recognizedCharCount() const { return m_recognizedCharCount; }
    void setRecognizedCharCount(qint64 count);
    bool isListening() const { return m_isListening; }
    void setIsListening(bool listening);
    const QVector<double>& audioLevels() const { return m_audioLevels; }
    // Appends the newest level and drops the oldest.
    void pushAudioLevel(double level);
    QString lastSpokenText() const { return m_lastSpokenText; }
    void setLastSpokenText(const QString& text);
    bool shouldDismiss() const { return m_shouldDismiss; }
    void setShouldDismiss(bool value);
    bool shouldAdvancePage() const { return m_shouldAdvancePage; }
    void setShouldAdvancePage(bool value);

    // The mean of the newest ten levels is above 0.08.
    bool isSpeaking() const;

    QString sourceText() const { return m_sourceText; }
    qint64 matchStartOffset() const { return m_matchStartOffset; }
    qint64 retryCount() const { return m_restartPolicy.retryCount(); }
    qint64 sessionGeneration() const { return m_sessionGeneration; }
    const QVector<qint64>& recentMatchPositions() const { return m_recentMatchPositions; }
    bool suppressConfigChange() const { return m_suppressConfigChange; }
    void setSuppressConfigChange(bool value);
    bool isAudioEngineRunning() const;
    bool hasPendingRestart() const { return m_pendingRestart != nullptr; }

    void updateText(const QString& text, qint64 preserveCount);
    void jumpTo(qint64 charCount);
    void start(const QString& text);
    void stop();
    void resume();
    void cleanupRecognition();
    void stopAudioEngine();
    // A caller's pause: listening off, recognition torn down, the microphone released.
    // resume continues from the same place.
    void pause();

    // Recognition sessions.
    void scheduleRestart(double delaySeconds);
    void beginRecognition();
    void restartRecognition();
    // On the tap's thread.
    void appendAudioBuffer(const AudioBuffer& buffer);
    void softRestart();
    void handleResult(qint64 generation, const QString& transcription);
    void handleError(RecognitionErrorCode code);
    void audioConfigurationChanged();
    void preemptiveRestartFired();
    // The hint words for a new request: the distinct longer words after matchStartOffset, in
    // text order, at most 50.
    QStringList contextualWords() const;

    // The matcher.
    void processSpokenText(const QString& spoken);
    qint64 charLevelMatch(const QString& spoken);
    qint64 wordLevelMatch(const QString& spoken);

signals:
    void recognizedCharCountChanged();
    void isListeningChanged();
    void audioLevelsChanged();
    void lastSpokenTextChanged();
    void shouldDismissChanged();
    void shouldAdvancePageChanged();
    void suppressConfigChangeChanged();
    // A new recognition task began; its transcriptions start empty.
    void recognitionTaskStarted();

private:
    void loadText(const QString& text);
    void ensureParts();
    void runPermissionChain();
    void failBegin();
    void follow(RestartDecision decision);
    void waitForNewInput();
    void stopWaitingForInput();
    void armPreemptiveTimer();
    std::shared_ptr<RecognitionRequest> makeRequest() const;
    RecognitionHandler resultHandler();
    MatchState matchState() const;
    void tearDown();

    qint64 m_recognizedCharCount = 0;
    bool m_isListening = false;
    QVector<double> m_audioLevels = QVector<double>(levelCount, 0.0);
    // Levels of a capture that has since stopped are not drawn.
    quint64 m_levelGeneration = 0;
    QString m_lastSpokenText;
    bool m_shouldDismiss = false;
    bool m_shouldAdvancePage = false;
    QString m_sourceText;
    NotchSettings& m_settings;
    Parts m_parts;
    ListeningSession m_session;
    qint64 m_matchStartOffset = 0;
    RestartPolicy m_restartPolicy;
    // Set while a reading that gave up waits for the audio system's inputs to change.
    QMetaObject::Connection m_inputsObserver;
    std::unique_ptr<ScheduledWork> m_pendingRestart;
    qint64 m_sessionGeneration = 0;
    bool m_suppressConfigChange = false;
    std::unique_ptr<ScheduledWork> m_preemptiveRestartTimer;
    QVector<qint64> m_recentMatchPositions;
    SpeechMatcher m_matcher;
    // Renewed by start and stop, so a permission answer meant for an earlier start does nothing.
    quint64 m_permissionChainToken = 0;
};
