/*
 * Breaks a list of words into lines and answers where each word sits, how far it has been read and
 * which word is under a point. Everything rests on a laid-out page that is built on demand by
 * cachedLayout(), kept by the object and shared through a small cache; changing words, font or
 * width drops the object's own reference. Reading state and scroll offset are applied at query
 * time and never rebuild the page. Vertical positions follow from the line index alone, so they
 * need only the font's metrics.
 */
#include "orvale/display/views/WordFlowLayout.h"

#include "orvale/core/TextRules.h"

#include <QHash>
#include <QLocale>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Far beyond any real offset or width, small enough to convert to integers safely.
constexpr double coordinateLimit = 1e12;

double finiteOr(double value, double fallback)
{
    return std::isfinite(value) ? value : fallback;
}

// Converting a double outside the integer's range is undefined, so the value is clamped first; NaN
// and infinities become 0. The fraction is cut off, so 320.7 gives 320.
qint64 clampToInteger(double value)
{
    return qint64(std::clamp(finiteOr(value, 0.0), -coordinateLimit, coordinateLimit));
}

struct WordCounts {
    qint64 length = 0;
    qint64 letters = 0;
};

// Counts user-visible characters and, among them, letters and digits. "don't" has length 5 and 4
// letters.
WordCounts countWord(const QString& word)
{
    WordCounts counts;
    bool ascii = true;
    for (QChar c : word) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        // A word holds no line breaks, so every ASCII character is a cluster of its own.
        counts.length = word.size();
        for (QChar c : word) {
            const ushort u = c.unicode();
            if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9'))
                ++counts.letters;
        }
        return counts;
    }
    // Beyond ASCII one visible character may take several code units: an e followed by a combining
    // accent is one cluster and adds 1 to the length.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, word);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        if (end <= start)
            continue;
        const QStringView cluster = QStringView(word).mid(start, end - start);
        ++counts.length;
        if (isLetterCluster(cluster) || isNumberCluster(cluster))
            ++counts.letters;
        start = end;
    }
    return counts;
}

struct CacheEntry {
    QString key;
    QStringList words;
    QString fontIdentity;
    std::shared_ptr<const LaidOutPage> page;
};

// A few entries, most recent first: the overlay, the external display and the preview may show
// the same page at different sizes at once, and a single entry would make them rebuild in turn.
constexpr qsizetype cacheCapacity = 4;

// One cache for all layouts in the process. It has no lock, so every layout must be used from the
// same thread.
std::vector<CacheEntry>& layoutCache()
{
    static std::vector<CacheEntry> cache;
    return cache;
}

} // namespace

void WordFlowLayout::setWords(const QStringList& words)
{
    m_words = words;
    m_page.reset();
}

void WordFlowLayout::setFont(const FontMeasure& font)
{
    m_font = font;
    m_page.reset();
}

// Opacity does not affect line breaks, so the page is kept.
void WordFlowLayout::setCueOpacities(double unread, double read)
{
    m_cueUnreadOpacity = unread;
    m_cueReadOpacity = read;
}

void WordFlowLayout::setContainerWidth(double width)
{
    if (width == m_containerWidth)
        return;
    m_containerWidth = width;
    m_page.reset();
}

// Three words from "Hello" to "world" at 24 points in a width of 320.7 give
// "3|Hello|world|24.0|320".
QString WordFlowLayout::cacheKey(const QStringList& words, double pointSize, double containerWidth)
{
    QString size = QString::number(finiteOr(pointSize, 0.0), 'g', QLocale::FloatingPointShortest);
    if (!size.contains(QLatin1Char('.')) && !size.contains(QLatin1Char('e')))
        size += QStringLiteral(".0");
    const QString first = words.isEmpty() ? QString() : words.first();
    const QString last = words.isEmpty() ? QString() : words.last();
    return QString::number(words.size()) + QLatin1Char('|') + first + QLatin1Char('|') + last +
           QLatin1Char('|') + size + QLatin1Char('|') + QString::number(clampToInteger(containerWidth));
}

