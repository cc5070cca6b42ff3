#pragma once

#include "orvale/window/EditorRange.h"

#include <QList>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

// Styles bracketed stage directions ("[pause]") and briefly tinted ranges. The pattern runs
// over the whole text, since a span may cross line breaks and an unclosed bracket styles
// nothing; each block applies the parts of the matches that fall inside it.
class AnnotationHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit AnnotationHighlighter(QTextDocument* document);

    // The spans of "\[[^\]]+\]" in a text, in order.
    static QList<EditorRange> annotationRanges(const QString& text);

    void setFormats(const QTextCharFormat& annotation, const QColor& tint);
    void setTints(const QList<EditorRange>& tints) { m_tints = tints; }
    const QList<EditorRange>& tints() const { return m_tints; }
    // The spans of the document's current text; the editor sets them after every change.
    void setMatches(QList<EditorRange> matches) { m_matches = std::move(matches); }
    const QList<EditorRange>& matches() const { return m_matches; }

protected:
    void highlightBlock(const QString& text) override;

private:
    QList<EditorRange> m_matches;
    QList<EditorRange> m_tints;
    QTextCharFormat m_annotationFormat;
    QColor m_tint;
};
