/*
 * Draws a choice card whose look is driven by one number, the selection phase. setSelected() moves
 * the phase towards 0 or 1, each step of the animation stores it and asks for a repaint, and
 * paintEvent() mixes fill and border from it. Subclasses supply the content's height and drawing,
 * and can call mixed() so that their inks change in step with the card.
 */
#include "orvale/settings/SelectionCard.h"

#include "orvale/app/Style.h"
#include "orvale/core/SharedColors.h"
#include "orvale/display/overlay/Easing.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

SelectionCard::SelectionCard(const Look& look, QWidget* parent) : QAbstractButton(parent), m_look(look)
{
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_phase = value.toDouble();
        update();
    });
}

void SelectionCard::setSelected(bool selected)
{
    // Setting the same state again leaves a running animation alone instead of starting it over.
    if (m_selected == selected)
        return;
    m_selected = selected;
    const double end = selected ? 1 : 0;
    // Cards built or changed off screen show their state at once.
    if (!isVisible()) {
        m_animation.stop();
        m_phase = end;
        update();
        return;
    }
    // Starts from the present phase, so a change reversed at 0.4 turns back from 0.4 without a
    // jump.
    Easing::animate(m_animation, m_phase, end, selectionMs, Easing::easeInOut());
}

QColor SelectionCard::mixed(const QColor& unselected, const QColor& selected) const
{
    // Linear per channel, alpha included: from 0.2 to 0.6 at phase 0.5 gives 0.4.
    const auto mix = [this](float a, float b) { return a + (b - a) * float(m_phase); };
    return QColor::fromRgbF(
        mix(unselected.redF(), selected.redF()), mix(unselected.greenF(), selected.greenF()),
        mix(unselected.blueF(), selected.blueF()), mix(unselected.alphaF(), selected.alphaF()));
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
    painter.fillPath(shape, mixed(Style::primaryAt(palette(), 0.05), m_look.selectedFill));
    if (m_phase > 0) {
        // Drawn inside the edge.
        QPainterPath inner;
        // The 1.5 wide pen is centred on its path, so an inset of half that keeps the stroke
        // inside the widget; the radius shrinks by the same 0.75.
        inner.addRoundedRect(bounds.adjusted(0.75, 0.75, -0.75, -0.75), 9.25, 9.25);
        QColor border = m_look.selectedBorder;
        border.setAlphaF(border.alphaF() * float(m_phase));
        painter.setPen(QPen(border, 1.5));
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
