/*
 * Shows one named symbol in a fixed square that lets mouse events through to whatever lies beneath
 * it, and repaints when its colour really changes.
 */
#include "orvale/settings/SymbolView.h"

#include "orvale/app/SymbolIcon.h"

#include <QPainter>

#include <cmath>

SymbolView::SymbolView(const QString& name, double size, const QColor& color, QWidget* parent)
    : QWidget(parent), m_name(name), m_size(size), m_color(color)
{
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SymbolView::setColor(const QColor& color)
{
    if (m_color == color)
        return;
    m_color = color;
    update();
}

QSize SymbolView::sizeHint() const
{
    // Rounded up so that a fractional size still fits: 10.5 gives 11 by 11.
    const int side = int(std::ceil(m_size));
    return {side, side};
}

void SymbolView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    SymbolIcon::paint(painter, m_name, QRectF(rect()), m_color);
}
