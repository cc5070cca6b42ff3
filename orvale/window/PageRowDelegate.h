#pragma once

#include <QStyledItemDelegate>

// Draws a page row: the number square (tinted more once the page was read) and the title
// on one line, cut at the end.
class PageRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int rowHeight = 30;
    static constexpr int badgeSize = 20;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The fill of a number square.
    static QColor badgeFill(const QPalette& palette, bool read);
};
