#pragma once

#include "orvale/display/views/BarAnimator.h"

#include <QColor>
#include <QVector>
#include <QWidget>

class QPainter;

// A row of bars for the newest microphone levels, one colour, brightness following the level.
// The bars keep their sizes (3 wide, 2 apart, up to 31 high) whatever the frame; the row is
// centred in the view.
//
// Takes: setLevels (0 to 1, oldest first), setColor.
class AudioWaveformView : public QWidget {
    Q_OBJECT
public:
    explicit AudioWaveformView(QWidget* parent = nullptr);

    void setLevels(const QVector<double>& levels);
    const QVector<double>& levels() const { return m_bars.targets(); }
    void setColor(const QColor& color);
    QColor color() const { return m_color; }

    // Draws the bars at `levels` centred in `rect`.
    static void paint(QPainter& painter, const QRectF& rect, const QVector<double>& levels,
                      const QColor& color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BarAnimator m_bars;
    QColor m_color = Qt::white;
};
