#pragma once

#include "orvale/window/EditorRange.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>

#include <optional>

class AnnotationHighlighter;

// The script editor: plain text, bracketed cues set in muted italics, a brief tint of a
// range the window asks for, caret placement on request and a report of every caret move.
// Positions count UTF-16 code units of the text as the editor holds it.
class HighlightingTextEditor : public QPlainTextEdit {
    Q_OBJECT
public:
    // The font is the base font of the whole text; it is read once, here.
    explicit HighlightingTextEditor(const QFont& font, QWidget* parent = nullptr);
    ~HighlightingTextEditor() override;

    static constexpr int tintDurationMs = 600;

    // Shows page `index` of `pageCount`. Each page keeps its own document, so its undo history
    // survives a visit to another page; the text itself still comes through updateInputs.
    void selectPage(qint64 index, qint64 pageCount);
    // The pages around a history move with their pages.
    void insertPage(qint64 index);
    void removePage(qint64 index);
    // Another document: no history belongs to its pages.
    void forgetPages();

    // The embedding view's refresh: the page text, a range to tint, a pending caret
    // request and the caret position the view last heard of.
    void updateInputs(const QString& text, std::optional<EditorRange> highlightRange,
                      std::optional<qint64> caretPosition, qint64 editorCaretPosition);

    // The text as the editor holds it: line breaks of every kind become line feeds, since
    // a text block cannot keep a carriage return.
    static QString editorForm(const QString& text);
    QString text() const { return m_lastText; }
    qint64 textLength() const { return m_lastText.size(); }

    void flashHighlight(EditorRange range);
    // Restyles the text and removes every tint.
    void applyHighlighting();

    const QList<EditorRange>& annotationRanges() const;
    const QList<EditorRange>& tintRanges() const;

signals:
    // The user changed the text; carries the whole text.
    void textEdited(const QString& text);
    // The start of the selection moved; sent on the next turn of the event loop.
    void caretReported(qint64 position);
    // A caret request was applied and may be cleared; sent on the next turn.
    void caretRequestApplied();

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString documentText() const;
    void handleContentsChange(int position, int charsRemoved, int charsAdded);
    void handleSelectionChange();
    void updateFormats();
    // Reformats the blocks that hold any of the ranges.
    void restyle(const QList<EditorRange>& ranges);
    void restyleAfterEdit(qint64 position, qint64 charsRemoved, qint64 charsAdded);
    void replaceText(const QString& text);
    void replaceChangedPart(const QString& text);
    QTextDocument* makeDocument();
    void useDocument(QTextDocument* document);

    AnnotationHighlighter* m_highlighter = nullptr;
    QTimer m_bumpTimer;
    QString m_lastText;
    qint64 m_editorCaretPosition = 0;
    std::optional<qint64> m_queuedCaret;
    bool m_settingText = false;
    bool m_restyling = false;

    // Owns the page documents; a child made after the text control, so it goes after it.
    QObject* m_documentOwner = nullptr;
    QList<QPointer<QTextDocument>> m_pageDocuments;
    // A removed page's document while the editor still shows it.
    QPointer<QTextDocument> m_retired;
    // Shown while the current index names no page.
    QPointer<QTextDocument> m_scratch;
    // A document made for a page that has not had its text yet.
    QPointer<QTextDocument> m_unfilled;
};
