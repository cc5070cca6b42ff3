#pragma once

#include "orvale/display/overlay/OverlayViewBase.h"

#include <QVariantAnimation>

#include <memory>

class NotchFrameTracker;
class QParallelAnimationGroup;
class QSequentialAnimationGroup;

// The pinned overlay: a black plate that grows out of a 200 × 37 notch at the top centre of
// its panel, shows the elapsed time in the band of the desktop's top bar, the page's text
// and a bottom bar of controls, and can be made taller by dragging the grip at its bottom
// edge. On shouldDismiss it fades its content out and shrinks back into the notch.
class NotchOverlayView : public OverlayViewBase {
    Q_OBJECT
public:
    static constexpr double topInset = 16;
    static constexpr double collapsedInset = 8;
    static constexpr double notchHeight = 37;
    static constexpr double notchWidth = 200;
    static constexpr double gripHeight = 16;

    NotchOverlayView(OverlayContent& content, SpeechRecognizer& recognizer, NotchSettings& settings,
                     double menuBarHeight, double baseTextHeight, double maxExtraHeight,
                     std::shared_ptr<NotchFrameTracker> tracker, QWidget* parent = nullptr);
    ~NotchOverlayView() override;

    struct Plate {
        double width;
        double height;
        double topInset;
        double bottomRadius;
    };
    // The plate at an expansion from 0 (the notch) to 1 (the whole panel width by fullHeight).
    static Plate plate(double panelWidth, double fullHeight, double expansion);
    // Where the elapsed time is drawn: at the right of the top band.
    QRectF clockRect() const;
    // The base's sized form stays callable beside it.
    using OverlayViewBase::clockRect;
    // The band above the text: as high as the desktop's top bar, and never lower than the clock.
    double topBandHeight() const;
    // The extra height a drag leaves: start + translation, kept within 0 … maximum.
    static double draggedExtraHeight(double startHeight, double translation, double maximum);

    double menuBarHeight() const { return m_menuBarHeight; }
    double baseTextHeight() const { return m_baseTextHeight; }
    double extraHeight() const { return m_extraHeight; }
    double fullHeight() const { return m_menuBarHeight + m_baseTextHeight + m_extraHeight; }
    double expansion() const { return m_expansion; }
    bool contentVisible() const { return m_contentVisible; }
    double contentOpacity() const override { return m_contentOpacity; }
    bool isHovering() const { return m_isHovering; }

    // The drag of the grip, in global coordinates (the panel's top edge stays put).
    void dragGrip(double translation);
    void endGripDrag();

    QRectF plateRect() const;
    QRectF gripRect() const;
    QRectF bottomBarRect() const override;
    // The plate's outline in the view's coordinates.
    QPainterPath plateOutline() const;

protected:
    void dismissRaised() override;
    void firstShown() override;
    OverlayControls::Metrics metrics() const override { return OverlayControls::Metrics::notch(); }
    QRectF textRect() const override;
    QRectF bodyArea() const override;
    TextPresentation textPresentation(double shown) const override;
    QPainterPath contentClip() const override;
    void paintBackground(QPainter& painter) override;
    void paintForeground(QPainter& painter) override;
    void layoutChanged() override;
    std::optional<QColor> textBackground() const override;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setHovering(bool hovering);
    void setExtraHeight(double height);
    void updateFrameTracker();

    double m_menuBarHeight;
    double m_baseTextHeight;
    double m_maxExtraHeight;
    std::shared_ptr<NotchFrameTracker> m_frameTracker;

    double m_expansion = 0;
    bool m_contentVisible = false;
    double m_contentOpacity = 0;
    double m_extraHeight = 0;
    double m_dragStartHeight = -1;
    double m_dragStartGlobalY = 0;
    bool m_gripDragging = false;
    bool m_isHovering = false;
    double m_gripShown = 0;

    // Opening: the plate grows in 0.4 s; 0.35 s in, the content fades in over 0.25 s.
    QParallelAnimationGroup* m_open = nullptr;
    QSequentialAnimationGroup* m_contentIn = nullptr;
    QVariantAnimation* m_growAnimation = nullptr;
    QVariantAnimation* m_fadeInAnimation = nullptr;
    // Closing: the content fades out in 0.15 s; 0.1 s in, the plate collapses over 0.3 s.
    QParallelAnimationGroup* m_close = nullptr;
    QVariantAnimation* m_fadeOutAnimation = nullptr;
    QVariantAnimation* m_collapseAnimation = nullptr;
    QVariantAnimation m_gripAnimation;
};
