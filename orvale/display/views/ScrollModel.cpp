/*
 * Works out where the prompter text sits as the sum of an automatic offset, which holds the
 * current word at its anchor, and a manual offset from the reader's scrolling. Before shown() the
 * setters only store; later a change computes a new target, and setScrollOffset() or
 * setManualOffset() stores it, tells the widget and asks the provider for the lines built there.
 * Those positions feed the next target. Smooth mode follows a fractional word progress near the
 * bottom edge; the other mode centres the word found from the character count.
 */
#include "orvale/display/views/ScrollModel.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Keeps the progress within the range where converting a double to qint64 is defined; the word
// index is clamped to the page afterwards.
constexpr double progressLimit = 1e12;

} // namespace

void ScrollModel::setWordLengths(const std::vector<qint64>& lengths)
{
    m_lengths = lengths;
    m_offsets.resize(lengths.size());
    qint64 offset = 0;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        m_offsets[i] = offset;
        // One separator is counted after each word: lengths 5, 3, 4 give offsets 0, 6, 10.
        offset += lengths[i] + 1;
    }
    if (!m_shown)
        return;
    // The new page's first positions, not the old ones, decide where it starts.
    m_wordYPositions.clear();
    // No refresh yet: it would fill the cleared list while the old page's scroll offset still
    // applies.
    setManualOffset(0, ScrollAnimation::none, false);
    // Text edited mid-reading keeps the reader's place.
    if (hasReadingPosition()) {
        placeAtCurrentWord();
        return;
    }
    setScrollOffset(startOffset(), ScrollAnimation::none, false);
    // The list was cleared above, so this refresh counts as the first positions and anchors the
    // current word.
    refreshPositions();
}

void ScrollModel::setHighlightedCharCount(qint64 count)
{
    if (count == m_highlightedCharCount)
        return;
    m_highlightedCharCount = count;
    // Smooth mode follows the word progress instead, and without listening the text stays where
    // the reader left it; the count is kept for later.
    if (!m_shown || !m_isListening || m_smoothScroll)
        return;
    setManualOffset(0, ScrollAnimation::easeOut150ms);
    scrollToCurrentWord(m_containerHeight);
}

void ScrollModel::setSmoothScroll(bool smooth)
{
    m_smoothScroll = smooth;
}

void ScrollModel::setSmoothWordProgress(double progress)
{
    if (progress == m_smoothWordProgress)
        return;
    m_smoothWordProgress = progress;
    if (!m_shown || !m_isListening || !m_smoothScroll)
        return;
    setManualOffset(0, ScrollAnimation::easeOut150ms);
    scrollToCurrentWord(m_containerHeight);
}

void ScrollModel::setListening(bool listening)
{
    if (listening == m_isListening)
        return;
    m_isListening = listening;
    // Only the start of listening pulls the text back to the current word; the end leaves both
    // offsets alone.
    if (!m_shown || !listening)
        return;
    setManualOffset(0, ScrollAnimation::easeOut150ms);
    scrollToCurrentWord(m_containerHeight);
}

void ScrollModel::setHeight(double height)
{
    if (!m_shown) {
        m_containerHeight = height;
        return;
    }
    if (height == m_containerHeight)
        return;
    m_containerHeight = height;
    // At the start of a page the first line is centred again. Mid-reading the word is anchored
    // again only while listening; otherwise the offset stays and just the built lines are renewed.
    if (m_highlightedCharCount == 0 && m_smoothWordProgress == 0)
        setScrollOffset(startOffset(), scrollAnimation());
    else if (m_isListening)
        scrollToCurrentWord(height);
    refreshPositions();
}

void ScrollModel::shown(double height)
{
    m_shown = true;
    m_containerHeight = height;
    // The first positions come in before the start offset is applied, so a fresh view shows its
    // first line centred in either mode until the reading moves.
    refreshPositions();
    // With the list already filled, the refresh in here does not anchor again; in smooth mode that
    // would move the first line down to 20 above the bottom edge.
    setScrollOffset(startOffset(), ScrollAnimation::none);
    // Shown again mid-reading (after the picker, say): the place is kept.
    if (hasReadingPosition())
        placeAtCurrentWord();
}

bool ScrollModel::hasReadingPosition() const
{
    return m_smoothScroll ? m_smoothWordProgress > 0 : m_highlightedCharCount > 0;
}

std::vector<WordPosition> ScrollModel::allPositions() const
{
    if (!m_positions)
        return {};
    // With no viewport height the layout builds every line; the provider is then left with the
    // real window again.
    std::vector<WordPosition> all = m_positions(textOffset(), 0);
    m_positions(textOffset(), m_containerHeight);
    return all;
}

