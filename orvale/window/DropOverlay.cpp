/*
 * Draws a tinted box with a dashed outline and stacks a symbol, a title and a wrapped caption in
 * its middle. Nothing is kept between paints: the box, fonts and text heights are worked out from
 * the widget's current size each time, so a resize needs no extra call. The constructor leaves the
 * overlay hidden, and its owner sets geometry and visibility.
 */
#include "orvale/window/DropOverlay.h"

#include "orvale/app/Style.h"
#include "orvale/app/SymbolIcon.h"
#include "orvale/core/SharedColors.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int symbolSize = 34;
constexpr int spacing = 12;
constexpr int paddingH = 24;
constexpr double cornerRadius = 12;
constexpr double lineWidth = 2;

} // namespace

DropOverlay::DropOverlay(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

QString DropOverlay::title()
{
    return tr("Drop your slides here");
}

QString DropOverlay::caption()
{
    return tr("PowerPoint (.pptx) — Keynote or Google Slides? Export as PPTX first.");
}

void DropOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = appAccentColor();
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPainterPath shape;
    shape.addRoundedRect(box, cornerRadius, cornerRadius);
    QColor fill = accent;
    fill.setAlphaF(0.08f);
    painter.fillPath(shape, fill);
    // The line lies inside the box's edge.
    QPen pen(accent, lineWidth, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    // Dash lengths count in pen widths, so 8.0 / 2 = 4 units gives dashes and gaps of 8 pixels.
    pen.setDashPattern({8.0 / lineWidth, 8.0 / lineWidth});
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Half of the pen falls on either side of its path. Moving the path in by 1 and using radius
    // 11 puts the stroke's outer edge on the fill's edge.
    const double half = lineWidth / 2;
    QPainterPath line;
    line.addRoundedRect(box.adjusted(half, half, -half, -half), cornerRadius - half, cornerRadius - half);
    painter.drawPath(line);

    const QPalette& pal = palette();
    const QFont titleFont = Style::font(14, QFont::DemiBold);
    const QFont captionFont = Style::font(11);
    const int width = int(box.width()) - 2 * paddingH;
    // A narrow pane can bring width to zero or below, so the wrapping is measured with at least 1.
    const QRect captionBox = QFontMetrics(captionFont)
                                 .boundingRect(QRect(0, 0, std::max(1, width), 1000),
                                               Qt::AlignHCenter | Qt::TextWordWrap, caption());
    const int titleHeight = QFontMetrics(titleFont).height();
    const int total = symbolSize + spacing + titleHeight + spacing + captionBox.height();
    int y = int(box.top() + (box.height() - total) / 2);
    const int left = int(box.left()) + paddingH;
    SymbolIcon::paint(painter, QStringLiteral("doc.text"),
                      QRectF(box.center().x() - symbolSize / 2.0, y, symbolSize, symbolSize), accent);
    y += symbolSize + spacing;
    painter.setFont(titleFont);
    painter.setPen(Style::primary(pal));
    painter.drawText(QRect(left, y, width, titleHeight), Qt::AlignCenter | Qt::TextSingleLine, title());
    y += titleHeight + spacing;
    painter.setFont(captionFont);
    painter.setPen(Style::secondary(pal));
    painter.drawText(QRect(left, y, width, captionBox.height()), Qt::AlignHCenter | Qt::TextWordWrap,
                     caption());
}
