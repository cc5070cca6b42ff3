#pragma once

#include "orvale/platform/audio/AudioCapture.h"

#include <QString>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// Error codes a task reports. fellBehind and noSpeech are the two that restart at once.
enum class RecognitionErrorCode : int {
    decoderFailed = 1,
    modelUnavailable = 2,
    fellBehind = 216,
    noSpeech = 1110,
};

struct RecognitionError {
    RecognitionErrorCode code = RecognitionErrorCode::decoderFailed;
};

// Audio handed to one recognition task. append and endAudio may be called from any thread.
class RecognitionRequest {
public:
    struct Chunk {
        std::vector<float> samples;
        double sampleRate = 0;
    };

    void setShouldReportPartialResults(bool value) { m_partialResults = value; }
    bool shouldReportPartialResults() const { return m_partialResults; }
    void setContextualStrings(const QStringList& words) { m_contextualStrings = words; }
    const QStringList& contextualStrings() const { return m_contextualStrings; }
    // The page text still to be read; the engine narrows its language to it.
    void setContextText(const QString& text) { m_contextText = text; }
    const QString& contextText() const { return m_contextText; }

    // Copies channel 0; never waits for the decoder.
    void append(const AudioBuffer& buffer);
    void endAudio();

    // Decoder side.
    bool ended() const;
    bool hasReceivedAudio() const;
    std::deque<Chunk> takeChunks();
    double queuedSeconds() const;
    void clearQueue();
    void setWakeup(std::function<void()> wake);

private:
    mutable std::mutex m_mutex;
    bool m_partialResults = false;
    QStringList m_contextualStrings;
    QString m_contextText;
    std::deque<Chunk> m_queue;
    double m_queuedSeconds = 0;
    bool m_ended = false;
    bool m_receivedAudio = false;
    std::function<void()> m_wake;
};

// A running recognition. Destroying the handle cancels it.
class RecognitionTask {
public:
    virtual ~RecognitionTask() = default;
    // Silent and idempotent: once it returns the handler runs no more.
    virtual void cancel() = 0;
};

// Runs on the engine's own thread, any number of times, reports in order: the whole transcription
// since the request began, an error, or both.
using RecognitionHandler = std::function<void(std::optional<QString>, std::optional<RecognitionError>)>;

// A recogniser for one locale.
class SpeechEngine {
public:
    virtual ~SpeechEngine() = default;
    virtual bool isAvailable() const = 0;
    virtual std::shared_ptr<RecognitionRequest> makeRequest()
    {
        return std::make_shared<RecognitionRequest>();
    }
    virtual std::unique_ptr<RecognitionTask> startTask(std::shared_ptr<RecognitionRequest> request,
                                                       RecognitionHandler handler) = 0;
};

// Makes recognisers; each owner keeps its own.
class SpeechBackend {
public:
    virtual ~SpeechBackend() = default;
    // Null when no model serves the locale.
    virtual std::shared_ptr<SpeechEngine> create(const QString& localeId) = 0;
    virtual QStringList supportedLocales() const = 0;
    // Whether create would find a model for the locale, without loading one.
    virtual bool servesLocale(const QString& localeId) const
    {
        Q_UNUSED(localeId);
        return true;
    }
};

// PocketSphinx, one decoder per owner name and locale, kept for the whole run.
std::shared_ptr<SpeechBackend> makeSystemSpeechBackend(const QString& owner);
// PocketSphinx with the general language model, for dictation: a decoder of its own, so that a
// reading can be followed while the user dictates.
std::shared_ptr<SpeechBackend> makeDictationSpeechBackend();

// Permissions of the desktop: neither the microphone nor recognition asks on this platform.
namespace SpeechPermissions {
enum class Status { notDetermined, restricted, denied, authorized };
Status microphoneStatus();
// The answer arrives later on the main thread, like a system prompt's would.
void requestMicrophone(QObject* context, std::function<void(bool granted)> answer);
void requestSpeechAuthorization(QObject* context, std::function<void(Status)> answer);
enum class Pane { microphone, speechRecognition };
void openPrivacyPane(Pane pane);
// Asks for the microphone, then for recognition. `answer` gets nothing when both are granted, or
// the pane of the one refused; it never runs once `stillWanted` says no, nor after a microphone
// request that was not granted.
void requestMicrophoneThenSpeech(QObject* context, std::function<bool()> stillWanted,
                                 std::function<void(std::optional<Pane> refused)> answer);
} // namespace SpeechPermissions