void ScrollModel::placeAtCurrentWord()
{
    m_wordYPositions = allPositions();
    // Only the automatic offset is set; a manual offset still in force stays added to it.
    if (const std::optional<double> target = currentWordTarget(m_containerHeight))
        setScrollOffset(*target, ScrollAnimation::none, false);
    // Every line's positions give way to the built ones around the place, which is already
    // taken: no first-positions anchoring follows.
    refreshPositions();
}

void ScrollModel::refreshPositions()
{
    // A provider that calls back into the model while laying out would otherwise recurse without
    // end.
    if (!m_positions || m_refreshing)
        return;
    m_refreshing = true;
    std::vector<WordPosition> positions = m_positions(textOffset(), m_containerHeight);
    m_refreshing = false;
    if (positions == m_wordYPositions)
        return;
    const bool wasEmpty = m_wordYPositions.empty();
    m_wordYPositions = std::move(positions);
    // Only the step from empty to filled anchors the word. The scroll below refreshes again, but
    // then finds a filled list and goes no deeper.
    if (wasEmpty && !m_wordYPositions.empty())
        scrollToCurrentWord(m_containerHeight);
}

void ScrollModel::tapWord(qint64 charOffset)
{
    setManualOffset(0, ScrollAnimation::easeOut150ms);
    if (m_callbacks.onWordTap)
        m_callbacks.onWordTap(charOffset);
    // Without listening, a new character count does not scroll by itself, so this later call is
    // what brings the tapped word to its anchor.
    if (m_callbacks.scheduleReanchor)
        m_callbacks.scheduleReanchor();
}

void ScrollModel::reanchorAfterTap()
{
    scrollToCurrentWord(m_containerHeight);
}

double ScrollModel::upperLimit() const
{
    return m_containerHeight / 2.0;
}

// With a height of 300 and the lowest held line at 500, the limit is -(500 - 150) = -350. Only
// held positions count, so the limit can move as scrolling brings in further lines.
double ScrollModel::lowerLimit() const
{
    const double half = m_containerHeight / 2.0;
    double maxY = 0;
    for (const WordPosition& position : m_wordYPositions)
        maxY = std::max(maxY, position.y);
    return maxY >= half ? -(maxY - half) : 0.0;
}

void ScrollModel::handleScroll(double delta)
{
    // A NaN or infinite delta would stay in the manual offset through every later sum.
    if (!std::isfinite(delta))
        return;
    // Smooth mode scrolls by hand only while listening and reports the beginning once per gesture;
    // the other mode scrolls by hand only while not listening.
    if (m_smoothScroll) {
        if (!m_isListening)
            return;
        if (!m_isUserScrolling) {
            m_isUserScrolling = true;
            if (m_callbacks.onManualScroll)
                m_callbacks.onManualScroll(true, 0);
        }
    } else if (m_isListening) {
        return;
    }
    const double upper = upperLimit();
    const double lower = lowerLimit();
    // Only a fifth of the part beyond a limit is kept, and anew at each event: with an upper limit
    // of 150, offset 140 and delta 30 give 170, held as 154; a further 10 gives 164, held as
    // 152.8.
    double d = m_manualOffset + delta;
    if (d > upper)
        d = upper + (d - upper) * rubberBand;
    else if (d < lower)
        d = lower + (d - lower) * rubberBand;
    setManualOffset(d, ScrollAnimation::easeOut150ms);
}

void ScrollModel::handleScrollEnd()
{
    if (m_smoothScroll && m_isUserScrolling) {
        // Read before the manual offset is reset, since the word under the centre depends on it.
        const double progress = progressAtCenter();
        setManualOffset(0, ScrollAnimation::easeOut150ms);
        m_isUserScrolling = false;
        if (m_callbacks.onManualScroll)
            m_callbacks.onManualScroll(false, progress);
        return;
    }
    // Any stretch left by the rubber band springs back to the limit; an offset within the limits
    // stays.
    const double upper = upperLimit();
    const double lower = lowerLimit();
    if (m_manualOffset > upper)
        setManualOffset(upper, ScrollAnimation::spring);
    else if (m_manualOffset < lower)
        setManualOffset(lower, ScrollAnimation::spring);
}

double ScrollModel::startOffset() const
{
    // A height of 300 and a point size of 20 give 150 - 14 = 136.
    return m_containerHeight / 2.0 - 0.7 * m_pointSize;
}

