#include "orvale/window/HighlightingTextEditor.h"

#include "orvale/core/TextRules.h"
#include "orvale/window/AnnotationHighlighter.h"

#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextDocumentLayout>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>

#include <set>

namespace {

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

std::set<std::pair<qint64, qint64>> asSet(const QList<EditorRange>& ranges)
{
    std::set<std::pair<qint64, qint64>> set;
    for (const EditorRange& r : ranges)
        set.insert({r.location, r.length});
    return set;
}

} // namespace

HighlightingTextEditor::HighlightingTextEditor(const QFont& font, QWidget* parent) : QPlainTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setUndoRedoEnabled(true);
    setBackgroundVisible(false);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setFont(font);
    setTabChangesFocus(false);

    m_documentOwner = new QObject(this);
    m_pageDocuments.append(makeDocument());
    m_unfilled = m_pageDocuments.constFirst();
    setDocument(m_pageDocuments.constFirst());
    m_highlighter = new AnnotationHighlighter(document());
    // It moves from page to page; the editor owns it.
    m_highlighter->setParent(this);
    updateFormats();

    m_bumpTimer.setSingleShot(true);
    m_bumpTimer.setInterval(tintDurationMs);
    connect(&m_bumpTimer, &QTimer::timeout, this, &HighlightingTextEditor::applyHighlighting);

    connect(document(), &QTextDocument::contentsChange, this, &HighlightingTextEditor::handleContentsChange);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this,
            &HighlightingTextEditor::handleSelectionChange);
    connect(this, &QPlainTextEdit::selectionChanged, this, &HighlightingTextEditor::handleSelectionChange);
}

HighlightingTextEditor::~HighlightingTextEditor()
{
    // The page documents are not the text control's: it lets go of them before they go.
    disconnect(document(), nullptr, this, nullptr);
    delete m_highlighter;
    m_settingText = true;
    setDocument(nullptr);
}

QString HighlightingTextEditor::editorForm(const QString& text)
{
    if (!text.contains(u'\r') && !text.contains(QChar::ParagraphSeparator))
        return text;
    QString form = text;
    form.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    form.replace(u'\r', u'\n');
    form.replace(QChar::ParagraphSeparator, u'\n');
    return form;
}

QString HighlightingTextEditor::documentText() const
{
    // The raw text keeps non-breaking spaces and line separators, which the plain text
    // would turn into spaces and line feeds.
    QString raw = document()->toRawText();
    raw.replace(QChar::ParagraphSeparator, u'\n');
    return raw;
}

QString HighlightingTextEditor::documentText(int from, int to) const
{
    QTextCursor cursor(document());
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    QString raw = cursor.selectedText();
    raw.replace(QChar::ParagraphSeparator, u'\n');
    return raw;
}

void HighlightingTextEditor::updateInputs(const QString& text, std::optional<EditorRange> highlightRange,
                                          std::optional<qint64> caretPosition, qint64 editorCaretPosition)
{
    m_editorCaretPosition = editorCaretPosition;

    const QString wanted = editorForm(text);
    if (wanted != m_lastText && !canonicallyEqual(wanted, m_lastText))
        replaceText(wanted);
    // The shown document holds its page's text from here on.
    m_unfilled = nullptr;

    if (highlightRange && highlightRange->location >= 0 && textLength() >= highlightRange->end())
        flashHighlight(*highlightRange);

    if (caretPosition && *caretPosition >= 0 && *caretPosition <= textLength()) {
        QTextCursor cursor = textCursor();
        cursor.setPosition(int(*caretPosition));
        setTextCursor(cursor);
        ensureCursorVisible();
        QPointer<HighlightingTextEditor> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self)
                emit self->caretRequestApplied();
        });
    }
}

QTextDocument* HighlightingTextEditor::makeDocument()
{
    auto* document = new QTextDocument(m_documentOwner);
    document->setDocumentLayout(new QPlainTextDocumentLayout(document));
    document->setDefaultFont(font());
    document->setDocumentMargin(0);
    document->setUndoRedoEnabled(true);
    return document;
}

