#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

// The word layout of one prompter page, free of any toolkit: the page's words wrapped into
// lines of a given width, the reading state of every word, and the rows that are worth
// building around the visible window. Widths come from an injected measure, so the rules
// run without a display; QtFontMeasure supplies a real font's.
//
// Takes: words, highlightedCharCount, a FontMeasure, the cue opacities, highlightWords,
// containerWidth, scrollOffset and viewportHeight, each through its setter.
// Gives: the lines, currentWordID, each word's state and style, the line metrics, the built
// line window, the positions of the words of built lines, and the word under a point.

struct WordItem {
    qint64 id = 0;
    QString word;
    qint64 charOffset = 0;
    bool isAnnotation = false;
    // User-perceived characters, and those of them that are letters or numbers.
    qint64 length = 0;
    qint64 letters = 0;
};

// The items [firstItem, endItem) of one line.
struct LayoutLine {
    qint64 firstItem = 0;
    qint64 endItem = 0;
};

// What the layout needs of a font.
struct FontMeasure {
    double pointSize = 0;
    double ascender = 0;
    // Negative below the baseline.
    double descender = 0;
    double leading = 0;
    // Family, weight, style and size: a change of it measures the page again.
    QString identity;
    std::function<double(const QString&)> width;
    // Width in the italic form in which cues are drawn, where it differs from the regular one.
    std::function<double(const QString&)> italicWidth;
};

// One page laid out at one width; shared by every layout that shows it.
struct LaidOutPage {
    QVector<WordItem> items;
    QVector<LayoutLine> lines;
    // Per item: drawn width of the word alone, left edge within its line, line index.
    std::vector<double> wordWidths;
    std::vector<double> wordX;
    std::vector<qint64> lineOfItem;
    // Per item: the first item at or after it that is not a cue (items.size() when none).
    std::vector<qint64> nextOrdinaryItem;
    double spaceWidth = 0;
};

struct LineMetrics {
    double textHeight = 0;
    double spacing = 0;
    // ceil(textHeight): the height of a row of words.
    double rowHeight = 0;
    double lineHeight = 0;
};

// Lines [first, last) are built.
struct LineWindow {
    qint64 first = 0;
    qint64 last = 0;
};

enum class WordState { unread, partlyRead, fullyRead };
enum class WordColorRole { highlight, cue };

struct WordStyle {
    WordColorRole role = WordColorRole::highlight;
    double opacity = 1.0;
    bool italic = false;
    bool underline = false;
};

// Vertical middle of a word's box in the layout's own space (the scroll offset does not move it).
struct WordPosition {
    qint64 id = 0;
    double y = 0;
    bool operator==(const WordPosition& other) const = default;
};

struct WordBox {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

class WordFlowLayout {
public:
    static constexpr double buildMargin = 400.0;

    void setWords(const QStringList& words);
    const QStringList& words() const { return m_words; }
    void setHighlightedCharCount(qint64 count) { m_highlightedCharCount = count; }
    qint64 highlightedCharCount() const { return m_highlightedCharCount; }
    void setFont(const FontMeasure& font);
    const FontMeasure& font() const { return m_font; }
    void setCueOpacities(double unread, double read);
    double cueUnreadOpacity() const { return m_cueUnreadOpacity; }
    double cueReadOpacity() const { return m_cueReadOpacity; }
    void setHighlightWords(bool highlight) { m_highlightWords = highlight; }
    bool highlightWords() const { return m_highlightWords; }
    void setContainerWidth(double width);
    double containerWidth() const { return m_containerWidth; }
    void setScrollOffset(double offset) { m_scrollOffset = offset; }
    double scrollOffset() const { return m_scrollOffset; }
    void setViewportHeight(double height) { m_viewportHeight = height; }
    double viewportHeight() const { return m_viewportHeight; }

    // "count|first|last|size|width", with the size always showing its fraction ("20.0").
    static QString cacheKey(const QStringList& words, double pointSize, double containerWidth);
    // The laid-out page for the current words, font and width, from the shared cache or built now.
    std::shared_ptr<const LaidOutPage> cachedLayout() const;
    static QVector<WordItem> buildWordItems(const QStringList& words);
    // Fills the page's lines and word geometry from its items.
    static void breakIntoLines(LaidOutPage& page, const FontMeasure& font, double containerWidth);
    static void clearCache();

    qint64 currentWordID() const;
    WordState wordState(const WordItem& item) const;
    WordStyle wordStyle(const WordItem& item) const;
    // The same with the current word already known (one lookup per drawing).
    WordStyle wordStyle(const WordItem& item, qint64 currentWordID) const;
    // Characters of the word counted as read: may be negative.
    qint64 readCount(const WordItem& item) const;

    static LineMetrics lineMetrics(const FontMeasure& font);
    LineMetrics lineMetrics() const { return lineMetrics(m_font); }
    qint64 lineCount() const;
    LineWindow builtLines() const;
    // Lines whose rows meet the band from `top` to `bottom` in the layout's space.
    LineWindow linesBetween(double top, double bottom) const;
    // Height of the whole text: lineHeight per line.
    double totalHeight() const;
    // Top of a line's row in the layout's space.
    double lineTop(qint64 line) const;
    // The positions of every word of the built lines, in page order.
    std::vector<WordPosition> wordPositions() const;
    // A word's box with its trailing space, in the layout's space.
    WordBox wordBox(qint64 id) const;
    // The word of a built line whose box holds the point (layout space), or -1.
    qint64 wordAt(double x, double y) const;

private:
    QStringList m_words;
    qint64 m_highlightedCharCount = 0;
    FontMeasure m_font;
    double m_cueUnreadOpacity = 0.2;
    double m_cueReadOpacity = 0.5;
    bool m_highlightWords = true;
    double m_containerWidth = 0;
    double m_scrollOffset = 0;
    double m_viewportHeight = 0;
    mutable std::shared_ptr<const LaidOutPage> m_page;
};
