/*
 * Lays out the script editor and the widgets stacked over it, and turns button clicks and file
 * drags into signals or a handler call. State comes in through sync, which sets symbols, names,
 * enabling and visibility from one struct. Drags can arrive at the editor's viewport or at the
 * pane itself; both routes end in handleDragEvent. The pane only reports a drag with
 * dropTargetChanged: the drop box appears once a sync brings isDroppingPresentation back.
 */
#include "orvale/window/EditorPane.h"

#include "orvale/app/Style.h"
#include "orvale/window/CircleButton.h"
#include "orvale/window/DictationPill.h"
#include "orvale/window/DropOverlay.h"
#include "orvale/window/EditorFade.h"
#include "orvale/window/EditorPlaceholder.h"
#include "orvale/window/HighlightingTextEditor.h"

#include <QDragEnterEvent>
#include <QMimeData>

namespace {

constexpr int editorPaddingH = 20;
constexpr int editorPaddingV = 8;
constexpr int controlsInset = 20;
constexpr int buttonSpacing = 10;

} // namespace

EditorPane::EditorPane(QWidget* parent) : QWidget(parent)
{
    setAcceptDrops(true);
    m_editor = new HighlightingTextEditor(editorFont(), this);
    m_editor->setAccessibleName(tr("Script"));
    // Drags over the text go to the viewport, not to the pane, so they are caught there by
    // eventFilter.
    m_editor->viewport()->installEventFilter(this);
    m_fade = new EditorFade(this);
    m_placeholder = new EditorPlaceholder(this);

    m_micButton = new CircleButton(this);
    m_micButton->setSymbol(QStringLiteral("mic.fill"));
    m_micButton->setAccessibleName(tr("Dictate"));
    m_micButton->setToolTip(tr("Dictate"));
    m_micButton->hide();
    m_playButton = new CircleButton(this);
    m_playButton->setSymbol(QStringLiteral("play.fill"));
    m_playButton->setAccessibleName(tr("Start Reading"));
    m_playButton->setToolTip(tr("Start Reading"));

    m_dictationIndicator = new DictationPill(this);
    m_dropOverlay = new DropOverlay(this);

    connect(m_micButton, &QAbstractButton::clicked, this, &EditorPane::micClicked);
    connect(m_playButton, &QAbstractButton::clicked, this, &EditorPane::playClicked);
    // Has to come after all the children exist, since it uses each of them without a null check.
    placeChildren();
}

QFont EditorPane::editorFont()
{
    return Style::font(16, QFont::Normal);
}

void EditorPane::setDictationAvailable(bool available)
{
    m_dictationAvailable = available;
    m_micButton->setVisible(available);
    placeChildren();
}

void EditorPane::setDictationUnavailableReason(const QString& reason)
{
    m_dictationUnavailableReason = reason;
    // The reason is not part of State, so the last state is applied again to refresh the mic
    // button's enabling and tooltip.
    sync(m_state);
}

void EditorPane::setDictationLevels(const QVector<double>& levels)
{
    m_dictationIndicator->setLevels(levels);
}

void EditorPane::sync(const State& state)
{
    m_state = state;
    // The hint gives way to a drag and to dictation as well as to text, so it doesn't show beneath
    // the drop box or while words are awaited.
    m_placeholder->setShown(!state.hasAnyScriptText && !state.isDroppingPresentation && !state.isRecording);

    m_micButton->setSymbol(state.isRecording ? QStringLiteral("pause.fill") : QStringLiteral("mic.fill"));
    m_micButton->setActive(state.isRecording);
    // Without a model dictation cannot start, but a running one can always be stopped.
    const bool canStart = m_dictationUnavailableReason.isEmpty();
    // Reading locks the mic button and recording locks the play button, so one has to be stopped
    // before the other starts. With a reason set, no reading and a recording under way, the button
    // is still enabled and its tooltip says "Stop Dictation".
    m_micButton->setEnabled(!state.isRunning && (state.isRecording || canStart));
    const QString micName = state.isRecording ? tr("Stop Dictation") : tr("Dictate");
    m_micButton->setAccessibleName(micName);
    m_micButton->setToolTip(state.isRecording || canStart ? micName : m_dictationUnavailableReason);
    m_micButton->setAccessibleDescription(state.isRecording || canStart ? QString()
                                                                        : m_dictationUnavailableReason);
    m_dictationIndicator->setShown(state.isRecording);

    m_playButton->setSymbol(state.isRunning ? QStringLiteral("stop.fill") : QStringLiteral("play.fill"));
    m_playButton->setActive(state.isRunning);
    // A running reading can be stopped even after the script has been emptied; starting one needs
    // text.
    m_playButton->setEnabled((state.isRunning || state.hasAnyScriptText) && !state.isRecording);
    const QString playName = state.isRunning ? tr("Stop Reading") : tr("Start Reading");
    m_playButton->setAccessibleName(playName);
    m_playButton->setToolTip(playName);

    m_dropOverlay->setVisible(state.isDroppingPresentation);
    if (state.isDroppingPresentation)
        m_dropOverlay->raise();
}

