/*
 * Assembles the main window and keeps its parts in step with the script, the settings, the overlay
 * and dictation. State lives in those objects: user actions change them, their signals come back,
 * and the sync methods copy the current values into toolbar, editor and pane. A reading starts
 * from the play button, hands over to the service and ends through the overlay's dismissal, which
 * brings the window back. Hiding the window also hides its dialogs and remembers their places, and
 * the next show restores them. The constructor must build the widgets before it connects them, and
 * connect them before the first sync.
 */
#include "orvale/window/ContentView.h"

#include "orvale/app/AnimatedChange.h"
#include "orvale/app/PageEditCaps.h"
#include "orvale/app/QuilloraService.h"
#include "orvale/app/ScriptModel.h"
#include "orvale/app/Style.h"
#include "orvale/core/AppSignals.h"
#include "orvale/core/DocumentCaps.h"
#include "orvale/core/NotchSettings.h"
#include "orvale/core/TextRules.h"
#include "orvale/display/NotchOverlayController.h"
#include "orvale/display/overlay/Easing.h"
#include "orvale/settings/SettingsView.h"
#include "orvale/speech/DictationManager.h"
#include "orvale/window/AboutView.h"
#include "orvale/window/EditNotice.h"
#include "orvale/window/EditorDictation.h"
#include "orvale/window/EditorPane.h"
#include "orvale/window/HighlightingTextEditor.h"
#include "orvale/window/PageSidebar.h"
#include "orvale/window/PresentationDrop.h"
#include "orvale/window/ToolbarLabelButton.h"
#include "orvale/window/director/DirectorPanel.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListView>
#include <QLocale>
#include <QMessageBox>
#include <QShowEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

namespace {

constexpr int windowMinimumWidth = 360;
constexpr int windowMinimumHeight = 240;
constexpr qint64 titleWordCount = 5;
constexpr qint64 titleMaxLength = 30;

// The values are the indexes of the two widgets in the stacked widget, so buildContent has to
// insert them at these places.
enum ContentPage { SplitPage = 0, DirectorPage = 1 };

} // namespace

ContentView::ContentView(QWidget* parent)
    : ContentView(QuilloraService::shared(), NotchSettings::shared(), parent)
{
}

// The dictation manager and the edit caps come first because the dictation editing works on both.
// Signals report only later changes, so the sync calls at the end bring the widgets to the state
// that exists already.
ContentView::ContentView(QuilloraService& service, NotchSettings& settings, QWidget* parent)
    : QMainWindow(parent), m_service(service), m_settings(settings), m_dropAlertTitle(tr("Import Error"))
{
    setMinimumSize(windowMinimumWidth, windowMinimumHeight);
    // Never larger than the screen, also with large scale factors.
    resize(Style::fittedSize(QSize(900, 600), this));
    m_dictation = new DictationManager(m_settings, {}, this);
    m_editCaps = new PageEditCaps(m_service.script(), this);
    m_dictationEditing = new EditorDictation(m_service, *m_dictation, this);
    m_dictationEditing->setEditCaps(m_editCaps);
    buildToolbar();
    buildContent();
    connectState();
    syncContent();
    syncToolbar();
    syncEditor();
    syncEditorPane();
    syncDictationAvailability();
    // Typing goes into the script from the start, not into the first toolbar button.
    focusEditor();
}

ContentView::~ContentView()
{
    // The manager is released with the window; nothing may listen on after it.
    m_dictation->stop();
}

QString ContentView::defaultText()
{
    return QStringLiteral(
        "Welcome to orvale! This is your personal teleprompter that sits right below your screen's top edge. "
        "[smile]\n\n"
        "As you read aloud, the text will highlight in real-time, following your voice. The speech "
        "recognition "
        "matches your words and keeps track of your progress. [pause]\n\n"
        "You can pause at any time, go back and re-read sections, and the highlighting will follow along. "
        "When "
        "you finish reading all the text, the overlay will automatically close with a smooth animation. "
        "[nod]\n\n"
        "Try reading this passage out loud to see how the highlighting works. The waveform at the bottom "
        "shows "
        "your voice activity, and you'll see the last few words you spoke displayed next to it.\n\n"
        "Happy presenting! [wave]");
}

