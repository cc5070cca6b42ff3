#pragma once

#include "orvale/display/overlay/OverlayViewBase.h"

#include <QVariantAnimation>

// The floating overlay: a dark card with rounded corners that fills its panel, with the
// elapsed time in its top-right corner, the page's text and a bottom bar of controls. The
// card fades and grows in when shown and fades and shrinks out on shouldDismiss. A view
// that follows the pointer shows no buttons (its panel lets clicks through) and counts
// down at the end of every page that has a next one.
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

    QRectF bottomBarRect() const;

protected:
    void dismissRaised() override;
    void firstShown() override;
    QRectF textRect() const override;
    void bodyChanged(ProgressBody current) override;
    std::optional<QColor> textBackground() const override;
    QRectF clockRect(const QSizeF& size) const override;
    void resizeEvent(QResizeEvent* event) override;

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void updateMask();

    bool m_followingCursor;
    bool m_appeared = false;
    double m_appearance = 0;
    double m_doneShown = 0;
    double m_pickerScroll = 0;
    bool m_moving = false;
    QPointF m_moveStartGlobal;
    QPoint m_moveStartWindow;
    QVariantAnimation m_appearAnimation;
    QVariantAnimation m_doneAnimation;
};
