#pragma once

#include "orvale/display/overlay/OverlayViewBase.h"

#include <QVariantAnimation>

// The floating overlay: a dark card with rounded corners that fills its panel, with the
// elapsed time in its top-right corner, the page's text and a bottom bar of controls. The
// card (its text with it) fades and grows in when shown and fades and shrinks out on
// shouldDismiss; a panel without transparency shows and hides at once instead. A view that
// follows the pointer shows no buttons (its panel lets clicks through) and counts down at the
// end of every page that has a next one.
class FloatingOverlayView : public OverlayViewBase {
    Q_OBJECT
public:
    static constexpr double cornerRadius = 16;
    static constexpr double hiddenScale = 0.9;

    FloatingOverlayView(OverlayContent& content, SpeechRecognizer& recognizer, NotchSettings& settings,
                        bool followingCursor, QWidget* parent = nullptr);
    ~FloatingOverlayView() override;

    bool followingCursor() const { return m_followingCursor; }
    bool appeared() const { return m_appeared; }
    // The card's presentation: 0 hidden (transparent at 90 %), 1 shown.
    double appearance() const { return m_appearance; }
    // The card's scale for its presentation.
    double cardScale() const { return hiddenScale + (1 - hiddenScale) * m_appearance; }

    QRectF bottomBarRect() const override;
    double contentOpacity() const override { return m_appearance; }

protected:
    void dismissRaised() override;
    void firstShown() override;
    OverlayControls::Metrics metrics() const override;
    QRectF textRect() const override;
    QRectF bodyArea() const override { return rect(); }
    TextPresentation textPresentation(double shown) const override;
    QTransform chromeTransform() const override;
    QPainterPath contentClip() const override;
    void paintBackground(QPainter& painter) override;
    QRectF clockRect(const QSizeF& size) const override;
    QGraphicsEffect* makeClockEffect() const override;
    void layoutChanged() override;
    std::optional<QColor> textBackground() const override;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPainterPath cardOutline() const;

    bool m_followingCursor;
    bool m_appeared = false;
    double m_appearance = 0;
    bool m_moving = false;
    QPointF m_moveStartGlobal;
    QPoint m_moveStartWindow;
    QVariantAnimation m_appearAnimation;
};
