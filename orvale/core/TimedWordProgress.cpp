/*
 * Converts between a reading position in words and an offset in characters, using word lengths and
 * their running sums. Setting words or lengths rebuilds the sums but leaves the position alone, so
 * it can lie beyond a shortened page until a conversion clamps it. Both directions read the same
 * sums, which keeps them consistent.
 */
#include "orvale/core/TimedWordProgress.h"

#include "orvale/core/TextRules.h"

#include <algorithm>
#include <cmath>

namespace {

// Clamping keeps the conversion to an integer defined whatever the scroll speed.
double clampedPosition(double position, qint64 wordCount)
{
    // Positive infinity means the end of the page; negative infinity and NaN fail the comparison
    // and mean its start.
    if (!std::isfinite(position))
        return position > 0 ? double(wordCount) : 0.0;
    return std::clamp(position, 0.0, double(wordCount));
}

} // namespace

TimedWordProgress::TimedWordProgress(std::vector<qint64> lengths)
{
    setLengths(std::move(lengths));
    m_measured = true;
}

void TimedWordProgress::setWords(const QStringList& words)
{
    // Comparing an unchanged, shared list costs nothing, so a page is measured once.
    if (m_measured && words == m_words)
        return;
    m_words = words;
    m_measured = true;
    std::vector<qint64> lengths;
    lengths.reserve(std::size_t(words.size()));
    for (const QString& word : words)
        lengths.push_back(graphemeCount(word));
    setLengths(std::move(lengths));
}

void TimedWordProgress::setLengths(std::vector<qint64> lengths)
{
    m_lengths = std::move(lengths);
    // Lengths 4 and 2 give sums 0, 5 and 8. The extra last entry serves a position at the very end
    // of the page.
    m_prefix.assign(m_lengths.size() + 1, 0);
    for (std::size_t i = 0; i < m_lengths.size(); ++i)
        m_prefix[i + 1] = m_prefix[i] + m_lengths[i] + 1;
}

void TimedWordProgress::setPosition(double position)
{
    m_position = clampedPosition(position, wordCount());
}

void TimedWordProgress::advance(double wordsPerSecond, double seconds)
{
    const double next = m_position + wordsPerSecond * seconds;
    // There is no upper limit here, so the position may run past the last word; charOffset clamps
    // it. A non-finite result jumps to the end.
    m_position = std::isfinite(next) ? std::max(0.0, next) : double(wordCount());
}

qint64 TimedWordProgress::charOffset(double position, qint64 totalCharCount) const
{
    const qint64 count = wordCount();
    const double p = clampedPosition(position, count);
    const qint64 whole = qint64(std::trunc(p));
    qint64 offset = m_prefix[std::size_t(std::min(whole, count))];
    // At the end of the page there is no current word to take a share of.
    if (whole < count)
        offset += qint64(std::trunc((p - double(whole)) * double(m_lengths[std::size_t(whole)])));
    // The last sum includes a space after the final word. With lengths 4 and 2, position 1.5 gives
    // 5 + 1 = 6, but position 2 gives 8 and is cut to a total of 7.
    return std::min(offset, totalCharCount);
}

double TimedWordProgress::positionForCharOffset(qint64 charOffset) const
{
    // Offset plus length grows strictly along the page: the first word that reaches the offset
    // is found by bisection.
    std::size_t lo = 0;
    std::size_t hi = m_lengths.size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (m_prefix[mid] + m_lengths[mid] >= charOffset)
            hi = mid;
        else
            lo = mid + 1;
    }
    if (lo == m_lengths.size())
        return double(m_lengths.size());
    // With lengths 4 and 2, offset 6 gives 1 + 1/2 = 1.5, while offsets 4 and 5 both give 1.0. The
    // minimum of 1 avoids dividing by zero for an empty word.
    return double(lo) + double(charOffset - m_prefix[lo]) / double(std::max<qint64>(m_lengths[lo], 1));
}
