/*
 * Lays out and paints one row of a step list: a round badge with a symbol, and a title above
 * wrapped detail text. Two independent animations feed the painting: entrance fades, lifts and
 * grows the row, and emphasis marks it as current. Both only ask for repaints; rowOpacity,
 * rowScale and rowOffset derive the drawing state from their values each time. The text is
 * measured by detailRect for both the height given to the layout and the painting, so the two must
 * keep using the same margins.
 */
#include "orvale/window/OnboardingStepRow.h"

#include "orvale/app/Style.h"
#include "orvale/app/SymbolIcon.h"
#include "orvale/core/SharedColors.h"
#include "orvale/window/Motion.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int padding = 14;
constexpr int badgeSize = 48;
constexpr int stepBadgeGap = 16;
constexpr int textGap = 4;
constexpr double cornerRadius = 14;

QFont stepTitleFont()
{
    return Style::font(13, QFont::DemiBold);
}

QFont detailFont()
{
    return Style::font(11);
}

// Linear and not clamped: a t beyond 1, as a spring can give, lands beyond `to`.
double mix(double from, double to, double t)
{
    return from + (to - from) * t;
}

QColor mixColor(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(float(mix(a.redF(), b.redF(), t)), float(mix(a.greenF(), b.greenF(), t)),
                            float(mix(a.blueF(), b.blueF(), t)), float(mix(a.alphaF(), b.alphaF(), t)));
}

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

} // namespace

OnboardingStepRow::OnboardingStepRow(const QString& symbol, const QString& title, const QString& detail,
                                     QWidget* parent)
    : QWidget(parent), m_symbol(symbol), m_title(title), m_detail(detail)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Without this flag the layout would not ask heightForWidth, and wrapped detail text would not
    // get its height.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_entrance.setStartValue(0.0);
    m_entrance.setEndValue(0.0);
    m_emphasis.setStartValue(0.0);
    m_emphasis.setEndValue(0.0);
    connect(&m_entrance, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(&m_emphasis, &QVariantAnimation::valueChanged, this, [this] { update(); });
    setAccessibleName(title);
    setAccessibleDescription(detail);
}

void OnboardingStepRow::setAppeared(bool appeared, int delayMs)
{
    // The delay staggers appearing only; hiding starts at once.
    Motion::animateTo(m_entrance, appeared ? 1.0 : 0.0, Motion::durationMs(0.55), Motion::spring(0.82),
                      appeared ? delayMs : 0);
}

void OnboardingStepRow::setCurrent(bool current)
{
    Motion::animateTo(m_emphasis, current ? 1.0 : 0.0, Motion::durationMs(0.4), Motion::spring(0.85));
}

double OnboardingStepRow::entrance() const
{
    return Motion::valueOf(m_entrance);
}

double OnboardingStepRow::emphasis() const
{
    return Motion::valueOf(m_emphasis);
}

double OnboardingStepRow::rowOpacity() const
{
    // The entrance is clamped because a spring may overshoot. Once the row has appeared, it rests
    // at 0.5 when idle and at 1 when current.
    return std::clamp(entrance(), 0.0, 1.0) * mix(0.5, 1.0, emphasis());
}

double OnboardingStepRow::rowScale() const
{
    // Grows from 0.92 to a resting size that depends on emphasis: 0.98 when idle, 1 when current.
    return mix(0.92, mix(0.98, 1.0, emphasis()), entrance());
}

double OnboardingStepRow::rowOffset() const
{
    // The row starts 14 pixels low and rises to its place as entrance reaches 1.
    return 14.0 * (1.0 - entrance());
}

QRect OnboardingStepRow::detailRect(int width) const
{
    const int textLeft = padding + badgeSize + stepBadgeGap;
    // At a width of 404 the text starts at 14 + 48 + 16 = 78 and gets 312. The floor of 1 keeps a
    // very narrow row from asking for a wrap in an empty or negative width.
    const int textWidth = std::max(1, width - textLeft - padding);
    const QFontMetrics metrics(detailFont());
    // The height of 10000 is only room to wrap in; the result is as tall as the wrapped text.
    return metrics.boundingRect(QRect(0, 0, textWidth, 10000), Qt::TextWordWrap, m_detail);
}

int OnboardingStepRow::heightForWidth(int width) const
{
    const int textHeight = QFontMetrics(stepTitleFont()).height() + textGap + detailRect(width).height();
    // The badge sets the least height, 48 + 28 = 76, and longer text makes the row taller.
    return std::max(badgeSize, textHeight) + 2 * padding;
}

QSize OnboardingStepRow::sizeHint() const
{
    return QSize(404, heightForWidth(404));
}

void OnboardingStepRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QPalette& pal = palette();
    const double e = emphasis();
    const QColor accent = appAccentColor();

    painter.setOpacity(rowOpacity());
    const QPointF centre = QRectF(rect()).center();
    // Scaling happens about the row's centre, and the offset sits outside the scale, so the rise
    // is in unscaled pixels.
    painter.translate(centre.x(), centre.y() + rowOffset());
    painter.scale(rowScale(), rowScale());
    painter.translate(-centre.x(), -centre.y());

    // The half-pixel inset centres the 1-pixel outline on pixels and keeps it inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, cornerRadius, cornerRadius);
    painter.fillPath(shape, Style::primaryAt(pal, 0.05 * e));
    painter.setPen(QPen(mixColor(Style::primaryAt(pal, 0.08), withAlpha(accent, 0.35), e), 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);

    // The badge and the text block are each centred in this height, so they stay aligned when the
    // layout gives the row more than it needs.
    const int contentHeight = height() - 2 * padding;
    const QRectF badge(padding, padding + (contentHeight - badgeSize) / 2.0, badgeSize, badgeSize);
    painter.setPen(Qt::NoPen);
    painter.setBrush(mixColor(Style::primaryAt(pal, 0.06), withAlpha(accent, 0.16), e));
    painter.drawEllipse(badge);
    const QColor symbolColor = mixColor(Style::secondary(pal), accent, e);
    SymbolIcon::paint(painter, m_symbol, QRectF(badge.center() - QPointF(11, 11), QSizeF(22, 22)),
                      symbolColor);

    const int textLeft = padding + badgeSize + stepBadgeGap;
    const int textWidth = width() - textLeft - padding;
    const QFontMetrics titleMetrics(stepTitleFont());
    const QRect detail = detailRect(width());
    const int textHeight = titleMetrics.height() + textGap + detail.height();
    const int textTop = padding + (contentHeight - textHeight) / 2;
    painter.setFont(stepTitleFont());
    painter.setPen(Style::primary(pal));
    painter.drawText(QRect(textLeft, textTop, textWidth, titleMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, m_title);
    painter.setFont(detailFont());
    painter.setPen(Style::secondary(pal));
    painter.drawText(QRect(textLeft, textTop + titleMetrics.height() + textGap, textWidth, detail.height()),
                     Qt::AlignLeft | Qt::TextWordWrap, m_detail);
}
