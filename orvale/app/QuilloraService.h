#pragma once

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

// Holds the script and runs the road from a text to every prompter surface. Owns the
// overlay, the external display and both servers. Main thread only.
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

    // Published state: each setter notifies on every assignment.
    bool directorIsReading() const { return m_directorIsReading; }
    void setDirectorIsReading(bool value);
    const QStringList& pages() const { return m_pages; }
    void setPages(const QStringList& pages);
    qint64 currentPageIndex() const { return m_currentPageIndex; }
    void setCurrentPageIndex(qint64 index);
    const QSet<qint64>& readPages() const { return m_readPages; }
    void setReadPages(const QSet<qint64>& pages);
    QUrl currentFileURL() const { return m_currentFileURL; }
    void setCurrentFileURL(const QUrl& url);
    const QStringList& savedPages() const { return m_savedPages; }
    void setSavedPages(const QStringList& pages);

    // The pages differ from the saved state (canonical equivalence).
    bool hasUnsavedChanges() const;
    bool hasNextPage() const;
    QString currentPageText() const;

    // The reading road.
    void readText(const QString& text);
    void readCurrentPage();
    void advanceToNextPage();
    void goToPage(qint64 index);
    void syncOverlayPages();
    // Asks the shell to order out the main windows on the next turn.
    void hideMainWindows();
    void readingEnded();

    // Director sessions.
    void updateDirectorServer();
    void wireDirectorCallbacks();
    void startDirectorReading(const QString& text);
    void updateDirectorText(const QString& text);
    void directorReadingEnded(ListeningMode previousMode);
    // Reset All: the running director session keeps the mode in force now at its end.
    void forgetDirectorListeningMode();

    // Preview text of one page for the page picker.
    static QString pagePreview(const QString& page);

    // Documents (.orvale files and presentation imports). Alerts and panels are parented
    // to `parent`; none gives free-standing dialogs.
    void saveFileAs(QWidget* parent = nullptr);
    // True once the pages are written; a failure has shown its alert.
    bool saveFile(const QUrl& location, QWidget* parent = nullptr);
    void openDocument(QWidget* parent = nullptr);
    // Reads the speaker notes off the main thread and replaces the pages with them. A failure is
    // shown in an alert, or handed to `onFailure` when the caller shows it itself.
    void importPresentation(const QUrl& location, QWidget* parent = nullptr,
                            std::function<void(const QString& description)> onFailure = {});
    // True when the caller may go on replacing the pages.
    bool confirmUnsavedChanges(QWidget* parent = nullptr);
    // Asks nothing: callers that must guard unsaved changes ask first.
    void openFile(const QUrl& location, QWidget* parent = nullptr);
    // The questions and alerts; dialogs unless tests hand in their own.
    void setPrompts(std::shared_ptr<class Prompts> prompts);
    Prompts& prompts();

    // "orvale" URLs and the Services entry.
    void handleURL(const QUrl& url);
    // Reads the text of a clipboard; the error text when it holds no plain text.
    std::optional<QString> readInOrvale(const class QMimeData* data);

private:
    std::shared_ptr<Prompts> m_prompts;

signals:
    void directorIsReadingChanged();
    void pagesChanged();
    void currentPageIndexChanged();
    void readPagesChanged();
    void currentFileURLChanged();
    void savedPagesChanged();
    // The shell orders out its main windows; panels are never touched.
    void hideMainWindowsRequested();

private:
    void feedViewerServer(const QStringList& words, qint64 total, bool hasNext);
    void endViewerFeed();
    void installSettingsSwitches();
    void endDirectorFeed();
    // Puts back what a director session set aside; safe to call when none runs.
    void finishDirectorSession();

    // What a director session replaced, put back at its end.
    struct DirectorSession {
        ListeningMode previousMode;
        QStringList userPages;
        qint64 userPageIndex = 0;
        QSet<qint64> userReadPages;
    };

    NotchSettings& m_settings;
    std::unique_ptr<NotchOverlayController> m_overlayController;
    std::unique_ptr<ExternalDisplayController> m_externalDisplayController;
    std::unique_ptr<BrowserServer> m_browserServer;
    std::unique_ptr<DirectorServer> m_directorServer;

    bool m_launchedExternally = false;
    bool m_directorIsReading = false;
    QStringList m_pages{QString()};
    qint64 m_currentPageIndex = 0;
    QSet<qint64> m_readPages;
    QUrl m_currentFileURL;
    QStringList m_savedPages{QString()};
    std::optional<DirectorSession> m_directorSession;
};
