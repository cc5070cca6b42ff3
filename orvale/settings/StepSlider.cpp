#include "orvale/settings/StepSlider.h"

#include <algorithm>
#include <cmath>

StepSlider::StepSlider(double minimum, double maximum, Step step, QWidget* parent)
    : QSlider(Qt::Horizontal, parent), m_step(step)
{
    const double perStep = double(step.numerator) / step.denominator;
    m_first = std::lround(minimum / perStep);
    setRange(0, int(std::lround(maximum / perStep) - m_first));
    setSingleStep(1);
    setPageStep(1);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QSlider::valueChanged, this, [this](int position) {
        if (!m_syncing)
            emit valueMoved(valueForStep(position));
    });
}

double StepSlider::valueForStep(int position) const
{
    return double((m_first + position) * m_step.numerator) / m_step.denominator;
}

double StepSlider::value() const
{
    return valueForStep(QSlider::value());
}

void StepSlider::setValueQuietly(double value)
{
    const double perStep = double(m_step.numerator) / m_step.denominator;
    const double raw = std::isfinite(value) ? value / perStep - double(m_first) : 0;
    const double clamped = std::clamp(raw, double(minimum()), double(maximum()));
    m_syncing = true;
    setValue(int(std::lround(clamped)));
    m_syncing = false;
}
