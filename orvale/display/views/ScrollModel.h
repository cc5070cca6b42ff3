#pragma once

#include "orvale/display/views/WordFlowLayout.h"

#include <QtGlobal>

#include <functional>
#include <optional>
#include <vector>

// How an offset change is to be shown.
enum class ScrollAnimation { none, linear60ms, easeOut500ms, easeOut150ms, spring };

// The scrolling rules of the prompter scroll view, free of any toolkit: where the text sits
// (automatic and manual offsets), which word is anchored where, the rubber band of manual
// scrolling and the word position under the centre. It holds the targets; the widget
// animates towards them as told through the offset callbacks.
//
// Takes: the page's word lengths, highlightedCharCount, smoothScroll, smoothWordProgress,
// isListening, the point size and the view's height through setters; scroll deltas, scroll
// ends and taps as events; word positions from an injected provider that lays out the text
// at a given total offset. Gives: scrollOffset, manualOffset, the callbacks below.
class ScrollModel {
public:
    // Word positions of the built lines when the text is shown at `textOffset` in a window of
    // `viewportHeight`, sorted by id.
    using PositionProvider =
        std::function<std::vector<WordPosition>(double textOffset, double viewportHeight)>;

    struct Callbacks {
        std::function<void(double offset, ScrollAnimation animation)> scrollOffsetChanged;
        std::function<void(double offset, ScrollAnimation animation)> manualOffsetChanged;
        std::function<void(qint64 charOffset)> onWordTap;
        std::function<void(bool began, double wordProgress)> onManualScroll;
        // Asks for reanchorAfterTap() 0.05 s from now.
        std::function<void()> scheduleReanchor;
    };

    static constexpr double smoothAnchorFromBottom = 20.0;
    static constexpr double rubberBand = 0.2;
    static constexpr int reanchorDelayMs = 50;

    void setCallbacks(Callbacks callbacks) { m_callbacks = std::move(callbacks); }
    void setPositionProvider(PositionProvider provider) { m_positions = std::move(provider); }

    // Inputs. Before shown() they are stored; afterwards each change runs its reaction.
    void setWordLengths(const std::vector<qint64>& lengths);
    void setHighlightedCharCount(qint64 count);
    void setSmoothScroll(bool smooth);
    void setSmoothWordProgress(double progress);
    void setListening(bool listening);
    void setPointSize(double pointSize) { m_pointSize = pointSize; }
    void setHeight(double height);

    // The view appears (again): the first line is centred.
    void shown(double height);
    bool isShown() const { return m_shown; }
    // The layout changed for another reason (width, font): the positions are asked again.
    void refreshPositions();

    void tapWord(qint64 charOffset);
    void reanchorAfterTap();
    void handleScroll(double delta);
    void handleScrollEnd();

    double startOffset() const;
    qint64 wordIndexForCharCount() const;
    void scrollToCurrentWord(double height);
    // The current word at its anchor at once, wherever its line is now (the layout changed
    // under a reading position that is not moving).
    void placeAtCurrentWord();
    double progressAtCenter() const;
    // Limits of the manual offset.
    double upperLimit() const;
    double lowerLimit() const;

    double scrollOffset() const { return m_scrollOffset; }
    double manualOffset() const { return m_manualOffset; }
    double textOffset() const { return m_scrollOffset + m_manualOffset; }
    double containerHeight() const { return m_containerHeight; }
    bool isUserScrolling() const { return m_isUserScrolling; }
    const std::vector<WordPosition>& wordYPositions() const { return m_wordYPositions; }
    qint64 highlightedCharCount() const { return m_highlightedCharCount; }
    double smoothWordProgress() const { return m_smoothWordProgress; }
    bool smoothScroll() const { return m_smoothScroll; }
    bool isListening() const { return m_isListening; }

private:
    void setScrollOffset(double offset, ScrollAnimation animation, bool refresh = true);
    void setManualOffset(double offset, ScrollAnimation animation, bool refresh = true);
    const double* positionOf(qint64 id) const;
    bool hasReadingPosition() const;
    std::vector<WordPosition> allPositions() const;
    // Where the current word sits at its anchor, from the positions held.
    std::optional<double> currentWordTarget(double height) const;
    ScrollAnimation scrollAnimation() const;

    Callbacks m_callbacks;
    PositionProvider m_positions;
    std::vector<qint64> m_lengths;
    std::vector<qint64> m_offsets;
    qint64 m_highlightedCharCount = 0;
    bool m_smoothScroll = false;
    double m_smoothWordProgress = 0;
    bool m_isListening = false;
    double m_pointSize = 0;
    bool m_shown = false;
    bool m_refreshing = false;

    double m_scrollOffset = 0;
    double m_manualOffset = 0;
    std::vector<WordPosition> m_wordYPositions;
    double m_containerHeight = 0;
    bool m_isUserScrolling = false;
};
