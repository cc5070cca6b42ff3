/*
 * Runs PromptProgress from the Qt event loop. A 50 ms tick moves the timed position and reconciles
 * at once when it moved, while change signals from the page and the recogniser are gathered into
 * one queued reconcile. PromptProgress in turn asks for its countdown and delayed close through
 * the private ProgressTimers overrides. After start(), changed() tells the view to read the state
 * again.
 */
#include "orvale/display/views/PromptProgressDriver.h"

#include "orvale/display/OverlayContent.h"
#include "orvale/speech/SpeechRecognizer.h"

namespace {

// Equal to PromptProgress::tickSeconds (0.05 s), so the two have to change together.
constexpr int tickMs = 50;
constexpr int countdownMs = 1000;
constexpr int dismissDelayMs = 1000;

} // namespace

// m_progress is declared before the timers, so they do not exist yet while PromptProgress is
// built: its constructor may store the ProgressTimers pointer but must not call it.
PromptProgressDriver::PromptProgressDriver(ProgressPolicy policy, ProgressInputs inputs,
                                           ProgressActions actions, QObject* parent)
    : QObject(parent), m_progress(std::make_unique<PromptProgress>(
                           policy, std::move(inputs), std::move(actions), static_cast<ProgressTimers*>(this)))
{
    m_scrollTimer.setInterval(tickMs);
    m_scrollTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_scrollTimer, &QTimer::timeout, this, &PromptProgressDriver::tick);
    m_countdownTimer.setInterval(countdownMs);
    connect(&m_countdownTimer, &QTimer::timeout, this, [this] {
        // Each firing is handed on to the event loop before it counts; a firing of a countdown
        // that was stopped or restarted meanwhile is dropped.
        const quint64 generation = m_countdownGeneration;
        // A firing that captured generation 4 does nothing if a stop raises the counter to 5
        // before the queued call runs.
        QMetaObject::invokeMethod(
            this,
            [this, generation] {
                if (generation != m_countdownGeneration)
                    return;
                m_progress->countdownTick();
                emit changed();
            },
            Qt::QueuedConnection);
    });
}

PromptProgressDriver::~PromptProgressDriver() = default;

void PromptProgressDriver::start()
{
    // Taken before the first tick, so a page that is already done counts as the starting state and
    // not as a change.
    m_progress->appear();
    m_scrollTimer.start();
    emit changed();
}

void PromptProgressDriver::scheduleReconcile()
{
    if (m_reconcilePending)
        return;
    m_reconcilePending = true;
    QMetaObject::invokeMethod(this, &PromptProgressDriver::reconcileNow, Qt::QueuedConnection);
}

// Each call adds connections and removes none, so a second call with the same objects would run
// every handler twice.
void PromptProgressDriver::watch(OverlayContent* content, SpeechRecognizer* recognizer)
{
    if (content) {
        connect(content, &OverlayContent::pageBegan, this, [this] {
            m_progress->startPage();
            emit changed();
        });
        connect(content, &OverlayContent::wordsChanged, this, &PromptProgressDriver::scheduleReconcile);
        connect(content, &OverlayContent::totalCharCountChanged, this,
                &PromptProgressDriver::scheduleReconcile);
        connect(content, &OverlayContent::hasNextPageChanged, this, &PromptProgressDriver::scheduleReconcile);
    }
    if (recognizer) {
        connect(recognizer, &SpeechRecognizer::recognizedCharCountChanged, this,
                &PromptProgressDriver::scheduleReconcile);
        connect(recognizer, &SpeechRecognizer::isListeningChanged, this,
                &PromptProgressDriver::scheduleReconcile);
    }
}

void PromptProgressDriver::togglePause()
{
    m_progress->setPaused(!m_progress->isPaused());
    emit changed();
}

void PromptProgressDriver::handleWordTap(qint64 charOffset)
{
    m_progress->handleWordTap(charOffset);
    scheduleReconcile();
    emit changed();
}

void PromptProgressDriver::handleManualScroll(bool scrolling, double wordProgress)
{
    m_progress->handleManualScroll(scrolling, wordProgress);
    scheduleReconcile();
    emit changed();
}

void PromptProgressDriver::nextPageNow()
{
    m_progress->nextPageNow();
    emit changed();
}

void PromptProgressDriver::startCountdownTimer()
{
    // Raised on start as well as on stop, so a firing still queued from the previous run cannot
    // shorten the new countdown.
    ++m_countdownGeneration;
    m_countdownTimer.start();
}

void PromptProgressDriver::stopCountdownTimer()
{
    ++m_countdownGeneration;
    m_countdownTimer.stop();
}

void PromptProgressDriver::scheduleDismiss()
{
    // A child timer: it dies with the view, so a close meant for this view never reaches the next.
    QTimer::singleShot(dismissDelayMs, this, [this] { m_progress->dismissTimerFired(); });
}

void PromptProgressDriver::tick()
{
    const double before = m_progress->timerWordProgress();
    m_progress->advanceTimedProgress();
    // A tick that moved nothing, as in a pause, costs no reconcile and no redraw.
    if (m_progress->timerWordProgress() != before)
        reconcileNow();
}

void PromptProgressDriver::reconcileNow()
{
    // Cleared first, so a change made during reconcile() can queue another turn.
    m_reconcilePending = false;
    m_progress->reconcile();
    emit changed();
}
