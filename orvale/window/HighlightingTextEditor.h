#pragma once

#include "orvale/core/DocumentCaps.h"
#include "orvale/window/EditorRange.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <optional>

class AnnotationHighlighter;
class QMimeData;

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

    // Asked before an edit by the user is kept, with the page's text before it and the part the
    // edit replaces: why the edit may not be made, or nothing. Without one every edit is kept.
    using EditCheck = std::function<std::optional<QString>(const DocumentCaps::Edit& edit)>;
    void setEditCheck(EditCheck check) { m_editCheck = std::move(check); }

    // The text that pasted or dropped data brings into the page: its plain text in the editor's
    // form, without control characters a document may not hold; nothing when it brings none.
    static std::optional<QString> insertableText(const QMimeData* source);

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
    // An edit by the user was refused and taken back; says why.
    void editRefused(const QString& reason);

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QString documentText() const;
    // The text of the document between two positions, in the editor's form.
    QString documentText(int from, int to) const;
    void handleContentsChange(int position, int charsRemoved, int charsAdded);
    void handleSelectionChange();
    void updateFormats();
    // Reformats the blocks that hold any of the ranges.
    void restyle(const QList<EditorRange>& ranges);
    void restyleAfterEdit(qint64 position, qint64 charsRemoved, qint64 charsAdded);
    void replaceText(const QString& text);
    void replaceChangedPart(const QString& text);
    // Takes back an edit the check refused, once the event that made it is over.
    void settleRefusedEdit();
    QTextDocument* makeDocument();
    void useDocument(QTextDocument* document);

    AnnotationHighlighter* m_highlighter = nullptr;
    QTimer m_bumpTimer;
    QString m_lastText;
    qint64 m_editorCaretPosition = 0;
    std::optional<qint64> m_queuedCaret;
    bool m_settingText = false;
    bool m_restyling = false;
    EditCheck m_editCheck;
    // Why the edit just made is refused, until it is taken back; where it began.
    std::optional<QString> m_refusal;
    qint64 m_refusedAt = 0;
    // The text of the drag over the editor, read as it entered, and whether it is being dropped.
    std::optional<QString> m_draggedText;
    bool m_dropping = false;
    // The selection as it was before the newest edit.
    int m_anchorBefore = 0;
    int m_positionBefore = 0;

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
