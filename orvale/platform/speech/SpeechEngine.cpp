/*
 * Holds the queue between an audio producer and a decoder, and the permission flow that precedes
 * listening. Producers append chunks and finally end the audio; each step wakes the decoder side,
 * which takes the whole queue at once. One mutex guards the queue, its length in seconds, the
 * flags and the wake callback. The permission requests here grant everything, but answer through
 * the event loop.
 */
#include "orvale/platform/speech/SpeechEngine.h"

#include <QMetaObject>
#include <QPointer>

void RecognitionRequest::append(const AudioBuffer& buffer)
{
    if (buffer.channelCount < 1 || buffer.frameLength < 1 || !buffer.channels || !buffer.channels[0])
        return;
    // The callback is copied under the lock and called after it is released. It may well call
    // takeChunks(), which locks the same non-recursive mutex and would deadlock.
    std::function<void()> wake;
    {
        std::lock_guard lock(m_mutex);
        if (m_ended)
            return;
        Chunk chunk;
        chunk.samples.assign(buffer.channels[0], buffer.channels[0] + buffer.frameLength);
        chunk.sampleRate = buffer.sampleRate;
        // A chunk without a positive rate is still queued but counts as no time, which avoids a
        // division by zero.
        m_queuedSeconds += buffer.sampleRate > 0 ? buffer.frameLength / buffer.sampleRate : 0;
        m_queue.push_back(std::move(chunk));
        m_receivedAudio = true;
        wake = m_wake;
    }
    if (wake)
        wake();
}

// Only the first call has an effect. Chunks already queued stay available to takeChunks(), so the
// decoder can finish them after ended() turns true.
void RecognitionRequest::endAudio()
{
    std::function<void()> wake;
    {
        std::lock_guard lock(m_mutex);
        if (m_ended)
            return;
        m_ended = true;
        wake = m_wake;
    }
    if (wake)
        wake();
}

bool RecognitionRequest::ended() const
{
    std::lock_guard lock(m_mutex);
    return m_ended;
}

bool RecognitionRequest::hasReceivedAudio() const
{
    std::lock_guard lock(m_mutex);
    return m_receivedAudio;
}

// Swapping keeps the lock short however much audio is waiting, and the seconds are zeroed with it
// so that they match the emptied queue.
std::deque<RecognitionRequest::Chunk> RecognitionRequest::takeChunks()
{
    std::lock_guard lock(m_mutex);
    std::deque<Chunk> out;
    out.swap(m_queue);
    m_queuedSeconds = 0;
    return out;
}

double RecognitionRequest::queuedSeconds() const
{
    std::lock_guard lock(m_mutex);
    return m_queuedSeconds;
}

// Drops waiting audio only: hasReceivedAudio() stays true and the request can still take more.
void RecognitionRequest::clearQueue()
{
    std::lock_guard lock(m_mutex);
    m_queue.clear();
    m_queuedSeconds = 0;
}

void RecognitionRequest::setWakeup(std::function<void()> wake)
{
    std::lock_guard lock(m_mutex);
    m_wake = std::move(wake);
}

namespace SpeechPermissions {

Status microphoneStatus()
{
    return Status::authorized;
}

void requestMicrophone(QObject* context, std::function<void(bool)> answer)
{
    // The answer is queued, so it never runs inside this call, and it is skipped if the context
    // has been destroyed by then.
    QPointer<QObject> guard(context);
    QMetaObject::invokeMethod(
        context,
        [guard, answer]() {
            if (guard)
                answer(true);
        },
        Qt::QueuedConnection);
}

void requestSpeechAuthorization(QObject* context, std::function<void(Status)> answer)
{
    QPointer<QObject> guard(context);
    QMetaObject::invokeMethod(
        context,
        [guard, answer]() {
            if (guard)
                answer(Status::authorized);
        },
        Qt::QueuedConnection);
}

void openPrivacyPane(Pane)
{
    // The desktop has no privacy panes for these; nothing to open.
}

void requestMicrophoneThenSpeech(QObject* context, std::function<bool()> stillWanted,
                                 std::function<void(std::optional<Pane>)> answer)
{
    // Captures by value because it may run from a queued answer, after this function has returned.
    // stillWanted is asked when that answer arrives, since the user may have moved on meanwhile.
    auto askSpeech = [context, stillWanted, answer]() {
        requestSpeechAuthorization(context, [stillWanted, answer](Status status) {
            if (!stillWanted())
                return;
            if (status == Status::authorized)
                answer(std::nullopt);
            else
                answer(Pane::speechRecognition);
        });
    };
    switch (microphoneStatus()) {
    case Status::restricted:
    case Status::denied:
        answer(Pane::microphone);
        return;
    case Status::notDetermined:
        requestMicrophone(context, [stillWanted, askSpeech](bool granted) {
            if (granted && stillWanted())
                askSpeech();
        });
        return;
    case Status::authorized:
        break;
    }
    askSpeech();
}

} // namespace SpeechPermissions
