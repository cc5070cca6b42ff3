#pragma once

#include "orvale/core/NotchSettings.h"

#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include "orvale/display/views/ElapsedTimeView.h"

class SpeechScrollView;

// The miniature prompter inside the preview panel: the notch outline or the floating window
// (cross-faded by the two phases), a sample paragraph drawn by the prompter's own scroll view
// in the chosen font, colours and cue brightness, the elapsed-time clock, and in the timed
// listening modes text that scrolls by itself. Everything it draws comes from the settings.
class NotchPreviewContent : public QWidget {
    Q_OBJECT
    // Where the miniature is drawn on the screen now.
    Q_PROPERTY(QRect drawnArea READ drawnArea)
public:
    // `translucent`: the panel really shows what lies behind it; without that the content
    // clips its window to the shape.
    NotchPreviewContent(NotchSettings& settings, double menuBarHeight, bool translucent,
                        QWidget* parent = nullptr);
    ~NotchPreviewContent() override;

    static const QStringList& sampleWords();
    static constexpr qint64 highlightedCount = 42;
    // How far below the top the floating preview hangs.
    static constexpr double floatingDrop = 60;

    double menuBarHeight() const { return m_menuBarHeight; }
    double previewWordProgress() const { return m_previewWordProgress; }
    double cornerPhase() const { return m_cornerPhase; }
    double offsetPhase() const { return m_offsetPhase; }
    // The miniature's width and text height as drawn now (they animate).
    QSizeF shownSize() const { return m_shownSize; }
    SpeechScrollView* scrollView() const { return m_scroll; }
    ElapsedTimeView* clockView() const { return m_clock; }
    // Where the miniature is drawn in the content's coordinates.
    QRectF shapeRect() const;
    // Where it is drawn once its animations have settled on the current settings.
    QRectF restingShapeRect() const;
    QRect drawnArea() const;
    QPainterPath notchOutline() const;
    QPainterPath floatingOutline() const;

    // One tick of the timed scroll.
    void advancePreview();
    void morphShape(OverlayMode mode);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void settingChanged(NotchSettings::Key key);
    void syncScrollView();
    void syncClock();
    void relayout();
    // The band above the text, which holds the clock.
    double topBand() const;
    double topBandAt(double offsetPhase) const;
    QRectF shapeAt(const QSizeF& textSize, double offsetPhase) const;
    void keepReadingWordInPlace();
    void setCornerPhase(double phase);
    void setOffsetPhase(double phase);

    NotchSettings& m_settings;
    double m_menuBarHeight;
    bool m_translucent;
    double m_previewWordProgress = 0;
    double m_cornerPhase = 0;
    double m_offsetPhase = 0;
    QSizeF m_shownSize;
    SpeechScrollView* m_scroll = nullptr;
    QPointer<ElapsedTimeView> m_clock;
    QTimer m_scrollTimer;
    QVariantAnimation m_cornerAnimation;
    QVariantAnimation m_offsetAnimation;
    QVariantAnimation m_sizeAnimation;
    // The second step of a morph; a new morph cancels a step still pending.
    QTimer m_morphStep;
};
