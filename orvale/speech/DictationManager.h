#pragma once

#include "orvale/speech/ListeningSession.h"

#include <QObject>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>

class AudioBackend;
class NotchSettings;
class Scheduler;
class SpeechBackend;

// Dictation into the script editor: listens with the general model of the chosen language and
// hands its client the whole transcription of the current segment each time it changes. A
// segment is one recognition session; errors and a changed microphone start a new one.
// Main thread only, except the microphone tap, which runs on the capture's thread.
class DictationManager : public QObject {
    Q_OBJECT
public:
    // Collaborators may be handed in (tests, benchmarks); missing ones are made when the first
    // session begins, so constructing reads no setting and starts nothing.
    struct Parts {
        std::shared_ptr<SpeechBackend> speech;
        std::shared_ptr<AudioBackend> audio;
        std::shared_ptr<Scheduler> scheduler;
    };

    // The store is read at every session (language, microphone); not owned.
    explicit DictationManager(NotchSettings& settings, Parts parts = {}, QObject* parent = nullptr);
    ~DictationManager() override;

    // Only while nothing runs.
    void setParts(Parts parts);
    Scheduler& scheduler();

    static constexpr int levelCount = 40;
    static constexpr int tapFrames = ListeningSession::tapFrames;
    static constexpr double restartDelaySeconds = 0.3;

    bool isRecording() const { return m_isRecording; }
    void setIsRecording(bool recording);
    const QVector<double>& audioLevels() const { return m_audioLevels; }
    // Appends the newest level and drops the oldest.
    void pushAudioLevel(double level);
    const std::function<void(const QString&)>& onTextUpdate() const { return m_onTextUpdate; }
    void setOnTextUpdate(std::function<void(const QString&)> callback);
    const std::function<void()>& onNewSegment() const { return m_onNewSegment; }
    void setOnNewSegment(std::function<void()> callback);
    bool suppressConfigChange() const { return m_suppressConfigChange; }
    void setSuppressConfigChange(bool value);
    qint64 sessionGeneration() const { return m_sessionGeneration; }
    bool hasRecognitionRequest() const { return m_session.hasRequest(); }
    bool isAudioEngineRunning() const;

    // Whether a model serves the locale; without one dictation cannot start.
    bool hasModelFor(const QString& localeId);

    void start();
    void stop();
    void tearDownSession();
    void startRecognitionSession();
    void restartSession();

signals:
    void isRecordingChanged();
    void audioLevelsChanged();
    void onTextUpdateChanged();
    void onNewSegmentChanged();
    void suppressConfigChangeChanged();
    void sessionGenerationChanged();

private:
    void ensureParts();
    void configurationChanged();
    void handleText(qint64 generation, const QString& text);
    void handleError();

    NotchSettings& m_settings;
    Parts m_parts;
    bool m_isRecording = false;
    QVector<double> m_audioLevels = QVector<double>(levelCount, 0.0);
    std::function<void(const QString&)> m_onTextUpdate;
    std::function<void()> m_onNewSegment;
    ListeningSession m_session;
    bool m_suppressConfigChange = false;
    qint64 m_sessionGeneration = 0;
    // Renewed by start and stop, so a permission answer meant for an earlier start does nothing.
    quint64 m_permissionChainToken = 0;
};
