#pragma once

#include <QGraphicsEffect>
#include <QPointF>
#include <QTransform>

// Draws the widget it is set on faded, scaled about a point and mirrored about its own centre,
// so that a child widget (the prompter text) follows the transitions its owner paints. The
// widget is rendered off screen while the effect is set, so the owner removes it once the
// widget is drawn as it is.
class PresentationEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit PresentationEffect(QObject* parent = nullptr);

    double opacity() const { return m_opacity; }
    void setOpacity(double opacity);
    double scale() const { return m_scale; }
    // Scale about `origin`, in the widget's coordinates.
    void setScale(double scale, const QPointF& origin);
    QPointF mirror() const { return m_mirror; }
    // (−1, 1), (1, −1) or (−1, −1) mirror the widget; (1, 1) leaves it.
    void setMirror(const QPointF& mirror);
    // Draws the widget unchanged.
    bool isIdentity() const;

    QRectF boundingRectFor(const QRectF& sourceRect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    // Widget coordinates of the source to where it is drawn, for a source in `area`.
    QTransform transformFor(const QRectF& area) const;

    double m_opacity = 1;
    double m_scale = 1;
    QPointF m_origin;
    QPointF m_mirror{1, 1};
};
