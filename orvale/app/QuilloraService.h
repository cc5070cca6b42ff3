#pragma once

#include "orvale/app/DirectorSession.h"
#include "orvale/app/DocumentManager.h"
#include "orvale/app/PagePublisher.h"
#include "orvale/app/ScriptModel.h"
#include "orvale/core/SettingsOptions.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class NotchSettings;
class NotchOverlayController;
class ExternalDisplayController;
class BrowserServer;
class DirectorServer;
class DirectorSurface;
class ExternalDisplaySurface;
class OverlaySurface;
class Prompts;
class QMimeData;
class ViewerSurface;

// The façade of the reading service: it owns the user's script (ScriptModel), its documents
// (DocumentManager), the director session and the prompter surfaces, and runs the road from a
// text to every surface through one publisher. Main thread only.
class QuilloraService : public QObject {
    Q_OBJECT
public:
    // Collaborators may be handed in (tests); missing ones are made here. The constructor
    // reads no setting and starts nothing.
    struct Parts {
        std::unique_ptr<NotchOverlayController> overlayController;
        std::unique_ptr<ExternalDisplayController> externalDisplayController;
        std::unique_ptr<BrowserServer> browserServer;
        std::unique_ptr<DirectorServer> directorServer;
    };
    QuilloraService(NotchSettings& settings, Parts parts, QObject* parent = nullptr);
    ~QuilloraService() override;

    // Created by its first user and kept for the whole run.
    static QuilloraService& shared();

    NotchSettings& settings() { return m_settings; }
    NotchOverlayController& overlayController() { return *m_overlayController; }
    ExternalDisplayController& externalDisplayController() { return *m_externalDisplayController; }
    BrowserServer& browserServer() { return *m_browserServer; }
    DirectorServer& directorServer() { return *m_directorServer; }

    // Run at the end of every session started through readText.
    std::function<void()> onOverlayDismissed;

    bool launchedExternally() const { return m_launchedExternally; }
    void setLaunchedExternally(bool value) { m_launchedExternally = value; }

    // The user's script; its signals tell every change.
    ScriptModel& script() { return m_script; }
    const ScriptModel& script() const { return m_script; }
    DocumentManager& documents() { return m_documents; }

    bool directorIsReading() const { return m_directorIsReading; }
    void setDirectorIsReading(bool value);
    // Shorthands for the script's state.
    const QStringList& pages() const { return m_script.pages(); }
    void setPages(const QStringList& pages) { m_script.setPages(pages); }
    qint64 currentPageIndex() const { return m_script.currentPageIndex(); }
    void setCurrentPageIndex(qint64 index) { m_script.setCurrentPageIndex(index); }
    const QSet<qint64>& readPages() const { return m_script.readPages(); }
    void setReadPages(const QSet<qint64>& pages) { m_script.setReadPages(pages); }
    QUrl currentFileURL() const { return m_script.currentFileURL(); }
    void setCurrentFileURL(const QUrl& url) { m_script.setCurrentFileURL(url); }
    const QStringList& savedPages() const { return m_script.savedPages(); }
    void setSavedPages(const QStringList& pages) { m_script.setSavedPages(pages); }
    bool hasUnsavedChanges() const { return m_script.hasUnsavedChanges(); }
    QString currentPageText() const { return m_script.currentPageText(); }
    // Of the pages being read: the director's one page during a director session.
    bool hasNextPage() const;

    // The reading road.
    void readText(const QString& text);
    void readCurrentPage();
    void advanceToNextPage();
    void goToPage(qint64 index);
    void syncOverlayPages();
    // Asks the shell to order out the main windows on the next turn.
    void hideMainWindows();
    void readingEnded();
    // A reading or a director session is on the surfaces.
    bool isReading() const { return m_publisher.isPublishing(); }

    // Director sessions.
    void updateDirectorServer();
    void wireDirectorCallbacks();
    void startDirectorReading(const QString& text);
    void updateDirectorText(const QString& text);
    // The end of a director session: the surfaces are told and the listening mode set aside is
    // given back. Nothing happens when no session runs.
    void directorReadingEnded();
    // Quit: the running director session gives its listening mode back now.
    void endDirectorSession();
    // Reset All: the running director session gives back no mode at its end.
    void forgetDirectorListeningMode();
    const std::optional<DirectorSession>& directorSession() const { return m_directorSession; }

    // Preview text of one page for the page picker.
    static QString pagePreview(const QString& page);

    // Documents, as DocumentManager does them.
    void saveFileAs(QWidget* parent = nullptr) { m_documents.saveFileAs(parent); }
    bool saveFile(const QUrl& location, QWidget* parent = nullptr)
    {
        return m_documents.saveFile(location, parent);
    }
    void openDocument(QWidget* parent = nullptr) { m_documents.openDocument(parent); }
    // A failure is shown in an alert, or handed to `onFailure` when the caller shows it itself.
    void importPresentation(const QUrl& location, QWidget* parent = nullptr,
                            std::function<void(const QString& description)> onFailure = {})
    {
        m_documents.importPresentation(location, parent, std::move(onFailure));
    }
    bool confirmUnsavedChanges(QWidget* parent = nullptr)
    {
        return m_documents.confirmUnsavedChanges(parent);
    }
    void openFile(const QUrl& location, QWidget* parent = nullptr) { m_documents.openFile(location, parent); }
    void setPrompts(std::shared_ptr<Prompts> prompts) { m_documents.setPrompts(std::move(prompts)); }
    Prompts& prompts() { return m_documents.prompts(); }

    // "orvale" URLs and the Services entry.
    void handleURL(const QUrl& url);
    // Reads the text of a clipboard; the error text when it holds no plain text.
    std::optional<QString> readInOrvale(const QMimeData* data);

signals:
    void directorIsReadingChanged();
    // The shell orders out its main windows; panels are never touched.
    void hideMainWindowsRequested();
    // A reading that hid the main windows has ended, however it ended.
    void readingFinished();

private:
    void installSettingsSwitches();
    // The one page strip of the overlay, from the user's script.
    PageStrip pageStrip() const;
    // The overlay has gone after its teardown.
    void overlayClosed();
    // A director session ends now (its overlay is being replaced or dismissed).
    void finishDirectorSession();

    NotchSettings& m_settings;
    std::unique_ptr<NotchOverlayController> m_overlayController;
    std::unique_ptr<ExternalDisplayController> m_externalDisplayController;
    std::unique_ptr<BrowserServer> m_browserServer;
    std::unique_ptr<DirectorServer> m_directorServer;

    ScriptModel m_script;
    DocumentManager m_documents;
    std::unique_ptr<OverlaySurface> m_overlaySurface;
    std::unique_ptr<ExternalDisplaySurface> m_externalSurface;
    std::unique_ptr<ViewerSurface> m_viewerSurface;
    std::unique_ptr<DirectorSurface> m_directorSurface;
    PagePublisher m_publisher;

    bool m_launchedExternally = false;
    bool m_directorIsReading = false;
    std::optional<DirectorSession> m_directorSession;
    // Counts readings, so that a resume scheduled for one never acts on a later one.
    quint64 m_readingSerial = 0;
};
