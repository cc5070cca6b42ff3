#pragma once

#include "orvale/platform/speech/SpeechEngine.h"

#include <QtGlobal>

// What the recogniser does after one failure.
struct RestartDecision {
    enum class Action { softRestartNow, beginAfter, endListening };
    Action action = Action::endListening;
    double delaySeconds = 0;

    bool operator==(const RestartDecision&) const = default;
};

// The back-off of recognition: failed begins and ordinary errors share one count of failures in a
// row, wait 0.5, 1.0 and then 1.5 s (failed begins always 0.5 s) and give up at the eleventh;
// "no speech" and "fell behind" restart at once without limit.
class RestartPolicy {
public:
    static constexpr qint64 maxRetries = 10;

    qint64 retryCount() const { return m_retryCount; }
    // A used transcription or a fresh start.
    void reset() { m_retryCount = 0; }
    // Stopped: any late failure ends listening.
    void exhaust() { m_retryCount = maxRetries; }

    // No usable input, or the capture did not start.
    RestartDecision failedBegin();
    RestartDecision recognitionError(RecognitionErrorCode code, bool captureRunning);

    static bool isRecoverable(RecognitionErrorCode code);

private:
    qint64 m_retryCount = 0;
};
