/*
 * Draws a centred row of capsules in which the current one is long and accented. Each capsule has
 * its own animation holding an emphasis from 0 to 1. setCurrent sends them all to new targets,
 * their valueChanged signals ask for a repaint, and paintEvent turns each emphasis into a width
 * and a colour, so the old capsule shrinks while the new one grows.
 */
#include "orvale/window/OnboardingProgress.h"

#include "orvale/app/Style.h"
#include "orvale/core/SharedColors.h"
#include "orvale/window/Motion.h"

#include <QPainter>

namespace {

constexpr double capsuleHeight = 7;
constexpr double shortWidth = 7;
constexpr double longWidth = 22;
constexpr double gap = 7;

} // namespace

OnboardingProgress::OnboardingProgress(int count, QWidget* parent) : QWidget(parent)
{
    for (int i = 0; i < count; ++i) {
        // Held by pointer because a QObject can't be copied or moved, which a growing vector would
        // need.
        auto animation = std::make_unique<QVariantAnimation>();
        animation->setStartValue(0.0);
        animation->setEndValue(0.0);
        connect(animation.get(), &QVariantAnimation::valueChanged, this, [this] { update(); });
        m_emphasis.push_back(std::move(animation));
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void OnboardingProgress::setCurrent(int index)
{
    // An index outside the row sends all capsules to 0, so none is marked.
    for (int i = 0; i < int(m_emphasis.size()); ++i)
        Motion::animateTo(*m_emphasis[i], i == index ? 1.0 : 0.0, Motion::durationMs(0.4),
                          Motion::spring(0.85));
}

double OnboardingProgress::capsuleWidth(int index) const
{
    if (index < 0 || index >= int(m_emphasis.size()))
        return 0;
    // Gives 7 at emphasis 0, 14.5 halfway and 22 at 1.
    return shortWidth + (longWidth - shortWidth) * Motion::valueOf(*m_emphasis[index]);
}

QSize OnboardingProgress::sizeHint() const
{
    // With three capsules this is 22 + 2 * 14 + 2 = 52 wide and 9 high; the extra 2 leaves a pixel
    // on each side.
    const int n = int(m_emphasis.size());
    return QSize(int(longWidth + (n - 1) * (shortWidth + gap)) + 2, int(capsuleHeight) + 2);
}

void OnboardingProgress::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The total is measured at each paint, so the row stays centred while its widths change.
    double total = 0;
    for (int i = 0; i < int(m_emphasis.size()); ++i)
        total += capsuleWidth(i) + (i > 0 ? gap : 0);
    double x = (width() - total) / 2.0;
    const double y = (height() - capsuleHeight) / 2.0;
    const QColor accent = appAccentColor();
    const QColor idle = Style::primaryAt(palette(), 0.18);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < int(m_emphasis.size()); ++i) {
        const double t = Motion::valueOf(*m_emphasis[i]);
        const double w = capsuleWidth(i);
        QColor c = QColor::fromRgbF(float(idle.redF() + (accent.redF() - idle.redF()) * t),
                                    float(idle.greenF() + (accent.greenF() - idle.greenF()) * t),
                                    float(idle.blueF() + (accent.blueF() - idle.blueF()) * t),
                                    float(idle.alphaF() + (1.0 - idle.alphaF()) * t));
        painter.setBrush(c);
        painter.drawRoundedRect(QRectF(x, y, w, capsuleHeight), capsuleHeight / 2, capsuleHeight / 2);
        x += w + gap;
    }
}
