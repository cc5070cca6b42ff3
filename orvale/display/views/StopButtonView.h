#pragma once

#include <QWidget>

#include <functional>

// The stop button of the stop-button panel: a red disc 36 across (standard red at 0.85) with a
// white square stop symbol. A click (press and release on the disc) runs onStop once.
//
// Takes: setOnStop. Its size is fixed at 36 × 36.
class StopButtonView : public QWidget {
    Q_OBJECT
public:
    static constexpr int diameter = 36;

    explicit StopButtonView(QWidget* parent = nullptr);

    void setOnStop(std::function<void()> onStop) { m_onStop = std::move(onStop); }
    // Without a compositor the window is cut to the disc: the disc is then drawn opaque and
    // to the window's edge, so no dark fringe shows where the alpha would be.
    void setTranslucentPanel(bool translucent) { m_translucentPanel = translucent; }
    bool translucentPanel() const { return m_translucentPanel; }

    static QColor discColor();
    // Draws the disc and its symbol filling `rect`.
    static void paint(QPainter& painter, const QRectF& rect, bool translucent = true);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool onDisc(const QPointF& point) const;

    std::function<void()> m_onStop;
    bool m_pressed = false;
    bool m_translucentPanel = true;
};
