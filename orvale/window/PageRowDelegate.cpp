#include "orvale/window/PageRowDelegate.h"

#include "orvale/app/Style.h"
#include "orvale/window/PageListModel.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int rowInset = 8;
constexpr int badgeGap = 8;
constexpr double badgeRadius = 5;
constexpr double selectionRadius = 6;

} // namespace

QColor PageRowDelegate::badgeFill(const QPalette& palette, bool read)
{
    return Style::primaryAt(palette, read ? 0.12 : 0.10);
}

QSize PageRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(160, rowHeight);
}

void PageRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF row = QRectF(option.rect).adjusted(rowInset, 1, -rowInset, -1);
    const bool selected = option.state & QStyle::State_Selected;
    QPalette palette = option.palette;
    if (selected) {
        QColor fill = palette.color(QPalette::Highlight);
        if (!(option.state & QStyle::State_Active))
            fill = Style::primaryAt(palette, 0.12);
        QPainterPath shape;
        shape.addRoundedRect(row, selectionRadius, selectionRadius);
        painter->fillPath(shape, fill);
        if (option.state & QStyle::State_Active)
            palette.setColor(QPalette::WindowText, palette.color(QPalette::HighlightedText));
    }

    const bool read = index.data(PageListModel::IsReadRole).toBool();
    const QRectF badge(row.left() + 6, row.center().y() - badgeSize / 2.0, badgeSize, badgeSize);
    QPainterPath square;
    square.addRoundedRect(badge, badgeRadius, badgeRadius);
    painter->fillPath(square, badgeFill(palette, read));
    painter->setFont(Style::monoFont(10, QFont::DemiBold));
    painter->setPen(Style::primary(palette));
    painter->drawText(badge, Qt::AlignCenter, QString::number(qlonglong(index.row()) + 1));

    const QFont titleFont = Style::font(12);
    painter->setFont(titleFont);
    const QRectF text(badge.right() + badgeGap, row.top(), row.right() - badge.right() - badgeGap - 6,
                      row.height());
    const QString title = QFontMetrics(titleFont).elidedText(index.data(PageListModel::TitleRole).toString(),
                                                             Qt::ElideRight, int(text.width()));
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
    painter->restore();
}
