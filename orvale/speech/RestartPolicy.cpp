/*
 * Turns each failure into a decision to restart or end, using a count of retries that both kinds
 * of failure raise.
 */
#include "orvale/speech/RestartPolicy.h"

#include <algorithm>

bool RestartPolicy::isRecoverable(RecognitionErrorCode code)
{
    return code == RecognitionErrorCode::noSpeech || code == RecognitionErrorCode::fellBehind;
}

RestartDecision RestartPolicy::failedBegin()
{
    if (m_retryCount >= maxRetries)
        return {.action = RestartDecision::Action::endListening};
    ++m_retryCount;
    return {.action = RestartDecision::Action::beginAfter, .delaySeconds = 0.5};
}

RestartDecision RestartPolicy::recognitionError(RecognitionErrorCode code, bool captureRunning)
{
    if (isRecoverable(code)) {
        // Clearing the count here means ordinary errors after this one start again at the shortest
        // delay.
        m_retryCount = 0;
        if (captureRunning)
            return {.action = RestartDecision::Action::softRestartNow};
        return {.action = RestartDecision::Action::beginAfter, .delaySeconds = 0.1};
    }
    if (m_retryCount >= maxRetries)
        return {.action = RestartDecision::Action::endListening};
    ++m_retryCount;
    // The count is already raised: the first error waits 0.5 s, the third 1.5, and the fourth's
    // 2.0 is cut to 1.5.
    return {.action = RestartDecision::Action::beginAfter,
            .delaySeconds = std::min(double(m_retryCount) * 0.5, 1.5)};
}