// Joins at most five words and shortens the result to 30 graphemes plus an ellipsis. "Welcome to
// orvale! This is your personal" gives "Welcome to orvale! This is", 26 long, which is returned
// without an ellipsis although the page goes on. A page of nothing but white space is titled
// "Empty".
QString ContentView::pageTitle(const QString& page)
{
    // The pieces between white space and line breaks; the opening words are enough.
    QStringList words;
    // Index where the current word began, or -1 between words.
    qsizetype start = -1;
    // The loop runs one step past the end and treats that step as white space, so a word that ends
    // the page is closed as well. The size test comes first, which keeps page.at from being called
    // there.
    for (qsizetype i = 0; i <= page.size() && words.size() < titleWordCount; ++i) {
        const bool space = i == page.size() || page.at(i).isSpace();
        if (space && start >= 0) {
            words.append(page.mid(start, i - start));
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
    }
    if (words.isEmpty())
        return tr("Empty");
    const QString joined = words.join(u' ');
    if (graphemeCount(joined) <= titleMaxLength)
        return joined;
    return leadingGraphemes(joined, titleMaxLength) + QChar(0x2026);
}

QString ContentView::documentName(const QUrl& fileUrl)
{
    if (fileUrl.isEmpty())
        return tr("Untitled");
    // A local file goes through toLocalFile to get a path in the platform's form. completeBaseName
    // drops only the last extension: "talk.v2.orvale" becomes "talk.v2".
    const QFileInfo info(fileUrl.isLocalFile() ? fileUrl.toLocalFile() : fileUrl.path());
    const QString name = info.completeBaseName();
    // A name that is all extension, such as ".orvale", keeps it.
    return name.isEmpty() ? info.fileName() : name;
}

// Turns "de-AT" or "de_AT" into "German (Austria)" and "de" into "German". QLocale falls back to
// the C locale for an identifier it does not know; the identifier itself is then shown.
QString ContentView::localeDisplayName(const QString& identifier)
{
    const QLocale locale(identifier);
    if (locale.language() == QLocale::C)
        return identifier;
    const QString language = QLocale::languageToString(locale.language());
    const QString normalised = QString(identifier).replace(u'-', u'_');
    // A bare language ("de") names no territory, though QLocale picks a likely one.
    if (!normalised.contains(u'_'))
        return language;
    return QStringLiteral("%1 (%2)").arg(language, QLocale::territoryToString(locale.territory()));
}

ContentView::ListeningBadge ContentView::listeningModeBadge(ListeningMode mode, const QString& speechLocale)
{
    switch (mode) {
    case ListeningMode::wordTracking:
        return {QStringLiteral("text.word.spacing"), localeDisplayName(speechLocale)};
    case ListeningMode::classic:
        return {QStringLiteral("arrow.down.circle"), tr("Classic")};
    case ListeningMode::silencePaused:
        return {QStringLiteral("waveform.circle"), tr("Voice-Activated")};
    }
    // Reached only by a value outside the three modes. The switch has no default, so a compiler
    // can warn when a new mode is left out.
    return {QStringLiteral("text.word.spacing"), localeDisplayName(speechLocale)};
}

void ContentView::buildToolbar()
{
    auto* toolbar = new QToolBar(tr("Document"), this);
    toolbar->setObjectName(QStringLiteral("documentToolbar"));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    // With the toggle action hidden and the context menu blocked, the toolbar offers the user no
    // way to switch it off.
    toolbar->toggleViewAction()->setVisible(false);
    toolbar->setContextMenuPolicy(Qt::PreventContextMenu);

    // The empty expanding widget takes the spare width and pushes the buttons to the trailing
    // edge.
    auto* spacer = new QWidget(toolbar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(spacer);

    auto* row = new QWidget(toolbar);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(8);

    m_documentButton = new ToolbarLabelButton(row);
    m_documentButton->setFont(Style::font(11, QFont::Medium));
    m_documentButton->setSpacing(4);
    m_documentButton->setLabelOpacity(0.35);
    m_documentButton->setToolTip(tr("Open a document or a presentation"));

    m_addPageButton = new ToolbarLabelButton(row);
    m_addPageButton->setFont(Style::font(11, QFont::Medium));
    m_addPageButton->setSymbol(QStringLiteral("plus"), 10);
    m_addPageButton->setSpacing(3);
    m_addPageButton->setText(tr("Page"));
    m_addPageButton->setToolTip(tr("Add Page"));

    m_listeningButton = new ToolbarLabelButton(row);
    m_listeningButton->setFont(Style::font(11, QFont::Medium));
    m_listeningButton->setSpacing(4);
    m_listeningButton->setToolTip(tr("Listening mode"));

    layout->addWidget(m_documentButton, 0, Qt::AlignVCenter);
    layout->addWidget(m_addPageButton, 0, Qt::AlignVCenter);
    layout->addWidget(m_listeningButton, 0, Qt::AlignVCenter);
    toolbar->addWidget(row);
    addToolBar(Qt::TopToolBarArea, toolbar);

    connect(m_documentButton, &QAbstractButton::clicked, this,
            [this] { m_service.documents().openDocument(this); });
    connect(m_addPageButton, &QAbstractButton::clicked, this, &ContentView::addPage);
    connect(m_listeningButton, &QAbstractButton::clicked, this, [this] { setShowSettings(true); });
}

void ContentView::buildContent()
{
    m_content = new QStackedWidget(this);
    m_splitter = new QSplitter(Qt::Horizontal, m_content);
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setHandleWidth(1);
    m_sidebar = new PageSidebar(m_splitter);
    m_sidebar->setMinimumWidth(sidebarMinimumWidth);
    m_sidebar->setMaximumWidth(sidebarMaximumWidth);
    m_editorPane = new EditorPane(m_splitter);
    m_splitter->addWidget(m_sidebar);
    m_splitter->addWidget(m_editorPane);
    // When the window is resized, the editor takes the difference and the sidebar keeps its width.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({sidebarIdealWidth, width() - sidebarIdealWidth});

    // The director panel takes this place while director mode is on.
    m_directorPanel = new DirectorPanel(m_service, m_settings, m_content);
    m_content->insertWidget(SplitPage, m_splitter);
    m_content->insertWidget(DirectorPage, m_directorPanel);
    setCentralWidget(m_content);
    m_editNotice = new EditNotice(m_content);

    m_presentationDrop = new PresentationDrop(m_service, this, this);
    connect(m_presentationDrop, &PresentationDrop::alertRequested, this, &ContentView::showDropAlert);
    // The pane keeps this handler, so it holds the drop object through a QPointer; once that
    // object is gone, a drop is answered with false.
    m_editorPane->setDropHandler([drop = QPointer<PresentationDrop>(m_presentationDrop)](
                                     const QList<QUrl>& urls) { return drop && drop->performDrop(urls); });
}

// Connects in both directions: model, settings and overlay changes refresh the widgets, and widget
// signals call the methods that change the model. The editor and sidebar must exist by now, since
// their pointers are used here.
void ContentView::connectState()
{
    const ScriptModel& script = m_service.script();
    m_sidebar->setScript(script);
    connect(&script, &ScriptModel::pagesChanged, this, [this] {
        syncToolbar();
        syncEditorPane();
    });
    // Each page's undo history follows its page; another document brings none.
    HighlightingTextEditor* pageEditor = m_editorPane->editor();
    connect(&script, &ScriptModel::pageInserted, pageEditor, &HighlightingTextEditor::insertPage);
    connect(&script, &ScriptModel::pageRemoved, pageEditor, &HighlightingTextEditor::removePage);
    // Slots run in the order they were connected. The old histories are therefore forgotten before
    // syncEditor selects a page of the new document.
    connect(&script, &ScriptModel::pagesReset, pageEditor, &HighlightingTextEditor::forgetPages);
    // The editor already holds what it reported; only a change from elsewhere is shown.
    connect(&script, &ScriptModel::pagesReset, this, &ContentView::syncEditor);
    connect(&script, &ScriptModel::pageTextChanged, this, [this](qint64 index) {
        // Text changed on another page needs no refresh now; it is fetched when that page becomes
        // the current one.
        if (index == m_service.script().currentPageIndex())
            syncEditor();
    });
    connect(&script, &ScriptModel::currentPageIndexChanged, this, &ContentView::syncEditor);
    connect(&script, &ScriptModel::currentFileURLChanged, this, &ContentView::syncToolbar);
    connect(&script, &ScriptModel::savedPagesChanged, this, &ContentView::syncToolbar);
    // Start shows Stop exactly while an overlay is open, however the reading began.
    NotchOverlayController& overlay = m_service.overlayController();
    connect(&overlay, &NotchOverlayController::panelChanged, this,
            [this] { setRunning(m_service.overlayController().panel() != nullptr); });
    connect(&m_settings, &NotchSettings::changed, this, [this](NotchSettings::Key key) {
        switch (key) {
        case NotchSettings::Key::listeningMode:
            syncToolbar();
            break;
        // The locale is part of the badge in word tracking mode, and it also decides which speech
        // model dictation needs.
        case NotchSettings::Key::speechLocale:
            syncToolbar();
            syncDictationAvailability();
            break;
        case NotchSettings::Key::directorModeEnabled:
            // The editor and its mic button go away; words dictated on would land in the
            // director's script.
            if (m_settings.directorModeEnabled() && isRecording())
                m_dictationEditing->stopDictation();
            syncContent();
            break;
        default:
            break;
        }
    });

    connect(&AppSignals::instance(), &AppSignals::openSettingsRequested, this,
            [this] { setShowSettings(true); });
    connect(&AppSignals::instance(), &AppSignals::openAboutRequested, this, [this] { setShowAbout(true); });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            handleAppBecameActive();
    });

    connect(m_directorPanel, &DirectorPanel::openSettingsRequested, this, [this] { setShowSettings(true); });
    connect(m_sidebar, &PageSidebar::pageChosen, this, &ContentView::choosePage);
    connect(m_sidebar, &PageSidebar::addPageRequested, this, &ContentView::addPage);
    connect(m_sidebar, &PageSidebar::deletePageRequested, this, &ContentView::deletePage);

    HighlightingTextEditor* editor = m_editorPane->editor();
    connect(editor, &HighlightingTextEditor::textEdited, this, &ContentView::setPageText);
    // As a field with a maximum length: an edit that would leave a document Save refuses is
    // not made, so every document the editor holds can be saved and opened again.
    editor->setEditCheck([this](const DocumentCaps::Edit& edit) {
        return m_editCaps->refusal(m_service.script().currentPageIndex(), edit);
    });
    connect(editor, &HighlightingTextEditor::editRefused, m_editNotice, &EditNotice::showMessage);
    connect(m_dictationEditing, &EditorDictation::editRefused, m_editNotice, &EditNotice::showMessage);
    connect(&m_service, &QuilloraService::textRefused, m_editNotice, &EditNotice::showMessage);
    // The caret is kept here as well, because syncEditor passes it back with every update, and
    // dictation is told where the user now stands.
    connect(editor, &HighlightingTextEditor::caretReported, this, [this](qint64 position) {
        m_editorCaretPosition = position;
        m_dictationEditing->caretChanged(position);
    });
    // A caret request is meant to be applied once. Left in place, it would be passed to the editor
    // again at each refresh.
    connect(editor, &HighlightingTextEditor::caretRequestApplied, this,
            [this] { setDictationCaretPosition(std::nullopt); });
    connect(m_editorPane, &EditorPane::playClicked, this, &ContentView::toggleReading);
    connect(m_editorPane, &EditorPane::micClicked, this, &ContentView::toggleDictation);
    connect(m_dictationEditing, &EditorDictation::changed, this, [this] {
        syncEditor();
        syncEditorPane();
    });
    // Every refresh tints the fresh words again, so the tint lasts as long as the highlight.
    connect(m_dictation, &DictationManager::audioLevelsChanged, this, [this] {
        m_editorPane->setDictationLevels(m_dictation->audioLevels());
        if (m_dictationEditing->dictationHighlightRange())
            syncEditor();
    });
    connect(m_editorPane, &EditorPane::dropTargetChanged, this, &ContentView::setDroppingPresentation);
}

