#include "orvale/display/views/PromptProgress.h"

#include "orvale/core/TextRules.h"
#include "orvale/display/OverlayContent.h"
#include "orvale/speech/SpeechRecognizer.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace {

// A position is a word index plus a fraction; clamping keeps its conversion to an integer
// defined whatever the scroll speed.
double clampedProgress(double progress, qint64 wordCount)
{
    if (!std::isfinite(progress))
        return progress > 0 ? double(wordCount) : 0.0;
    return std::clamp(progress, 0.0, double(wordCount));
}

} // namespace

ProgressInputs ProgressInputs::from(OverlayContent* content, SpeechRecognizer* recognizer)
{
    ProgressInputs inputs;
    QPointer<OverlayContent> page(content);
    QPointer<SpeechRecognizer> speech(recognizer);
    inputs.words = [page] { return page ? page->words() : QStringList(); };
    inputs.totalCharCount = [page] { return page ? page->totalCharCount() : qint64(0); };
    inputs.hasNextPage = [page] { return page && page->hasNextPage(); };
    inputs.recognizedCharCount = [speech] { return speech ? speech->recognizedCharCount() : qint64(0); };
    inputs.isListening = [speech] { return speech && speech->isListening(); };
    inputs.isSpeaking = [speech] { return speech && speech->isSpeaking(); };
    return inputs;
}

ProgressActions ProgressActions::forRecognizer(SpeechRecognizer* recognizer)
{
    ProgressActions actions;
    QPointer<SpeechRecognizer> speech(recognizer);
    actions.stopListening = [speech] {
        if (speech)
            speech->pause();
    };
    actions.jumpTo = [speech](qint64 charCount) {
        if (speech)
            speech->jumpTo(charCount);
    };
    actions.raiseShouldAdvancePage = [speech] {
        if (speech)
            speech->setShouldAdvancePage(true);
    };
    actions.raiseShouldDismiss = [speech] {
        if (speech)
            speech->setShouldDismiss(true);
    };
    return actions;
}

PromptProgress::PromptProgress(ProgressPolicy policy, ProgressInputs inputs, ProgressActions actions,
                               ProgressTimers* timers)
    : m_policy(policy), m_inputs(std::move(inputs)), m_actions(std::move(actions)), m_timers(timers)
{
}

qint64 PromptProgress::charOffsetForWordProgress(const std::vector<qint64>& lengths, double progress,
                                                 qint64 totalCharCount)
{
    const qint64 count = qint64(lengths.size());
    const double p = clampedProgress(progress, count);
    const qint64 whole = qint64(std::trunc(p));
    qint64 offset = 0;
    for (qint64 i = 0; i < std::min(whole, count); ++i)
        offset += lengths[i] + 1;
    if (whole < count)
        offset += qint64(std::trunc((p - double(whole)) * double(lengths[whole])));
    return std::min(offset, totalCharCount);
}

double PromptProgress::wordProgressForCharOffset(const std::vector<qint64>& lengths, qint64 charOffset)
{
    qint64 sum = 0;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        const qint64 n = lengths[i];
        if (sum + n >= charOffset)
            return double(i) + double(charOffset - sum) / double(std::max<qint64>(n, 1));
        sum += n + 1;
    }
    return double(lengths.size());
}

ProgressBody PromptProgress::body(bool showPagePicker, bool isDone, ListeningMode mode, bool hasNextPage)
{
    if (showPagePicker)
        return ProgressBody::pagePicker;
    if (isDone && (mode == ListeningMode::wordTracking || hasNextPage))
        return ProgressBody::doneView;
    return ProgressBody::reading;
}

