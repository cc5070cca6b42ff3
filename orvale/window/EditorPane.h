#pragma once

#include <QList>
#include <QUrl>
#include <QWidget>

#include <functional>

class CircleButton;
class DictationPill;
class DropOverlay;
class EditorFade;
class EditorPlaceholder;
class HighlightingTextEditor;
class QMimeData;

// The detail column: the script editor with its fade, the placeholder over an empty
// document, the round mic and play buttons at the bottom right, and the drop box shown
// while a file is dragged over it. It owns no state; `sync` shows what the window holds.
class EditorPane : public QWidget {
    Q_OBJECT
public:
    struct State {
        bool isRunning = false;
        bool isRecording = false;
        bool hasAnyScriptText = false;
        bool isDroppingPresentation = false;
    };

    explicit EditorPane(QWidget* parent = nullptr);

    void sync(const State& state);

    HighlightingTextEditor* editor() const { return m_editor; }
    CircleButton* micButton() const { return m_micButton; }
    CircleButton* playButton() const { return m_playButton; }
    EditorPlaceholder* placeholder() const { return m_placeholder; }
    DropOverlay* dropOverlay() const { return m_dropOverlay; }
    DictationPill* dictationIndicator() const { return m_dictationIndicator; }
    EditorFade* fade() const { return m_fade; }

    // The mic button stays hidden until a dictation engine is attached.
    void setDictationAvailable(bool available);
    // Why dictation cannot start, or empty when it can; the mic button says it and cannot be
    // pressed to start.
    void setDictationUnavailableReason(const QString& reason);
    // The dictation manager's newest levels, for the recording indicator.
    void setDictationLevels(const QVector<double>& levels);

    // The 16-point editor font; the system has no rounded design, so the plain one.
    static QFont editorFont();
    // Runs a drop of files; its answer tells the drag source whether the drop was taken.
    // Without a handler no drop is taken.
    void setDropHandler(std::function<bool(const QList<QUrl>&)> handler)
    {
        m_dropHandler = std::move(handler);
    }
    static bool carriesFileUrl(const QMimeData* data);

signals:
    void micClicked();
    void playClicked();
    // A file drag entered (true) or left or was dropped (false).
    void dropTargetChanged(bool dragging);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool handleDragEvent(QEvent* event);
    void placeChildren();

    HighlightingTextEditor* m_editor = nullptr;
    EditorFade* m_fade = nullptr;
    EditorPlaceholder* m_placeholder = nullptr;
    CircleButton* m_micButton = nullptr;
    CircleButton* m_playButton = nullptr;
    DropOverlay* m_dropOverlay = nullptr;
    DictationPill* m_dictationIndicator = nullptr;
    bool m_dictationAvailable = false;
    QString m_dictationUnavailableReason;
    State m_state;
    std::function<bool(const QList<QUrl>&)> m_dropHandler;
    QList<QUrl> m_draggedUrls;
};
