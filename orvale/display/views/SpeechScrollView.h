#pragma once

#include "orvale/display/views/ScrollModel.h"
#include "orvale/display/views/WordFlowLayout.h"
#include "orvale/display/views/WordFlowPainter.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QStringList>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>

class ScrollWheelView;

// The text area of every prompter surface: the page through WordFlowLayout in the space the
// owner gives it, kept at the reading position (the current word's line at the vertical centre
// in word tracking; the timed position 20 points above the bottom edge in smooth mode), with
// manual wheel scrolling and rubber-band limits, taps on words, and the text faded out at the
// top and bottom edges.
//
// Takes, through setters: words, highlightedCharCount, font, highlightColor, cueColor,
// cueUnreadOpacity, cueReadOpacity, smoothScroll, smoothWordProgress, isListening (the owner's
// isActive), and optionally an opaque background colour (surfaces that are opaque: the fade
// is then painted in that colour). Callbacks: onWordTap (the word's charOffset) and
// onManualScroll ((true, 0) when a manual scroll begins in smooth mode, (false, word position)
// when it ends). It reads no setting and no recogniser.
class SpeechScrollView : public QWidget {
    Q_OBJECT
public:
    explicit SpeechScrollView(QWidget* parent = nullptr);
    ~SpeechScrollView() override;

    void setWords(const QStringList& words);
    const QStringList& words() const { return m_layout.words(); }
    void setHighlightedCharCount(qint64 count);
    qint64 highlightedCharCount() const { return m_layout.highlightedCharCount(); }
    void setFont(const QFont& font);
    QFont font() const { return m_painter.font(); }
    void setHighlightColor(const QColor& color);
    void setCueColor(const QColor& color);
    void setCueOpacities(double unread, double read);
    void setSmoothScroll(bool smooth);
    void setSmoothWordProgress(double progress);
    void setListening(bool listening);
    void setOpaqueBackground(std::optional<QColor> color);
    std::optional<QColor> opaqueBackground() const { return m_opaqueBackground; }

    void setOnWordTap(std::function<void(qint64 charOffset)> onWordTap)
    {
        m_onWordTap = std::move(onWordTap);
    }
    void setOnManualScroll(std::function<void(bool began, double wordProgress)> onManualScroll)
    {
        m_onManualScroll = std::move(onManualScroll);
    }

    // While false (the owner shows its done view or picker over the text) the text takes no
    // wheel scroll and no tap.
    void setInteractive(bool interactive);
    bool isInteractive() const { return m_interactive; }

    // Back to the state of a new view (the owner shows the text again after its done view).
    void resetView();
    // The reading word at its anchor at once, for a layout changed under a still reading
    // position (a new font or size). Nothing before the view is first shown.
    void placeAtReadingPosition();

    const ScrollModel& scrollModel() const { return m_model; }
    const WordFlowLayout& layout() const { return m_layout; }
    // The offset at which the text is drawn now (animated).
    double shownOffset() const { return m_shownScroll + m_shownManual; }
    // Draws the view's content into `painter` at its own size (benchmarks, previews).
    void render(QPainter& painter);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void configureModel();
    void animateScroll(double target, ScrollAnimation animation);
    void animateManual(double target, ScrollAnimation animation);
    bool startAnimation(QVariantAnimation& animation, double from, double to, ScrollAnimation kind);
    std::vector<WordPosition> positionsAt(double textOffset, double viewportHeight);
    void updateWordLengths();
    void paintText(QPainter& painter);

    WordFlowLayout m_layout;
    WordFlowPainter m_painter;
    ScrollModel m_model;
    ScrollWheelView* m_wheel = nullptr;
    QVariantAnimation m_scrollAnimation;
    QVariantAnimation m_manualAnimation;
    double m_shownScroll = 0;
    double m_shownManual = 0;
    std::optional<QColor> m_opaqueBackground;
    std::function<void(qint64)> m_onWordTap;
    std::function<void(bool, double)> m_onManualScroll;
    QPointF m_pressPos;
    bool m_pressed = false;
    bool m_interactive = true;
    QImage m_buffer;
    // Taps scheduled for a model that resetView() replaced do nothing.
    quint64 m_modelGeneration = 0;
};