const std::vector<qint64>& PromptProgress::wordLengths() const
{
    const QStringList words = m_inputs.words ? m_inputs.words() : QStringList();
    // Comparing an unchanged, shared list costs nothing, so the lengths are measured once a page.
    if (!m_lengthsValid || words != m_lengthsWords) {
        m_lengthsWords = words;
        m_lengths.clear();
        m_lengths.reserve(words.size());
        for (const QString& word : words)
            m_lengths.push_back(graphemeCount(word));
        m_prefix.assign(m_lengths.size() + 1, 0);
        for (std::size_t i = 0; i < m_lengths.size(); ++i)
            m_prefix[i + 1] = m_prefix[i] + m_lengths[i] + 1;
        m_lengthsValid = true;
    }
    return m_lengths;
}

qint64 PromptProgress::wordCount() const
{
    return qint64(wordLengths().size());
}

qint64 PromptProgress::charOffsetForWordProgress(double progress) const
{
    const auto& lengths = wordLengths();
    const qint64 count = qint64(lengths.size());
    const qint64 total = m_inputs.totalCharCount ? m_inputs.totalCharCount() : 0;
    const double p = clampedProgress(progress, count);
    const qint64 whole = qint64(std::trunc(p));
    qint64 offset = m_prefix[std::min(whole, count)];
    if (whole < count)
        offset += qint64(std::trunc((p - double(whole)) * double(lengths[whole])));
    return std::min(offset, total);
}

double PromptProgress::wordProgressForCharOffset(qint64 charOffset) const
{
    const auto& lengths = wordLengths();
    // Offset plus length grows strictly along the page: the first word that reaches the offset
    // is found by bisection.
    std::size_t lo = 0;
    std::size_t hi = lengths.size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (m_prefix[mid] + lengths[mid] >= charOffset)
            hi = mid;
        else
            lo = mid + 1;
    }
    if (lo == lengths.size())
        return double(lengths.size());
    return double(lo) + double(charOffset - m_prefix[lo]) / double(std::max<qint64>(lengths[lo], 1));
}

qint64 PromptProgress::effectiveCharCount() const
{
    const ListeningMode mode =
        m_inputs.listeningMode ? m_inputs.listeningMode() : ListeningMode::wordTracking;
    if (mode == ListeningMode::wordTracking)
        return m_inputs.recognizedCharCount ? m_inputs.recognizedCharCount() : 0;
    return charOffsetForWordProgress(m_timerWordProgress);
}

bool PromptProgress::isDone() const
{
    const qint64 total = m_inputs.totalCharCount ? m_inputs.totalCharCount() : 0;
    return total >= 1 && effectiveCharCount() >= total;
}

bool PromptProgress::isActive() const
{
    const ListeningMode mode =
        m_inputs.listeningMode ? m_inputs.listeningMode() : ListeningMode::wordTracking;
    if (mode == ListeningMode::classic)
        return !m_policy.hasPause || !m_isPaused;
    return m_inputs.isListening && m_inputs.isListening();
}

ProgressBody PromptProgress::body(bool showPagePicker) const
{
    const ListeningMode mode =
        m_inputs.listeningMode ? m_inputs.listeningMode() : ListeningMode::wordTracking;
    return body(showPagePicker, isDone(), mode, m_inputs.hasNextPage && m_inputs.hasNextPage());
}

double PromptProgress::progressFraction() const
{
    const qint64 total = m_inputs.totalCharCount ? m_inputs.totalCharCount() : 0;
    if (total < 1)
        return 0;
    return std::clamp(double(effectiveCharCount()) / double(total), 0.0, 1.0);
}

void PromptProgress::advanceTimedProgress()
{
    if (isDone() || m_isUserScrolling)
        return;
    const double speed = m_inputs.scrollSpeed ? m_inputs.scrollSpeed() : 0.0;
    const ListeningMode mode =
        m_inputs.listeningMode ? m_inputs.listeningMode() : ListeningMode::wordTracking;
    switch (mode) {
    case ListeningMode::wordTracking:
        return;
    case ListeningMode::classic:
        if (m_policy.hasPause && m_isPaused)
            return;
        break;
    case ListeningMode::silencePaused:
        if (m_policy.hasPause && m_isPaused)
            return;
        if (!(m_inputs.isListening && m_inputs.isListening()))
            return;
        if (!(m_inputs.isSpeaking && m_inputs.isSpeaking()))
            return;
        break;
    }
    const double next = m_timerWordProgress + speed * tickSeconds;
    m_timerWordProgress = std::isfinite(next) ? std::max(0.0, next) : double(wordCount());
}

