/*
 * Draws a button's label by hand, with dot, symbol and text from left to right, and measures the
 * button from the same parts. sizeHint() and paintEvent() each add up the padding, dot, symbol and
 * spacing, so a change in one has to be made in the other, or the text no longer fits. Setters
 * that alter the width call updateGeometry(), since the fixed size policy ties the button to its
 * hint.
 */
#include "orvale/window/ToolbarLabelButton.h"

#include "orvale/app/Style.h"
#include "orvale/app/SymbolIcon.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

constexpr int dotSize = 6;
constexpr int paddingH = 6;
constexpr int buttonHeight = 24;

} // namespace

ToolbarLabelButton::ToolbarLabelButton(QWidget* parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ToolbarLabelButton::setSymbol(const QString& symbol, double size)
{
    if (m_symbol == symbol && m_symbolSize == size)
        return;
    m_symbol = symbol;
    m_symbolSize = size;
    updateGeometry();
    update();
}

void ToolbarLabelButton::setDotVisible(bool visible)
{
    if (m_dotVisible == visible)
        return;
    m_dotVisible = visible;
    updateGeometry();
    update();
}

void ToolbarLabelButton::setSpacing(int spacing)
{
    m_spacing = spacing;
    updateGeometry();
}

void ToolbarLabelButton::setReservedTexts(const QStringList& texts)
{
    if (m_reservedTexts == texts)
        return;
    m_reservedTexts = texts;
    updateGeometry();
}

void ToolbarLabelButton::setLabelOpacity(double opacity)
{
    m_labelOpacity = opacity;
    update();
}

QSize ToolbarLabelButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    int textWidth = metrics.horizontalAdvance(text());
    // The current text is measured as well, so one that is not among the reserved texts still
    // fits.
    for (const QString& reserved : m_reservedTexts)
        textWidth = std::max(textWidth, metrics.horizontalAdvance(reserved));
    // With a text 40 wide, the dot, a symbol of size 10 and spacing 4, this comes to 12 + 40 + 10
    // + 16 = 78.
    int width = 2 * paddingH + textWidth;
    if (m_dotVisible)
        width += dotSize + m_spacing;
    if (!m_symbol.isEmpty())
        width += int(std::ceil(m_symbolSize * 1.2)) + m_spacing;
    return QSize(width, buttonHeight);
}

void ToolbarLabelButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ToolbarLabelButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ToolbarLabelButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    QPainterPath shape;
    // The inset of 1 keeps the focus ring inside the widget, as half of its 2-wide pen falls
    // outside the path.
    shape.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    // A pressed button gets the stronger tint even when the pointer is not over it, as when it is
    // pressed from the keyboard.
    if (m_hovered || isDown())
        painter.fillPath(shape, Style::primaryAt(pal, isDown() ? 0.12 : 0.06));
    // The button takes the focus only from the keyboard, so a focused one always shows it.
    if (hasFocus()) {
        painter.setPen(QPen(pal.color(QPalette::Highlight), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape);
    }
    const QColor label = Style::primaryAt(pal, m_labelOpacity);
    double x = paddingH;
    const double midY = buttonHeight / 2.0;
    if (m_dotVisible) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Style::systemOrange());
        painter.drawEllipse(QRectF(x, midY - dotSize / 2.0, dotSize, dotSize));
        x += dotSize + m_spacing;
    }
    if (!m_symbol.isEmpty()) {
        const double side = m_symbolSize * 1.2;
        SymbolIcon::paint(painter, m_symbol, QRectF(x, midY - side / 2.0, side, side), label);
        // Rounded up as in sizeHint(), so the text starts where the measured width expects it.
        x += std::ceil(side) + m_spacing;
    }
    painter.setFont(font());
    painter.setPen(label);
    // The text takes all the width that is left; one shorter than the widest reserved text leaves
    // its gap on the right.
    painter.drawText(QRectF(x, 0, width() - x, buttonHeight),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}
