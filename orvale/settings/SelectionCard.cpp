#include "orvale/settings/SelectionCard.h"

#include "orvale/app/Style.h"
#include "orvale/core/SharedColors.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

SelectionCard::SelectionCard(const Look& look, QWidget* parent) : QAbstractButton(parent), m_look(look)
{
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SelectionCard::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

QSize SelectionCard::sizeHint() const
{
    return QSize(60, int(std::ceil(contentHeight() + 2 * m_look.verticalPadding)));
}

QSize SelectionCard::minimumSizeHint() const
{
    return QSize(30, sizeHint().height());
}

void SelectionCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    QPainterPath shape;
    shape.addRoundedRect(bounds, 10, 10);
    painter.fillPath(shape, m_selected ? m_look.selectedFill : Style::primaryAt(palette(), 0.05));
    if (m_selected) {
        // Drawn inside the edge.
        QPainterPath inner;
        inner.addRoundedRect(bounds.adjusted(0.75, 0.75, -0.75, -0.75), 9.25, 9.25);
        painter.setPen(QPen(m_look.selectedBorder, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(inner);
    }
    if (hasFocus()) {
        QPainterPath ring;
        ring.addRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), 9.5, 9.5);
        painter.setPen(QPen(appAccentColor(), 1));
        painter.drawPath(ring);
    }
    const double h = contentHeight();
    paintContent(painter, QRectF(0, (bounds.height() - h) / 2, bounds.width(), h));
}
