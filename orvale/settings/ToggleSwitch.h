#pragma once

#include <QAbstractButton>
#include <QVariantAnimation>

// A small on/off switch. Clicking it (or Space) reports through QAbstractButton::clicked;
// setChecked shows a value without reporting a click. A value shown as part of an animated
// change slides the knob over; any other change shows at once.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    // 0 off, 1 on; between while the knob slides.
    double knobPhase() const { return m_phase; }
    QVariantAnimation& knobAnimation() { return m_animation; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_phase = 0;
    QVariantAnimation m_animation;
};