void HighlightingTextEditor::selectPage(qint64 index, qint64 pageCount)
{
    if (index < 0 || index >= pageCount) {
        // No page is shown: a blank of its own, so no page's history is written over.
        if (!m_scratch) {
            m_scratch = makeDocument();
            m_unfilled = m_scratch;
        }
        if (m_scratch != document())
            useDocument(m_scratch);
        return;
    }
    while (m_pageDocuments.size() <= index)
        m_pageDocuments.append(nullptr);
    if (!m_pageDocuments.at(index)) {
        m_pageDocuments[index] = makeDocument();
        m_unfilled = m_pageDocuments.at(index);
    }
    if (m_pageDocuments.at(index) != document())
        useDocument(m_pageDocuments.at(index));
}

void HighlightingTextEditor::insertPage(qint64 index)
{
    if (index >= 0 && index < m_pageDocuments.size())
        m_pageDocuments.insert(index, nullptr);
}

void HighlightingTextEditor::removePage(qint64 index)
{
    if (index < 0 || index >= m_pageDocuments.size())
        return;
    QTextDocument* removed = m_pageDocuments.takeAt(index);
    // The editor may still show it until the next page is chosen.
    if (removed == document())
        m_retired = removed;
    else
        delete removed;
}

void HighlightingTextEditor::forgetPages()
{
    for (const QPointer<QTextDocument>& page : std::as_const(m_pageDocuments)) {
        if (page && page != document())
            delete page;
    }
    m_pageDocuments.clear();
    if (document() != m_scratch) {
        // The shown document stays until the next page is chosen, without its history.
        m_retired = document();
        document()->clearUndoRedoStacks();
    }
}

void HighlightingTextEditor::useDocument(QTextDocument* next)
{
    disconnect(document(), &QTextDocument::contentsChange, this,
               &HighlightingTextEditor::handleContentsChange);
    m_settingText = true;
    setDocument(next);
    m_highlighter->setDocument(next);
    m_settingText = false;
    connect(next, &QTextDocument::contentsChange, this, &HighlightingTextEditor::handleContentsChange);
    if (m_retired && m_retired != next)
        delete m_retired;
    m_refusal.reset();

    m_lastText = documentText();
    m_bumpTimer.stop();
    m_highlighter->setTints({});
    m_highlighter->setMatches(AnnotationHighlighter::annotationRanges(m_lastText));
    m_restyling = true;
    m_highlighter->rehighlight();
    m_restyling = false;
    handleSelectionChange();
}

