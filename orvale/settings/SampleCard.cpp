/*
 * Paints a card's content as two centred lines, a sample of a font above its label, and leaves the
 * card's frame to SelectionCard. contentHeight reports the room the two lines need and
 * paintContent divides it by the same numbers, so the two must change together.
 */
#include "orvale/settings/SampleCard.h"

#include "orvale/app/Style.h"
#include "orvale/core/SharedColors.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {

QFont labelFont()
{
    return Style::font(11, QFont::Medium);
}

// The tallest sample of a row sets the row's height, so the cards line up.
constexpr double sampleLine = 20;

} // namespace

// The accent colour is read as the card is built, and both tints go to the base class as fixed
// values.
SampleCard::SampleCard(const QString& label, const QFont& sampleFont, QWidget* parent)
    : SelectionCard({.selectedFill =
                         [] {
                             QColor c = appAccentColor();
                             c.setAlphaF(0.12f);
                             return c;
                         }(),
                     .selectedBorder =
                         [] {
                             QColor c = appAccentColor();
                             c.setAlphaF(0.4f);
                             return c;
                         }(),
                     .verticalPadding = 12},
                    parent),
      m_sampleFont(sampleFont)
{
    setText(label);
    setAccessibleName(label);
}

void SampleCard::setSampleFont(const QFont& font)
{
    // A repaint is enough: the height does not depend on the sample font.
    m_sampleFont = font;
    update();
}

double SampleCard::contentHeight() const
{
    return sampleLine + 6 + QFontMetricsF(labelFont()).height();
}

void SampleCard::paintContent(QPainter& painter, const QRectF& content)
{
    const QColor sampleInk = mixed(Style::primary(palette()), appAccentColor());
    const QColor labelInk = mixed(Style::secondary(palette()), appAccentColor());
    painter.setFont(m_sampleFont);
    painter.setPen(sampleInk);
    // Bottom alignment gives samples of different sizes a common lower edge.
    painter.drawText(QRectF(content.left(), content.top(), content.width(), sampleLine),
                     Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("Ag"));
    painter.setFont(labelFont());
    painter.setPen(labelInk);
    painter.drawText(QRectF(content.left(), content.top() + sampleLine + 6, content.width(),
                            content.height() - sampleLine - 6),
                     Qt::AlignHCenter | Qt::AlignTop, text());
}
