#pragma once

#include "orvale/display/views/PromptProgress.h"

#include <QObject>
#include <QTimer>

#include <memory>

// Runs one view's PromptProgress on Qt timers: the 0.05 s tick, the 1 s countdown (each firing
// queued before it counts) and the delayed close. The timers are children of the driver, and
// the driver a child of its view, so nothing scheduled for one view acts after it is gone.
//
// Takes: the policy, inputs and actions of PromptProgress; watch() connects the change signals
// of a page model and a recogniser so that the change handlers run once per event-loop turn.
// Gives: progress(), and changed() whenever the state a view draws from may have moved.
// Settings read through the inputs change without a signal here: after such a change the owner
// calls scheduleReconcile().
class PromptProgressDriver : public QObject, private ProgressTimers {
    Q_OBJECT
public:
    PromptProgressDriver(ProgressPolicy policy, ProgressInputs inputs, ProgressActions actions,
                         QObject* parent = nullptr);
    ~PromptProgressDriver() override;

    PromptProgress& progress() { return *m_progress; }
    const PromptProgress& progress() const { return *m_progress; }

    // Takes the first values and starts the tick.
    void start();
    // Runs reconcile() at the next turn of the event loop; several calls run it once.
    void scheduleReconcile();
    void watch(OverlayContent* content, SpeechRecognizer* recognizer);

    void togglePause();
    void handleWordTap(qint64 charOffset);
    void handleManualScroll(bool scrolling, double wordProgress);
    void nextPageNow();

signals:
    void changed();

private:
    void startCountdownTimer() override;
    void stopCountdownTimer() override;
    void scheduleDismiss() override;
    void tick();
    void reconcileNow();

    std::unique_ptr<PromptProgress> m_progress;
    QTimer m_scrollTimer;
    QTimer m_countdownTimer;
    QTimer m_dismissTimer;
    bool m_reconcilePending = false;
    quint64 m_countdownGeneration = 0;
};