// Several paths report the same change, for instance startReading and the overlay's panelChanged,
// so a repeated value returns without refreshing the pane.
void ContentView::setRunning(bool running)
{
    if (m_isRunning == running)
        return;
    m_isRunning = running;
    syncEditorPane();
}

bool ContentView::isRecording() const
{
    return m_dictationEditing->isRecording();
}

std::optional<EditorRange> ContentView::dictationHighlightRange() const
{
    return m_dictationEditing->dictationHighlightRange();
}

std::optional<qint64> ContentView::dictationCaretPosition() const
{
    return m_dictationEditing->dictationCaretPosition();
}

void ContentView::setDictationCaretPosition(std::optional<qint64> position)
{
    m_dictationEditing->setDictationCaretPosition(position);
    syncEditor();
}

// The model is checked only for starting. A running dictation can be stopped even if the locale
// has since changed to one without a model.
void ContentView::toggleDictation()
{
    if (!isRecording() && !m_dictation->hasModelFor(m_settings.speechLocale()))
        return;
    m_dictationEditing->toggleDictation();
}

void ContentView::setDroppingPresentation(bool dropping)
{
    if (m_isDroppingPresentation == dropping)
        return;
    m_isDroppingPresentation = dropping;
    syncEditorPane();
}

QString ContentView::pageText() const
{
    return m_service.script().currentPageText();
}

