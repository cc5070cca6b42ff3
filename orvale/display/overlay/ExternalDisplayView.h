#pragma once

#include "orvale/display/overlay/OverlayViewBase.h"

#include <QTransform>

#include <optional>

// The prompter at full-screen size: large text on black with a slim bar at the bottom (the
// progress waveform, the last words heard, the microphone switch), "Next Page" or "Done!"
// at the end of a page, and the elapsed time in the top-right corner. The external display
// may mirror the whole of it on either axis or both, for a prompter mirror rig; it is also
// the view of the full-screen overlay, never mirrored there.
class ExternalDisplayView : public OverlayViewBase {
    Q_OBJECT
public:
    ExternalDisplayView(OverlayContent& content, SpeechRecognizer& recognizer, NotchSettings& settings,
                        std::optional<MirrorAxis> mirrorAxis, QWidget* parent = nullptr);
    ~ExternalDisplayView() override;

    std::optional<MirrorAxis> mirrorAxis() const { return m_mirrorAxis; }

    // Text size and side margin for a view width.
    static double textSize(double width);
    static double sideMargin(double width);
    // The (x, y) scale of the mirror about the view's centre.
    static QPointF mirrorScale(std::optional<MirrorAxis> axis);
    // Widget coordinates to the unmirrored layout and back (the mirror is its own inverse).
    QTransform mirrorTransform() const;

    // In the unmirrored layout.
    QRectF bottomBarRect() const override;
    QRectF micButtonRect() const;
    QRectF nextPageButtonRect() const;
    QRectF unmirroredTextRect() const;

protected:
    QFont textFont() const override;
    OverlayControls::Metrics metrics() const override { return OverlayControls::Metrics::fullScreen(); }
    QRectF textRect() const override;
    QRectF bodyArea() const override { return rect(); }
    TextPresentation textPresentation(double shown) const override;
    QTransform chromeTransform() const override { return mirrorTransform(); }
    void paintBackground(QPainter& painter) override;
    void doneButtonClicked() override { requestNextPage(); }
    std::optional<QColor> textBackground() const override { return QColor(Qt::black); }
    QPointF toLayout(const QPointF& point) const override;
    QRectF clockRect(const QSizeF& size) const override;
    double clockFontSize() const override { return 24; }
    QGraphicsEffect* makeClockEffect() const override;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::optional<MirrorAxis> m_mirrorAxis;
    bool m_remapping = false;
};
