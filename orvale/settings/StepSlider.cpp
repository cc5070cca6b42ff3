/*
 * Maps a range of fractional values onto whole slider positions and back, and draws the knob
 * between positions while an animation runs. User moves go out through valueMoved; values set from
 * code are held back by the m_syncing flag. The slider's own value jumps to the target at once,
 * and only the drawn knob lags behind.
 */
#include "orvale/settings/StepSlider.h"

#include "orvale/app/AnimatedChange.h"

#include <QStyleOptionSlider>
#include <QStylePainter>

#include <algorithm>
#include <cmath>

StepSlider::StepSlider(double minimum, double maximum, Step step, QWidget* parent)
    : QSlider(Qt::Horizontal, parent), m_step(step)
{
    const double perStep = double(step.numerator) / step.denominator;
    // The minimum counted in steps. For 0.5 to 2 in steps of 1/20 this is 10 and the range is 0 to
    // 30, so position 7 means 17/20 = 0.85.
    m_first = std::lround(minimum / perStep);
    setRange(0, int(std::lround(maximum / perStep) - m_first));
    setSingleStep(1);
    setPageStep(1);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QSlider::valueChanged, this, [this](int position) {
        if (!m_syncing)
            emit valueMoved(valueForStep(position));
    });
    connect(&m_knobAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_knob = value.toDouble();
        update();
    });
}

double StepSlider::knobPosition() const
{
    // m_knob only counts while the animation runs; at rest it may hold an old value.
    return m_knobAnimation.state() == QAbstractAnimation::Running ? m_knob : double(sliderPosition());
}

void StepSlider::paintEvent(QPaintEvent* event)
{
    if (m_knobAnimation.state() != QAbstractAnimation::Running)
        return QSlider::paintEvent(event);
    // The style places the knob at whole positions: a finer scale lets it glide between steps.
    constexpr int fine = 1000;
    QStylePainter painter(this);
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
    option.minimum *= fine;
    option.maximum *= fine;
    option.singleStep *= fine;
    option.pageStep *= fine;
    // A knob at 3.4 on a range of 0 to 30 is drawn as 3400 on 0 to 30000.
    option.sliderPosition = int(std::lround(m_knob * fine));
    option.sliderValue = option.sliderPosition;
    painter.drawComplexControl(QStyle::CC_Slider, option);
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
    // NaN or infinity falls back to position 0, the minimum.
    const double raw = std::isfinite(value) ? value / perStep - double(m_first) : 0;
    // Clamped before rounding, so a huge stored value cannot overflow the int.
    const double clamped = std::clamp(raw, double(minimum()), double(maximum()));
    // Must be read before setValue(), which changes the position the glide starts from. A glide
    // already under way continues from where the knob is drawn.
    const double from = knobPosition();
    m_syncing = true;
    setValue(int(std::lround(clamped)));
    m_syncing = false;
    if (double(QSlider::value()) != from &&
        !AnimatedChange::animate(m_knobAnimation, from, double(QSlider::value()), isVisible()))
        update();
}