// Stores what the editor reports in the current page. The model's pageTextChanged then leads back
// to syncEditor, which hands the editor the text it already holds.
void ContentView::setPageText(const QString& text)
{
    ScriptModel& script = m_service.script();
    script.setPageText(script.currentPageIndex(), text);
}

// False when each page is blank, and also for an empty list; startReading then does nothing.
bool ContentView::hasAnyScriptText() const
{
    const QStringList& pages = m_service.script().pages();
    return std::any_of(pages.begin(), pages.end(), [](const QString& page) { return !isBlank(page); });
}

// Stopping dismisses the overlay, clears the marks of pages already read and resets the button
// directly, without waiting for a signal.
void ContentView::toggleReading()
{
    if (!m_isRunning) {
        startReading();
        return;
    }
    m_service.overlayController().dismiss();
    m_service.script().setReadPages({});
    setRunning(false);
}

// Starts only if some page has text. A blank current page is replaced by the first page with text,
// searched from the beginning: with "Intro" on page 0 and a blank current page 1, the reading goes
// back to page 0. The page must be chosen before readCurrentPage, which works on the current one.
void ContentView::startReading()
{
    if (!hasAnyScriptText())
        return;
    // The callback is stored in the service, which does not belong to this window, so it checks
    // that the window still exists before calling it.
    QPointer<ContentView> self(this);
    m_service.onOverlayDismissed = [self] {
        if (self)
            self->handleOverlayDismissed();
    };
    m_service.script().setReadPages({});
    if (isBlank(m_service.script().currentPageText())) {
        const QStringList& pages = m_service.script().pages();
        for (qint64 i = 0; i < pages.size(); ++i) {
            if (!isBlank(pages.at(i))) {
                m_service.script().setCurrentPageIndex(i);
                break;
            }
        }
    }
    m_service.readCurrentPage();
    setRunning(true);
}

