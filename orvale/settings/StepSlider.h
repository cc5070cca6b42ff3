#pragma once

#include <QSlider>
#include <QVariantAnimation>

// A horizontal slider over [minimum, maximum] in equal steps of numerator / denominator. A value
// is computed as (n · numerator) / denominator for a whole n, so steps such as 0.85 and 0.15 come
// out exactly. Only moves made by the user are reported; showing a stored value outside the range
// puts the knob at the nearer end and reports nothing. A value shown as part of an animated
// change glides the knob over; the slider's value is the new one at once.
class StepSlider : public QSlider {
    Q_OBJECT
public:
    struct Step {
        int numerator = 1;
        int denominator = 1;
    };
    StepSlider(double minimum, double maximum, Step step, QWidget* parent = nullptr);

    double value() const;
    void setValueQuietly(double value);
    double valueForStep(int position) const;
    // Where the knob is drawn now, in steps from the minimum.
    double knobPosition() const;
    QVariantAnimation& knobAnimation() { return m_knobAnimation; }

signals:
    void valueMoved(double value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    long m_first;
    Step m_step;
    bool m_syncing = false;
    double m_knob = 0;
    QVariantAnimation m_knobAnimation;
};
