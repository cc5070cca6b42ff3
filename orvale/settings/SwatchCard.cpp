/*
 * Paints a selectable card for one font colour preset: a disc in the preset's colour with the
 * label beneath it. The SelectionCard base is given faint tints of the same colour for its
 * selected fill and border, and its selectionPhase() fades the tick in over the disc.
 * contentHeight() and paintContent() rely on the same disc size, gap and label font, so they must
 * be changed together.
 */
#include "orvale/settings/SwatchCard.h"

#include "orvale/app/Style.h"
#include "orvale/app/SymbolIcon.h"
#include "orvale/core/SharedColors.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {

constexpr double circle = 22;

QFont labelFont()
{
    return Style::font(10, QFont::Medium);
}

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

} // namespace

// The base takes its colours from the parameter, not from m_preset, because the base is built
// before that member is set.
SwatchCard::SwatchCard(FontColorPreset preset, QWidget* parent)
    : SelectionCard({.selectedFill = withAlpha(presetColor(preset), 0.1),
                     .selectedBorder = withAlpha(presetColor(preset), 0.4),
                     .verticalPadding = 8},
                    parent),
      m_preset(preset)
{
    setText(optionLabel(preset));
    setAccessibleName(text());
}

QColor SwatchCard::checkColor(FontColorPreset preset)
{
    return preset == FontColorPreset::white ? QColor(Qt::black) : QColor(Qt::white);
}

double SwatchCard::contentHeight() const
{
    // Disc 22, gap 6, then one line of text; paintContent() subtracts the same 28 to get the
    // label's height.
    return circle + 6 + QFontMetricsF(labelFont()).height();
}

void SwatchCard::paintContent(QPainter& painter, const QRectF& content)
{
    const QRectF disc(content.center().x() - circle / 2, content.top(), circle, circle);
    painter.setPen(Qt::NoPen);
    painter.setBrush(presetColor(m_preset));
    painter.drawEllipse(disc);
    painter.setPen(QPen(Style::primaryAt(palette(), 0.15), 1));
    painter.setBrush(Qt::NoBrush);
    // Half a pixel inward keeps the 1 px outline within the disc's own rectangle.
    painter.drawEllipse(disc.adjusted(0.5, 0.5, -0.5, -0.5));
    if (selectionPhase() > 0) {
        const double mark = 10;
        QColor check = checkColor(m_preset);
        check.setAlphaF(float(selectionPhase()));
        SymbolIcon::paint(painter, QStringLiteral("checkmark"),
                          QRectF(disc.center().x() - mark / 2, disc.center().y() - mark / 2, mark, mark),
                          check);
    }
    painter.setFont(labelFont());
    painter.setPen(mixed(Style::secondary(palette()), Style::primary(palette())));
    painter.drawText(
        QRectF(content.left(), disc.bottom() + 6, content.width(), content.height() - circle - 6),
        Qt::AlignHCenter | Qt::AlignTop, text());
}