void ContentView::handleOverlayDismissed()
{
    setRunning(false);
    m_service.script().setReadPages({});
    bringToFront();
}

// A function in m_activateApplication replaces the window calls entirely. Otherwise show comes
// first, since a hidden window can be neither raised nor activated.
void ContentView::bringToFront()
{
    if (m_activateApplication) {
        m_activateApplication();
        return;
    }
    show();
    raise();
    activateWindow();
    // Window managers may refuse to hand over the focus; then the window asks for attention.
    if (!isActiveWindow())
        QApplication::alert(this);
}

// Runs at each show that the program itself causes, not just the first. The running state is read
// afresh because an overlay may have opened or closed meanwhile.
void ContentView::handleAppear()
{
    m_service.script().showWelcome(defaultText());
    setRunning(m_service.overlayController().panel() != nullptr);
    // The content appears once; later shows of the window are its return after a reading.
    if (!m_hasAppeared && m_service.launchedExternally())
        orderOutWindows();
    // Set after the test above. Without it, a program launched externally would hide its window
    // again whenever a reading ended and brought it back.
    m_hasAppeared = true;
}

// The hiding waits for the next turn of the event loop, because the call comes from within
// showEvent and the window is still being shown.
void ContentView::orderOutWindows()
{
    QTimer::singleShot(0, this, [this] {
        // With no focus widget left, the next showEvent finds none and puts the focus into the
        // editor.
        if (QWidget* focus = focusWidget())
            focus->clearFocus();
        hide();
    });
}