void HighlightingTextEditor::replaceText(const QString& text)
{
    const QTextCursor before = textCursor();
    const int anchor = before.anchor();
    const int position = before.position();
    const int scroll = verticalScrollBar()->value();

    // The text from outside replaces whatever a refused edit left.
    m_refusal.reset();
    m_settingText = true;
    if (document() == m_unfilled) {
        // A page's first text is where its history starts.
        setPlainText(text);
    } else {
        replaceChangedPart(text);
    }
    m_lastText = documentText();
    const int length = int(textLength());
    QTextCursor cursor(document());
    cursor.setPosition(std::clamp(anchor, 0, length));
    cursor.setPosition(std::clamp(position, 0, length), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    verticalScrollBar()->setValue(scroll);
    m_settingText = false;

    m_bumpTimer.stop();
    m_highlighter->setTints({});
    m_highlighter->setMatches(AnnotationHighlighter::annotationRanges(m_lastText));
    m_restyling = true;
    m_highlighter->rehighlight();
    m_restyling = false;
    handleSelectionChange();
}

void HighlightingTextEditor::replaceChangedPart(const QString& text)
{
    // Only the part that differs is replaced, in one step of the page's own history, so that
    // an undo takes back just that change.
    const QString now = documentText();
    qsizetype head = 0;
    const qsizetype shorter = std::min(now.size(), text.size());
    while (head < shorter && now.at(head) == text.at(head))
        ++head;
    qsizetype tail = 0;
    while (tail < shorter - head && now.at(now.size() - 1 - tail) == text.at(text.size() - 1 - tail))
        ++tail;
    // A surrogate pair is never cut in two.
    if (head > 0 && QChar::isHighSurrogate(text.at(head - 1).unicode()))
        --head;
    if (tail > 0 && QChar::isLowSurrogate(text.at(text.size() - tail).unicode()))
        --tail;
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    cursor.setPosition(int(head));
    cursor.setPosition(int(now.size() - tail), QTextCursor::KeepAnchor);
    cursor.insertText(text.mid(head, text.size() - head - tail));
    cursor.endEditBlock();
}

void HighlightingTextEditor::handleContentsChange(int position, int charsRemoved, int charsAdded)
{
    if (m_settingText || m_restyling)
        return;
    if (charsAdded + charsRemoved <= 0)
        return;
    // Until a refused edit is taken back, nothing past the text last kept is an edit.
    if (m_refusal)
        return;
    // Only the part the document reports changed is read, so a keystroke costs what it
    // touches. The document may report more than changed, and counts a last paragraph end
    // the text does not hold: what it removed follows from the lengths.
    const qsizetype length = document()->characterCount() - 1;
    qsizetype at = position;
    qsizetype added = std::clamp<qsizetype>(charsAdded, 0, std::max<qsizetype>(length - at, 0));
    qsizetype removed = m_lastText.size() - length + added;
    QString inserted;
    if (at < 0 || at > length || removed < 0 || at + removed > m_lastText.size()) {
        // A report that does not add up: the whole text is compared instead.
        const QString now = documentText();
        at = 0;
        added = now.size();
        removed = m_lastText.size();
        inserted = now;
    } else {
        inserted = documentText(int(at), int(at + added));
    }
    // Restyling also reports a change of content; only a changed text is an edit.
    const QStringView replaced = QStringView(m_lastText).sliced(at, removed);
    qsizetype head = 0;
    const qsizetype shorter = std::min(replaced.size(), inserted.size());
    while (head < shorter && replaced.at(head) == inserted.at(head))
        ++head;
    qsizetype tail = 0;
    while (tail < shorter - head &&
           replaced.at(replaced.size() - 1 - tail) == inserted.at(inserted.size() - 1 - tail))
        ++tail;
    if (head == replaced.size() && head == inserted.size())
        return;
    at += head;
    removed -= head + tail;
    inserted = inserted.sliced(head, inserted.size() - head - tail);
    if (m_editCheck) {
        if (std::optional<QString> reason = m_editCheck({m_lastText, at, removed, inserted})) {
            // The text control is still inside its edit; it is taken back once that is over.
            m_refusal = std::move(reason);
            m_refusedAt = position;
            QPointer<HighlightingTextEditor> self(this);
            QTimer::singleShot(0, this, [self] {
                if (self)
                    self->settleRefusedEdit();
            });
            return;
        }
    }
    m_lastText.replace(at, removed, inserted);
    emit textEdited(m_lastText);
    restyleAfterEdit(position, charsRemoved, charsAdded);
}

void HighlightingTextEditor::handleSelectionChange()
{
    if (m_settingText || m_refusal)
        return;
    m_anchorBefore = textCursor().anchor();
    m_positionBefore = textCursor().position();
    const qint64 location = textCursor().selectionStart();
    // A move is signalled as both a cursor and a selection change; it is reported once.
    if (location == m_queuedCaret.value_or(m_editorCaretPosition))
        return;
    m_queuedCaret = location;
    QPointer<HighlightingTextEditor> self(this);
    QTimer::singleShot(0, this, [self, location] {
        // Only where the caret ended up in this turn is reported.
        if (!self || self->m_queuedCaret != location)
            return;
        self->m_queuedCaret.reset();
        self->m_editorCaretPosition = location;
        emit self->caretReported(location);
    });
}

void HighlightingTextEditor::flashHighlight(EditorRange range)
{
    if (range.length <= 0 || range.location < 0 || range.end() > textLength())
        return;
    QList<EditorRange> tints = m_highlighter->tints();
    tints.append(range);
    m_highlighter->setTints(tints);
    restyle({range});
    m_bumpTimer.start();
}

void HighlightingTextEditor::applyHighlighting()
{
    m_bumpTimer.stop();
    const QList<EditorRange> old = m_highlighter->matches();
    QList<EditorRange> dirty = m_highlighter->tints();
    m_highlighter->setTints({});
    QList<EditorRange> fresh = AnnotationHighlighter::annotationRanges(m_lastText);
    const auto oldSet = asSet(old);
    const auto freshSet = asSet(fresh);
    for (const EditorRange& r : old) {
        if (!freshSet.count({r.location, r.length}))
            dirty.append(r);
    }
    for (const EditorRange& r : fresh) {
        if (!oldSet.count({r.location, r.length}))
            dirty.append(r);
    }
    m_highlighter->setMatches(std::move(fresh));
    restyle(dirty);
}

void HighlightingTextEditor::restyleAfterEdit(qint64 position, qint64 charsRemoved, qint64 charsAdded)
{
    // Every attribute of the whole text follows from the pattern, the tints and the edit;
    // only the blocks whose styling can differ are laid out again.
    m_bumpTimer.stop();
    const qint64 delta = charsAdded - charsRemoved;
    QList<EditorRange> dirty = m_highlighter->tints();
    dirty.append({position, std::max<qint64>(charsAdded, 1)});
    m_highlighter->setTints({});

    QList<EditorRange> shifted;
    for (const EditorRange& r : m_highlighter->matches()) {
        if (r.end() <= position) {
            shifted.append(r);
        } else if (r.location >= position + charsRemoved) {
            shifted.append({r.location + delta, r.length});
        } else {
            const qint64 from = std::min(r.location, position);
            const qint64 to = std::max(r.end() + delta, position + charsAdded);
            dirty.append({from, std::max<qint64>(to - from, 1)});
        }
    }
    QList<EditorRange> fresh = AnnotationHighlighter::annotationRanges(m_lastText);
    const auto shiftedSet = asSet(shifted);
    const auto freshSet = asSet(fresh);
    for (const EditorRange& r : shifted) {
        if (!freshSet.count({r.location, r.length}))
            dirty.append(r);
    }
    for (const EditorRange& r : fresh) {
        if (!shiftedSet.count({r.location, r.length}))
            dirty.append(r);
    }
    m_highlighter->setMatches(std::move(fresh));
    restyle(dirty);
}

void HighlightingTextEditor::restyle(const QList<EditorRange>& ranges)
{
    std::set<int> blocks;
    const qint64 length = textLength();
    for (const EditorRange& r : ranges) {
        const qint64 from = std::clamp<qint64>(r.location, 0, length);
        const qint64 to = std::clamp<qint64>(r.end(), from, length);
        QTextBlock block = document()->findBlock(int(from));
        while (block.isValid()) {
            blocks.insert(block.blockNumber());
            if (block.position() + block.length() > to)
                break;
            block = block.next();
        }
    }
    m_restyling = true;
    for (int number : blocks)
        m_highlighter->rehighlightBlock(document()->findBlockByNumber(number));
    m_restyling = false;
}

const QList<EditorRange>& HighlightingTextEditor::annotationRanges() const
{
    return m_highlighter->matches();
}

const QList<EditorRange>& HighlightingTextEditor::tintRanges() const
{
    return m_highlighter->tints();
}

void HighlightingTextEditor::updateFormats()
{
    const QColor text = palette().color(QPalette::Text);
    const QColor secondary = withAlpha(text, 0.55);
    QTextCharFormat annotation;
    annotation.setFontItalic(true);
    annotation.setForeground(secondary);
    annotation.setBackground(withAlpha(text, 0.08));
    m_highlighter->setFormats(annotation, withAlpha(palette().color(QPalette::Highlight), 0.15));
}

void HighlightingTextEditor::changeEvent(QEvent* event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && m_highlighter) {
        updateFormats();
        m_restyling = true;
        m_highlighter->rehighlight();
        m_restyling = false;
    }
}

