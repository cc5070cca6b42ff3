#pragma once

#include "orvale/core/SettingsOptions.h"
#include "orvale/window/AboutView.h"
#include "orvale/window/EditorRange.h"

#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <optional>

class DictationManager;
class DirectorPanel;
class EditorDictation;
class EditNotice;
class EditorPane;
class NotchSettings;
class PageEditCaps;
class PageSidebar;
class PresentationDrop;
class QDialog;

class QSplitter;
class QStackedWidget;
class QuilloraService;
class ToolbarLabelButton;

// The script window: the page list beside the editor (or the director panel while director
// mode is on), a toolbar, the import alert, and the about and settings sheets. Pages and the
// document belong to the reading service; the window keeps only its view state.
class ContentView : public QMainWindow {
    Q_OBJECT
public:
    // On the shared reading service and settings.
    explicit ContentView(QWidget* parent = nullptr);
    ContentView(QuilloraService& service, NotchSettings& settings, QWidget* parent = nullptr);
    ~ContentView() override;

    // The welcome script put into a fresh document.
    static QString defaultText();
    static QString pageTitle(const QString& page);
    // "Untitled", or the file's name without its extension.
    static QString documentName(const QUrl& fileUrl);
    struct ListeningBadge {
        QString symbol;
        QString text;
    };
    static ListeningBadge listeningModeBadge(ListeningMode mode, const QString& speechLocale);
    // The name of a locale identifier, or the identifier when no locale answers to it.
    static QString localeDisplayName(const QString& identifier);

    QuilloraService& service() const { return m_service; }
    NotchSettings& settings() const { return m_settings; }

    // View state.
    bool isRunning() const { return m_isRunning; }
    bool isRecording() const;
    std::optional<EditorRange> dictationHighlightRange() const;
    std::optional<qint64> dictationCaretPosition() const;
    void setDictationCaretPosition(std::optional<qint64> position);
    qint64 editorCaretPosition() const { return m_editorCaretPosition; }
    bool isDroppingPresentation() const { return m_isDroppingPresentation; }
    void setDroppingPresentation(bool dropping);
    std::optional<QString> dropError() const { return m_dropError; }
    QString dropAlertTitle() const { return m_dropAlertTitle; }
    // Shows the import alert with this title and message.
    void showDropAlert(const QString& title, const QString& message);
    bool showSettings() const { return m_showSettings; }
    void setShowSettings(bool show);
    bool showAbout() const { return m_showAbout; }
    void setShowAbout(bool show);

    // The current page's text; writes outside the pages are dropped.
    QString pageText() const;
    void setPageText(const QString& text);
    bool hasAnyScriptText() const;

    void toggleReading();
    // The mic button: starts dictation at the caret, or stops it. Without a model for the
    // language nothing starts.
    void toggleDictation();
    DictationManager& dictation() const { return *m_dictation; }
    EditorDictation& dictationEditing() const { return *m_dictationEditing; }
    void startReading();
    void handleOverlayDismissed();
    // Also run by the shell for a window that a launch from a link keeps hidden, so that its later
    // first show is a return, not an appearance.
    Q_INVOKABLE void handleAppear();
    void handleAppBecameActive();

    void addPage();
    void deletePage(qint64 index);
    void choosePage(qint64 index);
    bool showsUnsavedDot() const;

    // Brings the window forward at the end of a reading; tests may replace it.
    void setActivateApplication(std::function<void()> activate)
    {
        m_activateApplication = std::move(activate);
    }

    PageSidebar* sidebar() const { return m_sidebar; }
    EditorPane* editorPane() const { return m_editorPane; }
    // Says why an edit or a text from outside was not taken.
    EditNotice* editNotice() const { return m_editNotice; }
    QSplitter* splitView() const { return m_splitter; }
    QStackedWidget* content() const { return m_content; }
    DirectorPanel* directorPanel() const { return m_directorPanel; }
    ToolbarLabelButton* documentButton() const { return m_documentButton; }
    ToolbarLabelButton* addPageButton() const { return m_addPageButton; }
    ToolbarLabelButton* listeningModeButton() const { return m_listeningButton; }
    QDialog* settingsSheet() const { return m_settingsSheet; }
    AboutView* aboutSheet() const { return m_aboutSheet; }
    QMessageBox* dropAlert() const { return m_dropAlert; }

    // Choosing a page, and adding or deleting one, animate the page list for so long.
    static constexpr int pageChoiceMs = 150;
    static constexpr int pageChangeMs = 200;
    static constexpr int sidebarMinimumWidth = 160;
    static constexpr int sidebarIdealWidth = 200;
    static constexpr int sidebarMaximumWidth = 260;

    // Shown again after being ordered out, the window comes back where it was, at its size.
    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildToolbar();
    void buildContent();
    void connectState();
    void setRunning(bool running);
    void orderOutWindows();
    void bringToFront();
    // The script editor takes the keyboard, unless the director panel is shown.
    void focusEditor();

    void syncContent();
    void syncToolbar();
    void syncEditor();
    void syncEditorPane();
    void syncDictationAvailability();

    QuilloraService& m_service;
    NotchSettings& m_settings;

    bool m_isRunning = false;
    DictationManager* m_dictation = nullptr;
    EditorDictation* m_dictationEditing = nullptr;
    // The caps every edit of a page is held to, the user's and dictation's.
    PageEditCaps* m_editCaps = nullptr;
    qint64 m_editorCaretPosition = 0;
    bool m_isDroppingPresentation = false;
    std::optional<QString> m_dropError;
    QString m_dropAlertTitle;
    bool m_showSettings = false;
    bool m_showAbout = false;

    bool m_hasAppeared = false;
    std::function<void()> m_activateApplication;
    struct HiddenDialog {
        QPointer<QWidget> dialog;
        QRect geometry;
    };
    QList<HiddenDialog> m_dialogsHiddenWithWindow;
    QRect m_geometryWhenHidden;

    QStackedWidget* m_content = nullptr;
    QSplitter* m_splitter = nullptr;
    PageSidebar* m_sidebar = nullptr;
    EditorPane* m_editorPane = nullptr;
    DirectorPanel* m_directorPanel = nullptr;
    EditNotice* m_editNotice = nullptr;
    ToolbarLabelButton* m_documentButton = nullptr;
    ToolbarLabelButton* m_addPageButton = nullptr;
    ToolbarLabelButton* m_listeningButton = nullptr;
    QPointer<QDialog> m_settingsSheet;
    QPointer<AboutView> m_aboutSheet;
    QPointer<QMessageBox> m_dropAlert;
    PresentationDrop* m_presentationDrop = nullptr;
};