std::shared_ptr<const LaidOutPage> WordFlowLayout::cachedLayout() const
{
    if (m_page)
        return m_page;
    const QString key = cacheKey(m_words, m_font.pointSize, m_containerWidth);
    auto& cache = layoutCache();
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        // The key alone misses changed middle words and another font of the same size.
        if (it->key == key && it->fontIdentity == m_font.identity && it->words == m_words) {
            // Moves the hit to the front and shifts the entries before it back by one: A, B, C
            // with a hit on C becomes C, A, B.
            std::rotate(cache.begin(), it, it + 1);
            m_page = cache.front().page;
            return m_page;
        }
    }
    auto page = std::make_shared<LaidOutPage>();
    page->items = buildWordItems(m_words);
    breakIntoLines(*page, m_font, m_containerWidth);
    cache.insert(cache.begin(), CacheEntry{key, m_words, m_font.identity, page});
    // Dropping the oldest entry does not harm a layout still using that page, as it holds its own
    // shared pointer.
    if (qsizetype(cache.size()) > cacheCapacity)
        cache.pop_back();
    m_page = page;
    return m_page;
}

void WordFlowLayout::clearCache()
{
    layoutCache().clear();
}

QVector<WordItem> WordFlowLayout::buildWordItems(const QStringList& words)
{
    QVector<WordItem> items;
    items.reserve(words.size());
    qint64 offset = 0;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& word = words.at(i);
        const WordCounts counts = countWord(word);
        items.append(WordItem{i, word, offset, isCueWord(word), counts.length, counts.letters});
        // The extra 1 stands for the space between words: "Hi there you" gets the offsets 0, 3 and
        // 9. Offsets count visible characters, not code units.
        offset += counts.length + 1;
    }
    return items;
}

// Fills lines greedily in one pass and records, per item, its width, its x position and its line.
void WordFlowLayout::breakIntoLines(LaidOutPage& page, const FontMeasure& font, double containerWidth)
{
    const qsizetype n = page.items.size();
    page.lines.clear();
    page.wordWidths.assign(n, 0.0);
    page.wordX.assign(n, 0.0);
    page.lineOfItem.assign(n, 0);
    page.nextOrdinaryItem.assign(n, n);
    // Runs backwards so that each cue can copy the answer of its successor. For word, cue, cue,
    // word the result is 0, 3, 3, 3; a cue with no ordinary word after it gets n.
    for (qsizetype i = n - 1; i >= 0; --i)
        page.nextOrdinaryItem[i] =
            page.items.at(i).isAnnotation ? (i + 1 < n ? page.nextOrdinaryItem[i + 1] : n) : i;

    auto measure = [&font](const QString& text) {
        return font.width ? finiteOr(font.width(text), 0.0) : 0.0;
    };
    // A cue is drawn in italics; where that form is wider, its width keeps it off the next word.
    auto measureCue = [&font, &measure](const QString& text) {
        return font.italicWidth ? std::max(measure(text), finiteOr(font.italicWidth(text), 0.0))
                                : measure(text);
    };
    page.spaceWidth = measure(QStringLiteral(" "));
    // Scripts repeat their words, so each distinct word is measured once.
    QHash<QString, double> widths;
    widths.reserve(std::min<qsizetype>(n, 4096));

    LayoutLine line;
    double running = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const WordItem& item = page.items.at(i);
        double width = 0;
        // Cue widths stay out of the map, which holds upright widths only.
        if (item.isAnnotation) {
            width = measureCue(item.word);
        } else {
            auto found = widths.constFind(item.word);
            width = found != widths.cend() ? *found : *widths.insert(item.word, measure(item.word));
        }
        // The test charges a space before each word. With a space of 5 and a container of 100,
        // words of 40, 40 and 30 reach 45, 90 and then 125, so the third starts a new line. The
        // second condition lets a word wider than the container stay on a line of its own instead
        // of leaving an empty one.
        if (running + page.spaceWidth + width > containerWidth && line.endItem > line.firstItem) {
            page.lines.append(line);
            line = LayoutLine{i, i};
            running = 0;
        }
        page.wordWidths[i] = width;
        page.wordX[i] = running;
        // The current line has not been appended yet, so the number of finished lines is its
        // index.
        page.lineOfItem[i] = page.lines.size();
        line.endItem = i + 1;
        running += page.spaceWidth + width;
    }
    // Appended even without words, so a built page has at least one line.
    page.lines.append(line);
}

