#pragma once

#include <QObject>
#include <QTimer>
#include <QVector>

#include <functional>

// Moves each bar's shown level towards its target with an ease-out curve over 0.08 s.
// Owned by a waveform view; calls `update` on every step.
class BarAnimator : public QObject {
    Q_OBJECT
public:
    explicit BarAnimator(std::function<void()> update, QObject* parent = nullptr);

    void setTargets(const QVector<double>& levels);
    const QVector<double>& targets() const { return m_targets; }
    const QVector<double>& shown() const { return m_shown; }

private:
    void step();

    std::function<void()> m_update;
    QVector<double> m_targets;
    QVector<double> m_from;
    QVector<double> m_shown;
    QTimer m_timer;
    qint64 m_startMs = 0;
};
