#pragma once

#include "orvale/app/DirectorSession.h"
#include "orvale/app/DocumentManager.h"
#include "orvale/app/PagePublisher.h"
#include "orvale/app/ReadingOverlay.h"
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
class Prompts;
class QMimeData;

// The façade of the reading service: it owns the user's script (ScriptModel), its documents
// (DocumentManager), the director session and the prompter surfaces, and runs the road from a
// text to every surface through one publisher. Main thread only.
class QuilloraService : public QObject {
    Q_OBJECT
public:
    // Surfaces may be handed in (tests); missing ones are made here over the service's own
    // overlay, external display and servers. The constructor reads no setting and starts nothing.
    struct Parts {
        // The real overlay controller, made here when absent.
        std::unique_ptr<NotchOverlayController> overlayController;
        std::unique_ptr<ReadingOverlay> overlay;
        std::unique_ptr<PromptSurface> externalDisplay;
        std::unique_ptr<PromptSurface> viewer;
        std::unique_ptr<PromptSurface> director;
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
    // Of the pages being read: the director's one page during a director session.
    bool hasNextPage() const;

    // The reading road. A text past the caps of a document is not read; textRefused says so.
    void readText(const QString& text);
    void readCurrentPage();
    void advanceToNextPage();
    void goToPage(qint64 index);
    void readingEnded();
    // A reading or a director session is on the surfaces.
    bool isReading() const { return m_publisher.isPublishing(); }

    // Director sessions.
    void updateDirectorServer();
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
    // A text from outside (a link, the Services entry, a director) was not read: it passes a
    // cap of what a document may hold. Says which.
    void textRefused(const QString& message);

private:
    void installSettingsSwitches();
    // Asks the shell to order out the main windows on the next turn.
    void hideMainWindows();
    void wireDirectorCallbacks();
    // The one page strip of the overlay, from the user's script.
    PageStrip pageStrip() const;
    // The overlay has gone after its teardown.
    void overlayClosed();
    // A director session ends now (its overlay is being replaced or dismissed).
    void finishDirectorSession();
    // Why a text from outside cannot be read as one page, or nothing when it can.
    static std::optional<QString> refusalOf(const QString& text, const QString& whose);

    NotchSettings& m_settings;
    std::unique_ptr<NotchOverlayController> m_overlayController;
    std::unique_ptr<ExternalDisplayController> m_externalDisplayController;
    std::unique_ptr<BrowserServer> m_browserServer;
    std::unique_ptr<DirectorServer> m_directorServer;

    ScriptModel m_script;
    DocumentManager m_documents;
    std::unique_ptr<ReadingOverlay> m_overlaySurface;
    std::unique_ptr<PromptSurface> m_externalSurface;
    std::unique_ptr<PromptSurface> m_viewerSurface;
    std::unique_ptr<PromptSurface> m_directorSurface;
    PagePublisher m_publisher;

    bool m_launchedExternally = false;
    bool m_directorIsReading = false;
    std::optional<DirectorSession> m_directorSession;
    // Counts readings, so that a resume scheduled for one never acts on a later one.
    quint64 m_readingSerial = 0;
};
