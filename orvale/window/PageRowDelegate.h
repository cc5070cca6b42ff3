#pragma once

#include <QStyledItemDelegate>

class PageRowMotion;

// Draws a page row: the number square (tinted more once the page was read) and the title
// on one line, cut at the end. While the list animates a change, the rows look as its motion
// says.
class PageRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Not owned; without it a row shows the list's selection as it is.
    void setMotion(const PageRowMotion* motion) { m_motion = motion; }

    // How one row is drawn.
    struct Row {
        qint64 index = 0;
        QString title;
        bool read = false;
        // 0 not highlighted, 1 highlighted.
        double selection = 0;
        double opacity = 1;
        // A title crossfading out, and how much of it shows.
        QString previousTitle;
        double previousWeight = 0;
    };
    static void paintRow(QPainter* painter, const QStyleOptionViewItem& option, const Row& row);

    static constexpr int rowHeight = 30;
    static constexpr int badgeSize = 20;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The fill of a number square.
    static QColor badgeFill(const QPalette& palette, bool read);

private:
    const PageRowMotion* m_motion = nullptr;
};