void PromptProgress::handleWordTap(qint64 charOffset)
{
    const ListeningMode mode =
        m_inputs.listeningMode ? m_inputs.listeningMode() : ListeningMode::wordTracking;
    if (mode == ListeningMode::wordTracking) {
        if (m_actions.jumpTo)
            m_actions.jumpTo(charOffset);
        return;
    }
    m_timerWordProgress = wordProgressForCharOffset(charOffset);
}

void PromptProgress::handleManualScroll(bool scrolling, double wordProgress)
{
    m_isUserScrolling = scrolling;
    if (!scrolling)
        m_timerWordProgress = clampedProgress(wordProgress, wordCount());
}

void PromptProgress::handlePageEnd(bool done)
{
    const ListeningMode mode =
        m_inputs.listeningMode ? m_inputs.listeningMode() : ListeningMode::wordTracking;
    const bool countsDown = m_policy.alwaysCountsDown || m_policy.countsDownOnAutoNext;
    if (!done) {
        if (countsDown)
            cancelCountdown();
        return;
    }
    if (mode == ListeningMode::wordTracking && m_actions.stopListening)
        m_actions.stopListening();
    if (m_inputs.hasNextPage && m_inputs.hasNextPage()) {
        const bool autoNext = m_inputs.autoNextPage && m_inputs.autoNextPage();
        if (m_policy.alwaysCountsDown || (m_policy.countsDownOnAutoNext && autoNext))
            startCountdown();
        return;
    }
    if (mode == ListeningMode::wordTracking && m_policy.closesAtEnd && m_timers)
        m_timers->scheduleDismiss();
}

void PromptProgress::startCountdown()
{
    if (m_timers)
        m_timers->stopCountdownTimer();
    m_countdownRemaining = m_inputs.autoNextPageDelay ? m_inputs.autoNextPageDelay() : 0;
    m_countdownRunning = true;
    if (m_timers)
        m_timers->startCountdownTimer();
}

void PromptProgress::cancelCountdown()
{
    if (m_timers)
        m_timers->stopCountdownTimer();
    m_countdownRunning = false;
    m_countdownRemaining = 0;
}

void PromptProgress::countdownTick()
{
    if (!m_countdownRunning)
        return;
    m_countdownRemaining -= 1;
    if (m_countdownRemaining > 0)
        return;
    if (m_timers)
        m_timers->stopCountdownTimer();
    m_countdownRunning = false;
    if (m_actions.raiseShouldAdvancePage)
        m_actions.raiseShouldAdvancePage();
}

void PromptProgress::nextPageNow()
{
    cancelCountdown();
    if (m_actions.raiseShouldAdvancePage)
        m_actions.raiseShouldAdvancePage();
}

void PromptProgress::dismissTimerFired()
{
    if (m_actions.raiseShouldDismiss)
        m_actions.raiseShouldDismiss();
}

void PromptProgress::appear()
{
    m_appeared = true;
    m_lastTotal = m_inputs.totalCharCount ? m_inputs.totalCharCount() : 0;
    m_lastDone = isDone();
}

void PromptProgress::reconcile()
{
    if (!m_appeared)
        return;
    const qint64 total = m_inputs.totalCharCount ? m_inputs.totalCharCount() : 0;
    if (total != m_lastTotal) {
        m_lastTotal = total;
        m_timerWordProgress = 0;
    }
    const bool done = isDone();
    if (done != m_lastDone) {
        m_lastDone = done;
        handlePageEnd(done);
    }
}
