#pragma once

#include "orvale/display/views/WordFlowLayout.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QStaticText>

#include <memory>
#include <vector>

class QPainter;

// Draws the built lines of a WordFlowLayout with QPainter: each word as plain text followed by
// one space, coloured by its style, cues in italics, the current word underlined.
// Keeps the prepared texts of the words it has drawn until the page or font changes. Text too
// large for the glyph cache (the external display's) is drawn from per-word images instead,
// since the raster engine would fill every glyph outline on every frame.
//
// Takes: the layout, the font it measures (regular; the italic form is derived), the two colours.
class WordFlowPainter {
public:
    void setFont(const QFont& font);
    const QFont& font() const { return m_font; }
    void setHighlightColor(const QColor& color) { m_highlightColor = color; }
    QColor highlightColor() const { return m_highlightColor; }
    void setCueColor(const QColor& color) { m_cueColor = color; }
    QColor cueColor() const { return m_cueColor; }

    QColor colorFor(const WordStyle& style) const;
    // Draws the given lines of the layout with the layout's top-left at `origin`.
    void paint(QPainter& painter, const WordFlowLayout& layout, const QPointF& origin,
               const LineWindow& lines);
    // Draws the layout's built lines.
    void paint(QPainter& painter, const WordFlowLayout& layout, const QPointF& origin);

private:
    const QStaticText& staticText(const LaidOutPage& page, qint64 id, bool italic);
    const QImage& wordImage(const LaidOutPage& page, qint64 id, bool italic, const QColor& color,
                            qreal ratio);
    bool drawsImages() const;

    QFont m_font;
    QFont m_italicFont;
    QColor m_highlightColor = Qt::white;
    QColor m_cueColor = Qt::white;
    std::shared_ptr<const LaidOutPage> m_page;
    std::vector<QStaticText> m_texts;
    std::vector<QStaticText> m_italicTexts;
    QHash<QString, QImage> m_images;
};