// Does nothing while the director panel is in front, since the editor is then hidden behind it.
void ContentView::focusEditor()
{
    if (m_content->currentIndex() == SplitPage)
        m_editorPane->editor()->setFocus(Qt::OtherFocusReason);
}

void ContentView::handleAppBecameActive()
{
    setRunning(m_service.overlayController().panel() != nullptr);
}

namespace {

// Shown again without a position, a window is placed anew by the window manager. Given to the
// window itself, the position is passed on also when Qt holds it already.
void placeAt(QWidget& widget, const QRect& geometry)
{
    widget.setGeometry(geometry);
    if (QWindow* window = widget.windowHandle())
        window->setGeometry(geometry);
}

} // namespace

// Restores the geometry that hideEvent saved, before the window becomes visible, so it does not
// appear elsewhere first. Taking the value out with exchange applies it once; a show without a
// preceding hide leaves the placement alone.
void ContentView::setVisible(bool visible)
{
    if (visible && !isVisible() && m_geometryWhenHidden.isValid())
        placeAt(*this, std::exchange(m_geometryWhenHidden, {}));
    QMainWindow::setVisible(visible);
}

// Spontaneous events come from the window system, for example when a minimised window is restored.
// They are skipped here and in hideEvent, so the two stay paired.
void ContentView::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (event->spontaneous())
        return;
    // Ordering the window out took the focus away; it comes back to the script.
    if (!focusWidget())
        focusEditor();
    handleAppear();
    // The list is emptied before any dialog is shown, so the next hide starts a fresh one. An
    // entry whose dialog no longer exists is passed over.
    const QList<HiddenDialog> dialogs = std::exchange(m_dialogsHiddenWithWindow, {});
    for (const HiddenDialog& hidden : dialogs) {
        if (!hidden.dialog)
            continue;
        // Where it was: centred anew, it would be placed before the window has its frame.
        placeAt(*hidden.dialog, hidden.geometry);
        hidden.dialog->show();
    }
}

// Records what showEvent and setVisible need later: the window's geometry, and each visible dialog
// with its own. Only direct children are searched, which covers the sheets this window opens with
// itself as parent. A dialog already hidden is not recorded, so it does not reappear with the
// window.
void ContentView::hideEvent(QHideEvent* event)
{
    QMainWindow::hideEvent(event);
    if (event->spontaneous())
        return;
    m_geometryWhenHidden = geometry();
    // Sheets are windows of their own and would stay on screen without their window.
    for (QDialog* dialog : findChildren<QDialog*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (dialog->isVisible()) {
            m_dialogsHiddenWithWindow.append({dialog, dialog->geometry()});
            dialog->hide();
        }
    }
}

void ContentView::addPage()
{
    AnimatedChange::run(pageChangeMs, Easing::easeInOut(), [this] { m_service.script().addPage(); });
    focusEditor();
}

void ContentView::deletePage(qint64 index)
{
    AnimatedChange::run(pageChangeMs, Easing::easeInOut(),
                        [this, index] { m_service.script().deletePage(index); });
}

// An index outside the pages is ignored, so a choice that no longer matches the script changes
// neither page nor focus.
void ContentView::choosePage(qint64 index)
{
    if (index < 0 || index >= m_service.script().pageCount())
        return;
    AnimatedChange::run(pageChoiceMs, Easing::easeInOut(),
                        [this, index] { m_service.script().setCurrentPageIndex(index); });
    // A click chooses and goes on writing; arrow keys in the list keep the focus there.
    if (!m_sidebar->list()->hasFocus())
        focusEditor();
}

// A document without a file shows no dot, however much has been typed into it.
bool ContentView::showsUnsavedDot() const
{
    return !m_service.script().currentFileURL().isEmpty() && m_service.script().hasUnsavedChanges();
}

