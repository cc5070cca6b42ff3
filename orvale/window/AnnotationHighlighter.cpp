#include "orvale/window/AnnotationHighlighter.h"

#include <QTextDocument>

AnnotationHighlighter::AnnotationHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {}

QList<EditorRange> AnnotationHighlighter::annotationRanges(const QString& text)
{
    // The same as "\[[^\]]+\]" without a regular expression engine: an opening bracket, at
    // least one character that is not a closing bracket, then the first closing bracket.
    QList<EditorRange> ranges;
    const qsizetype n = text.size();
    const QChar* data = text.constData();
    qsizetype i = 0;
    while (i < n) {
        if (data[i] != u'[') {
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        while (j < n && data[j] != u']')
            ++j;
        if (j >= n)
            break;
        if (j > i + 1) {
            ranges.append({i, j + 1 - i});
            i = j + 1;
        } else {
            // "[]" is no match; the scan resumes after the opening bracket.
            i = i + 1;
        }
    }
    return ranges;
}

void AnnotationHighlighter::setFormats(const QTextCharFormat& annotation, const QColor& tint)
{
    m_annotationFormat = annotation;
    m_tint = tint;
}

void AnnotationHighlighter::highlightBlock(const QString& text)
{
    const qint64 start = currentBlock().position();
    const qint64 end = start + text.size();
    const QList<EditorRange>& spans = m_matches;
    // Matches are ordered: find the first that may reach into this block.
    auto it = std::lower_bound(spans.begin(), spans.end(), start,
                               [](const EditorRange& r, qint64 pos) { return r.end() <= pos; });
    for (; it != spans.end() && it->location < end; ++it) {
        const qint64 from = std::max(it->location, start);
        const qint64 to = std::min(it->end(), end);
        if (to > from)
            setFormat(int(from - start), int(to - from), m_annotationFormat);
    }
    for (const EditorRange& tint : m_tints) {
        const qint64 from = std::max(tint.location, start);
        const qint64 to = std::min(tint.end(), end);
        for (qint64 pos = from; pos < to; ++pos) {
            QTextCharFormat merged = format(int(pos - start));
            merged.setBackground(m_tint);
            setFormat(int(pos - start), 1, merged);
        }
    }
}
