#pragma once

#include "orvale/core/SettingsOptions.h"
#include "orvale/core/TimedWordProgress.h"

#include <QStringList>

#include <functional>
#include <vector>

class OverlayContent;
class SpeechRecognizer;

// Which prompter view the rules run for.
struct ProgressPolicy {
    // The view has a play/pause button, and the timed modes stop while paused.
    bool hasPause = true;
    // A done page with a next page counts down when autoNextPage is on ...
    bool countsDownOnAutoNext = true;
    // ... or always (the floating panel that follows the pointer).
    bool alwaysCountsDown = false;
    // A done last page in word tracking raises shouldDismiss one second later.
    bool closesAtEnd = true;

    static ProgressPolicy notch() { return {}; }
    static ProgressPolicy floating(bool followsPointer) { return {true, true, followsPointer, true}; }
    static ProgressPolicy externalDisplay() { return {false, false, false, false}; }
};

// The inputs are read at every use, never copied.
struct ProgressInputs {
    std::function<QStringList()> words;
    std::function<qint64()> totalCharCount;
    std::function<bool()> hasNextPage;
    std::function<ListeningMode()> listeningMode;
    std::function<double()> scrollSpeed;
    std::function<bool()> autoNextPage;
    std::function<qint64()> autoNextPageDelay;
    std::function<qint64()> recognizedCharCount;
    std::function<bool()> isListening;
    std::function<bool()> isSpeaking;

    // Fills the page and recogniser inputs from these two, held weakly; the settings inputs
    // are left to the caller.
    static ProgressInputs from(OverlayContent* content, SpeechRecognizer* recognizer);
};

struct ProgressActions {
    // isListening = false, cleanupRecognition, stopAudioEngine.
    std::function<void()> stopListening;
    std::function<void(qint64 charCount)> jumpTo;
    std::function<void()> raiseShouldAdvancePage;
    std::function<void()> raiseShouldDismiss;

    // The recogniser's own operations, held weakly.
    static ProgressActions forRecognizer(SpeechRecognizer* recognizer);
};

// The timers the rules ask for; PromptProgressDriver runs them on Qt timers owned by the view.
class ProgressTimers {
public:
    virtual ~ProgressTimers() = default;
    // A repeating 1 s timer whose every firing calls countdownTick() (a running one restarts).
    virtual void startCountdownTimer() = 0;
    virtual void stopCountdownTimer() = 0;
    // raiseShouldDismiss 1 s from now.
    virtual void scheduleDismiss() = 0;
};

// What a notch or floating view shows in its content area.
enum class ProgressBody { pagePicker, doneView, reading };

// The progress rules of one prompter view: the timed word position, the count of characters
// read, page end with its countdown and automatic close, taps and manual scrolls. Free of any
// toolkit; the tick, the countdown and the delayed close arrive through the calls below.
class PromptProgress {
public:
    static constexpr double tickSeconds = 0.05;

    PromptProgress(ProgressPolicy policy, ProgressInputs inputs, ProgressActions actions,
                   ProgressTimers* timers = nullptr);

    // Pure mappings over the lengths (user-perceived characters) of a page's words.
    static qint64 charOffsetForWordProgress(const std::vector<qint64>& lengths, double progress,
                                            qint64 totalCharCount);
    static double wordProgressForCharOffset(const std::vector<qint64>& lengths, qint64 charOffset);
    static ProgressBody body(bool showPagePicker, bool isDone, ListeningMode mode, bool hasNextPage);

    qint64 charOffsetForWordProgress(double progress) const;
    double wordProgressForCharOffset(qint64 charOffset) const;
    qint64 effectiveCharCount() const;
    bool isDone() const;
    bool isActive() const;
    ProgressBody body(bool showPagePicker) const;
    // Share of the page read, 0 to 1 (0 for an empty page).
    double progressFraction() const;

    double timerWordProgress() const { return m_timed.position(); }
    bool isPaused() const { return m_isPaused; }
    void setPaused(bool paused) { m_isPaused = paused; }
    bool isUserScrolling() const { return m_isUserScrolling; }
    qint64 countdownRemaining() const { return m_countdownRemaining; }
    bool isCountingDown() const { return m_countdownRunning; }
    const ProgressPolicy& policy() const { return m_policy; }

    void advanceTimedProgress();
    void handleWordTap(qint64 charOffset);
    void handleManualScroll(bool scrolling, double wordProgress);
    void handlePageEnd(bool done);

    void startCountdown();
    void cancelCountdown();
    void countdownTick();
    void nextPageNow();
    // The delayed close fires.
    void dismissTimerFired();

    // The view appears: the current done state is taken as the first value.
    void appear();
    bool hasAppeared() const { return m_appeared; }
    // A new page is shown: the timed position starts at its beginning. An edit of the page is
    // no new page and keeps it.
    void startPage();
    // Runs the change handler of isDone for values changed since the last
    // call; the owner calls it once per turn of the event loop after any input changed.
    void reconcile();

private:
    // The timed position over the current words.
    const TimedWordProgress& timed() const;
    qint64 wordCount() const;

    ProgressPolicy m_policy;
    ProgressInputs m_inputs;
    ProgressActions m_actions;
    ProgressTimers* m_timers;

    bool m_isPaused = false;
    bool m_isUserScrolling = false;
    qint64 m_countdownRemaining = 0;
    bool m_countdownRunning = false;

    bool m_appeared = false;
    bool m_lastDone = false;

    mutable TimedWordProgress m_timed;
};
