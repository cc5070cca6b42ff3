#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

// Catches the wheel events of the window that holds a widget, wherever the pointer is in that
// window, without consuming them: an event filter on the widget's top-level window. Each event
// reports its vertical delta in points (pixel deltas as they are, wheel angles at 10 points a
// notch). The wheel here reports no gesture end, so a scroll ends 200 ms after its last event
// (or at an explicit end phase, should one come).
//
// Takes: the widget whose window it watches, setOnScroll, setOnScrollEnd.
class ScrollWheelView : public QObject {
    Q_OBJECT
public:
    static constexpr int scrollEndDelayMs = 200;

    explicit ScrollWheelView(QWidget* owner);
    ~ScrollWheelView() override;

    void setOnScroll(std::function<void(double delta)> onScroll) { m_onScroll = std::move(onScroll); }
    void setOnScrollEnd(std::function<void()> onScrollEnd) { m_onScrollEnd = std::move(onScrollEnd); }
    // Watches the owner's current window; the owner calls it when it is shown.
    void attach();
    void detach();
    bool isAttached() const { return !m_window.isNull(); }

    // Vertical delta in points of a wheel event's pixel or angle delta.
    static double deltaOf(const QPoint& pixelDelta, const QPoint& angleDelta);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void endScroll();

    QPointer<QWidget> m_owner;
    QPointer<QObject> m_window;
    std::function<void(double)> m_onScroll;
    std::function<void()> m_onScrollEnd;
    QTimer m_endTimer;
};