qint64 ScrollModel::wordIndexForCharCount() const
{
    if (m_lengths.empty())
        return 0;
    // offset + length grows strictly along the page.
    std::size_t lo = 0;
    std::size_t hi = m_lengths.size();
    // Finds the first word whose end reaches the count. With ends at 5, 9 and 14, a count of 5
    // gives word 0, 6 gives word 1, and 20 lies past the page and gives the last word, 2.
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (m_offsets[mid] + m_lengths[mid] >= m_highlightedCharCount)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo < m_lengths.size() ? qint64(lo) : qint64(m_lengths.size()) - 1;
}

// The pointer leads into m_wordYPositions and is valid only until that list is replaced. The
// search relies on the list being sorted by id.
const double* ScrollModel::positionOf(qint64 id) const
{
    const auto it =
        std::lower_bound(m_wordYPositions.cbegin(), m_wordYPositions.cend(), id,
                         [](const WordPosition& position, qint64 value) { return position.id < value; });
    if (it == m_wordYPositions.cend() || it->id != id)
        return nullptr;
    return &it->y;
}

std::optional<double> ScrollModel::currentWordTarget(double height) const
{
    if (m_smoothScroll) {
        const qint64 count = qint64(m_lengths.size());
        if (count == 0)
            return std::nullopt;
        const double p =
            std::isfinite(m_smoothWordProgress) ? std::clamp(m_smoothWordProgress, 0.0, progressLimit) : 0.0;
        const double whole = std::trunc(p);
        const qint64 i = std::clamp<qint64>(qint64(whole), 0, count - 1);
        const double* y0 = positionOf(i);
        if (!y0)
            return std::nullopt;
        const double* next = positionOf(i + 1);
        const double y1 = next ? *next : *y0;
        // Between two words the line height is interpolated: height 300, progress 2.5, word 2 at
        // 100 and word 3 at 140 give 300 - 20 - 120 = 160. Words on one line share their y, so the
        // text moves only across a line change.
        return height - smoothAnchorFromBottom - (*y0 + (p - whole) * (y1 - *y0));
    }
    const double* y = positionOf(wordIndexForCharCount());
    if (!y)
        return std::nullopt;
    return height / 2.0 - *y;
}

void ScrollModel::scrollToCurrentWord(double height)
{
    std::optional<double> target = currentWordTarget(height);
    if (!target && !m_lengths.empty()) {
        // The word's line lies outside the built window (a long jump): it is found among
        // every line's positions, or the reader would lose the place for the rest of the page.
        const std::vector<WordPosition> built = std::exchange(m_wordYPositions, allPositions());
        target = currentWordTarget(height);
        m_wordYPositions = built;
    }
    if (!target)
        return;
    // Words on the same line give the same target, so the slow ease is not restarted for each of
    // them; smooth mode has to take even the smallest step.
    if (m_smoothScroll || std::abs(*target - m_scrollOffset) > 1.0)
        setScrollOffset(*target, scrollAnimation());
}

double ScrollModel::progressAtCenter() const
{
    // The centre in the text's own coordinates: height 300 and offset 50 give 100. Between word 4
    // at 80 and word 5 at 120 that is progress 4.5.
    const double y = m_containerHeight / 2.0 - textOffset();
    if (m_wordYPositions.empty())
        return m_smoothWordProgress;
    // The positions are kept sorted by id.
    const auto& entries = m_wordYPositions;
    for (std::size_t k = 0; k + 1 < entries.size(); ++k) {
        const double yk = entries[k].y;
        const double yn = entries[k + 1].y;
        if (yk <= y && y <= yn) {
            const double fraction = yn == yk ? 0.0 : (y - yk) / (yn - yk);
            return double(entries[k].id) + fraction;
        }
    }
    if (y >= entries.back().y)
        return double(entries.back().id);
    // Reached when the centre lies above the first held line, and it means the start of the page.
    return 0;
}

ScrollAnimation ScrollModel::scrollAnimation() const
{
    return m_smoothScroll ? ScrollAnimation::linear60ms : ScrollAnimation::easeOut500ms;
}

void ScrollModel::setScrollOffset(double offset, ScrollAnimation animation, bool refresh)
{
    // Stored and announced before the refresh, because the provider is asked at the new offset and
    // the refresh may itself set a newer one, which must reach the widget last.
    m_scrollOffset = offset;
    if (m_callbacks.scrollOffsetChanged)
        m_callbacks.scrollOffsetChanged(offset, animation);
    if (refresh)
        refreshPositions();
}

void ScrollModel::setManualOffset(double offset, ScrollAnimation animation, bool refresh)
{
    m_manualOffset = offset;
    if (m_callbacks.manualOffsetChanged)
        m_callbacks.manualOffsetChanged(offset, animation);
    if (refresh)
        refreshPositions();
}
