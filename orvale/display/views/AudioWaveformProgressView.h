#pragma once

#include "orvale/display/views/BarAnimator.h"

#include <QVector>
#include <QWidget>

class QPainter;

// A row of bars for the newest microphone levels whose left part, up to the reading progress,
// is lit in the accent colour; unlit bars are white at 0.15. Bars keep their sizes (3 wide,
// 2 apart, up to 28 high) whatever the frame; the row is centred in the view.
//
// Takes: setLevels (0 to 1, oldest first; the owners pass the recogniser's audioLevels),
// setProgress (0 to 1).
class AudioWaveformProgressView : public QWidget {
    Q_OBJECT
public:
    explicit AudioWaveformProgressView(QWidget* parent = nullptr);

    void setLevels(const QVector<double>& levels);
    const QVector<double>& levels() const { return m_bars.targets(); }
    void setProgress(double progress);
    double progress() const { return m_progress; }

    static void paint(QPainter& painter, const QRectF& rect, const QVector<double>& levels, double progress);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BarAnimator m_bars;
    double m_progress = 0;
};
