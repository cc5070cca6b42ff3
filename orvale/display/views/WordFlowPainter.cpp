/*
 * Draws laid-out words line by line, taking one of two routes by the font's pixel size: prepared
 * static texts, or images rendered once per word, slant, colour and pixel ratio. Each paint
 * fetches the layout's shared page, and a page other than the remembered one empties both caches,
 * because their entries are addressed by item index. The font set here must be the one the layout
 * measures, since positions and widths come from the page while glyphs come from the painter's own
 * fonts.
 */
#include "orvale/display/views/WordFlowPainter.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

// The raster engine caches glyphs up to this many pixels; larger ones are filled as outlines.
constexpr int largestCachedGlyph = 64;
// Colour is part of the image key, so one word can hold several images as its style changes; this
// bounds the total.
constexpr qsizetype imageCacheLimit = 512;

} // namespace

void WordFlowPainter::setFont(const QFont& font)
{
    if (font == m_font && font.key() == m_font.key())
        return;
    m_font = font;
    // Cues are drawn in the italic form of the same font, measured with the regular one.
    m_italicFont = font;
    m_italicFont.setItalic(true);
    // Forgetting the page makes the next paint see a different one and blank both text lists,
    // which were prepared with the previous font.
    m_page.reset();
    m_images.clear();
}

QColor WordFlowPainter::colorFor(const WordStyle& style) const
{
    QColor color = style.role == WordColorRole::cue ? m_cueColor : m_highlightColor;
    // Opacity scales the alpha the colour already has: alpha 0.5 at opacity 0.2 gives 0.1.
    color.setAlphaF(float(color.alphaF() * style.opacity));
    return color;
}

const QStaticText& WordFlowPainter::staticText(const LaidOutPage& page, qint64 id, bool italic)
{
    std::vector<QStaticText>& texts = italic ? m_italicTexts : m_texts;
    QStaticText& text = texts[std::size_t(id)];
    // An empty text marks a word not yet prepared. The lists must already have the page's size,
    // which paint sees to before drawing.
    if (text.text().isEmpty() && !page.items.at(id).word.isEmpty()) {
        text.setTextFormat(Qt::PlainText);
        text.setText(page.items.at(id).word);
        text.prepare(QTransform(), italic ? m_italicFont : m_font);
    }
    return text;
}

bool WordFlowPainter::drawsImages() const
{
    // A font of exactly 64 pixels still takes the static text route.
    return QFontInfo(m_font).pixelSize() > largestCachedGlyph;
}

const QImage& WordFlowPainter::wordImage(const LaidOutPage& page, qint64 id, bool italic, const QColor& color,
                                         qreal ratio)
{
    const QString key = QString::number(id) + QLatin1Char(italic ? 'i' : 'r') +
                        QString::number(color.rgba(), 16) + QLatin1Char('@') + QString::number(ratio);
    auto found = m_images.constFind(key);
    if (found != m_images.cend())
        return *found;
    // A returned reference holds only until the next call, which may clear or rehash the table;
    // paint draws each image before asking for another.
    if (m_images.size() >= imageCacheLimit)
        m_images.clear();
    const QFont& font = italic ? m_italicFont : m_font;
    const QFontMetricsF metrics(font);
    const QString& word = page.items.at(id).word;
    // Italic glyphs lean past their advance, so the image has room on both sides.
    const double pad = std::ceil(metrics.height() * 0.25);
    const QSizeF size(metrics.horizontalAdvance(word) + 2 * pad, metrics.height());
    // A word box of 140 by 80 units at ratio 2 becomes 280 by 160 pixels; with the ratio set on
    // the image, the drawing below stays in logical units.
    QImage image((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter text(&image);
    text.setRenderHint(QPainter::TextAntialiasing);
    text.setFont(font);
    text.setPen(color);
    text.drawText(QPointF(pad, metrics.ascent()), word);
    text.end();
    return *m_images.insert(key, image);
}

void WordFlowPainter::paint(QPainter& painter, const WordFlowLayout& layout, const QPointF& origin)
{
    paint(painter, layout, origin, layout.builtLines());
}

void WordFlowPainter::paint(QPainter& painter, const WordFlowLayout& layout, const QPointF& origin,
                            const LineWindow& lines)
{
    const auto page = layout.cachedLayout();
    if (page != m_page) {
        m_page = page;
        m_texts.assign(page->items.size(), QStaticText());
        m_italicTexts.assign(page->items.size(), QStaticText());
        m_images.clear();
    }
    const bool images = drawsImages();
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const LineMetrics metrics = layout.lineMetrics();
    const QFontMetricsF fontMetrics(m_font);
    // Centres the text in its rounded-up row: a height of 23.4 in a row of 24 leaves 0.3 above.
    const double textTop = (metrics.rowHeight - metrics.textHeight) / 2.0;
    const double underlineY = fontMetrics.ascent() + fontMetrics.underlinePos();
    const double underlineWidth = std::max(1.0, fontMetrics.lineWidth());
    const qint64 current = layout.highlightWords() ? layout.currentWordID() : -1;

    painter.save();
    // A prepared text is drawn as prepared only in the font it was prepared with.
    bool italicSet = false;
    painter.setFont(m_font);
    for (qint64 l = lines.first; l < lines.last && l < page->lines.size(); ++l) {
        const LayoutLine& line = page->lines.at(l);
        const double top = origin.y() + layout.lineTop(l) + textTop;
        for (qint64 i = line.firstItem; i < line.endItem; ++i) {
            const WordItem& item = page->items.at(i);
            const WordStyle style = layout.wordStyle(item, current);
            const QColor color = colorFor(style);
            const QPointF at(origin.x() + page->wordX[i], top);
            if (style.italic != italicSet) {
                italicSet = style.italic;
                painter.setFont(italicSet ? m_italicFont : m_font);
            }
            if (images) {
                const QImage& image = wordImage(*page, i, style.italic, color, ratio);
                // Recovers the padding from the finished image, so rounding to whole pixels is
                // shared between both sides: 140 units for a word 100 wide gives 20, and moving
                // left by that puts the word at its laid-out x.
                const double pad = (image.width() / ratio - page->wordWidths[i]) / 2.0;
                painter.drawImage(QPointF(at.x() - pad, at.y()), image);
            } else {
                painter.setPen(color);
                painter.drawStaticText(at, staticText(*page, i, style.italic));
            }
            if (style.underline)
                painter.fillRect(QRectF(at.x(), top + underlineY, page->wordWidths[i], underlineWidth),
                                 color);
        }
    }
    painter.restore();
}
