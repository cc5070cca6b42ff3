#pragma once

#include "orvale/core/NotchSettings.h"
#include "orvale/display/OverlayContent.h"
#include "orvale/display/overlay/OverlayControls.h"
#include "orvale/display/views/PromptProgress.h"
#include "orvale/speech/SpeechRecognizer.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <optional>

class PromptProgressDriver;
class ElapsedTimeView;
class QGraphicsEffect;
class SpeechScrollView;

// What the notch, floating and full-screen prompter views share: the observed page model,
// recogniser and settings, their own progress state, the scroll view that shows the text,
// the elapsed clock, and the actions of their controls. Each view paints the rest.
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

    // Without a compositor the panel shows no transparency: the view then clips its window.
    void setTranslucentPanel(bool translucent) { m_translucentPanel = translucent; }
    bool translucentPanel() const { return m_translucentPanel; }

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
    // Font and colours of the text; the full-screen view overrides the font.
    virtual QFont textFont() const;
    // The recogniser's shouldDismiss was raised.
    virtual void dismissRaised() {}
    // The body (text, done view, picker) changed.
    virtual void bodyChanged(ProgressBody) {}
    // The view was shown for the first time.
    virtual void firstShown() {}
    // Where the scroll view goes now, or an empty rectangle to hide it.
    virtual QRectF textRect() const = 0;
    // Where a clock over the text goes, for a clock of the given size; an empty rectangle
    // when the view paints its own clock.
    virtual QRectF clockRect(const QSizeF&) const { return {}; }
    virtual double clockFontSize() const { return 11; }
    // An effect for the clock (the mirror), owned by the clock once set.
    virtual QGraphicsEffect* makeClockEffect() const { return nullptr; }
    // The opaque colour under the text, when there is one.
    virtual std::optional<QColor> textBackground() const { return std::nullopt; }
    // The page returned after the done view or the picker.
    void syncScrollView();
    void startClock();
    void syncClock();
    ElapsedTimeView* clockView() const { return m_clockView; }
    // Fades the text; the effect renders it off screen, so it is there only while fading.
    void setTextOpacity(double opacity);

    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    OverlayControls::HitLayer* m_hits = nullptr;
    // Maps a point of the widget to the coordinates the controls were laid out in.
    virtual QPointF toLayout(const QPointF& point) const { return point; }

private:
    QPointer<OverlayContent> m_content;
    QPointer<SpeechRecognizer> m_recognizer;
    NotchSettings* m_settings;
    PromptProgressDriver* m_driver = nullptr;
    SpeechScrollView* m_scroll = nullptr;
    ElapsedTimeView* m_clockView = nullptr;
    class QGraphicsOpacityEffect* m_textFade = nullptr;
    bool m_translucentPanel = true;
    bool m_shownOnce = false;
    ProgressBody m_lastBody = ProgressBody::reading;
    QElapsedTimer m_clock;
    QTimer m_clockTimer;
};
