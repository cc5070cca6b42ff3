#pragma once

#include <QStringList>
#include <QVariantAnimation>
#include <QWidget>

// A row of segments of which at most one is chosen. Only the user's choice is reported
// (activated); setCurrentIndex shows a value without reporting it, and -1 shows none. A value
// shown as part of an animated change slides the chosen segment's chip over; any other change
// shows at once.
class SegmentedControl : public QWidget {
    Q_OBJECT
public:
    explicit SegmentedControl(const QStringList& labels, QWidget* parent = nullptr);

    int count() const { return int(m_labels.size()); }
    QString label(int index) const { return m_labels.value(index); }
    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);
    // The segment under a point of the widget, or -1.
    int segmentAt(const QPointF& point) const;
    QRectF segmentRect(int index) const;
    // Where the chip of the chosen segment is drawn now; empty with none chosen.
    QRectF chipRect() const;
    QVariantAnimation& chipAnimation() { return m_chipAnimation; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void activated(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void choose(int index);

    QStringList m_labels;
    int m_current = -1;
    int m_pressed = -1;
    int m_chipFrom = -1;
    double m_chipPhase = 1;
    QVariantAnimation m_chipAnimation;
};