// Negative while reading has not reached the word, and capped at the word's length once it has
// passed.
qint64 WordFlowLayout::readCount(const WordItem& item) const
{
    return std::min(m_highlightedCharCount - item.charOffset, item.length);
}

qint64 WordFlowLayout::currentWordID() const
{
    const auto page = cachedLayout();
    const auto& items = page->items;
    // A word stays unfinished while offset + max(letters, 1) exceeds the count; that bound grows
    // along the page, so the first unfinished word is found by bisection.
    const auto it = std::partition_point(items.cbegin(), items.cend(), [this](const WordItem& item) {
        return item.charOffset + std::max<qint64>(item.letters, 1) <= m_highlightedCharCount;
    });
    if (it == items.cend())
        return -1;
    // If the first unfinished item is a cue, the ordinary word after it becomes current. The value
    // n means that only cues remain, which gives -1.
    const qint64 index = page->nextOrdinaryItem[std::distance(items.cbegin(), it)];
    return index < items.size() ? index : -1;
}

// Only letters and digits have to be read: "word," is fully read at 4 of its 5 characters. A word
// without any, such as a lone dash, needs 1. A count exactly at the word's offset already makes it
// partly read.
WordState WordFlowLayout::wordState(const WordItem& item) const
{
    if (m_highlightedCharCount - item.charOffset < 0)
        return WordState::unread;
    return readCount(item) >= std::max<qint64>(item.letters, 1) ? WordState::fullyRead
                                                                : WordState::partlyRead;
}

WordStyle WordFlowLayout::wordStyle(const WordItem& item) const
{
    return wordStyle(item, m_highlightWords ? currentWordID() : -1);
}

// Takes the current word's id as an argument, so a caller styling many words can look it up once
// instead of searching for each.
WordStyle WordFlowLayout::wordStyle(const WordItem& item, qint64 currentWordID) const
{
    if (item.isAnnotation) {
        const bool read = m_highlightWords && wordState(item) == WordState::fullyRead;
        return {WordColorRole::cue, read ? m_cueReadOpacity : m_cueUnreadOpacity, true, false};
    }
    if (!m_highlightWords)
        return {WordColorRole::highlight, 1.0, false, false};
    if (item.id == currentWordID)
        return {WordColorRole::highlight, 0.6, false, true};
    return {WordColorRole::highlight, wordState(item) == WordState::fullyRead ? 0.3 : 1.0, false, false};
}

// The descender is expected to be negative. An ascender of 20, a descender of -5 and no leading at
// 20 points give a height of 25, a ratio of 1.25 and thus a spacing of 8, so lines are 33 apart.
// The spacing is at least 2, so lineHeight is always positive and can be divided by.
LineMetrics WordFlowLayout::lineMetrics(const FontMeasure& font)
{
    LineMetrics metrics;
    metrics.textHeight = font.ascender - font.descender + font.leading;
    metrics.spacing = metrics.textHeight / font.pointSize > 1.5 ? 2.0 : 8.0;
    metrics.rowHeight = std::ceil(std::max(0.0, finiteOr(metrics.textHeight, 0.0)));
    metrics.lineHeight = metrics.rowHeight + metrics.spacing;
    return metrics;
}

qint64 WordFlowLayout::lineCount() const
{
    return std::max<qint64>(1, cachedLayout()->lines.size());
}

