/*
 * Paints a page row as a selection shape, a numbered badge and a title cut to fit. paint() gathers
 * what to draw into a Row, from the model's roles and, when m_motion is set, from its animated
 * values. paintRow then draws from its arguments alone, treating selection and the previous title
 * as weights, so the same code serves rows at rest and rows in mid-animation.
 */
#include "orvale/window/PageRowDelegate.h"

#include "orvale/app/Style.h"
#include "orvale/window/PageListModel.h"
#include "orvale/window/PageRowMotion.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int rowInset = 8;
constexpr int pageBadgeGap = 8;
constexpr double badgeRadius = 5;
constexpr double selectionRadius = 6;

// Blends each channel, alpha included: weight 0 gives `from` and 1 gives `to`.
QColor mixed(const QColor& from, const QColor& to, double weight)
{
    const auto mix = [weight](float a, float b) { return a + (b - a) * float(weight); };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()),
                            mix(from.blueF(), to.blueF()), mix(from.alphaF(), to.alphaF()));
}

} // namespace

QColor PageRowDelegate::badgeFill(const QPalette& palette, bool read)
{
    return Style::primaryAt(palette, read ? 0.12 : 0.10);
}

QSize PageRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // The same height for each row, whatever its title.
    return QSize(160, rowHeight);
}

void PageRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const
{
    Row row;
    row.index = index.row();
    row.title = index.data(PageListModel::TitleRole).toString();
    row.read = index.data(PageListModel::IsReadRole).toBool();
    // With motion the selection comes from its weight and not from the option's state, so the fill
    // can fade. Without it the row is simply selected or not.
    if (m_motion) {
        row.selection = m_motion->selection(index.row());
        row.opacity = m_motion->opacity(index.row());
        if (const auto previous = m_motion->previousTitle(index.row())) {
            row.previousTitle = previous->title;
            row.previousWeight = previous->weight;
        }
    } else {
        row.selection = option.state & QStyle::State_Selected ? 1 : 0;
    }
    paintRow(painter, option, row);
}

void PageRowDelegate::paintRow(QPainter* painter, const QStyleOptionViewItem& option, const Row& row)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Multiplies the painter's opacity instead of replacing it, so a caller's own fade still
    // counts.
    painter->setOpacity(painter->opacity() * row.opacity);
    const QRectF bounds = QRectF(option.rect).adjusted(rowInset, 1, -rowInset, -1);
    const bool active = option.state & QStyle::State_Active;
    // A copy, so that the text colour can be changed below for this row only.
    QPalette palette = option.palette;
    if (row.selection > 0) {
        QColor fill = active ? palette.color(QPalette::Highlight) : Style::primaryAt(palette, 0.12);
        // At a selection of 0.5 the fill has half its usual alpha.
        fill.setAlphaF(fill.alphaF() * float(row.selection));
        QPainterPath shape;
        shape.addRoundedRect(bounds, selectionRadius, selectionRadius);
        painter->fillPath(shape, fill);
        // Only the highlight fill of an active window calls for the highlighted text colour. It is
        // mixed by the same weight as the fill, so both change together, and it must be set before
        // the badge and title take their colours from the palette.
        if (active)
            palette.setColor(QPalette::WindowText,
                             mixed(palette.color(QPalette::WindowText),
                                   palette.color(QPalette::HighlightedText), row.selection));
    }

    const QRectF badge(bounds.left() + 6, bounds.center().y() - badgeSize / 2.0, badgeSize, badgeSize);
    QPainterPath square;
    square.addRoundedRect(badge, badgeRadius, badgeRadius);
    painter->fillPath(square, badgeFill(palette, row.read));
    painter->setFont(Style::monoFont(10, QFont::DemiBold));
    painter->setPen(Style::primary(palette));
    // Rows count from 0 and the badge from 1.
    painter->drawText(badge, Qt::AlignCenter, QString::number(qlonglong(row.index) + 1));

    const QFont titleFont = Style::font(12);
    painter->setFont(titleFont);
    // The width leaves out the gap after the badge and 6 pixels at the right end, matching the 6
    // before the badge.
    const QRectF text(badge.right() + pageBadgeGap, bounds.top(),
                      bounds.right() - badge.right() - pageBadgeGap - 6, bounds.height());
    const auto drawTitle = [&](const QString& title) {
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          QFontMetrics(titleFont).elidedText(title, Qt::ElideRight, int(text.width())));
    };
    // Cross-fades a changed title: at a previousWeight of 0.3 and a row opacity of 0.8, the old
    // title is drawn at 0.24 and the new one at 0.56. With a weight of 0 the new title is drawn
    // alone at the row's opacity.
    const double shownOpacity = painter->opacity();
    if (row.previousWeight > 0) {
        painter->setOpacity(shownOpacity * row.previousWeight);
        drawTitle(row.previousTitle);
        painter->setOpacity(shownOpacity * (1 - row.previousWeight));
    }
    drawTitle(row.title);
    painter->restore();
}
