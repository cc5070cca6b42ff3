#include "orvale/window/EditorDictation.h"

#include "orvale/app/PageEditCaps.h"
#include "orvale/app/QuilloraService.h"
#include "orvale/app/ScriptModel.h"
#include "orvale/core/TextRules.h"
#include "orvale/speech/DictationManager.h"
#include "orvale/speech/Scheduler.h"

#include <QPointer>

#include <algorithm>

namespace {

// White space, and marks that close what comes before them ("word." "word)" "word,").
bool takesNoSpaceBefore(QChar c)
{
    if (c == QChar(0x20) || c == QChar(0x0A) || c == QChar(0x09) || c == QChar(0x0D))
        return true;
    switch (c.category()) {
    case QChar::Punctuation_Other:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_FinalQuote:
        return true;
    default:
        return false;
    }
}

} // namespace

EditorDictation::EditorDictation(QuilloraService& service, DictationManager& dictation, QObject* parent)
    : QObject(parent), m_service(service), m_dictation(dictation)
{
    // Another page, or pages replaced from elsewhere (a document, a director): the open segment's
    // place no longer holds its text, so the next words start a segment of their own.
    connect(&m_service.script(), &ScriptModel::currentPageIndexChanged, this,
            &EditorDictation::pagesChangedElsewhere);
    connect(&m_service.script(), &ScriptModel::pagesChanged, this, &EditorDictation::pagesChangedElsewhere);
}

EditorDictation::~EditorDictation() = default;

void EditorDictation::setDictationCaretPosition(std::optional<qint64> position)
{
    if (m_dictationCaretPosition == position)
        return;
    m_dictationCaretPosition = position;
    emit changed();
}

void EditorDictation::toggleDictation()
{
    if (m_isRecording)
        stopDictation();
    else
        startDictation();
}

void EditorDictation::startDictation()
{
    m_lastRawSpokenLength = 0;
    m_spokenSkipOffset = 0;
    m_refusalShown = false;
    beginDictationSegment();
    QPointer<EditorDictation> self(this);
    m_dictation.setOnNewSegment([self] {
        if (self)
            self->handleDictationNewSegment();
    });
    m_dictation.setOnTextUpdate([self](const QString& text) {
        if (self)
            self->applyDictationText(text);
    });
    m_dictation.start();
    m_isRecording = true;
    emit changed();
}

void EditorDictation::stopDictation()
{
    m_highlightClearTimer.reset();
    m_dictationHighlightRange.reset();
    m_dictation.setIsRecording(false);
    m_dictation.tearDownSession();
    m_dictation.setOnTextUpdate({});
    m_dictation.setOnNewSegment({});
    m_isRecording = false;
    emit changed();
}

void EditorDictation::beginDictationSegment()
{
    const QStringList& pages = m_service.script().pages();
    const qint64 index = m_service.script().currentPageIndex();
    if (index < 0 || index >= pages.size())
        return;
    m_spokenSkipOffset = m_lastRawSpokenLength;
    const QString& page = pages.at(index);
    const qint64 start = std::clamp<qint64>(m_editorCaretPosition, 0, page.size());
    const QChar before = start > 0 ? page.at(start - 1) : QChar();
    m_segmentNeedsSeparator = start > 0 && before != QChar(0x20) && before != QChar(0x0A);
    m_segmentStart = start;
    m_segmentLength = 0;
    m_segmentTrailingSpace = false;
}

void EditorDictation::handleDictationNewSegment()
{
    m_lastRawSpokenLength = 0;
    m_spokenSkipOffset = 0;
    beginDictationSegment();
}

void EditorDictation::applyDictationText(const QString& text)
{
    const qint64 count = graphemeCount(text);
    m_lastRawSpokenLength = count;
    if (m_spokenSkipOffset >= count)
        return;
    // The space between earlier words and these is the separator's to place, not the
    // transcription's.
    QString fresh = text.mid(leadingGraphemes(text, m_spokenSkipOffset).size());
    while (fresh.startsWith(QChar(0x20)))
        fresh.remove(0, 1);
    if (fresh.isEmpty())
        return;
    ScriptModel& script = m_service.script();
    const qint64 index = script.currentPageIndex();
    if (index < 0 || index >= script.pageCount())
        return;

    const QString before = script.pageText(index);
    const qint64 s = std::min<qint64>(before.size(), m_segmentStart);
    const qint64 removed =
        std::min<qint64>(before.size() - s, m_segmentLength + (m_segmentTrailingSpace ? 1 : 0));
    const QString segment = m_segmentNeedsSeparator ? QStringLiteral(" ") + fresh : fresh;
    // Words dictated in front of a word keep a space from it; the caret stays before that space.
    const qint64 following = s + removed;
    const bool trailingSpace = following < before.size() && !takesNoSpaceBefore(before.at(following));
    const QString placed = trailingSpace ? segment + QChar(0x20) : segment;
    if (m_caps) {
        if (std::optional<QString> reason = m_caps->refusal(index, {before, s, removed, placed})) {
            // What was dictated so far stays; these words are not added, and it is said once.
            if (!std::exchange(m_refusalShown, true))
                emit editRefused(*reason);
            return;
        }
    }
    QString page = before;
    page.replace(s, removed, placed);
    m_segmentTrailingSpace = trailingSpace;
    const qint64 old = m_segmentLength;
    m_segmentLength = segment.size();
    if (m_segmentLength > old)
        m_dictationHighlightRange = EditorRange{m_segmentStart + old, m_segmentLength - old};
    // Set before the page goes out, so that the editor shows the new text with the caret
    // already at the segment's end and reports no place in between.
    m_dictationCaretPosition = m_segmentStart + m_segmentLength;
    m_placing = true;
    // Only this page changes: every other page keeps its editor history.
    script.setPageText(index, page);
    m_placing = false;
    m_highlightClearTimer = m_dictation.scheduler().after(highlightSeconds, this, [this] {
        auto fired = std::move(m_highlightClearTimer);
        clearDictationHighlight();
    });
    emit changed();
}

void EditorDictation::clearDictationHighlight()
{
    QPointer<EditorDictation> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self || !self->m_dictationHighlightRange)
                return;
            self->m_dictationHighlightRange.reset();
            emit self->changed();
        },
        Qt::QueuedConnection);
}

void EditorDictation::caretChanged(qint64 position)
{
    m_editorCaretPosition = position;
    if (!m_isRecording)
        return;
    if (position != m_segmentStart + m_segmentLength)
        beginDictationSegment();
}

void EditorDictation::pagesChangedElsewhere()
{
    if (m_isRecording && !m_placing)
        beginDictationSegment();
}
