#pragma once

#include "orvale/window/EditorRange.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class DictationManager;
class PageEditCaps;
class QuilloraService;
class ScheduledWork;

// Dictation into the current page at the caret. Each transcription of a segment replaces the
// text that segment placed before; the part by which it grew is highlighted for a moment and
// the caret follows its end. A caret moved away from the end opens a new segment there.
// Positions count UTF-16 units of the page text, transcription counts user-perceived
// characters.
class EditorDictation : public QObject {
    Q_OBJECT
public:
    EditorDictation(QuilloraService& service, DictationManager& dictation, QObject* parent = nullptr);
    ~EditorDictation() override;

    static constexpr double highlightSeconds = 1.0;

    bool isRecording() const { return m_isRecording; }
    qint64 segmentStart() const { return m_segmentStart; }
    qint64 segmentLength() const { return m_segmentLength; }
    bool segmentNeedsSeparator() const { return m_segmentNeedsSeparator; }
    qint64 spokenSkipOffset() const { return m_spokenSkipOffset; }
    qint64 lastRawSpokenLength() const { return m_lastRawSpokenLength; }
    std::optional<EditorRange> dictationHighlightRange() const { return m_dictationHighlightRange; }
    std::optional<qint64> dictationCaretPosition() const { return m_dictationCaretPosition; }
    // The editor clears a request once it has applied it.
    void setDictationCaretPosition(std::optional<qint64> position);

    void toggleDictation();
    void startDictation();
    void stopDictation();
    void beginDictationSegment();
    void handleDictationNewSegment();
    void applyDictationText(const QString& text);
    void clearDictationHighlight();
    // Every caret report of the editor, while dictating or not.
    void caretChanged(qint64 position);
    // The caps dictated words are held to, as typed ones are; without them any words go in.
    void setEditCaps(PageEditCaps* caps) { m_caps = caps; }

signals:
    // Recording, the highlight or the caret request changed.
    void changed();
    // Dictated words were not added: they would pass a cap. Said once while dictation goes on.
    void editRefused(const QString& reason);

private:
    void pagesChangedElsewhere();

    QuilloraService& m_service;
    DictationManager& m_dictation;
    bool m_isRecording = false;
    qint64 m_segmentStart = 0;
    qint64 m_segmentLength = 0;
    bool m_segmentNeedsSeparator = false;
    // The segment placed one space after its text, before the word that follows it.
    bool m_segmentTrailingSpace = false;
    qint64 m_spokenSkipOffset = 0;
    qint64 m_lastRawSpokenLength = 0;
    std::optional<EditorRange> m_dictationHighlightRange;
    std::optional<qint64> m_dictationCaretPosition;
    qint64 m_editorCaretPosition = 0;
    std::unique_ptr<ScheduledWork> m_highlightClearTimer;
    bool m_placing = false;
    PageEditCaps* m_caps = nullptr;
    // The words refused since dictation started have been spoken of.
    bool m_refusalShown = false;
};