void HighlightingTextEditor::keyPressEvent(QKeyEvent* event)
{
    // Tab types a tab; Ctrl+Tab leaves the editor, as in the desktop's other multi-line fields.
    const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    if (tab && (event->modifiers() & Qt::ControlModifier)) {
        const bool forward = event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier);
        // The text edit's own override refuses to move on while Tab types tabs.
        QWidget::focusNextPrevChild(forward);
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

bool HighlightingTextEditor::event(QEvent* event)
{
    const bool handled = QPlainTextEdit::event(event);
    settleRefusedEdit();
    return handled;
}

bool HighlightingTextEditor::viewportEvent(QEvent* event)
{
    const bool handled = QPlainTextEdit::viewportEvent(event);
    settleRefusedEdit();
    return handled;
}

void HighlightingTextEditor::settleRefusedEdit()
{
    if (!m_refusal)
        return;
    const QString reason = *std::exchange(m_refusal, std::nullopt);
    const int scroll = verticalScrollBar()->value();
    m_settingText = true;
    // The refused edit is the newest step of the page's history, or the end of one that also
    // holds earlier typing: the step is undone and whatever else it held is made again.
    if (document()->isUndoAvailable())
        document()->undo();
    if (documentText() != m_lastText)
        replaceChangedPart(m_lastText);
    document()->clearUndoRedoStacks(QTextDocument::RedoStack);
    const int length = int(textLength());
    QTextCursor cursor(document());
    cursor.setPosition(std::clamp(m_anchorBefore, 0, length));
    cursor.setPosition(std::clamp(m_positionBefore, 0, length), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    verticalScrollBar()->setValue(scroll);
    m_settingText = false;
    restyle({{std::min(m_refusedAt, qint64(length)), 1}});
    handleSelectionChange();
    emit editRefused(reason);
}

std::optional<QString> HighlightingTextEditor::insertableText(const QMimeData* source)
{
    // Only a format list that holds plain text is read: a clipboard whose owner has gone
    // offers none at all.
    if (!source || !source->hasText())
        return std::nullopt;
    QString text = editorForm(source->text());
    // A document holds no control character but tab and line ends (text copied from a PDF
    // brings form feeds), and the text layout takes these as the ends of blocks.
    text.removeIf([](QChar c) {
        return (c.category() == QChar::Other_Control && c != u'\t' && c != u'\n') ||
               c == QChar(QChar::ObjectReplacementCharacter) || c.unicode() == 0xFDD0 ||
               c.unicode() == 0xFDD1;
    });
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

bool HighlightingTextEditor::canInsertFromMimeData(const QMimeData* source) const
{
    return !isReadOnly() && source && source->hasText();
}

void HighlightingTextEditor::insertFromMimeData(const QMimeData* source)
{
    // Every way text comes in ends here: a paste by key or menu, the primary selection by the
    // middle button and a drop. The text control's own insertion reads the first of the data's
    // formats without looking whether there is one, and a clipboard left by a program that has
    // quit has none, so it never sees the data; only the plain text is taken.
    if (isReadOnly())
        return;
    std::optional<QString> text = insertableText(source);
    // Over XDND, Qt 6.4 can answer no text at the drop itself while the drag carried it all
    // along; the text read when the drag entered stands in.
    if (!text && m_dropping && source && source->hasText())
        text = m_draggedText;
    if (!text)
        return;
    QTextCursor cursor = textCursor();
    if (m_editCheck) {
        const qsizetype start = cursor.selectionStart();
        if (std::optional<QString> reason =
                m_editCheck({m_lastText, start, cursor.selectionEnd() - start, *text})) {
            emit editRefused(*reason);
            return;
        }
    }
    cursor.insertText(*text);
    setTextCursor(cursor);
    ensureCursorVisible();
}

void HighlightingTextEditor::dragEnterEvent(QDragEnterEvent* event)
{
    m_draggedText = insertableText(event->mimeData());
    QPlainTextEdit::dragEnterEvent(event);
}

void HighlightingTextEditor::dragLeaveEvent(QDragLeaveEvent* event)
{
    m_draggedText.reset();
    QPlainTextEdit::dragLeaveEvent(event);
}

void HighlightingTextEditor::dropEvent(QDropEvent* event)
{
    m_dropping = true;
    QPlainTextEdit::dropEvent(event);
    m_dropping = false;
    m_draggedText.reset();
}