// Opens one sheet at most: asked again while it is open, the method only keeps the flag set.
// Closing goes through reject, so the finished handler runs as it does when the user closes the
// sheet; the flag is also cleared here for the case that no sheet is open.
void ContentView::setShowSettings(bool show)
{
    if (!show) {
        if (m_settingsSheet)
            m_settingsSheet->reject();
        m_showSettings = false;
        return;
    }
    m_showSettings = true;
    if (m_settingsSheet)
        return;
    auto* sheet = new SettingsView(m_settings, m_service, {}, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &QDialog::finished, this, [this] {
        m_showSettings = false;
        // The sheet may have restarted the director server with a new access token.
        m_directorPanel->refresh();
    });
    m_settingsSheet = sheet;
    sheet->open();
}

void ContentView::setShowAbout(bool show)
{
    if (!show) {
        if (m_aboutSheet)
            m_aboutSheet->reject();
        m_showAbout = false;
        return;
    }
    m_showAbout = true;
    if (m_aboutSheet)
        return;
    auto* sheet = new AboutView(this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &QDialog::finished, this, [this] { m_showAbout = false; });
    m_aboutSheet = sheet;
    sheet->open();
}

void ContentView::showDropAlert(const QString& title, const QString& message)
{
    m_dropAlertTitle = title;
    m_dropError = message;
    if (m_dropAlert)
        m_dropAlert->close();
    auto* alert = new QMessageBox(QMessageBox::Warning, title, message, QMessageBox::Ok, this);
    // A message box otherwise guesses the format from the content, and a message holding something
    // like markup would be shown altered.
    alert->setTextFormat(Qt::PlainText);
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    connect(alert, &QDialog::finished, this, [this, alert] {
        if (m_dropAlert == alert)
            m_dropError.reset();
    });
    m_dropAlert = alert;
    alert->open();
}

void ContentView::syncContent()
{
    m_content->setCurrentIndex(m_settings.directorModeEnabled() ? DirectorPage : SplitPage);
}

void ContentView::syncToolbar()
{
    const QString name = documentName(m_service.script().currentFileURL());
    m_documentButton->setText(name);
    m_documentButton->setDotVisible(showsUnsavedDot());
    // The title carries the name and the same unsaved mark, as desktop windows do.
    setWindowTitle(name + QStringLiteral("[*] \u2014 orvale"));
    // Qt shows its modified mark in place of the "[*]" in the title while this is true and removes
    // the placeholder otherwise.
    setWindowModified(showsUnsavedDot());
    const ListeningBadge badge = listeningModeBadge(m_settings.listeningMode(), m_settings.speechLocale());
    m_listeningButton->setSymbol(badge.symbol, 10);
    m_listeningButton->setText(badge.text);
    // The buttons beside the badge keep their place whichever mode it names.
    QStringList badgeTexts;
    // The texts of the three modes are collected for the current locale, so the reserved width has
    // to be worked out again when the locale changes, as it is on each call.
    for (ListeningMode mode :
         {ListeningMode::wordTracking, ListeningMode::classic, ListeningMode::silencePaused})
        badgeTexts.append(listeningModeBadge(mode, m_settings.speechLocale()).text);
    m_listeningButton->setReservedTexts(badgeTexts);
}

// The page is selected first, so that the text, highlight and caret that follow go to the right
// page and its undo history.
void ContentView::syncEditor()
{
    m_editorPane->editor()->selectPage(m_service.script().currentPageIndex(), m_service.script().pageCount());
    m_editorPane->editor()->updateInputs(pageText(), dictationHighlightRange(), dictationCaretPosition(),
                                         m_editorCaretPosition);
}

// An empty reason means that a model for the locale was found; otherwise the reason names the
// locale in readable form.
void ContentView::syncDictationAvailability()
{
    const QString locale = m_settings.speechLocale();
    m_editorPane->setDictationUnavailableReason(
        m_dictation->hasModelFor(locale)
            ? QString()
            : tr("No speech model for %1 is installed, so dictation cannot start.")
                  .arg(localeDisplayName(locale)));
    m_editorPane->setDictationAvailable(true);
}

// Collects the whole state anew and passes it in one piece, so callers need not know which part of
// the pane their change affects.
void ContentView::syncEditorPane()
{
    EditorPane::State state;
    state.isRunning = m_isRunning;
    state.isRecording = isRecording();
    state.hasAnyScriptText = hasAnyScriptText();
    state.isDroppingPresentation = m_isDroppingPresentation;
    m_editorPane->sync(state);
}