LineWindow WordFlowLayout::builtLines() const
{
    const qint64 n = lineCount();
    // Written as a negation so that NaN, like zero or a negative height, selects all lines.
    if (!(m_viewportHeight > 0))
        return {0, n};
    const double lineHeight = lineMetrics().lineHeight;
    const double offset = std::clamp(finiteOr(m_scrollOffset, 0.0), -coordinateLimit, coordinateLimit);
    const double viewport = std::min(m_viewportHeight, coordinateLimit);
    const double first = std::floor((-buildMargin - offset) / lineHeight);
    const double last = std::ceil((viewport - offset + buildMargin) / lineHeight);
    LineWindow window;
    window.first = qint64(std::clamp(first, 0.0, double(n)));
    window.last = qint64(std::clamp(last, double(window.first), double(n)));
    return window;
}

// Works on text coordinates without scroll offset or margin: 120 to 420 at 33 per line gives first
// 3 and last 13, with the last excluded. Bounds that are not finite give an empty range.
LineWindow WordFlowLayout::linesBetween(double top, double bottom) const
{
    const qint64 n = lineCount();
    const double lineHeight = lineMetrics().lineHeight;
    if (!std::isfinite(top) || !std::isfinite(bottom) || !(lineHeight > 0))
        return {0, 0};
    LineWindow window;
    window.first = qint64(std::clamp(std::floor(top / lineHeight), 0.0, double(n)));
    window.last = qint64(std::clamp(std::ceil(bottom / lineHeight), double(window.first), double(n)));
    return window;
}

double WordFlowLayout::totalHeight() const
{
    return double(lineCount()) * lineMetrics().lineHeight;
}

double WordFlowLayout::lineTop(qint64 line) const
{
    // Rows sit at lineHeight per line whichever lines are built, so positions do not jump when
    // the first built line changes.
    return double(line) * lineMetrics().lineHeight;
}

std::vector<WordPosition> WordFlowLayout::wordPositions() const
{
    const auto page = cachedLayout();
    const LineWindow window = builtLines();
    const LineMetrics metrics = lineMetrics();
    std::vector<WordPosition> positions;
    for (qint64 l = window.first; l < window.last && l < page->lines.size(); ++l) {
        const LayoutLine& line = page->lines.at(l);
        const double middle = lineTop(l) + metrics.rowHeight / 2.0;
        for (qint64 i = line.firstItem; i < line.endItem; ++i)
            positions.push_back({i, middle});
    }
    return positions;
}

// The box includes the space after the word, as wordAt() does, so neighbours on a line meet
// without a gap. An unknown id gives a default box.
WordBox WordFlowLayout::wordBox(qint64 id) const
{
    const auto page = cachedLayout();
    if (id < 0 || id >= page->items.size())
        return {};
    const LineMetrics metrics = lineMetrics();
    return {page->wordX[id], lineTop(page->lineOfItem[id]), page->wordWidths[id] + page->spaceWidth,
            metrics.rowHeight};
}

qint64 WordFlowLayout::wordAt(double x, double y) const
{
    const auto page = cachedLayout();
    if (page->items.isEmpty() || !std::isfinite(x) || !std::isfinite(y) || y < 0 || x < 0)
        return -1;
    const LineMetrics metrics = lineMetrics();
    const double lineIndex = std::floor(y / metrics.lineHeight);
    // Only lines in the built range can be hit, so the result depends on the scroll offset and
    // viewport last set.
    const LineWindow window = builtLines();
    if (lineIndex < double(window.first) || lineIndex >= double(window.last) ||
        lineIndex >= double(page->lines.size()))
        return -1;
    const qint64 l = qint64(lineIndex);
    // A point in the spacing below a row belongs to no word.
    if (y - lineTop(l) > metrics.rowHeight)
        return -1;
    const LayoutLine& line = page->lines.at(l);
    const auto begin = page->wordX.cbegin() + line.firstItem;
    const auto end = page->wordX.cbegin() + line.endItem;
    // Finds the first word starting beyond x; the one before it is the candidate. This relies on x
    // positions rising along a line. With starts at 0 and 45, an x of 50 picks the second word,
    // and the last check rejects points beyond its trailing space.
    const auto after = std::upper_bound(begin, end, x);
    if (after == begin)
        return -1;
    const qint64 id = std::distance(page->wordX.cbegin(), after) - 1;
    return x <= page->wordX[id] + page->wordWidths[id] + page->spaceWidth ? id : -1;
}
