/*
 * Draws an accent-filled button and computes its size from label, padding and minimum width. The
 * size policy is fixed, so the size hint decides the real size, and the setters must announce each
 * change to the layout.
 */
#include "orvale/window/AccentButton.h"

#include "orvale/core/SharedColors.h"

#include <QPainter>
#include <QPainterPath>

AccentButton::AccentButton(const QString& text, double cornerRadius, const QFont& font, QWidget* parent)
    : QAbstractButton(parent), m_cornerRadius(cornerRadius)
{
    setText(text);
    setFont(font);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void AccentButton::setPadding(int horizontal, int vertical)
{
    m_paddingH = horizontal;
    m_paddingV = vertical;
    updateGeometry();
}

void AccentButton::setMinimumButtonWidth(int width)
{
    m_minimumWidth = width;
    updateGeometry();
}

// The minimum applies after the padding: a label 20 wide with padding 16 needs 52, and a minimum
// of 64 raises that to 64.
QSize AccentButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int width = std::max(metrics.horizontalAdvance(text()) + 2 * m_paddingH, m_minimumWidth);
    return QSize(width, metrics.height() + 2 * m_paddingV);
}

QSize AccentButton::minimumSizeHint() const
{
    return sizeHint();
}

void AccentButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = appAccentColor();
    if (isDown())
        fill = fill.darker(115);
    // Set before the first drawing call, the opacity fades fill, ring and label alike.
    if (!isEnabled())
        painter.setOpacity(0.4);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
    painter.fillPath(shape, fill);
    if (hasFocus()) {
        // The desktop's focus colour, as on the other buttons; a lighter pink hardly shows.
        QPainterPath ring;
        // Inset and radius both shrink by 1, so the ring runs parallel to the button's edge and
        // its 2 wide pen stays inside.
        ring.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), m_cornerRadius - 1, m_cornerRadius - 1);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.drawPath(ring);
    }
    painter.setPen(Qt::white);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}
