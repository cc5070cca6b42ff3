/*
 * Paints a welcome icon and title, both driven by one entrance value t that runs between 0 and 1.
 * setAppeared starts the run through Motion, each change of m_entrance asks for a repaint, and
 * paintEvent reads t back through entrance(). The spring may carry t a little past 1, so
 * paintEvent clamps it for the opacity but lets the scale and the title's position follow it.
 */
#include "orvale/window/OnboardingHeader.h"

#include "orvale/app/Style.h"
#include "orvale/app/SymbolIcon.h"
#include "orvale/core/SharedColors.h"
#include "orvale/window/Motion.h"
#include "orvale/window/Shadow.h"

#include <QPainter>

namespace {

constexpr int iconSize = 72;
constexpr int headerSpacing = 14;
constexpr double shadowRadius = 10;
constexpr double shadowOffsetY = 5;

QFont titleFont()
{
    return Style::font(17, QFont::DemiBold);
}

} // namespace

OnboardingHeader::OnboardingHeader(const QIcon& icon, const QString& title, QWidget* parent)
    : QWidget(parent), m_icon(icon), m_title(title)
{
    // Equal start and end values hold t at 0, which paints at zero opacity, so nothing shows until
    // setAppeared(true).
    m_entrance.setStartValue(0.0);
    m_entrance.setEndValue(0.0);
    connect(&m_entrance, &QVariantAnimation::valueChanged, this, [this] { update(); });
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(title);
}

void OnboardingHeader::setAppeared(bool appeared)
{
    Motion::animateTo(m_entrance, appeared ? 1.0 : 0.0, Motion::durationMs(0.5), Motion::spring(0.8));
}

double OnboardingHeader::entrance() const
{
    const QVariant v = m_entrance.currentValue();
    return v.isValid() ? v.toDouble() : 0.0;
}

QSize OnboardingHeader::sizeHint() const
{
    // The 12 spare pixels take in the title's 8-pixel drop at t = 0; the fixed height policy holds
    // the widget to this height.
    return QSize(iconSize + 40, iconSize + headerSpacing + QFontMetrics(titleFont()).height() + 12);
}

void OnboardingHeader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double t = entrance();
    const double opacity = std::clamp(t, 0.0, 1.0);
    const double dpr = devicePixelRatioF();

    // The icon is drawn off screen first because the shadow is made from its pixels. At a ratio of
    // 2 the image is 144 pixels square, yet is still painted in 72-unit coordinates.
    QImage image(int(iconSize * dpr), int(iconSize * dpr), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    {
        QPainter ip(&image);
        ip.setRenderHint(QPainter::Antialiasing);
        ip.setRenderHint(QPainter::SmoothPixmapTransform);
        if (m_icon.isNull())
            SymbolIcon::paint(ip, QStringLiteral("doc.text.viewfinder"), QRectF(0, 0, iconSize, iconSize),
                              appAccentColor());
        else
            m_icon.paint(&ip, QRect(0, 0, iconSize, iconSize), Qt::AlignCenter);
    }
    const QImage shadow = Shadow::of(image, shadowRadius, QColor::fromRgbF(0, 0, 0, 0.18f));

    const QRectF iconBox((width() - iconSize) / 2.0, 0, iconSize, iconSize);
    // Grows about the icon's centre, from 0.85 at t = 0 to full size at t = 1.
    const double scale = 0.85 + 0.15 * t;
    painter.save();
    painter.setOpacity(opacity);
    painter.translate(iconBox.center());
    painter.scale(scale, scale);
    painter.translate(-iconBox.center());
    painter.drawImage(QPointF(iconBox.left() - shadowRadius, iconBox.top() - shadowRadius + shadowOffsetY),
                      shadow);
    painter.drawImage(iconBox.topLeft(), image);
    painter.restore();

    painter.setOpacity(opacity);
    painter.setFont(titleFont());
    painter.setPen(Style::primary(palette()));
    // The title starts at 94 and rises to 86 (72 + 14) as t reaches 1.
    const int titleTop = iconSize + headerSpacing + int(std::round(8.0 * (1.0 - t)));
    painter.drawText(QRect(0, titleTop, width(), QFontMetrics(titleFont()).height()), Qt::AlignCenter,
                     m_title);
}
