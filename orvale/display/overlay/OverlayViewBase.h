#pragma once

#include "orvale/core/NotchSettings.h"
#include "orvale/display/OverlayContent.h"
#include "orvale/display/overlay/OverlayControls.h"
#include "orvale/display/views/PromptProgress.h"
#include "orvale/speech/SpeechRecognizer.h"

#include <QElapsedTimer>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QTransform>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

class PromptProgressDriver;
class ElapsedTimeView;
class PresentationEffect;
class QGraphicsEffect;
class SpeechScrollView;

// What the notch, floating and full-screen prompter views share: the observed page model,
// recogniser and settings, their own progress state, the scroll view that shows the text,
// the elapsed clock, the actions of their controls, and the bottom bar, done view and page
// picker. Those three are laid out here from state (on resize and on every change of what
// they show) and painted here, with the fades between them; each view paints only its own
// chrome around them (plate, card, grip, clock).
class OverlayViewBase : public QWidget {
    Q_OBJECT
public:
    OverlayViewBase(OverlayContent& content, SpeechRecognizer& recognizer, NotchSettings& settings,
                    ProgressPolicy policy, QWidget* parent = nullptr);
    ~OverlayViewBase() override;

    OverlayContent& content() const { return *m_content; }
    SpeechRecognizer* recognizer() const { return m_recognizer; }
    NotchSettings& settings() const { return *m_settings; }
    PromptProgress& progress() const;
    PromptProgressDriver& progressDriver() const { return *m_driver; }
    SpeechScrollView* scrollView() const { return m_scroll; }
    ProgressBody body() const;
    qint64 elapsedSeconds() const;
    const OverlayControls::HitLayer& hitLayer() const { return *m_hits; }

    // Without a compositor the panel shows no transparency: the view then clips its window
    // (the window is the panel it fills) and shows or hides at once where it would fade.
    void setTranslucentPanel(bool translucent) { m_translucentPanel = translucent; }
    bool translucentPanel() const { return m_translucentPanel; }

    // Where the bottom bar goes, in the layout's coordinates.
    virtual QRectF bottomBarRect() const = 0;
    // The opacity of everything over the background.
    virtual double contentOpacity() const { return 1; }
    // How far a body is shown, 0 to 1: the body being entered rises to 1 while the one it
    // replaces falls to 0.
    double bodyShown(ProgressBody which) const;
    // The countdown number's change, from 0 (the previous number) to 1 (the new one).
    double countdownChange() const { return m_countdownChange; }
    double pickerScroll() const { return m_pickerScroll; }
    const OverlayControls::BarLayout& barLayout() const { return m_bar; }
    const OverlayControls::DoneLayout& doneLayout() const { return m_done; }
    const OverlayControls::PickerLayout& pickerLayout() const { return m_picker; }

    // The actions of the controls.
    void requestNextPage();
    void jumpToFirstPage();
    void openPagePicker();
    void jumpToPage(int index);
    void togglePause();
    void toggleListening();
    void closeOverlay();
    void nextPageNow();

protected:
    // How the text shows while its area is shown to `shown` (0 to 1).
    struct TextPresentation {
        double opacity = 1;
        QPointF offset;
        double scale = 1;
        // In the view's coordinates.
        QPointF scaleOrigin;
        QPointF mirror{1, 1};
    };

    // Font and colours of the text; the full-screen view overrides the font.
    virtual QFont textFont() const;
    // The recogniser's shouldDismiss was raised.
    virtual void dismissRaised() {}
    // The view was shown for the first time.
    virtual void firstShown() {}
    virtual OverlayControls::Metrics metrics() const = 0;
    // Where the scroll view goes when fully shown, or an empty rectangle to hide it.
    virtual QRectF textRect() const = 0;
    // Where the done view and the picker go.
    virtual QRectF bodyArea() const = 0;
    virtual TextPresentation textPresentation(double shown) const;
    // The transform of everything the view paints (card scale, mirror).
    virtual QTransform chromeTransform() const { return {}; }
    // What the content is clipped to; empty for no clip.
    virtual QPainterPath contentClip() const { return {}; }
    // The view's own chrome under and over the bar, done view and picker.
    virtual void paintBackground(QPainter&) {}
    virtual void paintForeground(QPainter&) {}
    // After every layout pass.
    virtual void layoutChanged() {}
    virtual void doneButtonClicked() { nextPageNow(); }
    // Where a clock over the text goes, for a clock of the given size; an empty rectangle
    // when the view paints its own clock.
    virtual QRectF clockRect(const QSizeF&) const { return {}; }
    virtual double clockFontSize() const { return 11; }
    // An effect for the clock (the mirror), owned by the clock once set.
    virtual QGraphicsEffect* makeClockEffect() const { return nullptr; }
    // The opaque colour under the text, when there is one.
    virtual std::optional<QColor> textBackground() const { return std::nullopt; }

    // Lays out the text, bar, done view, picker and their click targets from the state.
    void relayout();
    void startClock();
    ElapsedTimeView* clockView() const { return m_clockView; }
    // Sets the shape of the window this view fills, when the window shows no transparency.
    void setWindowShape(const QRegion& region);

    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

    OverlayControls::HitLayer* m_hits = nullptr;
    // Maps a point of the widget to the coordinates the controls were laid out in.
    virtual QPointF toLayout(const QPointF& point) const { return point; }

private:
    void syncText();
    void syncClock();
    void beginBodyTransition(ProgressBody next);
    void layoutBody();
    void paintBody(QPainter& painter, ProgressBody which);

    QPointer<OverlayContent> m_content;
    QPointer<SpeechRecognizer> m_recognizer;
    NotchSettings* m_settings;
    PromptProgressDriver* m_driver = nullptr;
    SpeechScrollView* m_scroll = nullptr;
    ElapsedTimeView* m_clockView = nullptr;
    QPointer<PresentationEffect> m_textEffect;
    bool m_translucentPanel = true;
    bool m_shownOnce = false;
    QElapsedTimer m_clock;
    QTimer m_clockTimer;

    ProgressBody m_currentBody = ProgressBody::reading;
    std::optional<ProgressBody> m_leavingBody;
    double m_bodyProgress = 1;
    QVariantAnimation m_bodyAnimation;
    OverlayControls::BarLayout m_bar;
    OverlayControls::DoneLayout m_done;
    OverlayControls::PickerLayout m_picker;
    double m_pickerScroll = 0;
    qint64 m_previousCount = 0;
    double m_countdownChange = 1;
    QVariantAnimation m_countdownAnimation;
    QRegion m_windowShape;
    bool m_hasWindowShape = false;
};