void EditorPane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeChildren();
}

void EditorPane::placeChildren()
{
    const QRect all = rect();
    m_editor->setGeometry(all.adjusted(editorPaddingH, editorPaddingV, -editorPaddingH, -editorPaddingV));
    m_fade->setGeometry(all);
    m_placeholder->setGeometry(all);
    m_dropOverlay->setGeometry(all);

    // The discs sit 20 pixels in from the bottom right; each button carries a margin for
    // its shadow around the disc.
    const int m = CircleButton::margin;
    const int d = CircleButton::diameter;
    // QRect::right() and bottom() are one less than the edge, hence the + 1. In a pane 800 wide
    // the disc's right side ends at 780.
    const QPoint playDisc(all.right() + 1 - controlsInset - d, all.bottom() + 1 - controlsInset - d);
    // The widget starts m to the left of and above its disc, so the margin is taken off to land
    // the disc itself on playDisc.
    m_playButton->move(playDisc - QPoint(m, m));
    m_micButton->move(playDisc - QPoint(m + buttonSpacing + d, m));
    // The pill is centred across the buttons' row, beneath them.
    const QSize pill = m_dictationIndicator->sizeHint();
    const int rowLeft = all.left() + controlsInset;
    const int rowWidth = all.width() - 2 * controlsInset;
    m_dictationIndicator->setGeometry(rowLeft + (rowWidth - pill.width()) / 2,
                                      playDisc.y() + d / 2 - pill.height() / 2, pill.width(), pill.height());
    // Each raise puts a widget on top of those before it, so this order is the stacking: the fade
    // covers the editor's text but not the buttons, and the drop box covers everything.
    m_fade->raise();
    m_placeholder->raise();
    m_dictationIndicator->raise();
    m_micButton->raise();
    m_playButton->raise();
    m_dropOverlay->raise();
}

bool EditorPane::carriesFileUrl(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return false;
    const QList<QUrl> urls = data->urls();
    // One local file among the addresses is enough. The drop handler gets the whole list, so it
    // has to cope with other addresses in it.
    return std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
}

// Returns true when the event is dealt with here. On false the viewport's event goes on to the
// editor, which keeps drags without files, such as text, working there; the pane's own handlers
// ignore the event instead.
bool EditorPane::handleDragEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto* drag = static_cast<QDragEnterEvent*>(event);
        if (!carriesFileUrl(drag->mimeData()))
            return false;
        // Kept for the drop; the next file drag to enter overwrites the list, so leaving does not
        // have to clear it.
        m_draggedUrls = drag->mimeData()->urls();
        drag->acceptProposedAction();
        emit dropTargetChanged(true);
        return true;
    }
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (!carriesFileUrl(drag->mimeData()))
            return false;
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::DragLeave:
        emit dropTargetChanged(false);
        // Not claimed, so the editor also learns that the drag has left.
        return false;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        // Over XDND, Qt 6.4 can answer an empty address list at the drop itself while the drag
        // carried it all along; the addresses read when the drag entered stand in.
        QList<QUrl> urls = drop->mimeData()->urls();
        if (urls.isEmpty() && drop->mimeData()->hasUrls())
            urls = m_draggedUrls;
        m_draggedUrls.clear();
        // Sent before the addresses are checked, so the drag state also ends for a drop that is
        // not taken.
        emit dropTargetChanged(false);
        if (!std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); }))
            return false;
        if (m_dropHandler && m_dropHandler(urls))
            drop->acceptProposedAction();
        else
            drop->ignore();
        // Also true when the handler refuses the files, so that the editor does not get to insert
        // them.
        return true;
    }
    default:
        return false;
    }
}

bool EditorPane::eventFilter(QObject* watched, QEvent* event)
{
    // The editor would insert a dropped file's address into the page; file drags belong to
    // the pane.
    if (watched == m_editor->viewport() && handleDragEvent(event))
        return true;
    return QWidget::eventFilter(watched, event);
}

void EditorPane::dragEnterEvent(QDragEnterEvent* event)
{
    if (!handleDragEvent(event))
        event->ignore();
}

void EditorPane::dragMoveEvent(QDragMoveEvent* event)
{
    if (!handleDragEvent(event))
        event->ignore();
}

void EditorPane::dragLeaveEvent(QDragLeaveEvent* event)
{
    handleDragEvent(event);
}

void EditorPane::dropEvent(QDropEvent* event)
{
    if (!handleDragEvent(event))
        event->ignore();
}
