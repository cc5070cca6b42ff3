/*
 * Tracks how far a page has been read and decides what happens at its end. In word tracking the
 * position is the recogniser's character count; in the other modes it is a word position in
 * m_timed, moved by timed steps, taps and manual scrolling. Readings and effects go through the
 * callbacks in m_inputs and m_actions, which may be empty, and timers through m_timers, which may
 * be null. appear() must come before reconcile(), which detects a change of the done state and
 * passes it to handlePageEnd for the countdown or the dismissal.
 */
#include "orvale/display/views/PromptProgress.h"

#include "orvale/display/OverlayContent.h"
#include "orvale/speech/SpeechRecognizer.h"

#include <QPointer>

#include <algorithm>

// Binds only the readings of the page and the recogniser; the listening mode, scroll speed and
// automatic page settings are not set here.
ProgressInputs ProgressInputs::from(OverlayContent* content, SpeechRecognizer* recognizer)
{
    ProgressInputs inputs;
    // The callbacks hold guarded pointers and own neither object, so once one is destroyed they
    // return empty, 0 or false.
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
    // Each action does nothing once the recogniser is gone.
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
    return TimedWordProgress(lengths).charOffset(progress, totalCharCount);
}

double PromptProgress::wordProgressForCharOffset(const std::vector<qint64>& lengths, qint64 charOffset)
{
    return TimedWordProgress(lengths).positionForCharOffset(charOffset);
}

ProgressBody PromptProgress::body(bool showPagePicker, bool isDone, ListeningMode mode, bool hasNextPage)
{
    if (showPagePicker)
        return ProgressBody::pagePicker;
    // In the timed modes a finished last page stays in the reading body; word tracking shows the
    // done view there too.
    if (isDone && (mode == ListeningMode::wordTracking || hasNextPage))
        return ProgressBody::doneView;
    return ProgressBody::reading;
}

// Conversions go through here so that they work on the page's current words, not those of an
// earlier call.
const TimedWordProgress& PromptProgress::timed() const
{
    m_timed.setWords(m_inputs.words ? m_inputs.words() : QStringList());
    return m_timed;
}

qint64 PromptProgress::wordCount() const
{
    return timed().wordCount();
}

qint64 PromptProgress::charOffsetForWordProgress(double progress) const
{
    return timed().charOffset(progress, m_inputs.totalCharCount ? m_inputs.totalCharCount() : 0);
}

double PromptProgress::wordProgressForCharOffset(qint64 charOffset) const
{
    return timed().positionForCharOffset(charOffset);
}

// Gives both kinds of position in characters, so that isDone() and progressFraction() need not
// know the mode.
qint64 PromptProgress::effectiveCharCount() const
{
    const ListeningMode mode =
        m_inputs.listeningMode ? m_inputs.listeningMode() : ListeningMode::wordTracking;
    if (mode == ListeningMode::wordTracking)
        return m_inputs.recognizedCharCount ? m_inputs.recognizedCharCount() : 0;
    return charOffsetForWordProgress(m_timed.position());
}

bool PromptProgress::isDone() const
{
    const qint64 total = m_inputs.totalCharCount ? m_inputs.totalCharCount() : 0;
    // Without the minimum of 1 an empty page would count as done at once, since 0 >= 0.
    return total >= 1 && effectiveCharCount() >= total;
}

bool PromptProgress::isActive() const
{
    const ListeningMode mode =
        m_inputs.listeningMode ? m_inputs.listeningMode() : ListeningMode::wordTracking;
    // Classic mode doesn't depend on the recogniser: it is active unless the policy allows pausing
    // and the reader has paused.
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
    // A count past the end stays at 1: 30 of 120 gives 0.25, and 130 of 120 gives 1.
    return std::clamp(double(effectiveCharCount()) / double(total), 0.0, 1.0);
}

// Expects one call per tickSeconds, since every step advances by that fixed time whatever the real
// interval was.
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
        // In this mode the text moves only while the recogniser both listens and hears speech.
        if (!(m_inputs.isListening && m_inputs.isListening()))
            return;
        if (!(m_inputs.isSpeaking && m_inputs.isSpeaking()))
            return;
        break;
    }
    timed();
    m_timed.advance(speed, tickSeconds);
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
    // A tap gives a character offset, but the timed modes store words, so it is converted first.
    m_timed.setPosition(wordProgressForCharOffset(charOffset));
}

void PromptProgress::handleManualScroll(bool scrolling, double wordProgress)
{
    m_isUserScrolling = scrolling;
    // While the drag lasts only the flag changes, which halts timed steps; the final position is
    // taken when it ends.
    if (!scrolling) {
        timed();
        m_timed.setPosition(wordProgress);
    }
}

// Meant for changes of the done state, not for every check: a repeated call with done true would
// restart the countdown.
void PromptProgress::handlePageEnd(bool done)
{
    const ListeningMode mode =
        m_inputs.listeningMode ? m_inputs.listeningMode() : ListeningMode::wordTracking;
    const bool countsDown = m_policy.alwaysCountsDown || m_policy.countsDownOnAutoNext;
    if (!done) {
        // Going back from the end withdraws a pending page change.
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
        // With a next page but no countdown, the page waits for nextPageNow(), and the dismissal
        // below is never scheduled.
        return;
    }
    if (mode == ListeningMode::wordTracking && m_policy.closesAtEnd && m_timers)
        m_timers->scheduleDismiss();
}

void PromptProgress::startCountdown()
{
    // Stops any earlier timer first, so a restart begins with the full delay.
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
    // A delay of 3 counts 2, 1, 0 and advances on the third tick. A delay of 0 drops to −1 and
    // advances on the first, as a delay of 1 does.
    m_countdownRemaining -= 1;
    if (m_countdownRemaining > 0)
        return;
    if (m_timers)
        m_timers->stopCountdownTimer();
    // Cleared before the action runs, so that a countdown the action might start isn't switched
    // off afterwards.
    m_countdownRunning = false;
    if (m_actions.raiseShouldAdvancePage)
        m_actions.raiseShouldAdvancePage();
}

void PromptProgress::nextPageNow()
{
    // Otherwise the running countdown could ask for a second page change.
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
    // Takes the present state as the baseline, so a page already done on appearing doesn't trigger
    // its end handling.
    m_lastDone = isDone();
}

void PromptProgress::startPage()
{
    // Only the timed position restarts; m_lastDone stays, so the next reconcile() can still notice
    // that the page is no longer done.
    m_timed.restart();
}

void PromptProgress::reconcile()
{
    if (!m_appeared)
        return;
    const bool done = isDone();
    if (done != m_lastDone) {
        // Stored before the call, so a nested reconcile() from one of the callbacks doesn't handle
        // the same change twice.
        m_lastDone = done;
        handlePageEnd(done);
    }
}
