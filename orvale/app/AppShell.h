#pragma once

#include "orvale/app/LaunchArguments.h"
#include "orvale/core/SettingsBackend.h"

#include <QDialog>
#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <deque>
#include <functional>
#include <vector>

class QAction;
class QWidget;
class QuilloraService;
class UpdaterService;

// The application's own part of the desktop: the launch, the main window's rules and
// menus, the onboarding sheet, reopening and documents or URLs opened from outside.
class AppShell : public QObject {
    Q_OBJECT
public:
    // The windows the shell presents; the main window layer supplies them.
    struct Factories {
        std::function<QMainWindow*()> createMainWindow;
        std::function<QWidget*(std::function<void()> onFinish, std::function<void()> onSkip)>
            createOnboarding;
    };
    enum class Command { about, checkForUpdates, settings, open, save, saveAs, quit, help };

    static constexpr const char* onboardingKey = "orvale.hasSeenOnboarding";

    AppShell(QuilloraService& service, SettingsBackend& defaults, UpdaterService& updater,
             Factories factories, QObject* parent = nullptr);
    ~AppShell() override;

    // Runs the start-up in order, then opens what the launch asked for.
    void launch(const LaunchArguments& arguments);
    // Documents and URLs opened from outside, in order. A document brings the windows forward
    // with the desktop's activation token.
    void openURLs(const QList<QUrl>& urls, const QString& activationToken = {});
    // The user started the running application again.
    void reopen(const QString& activationToken = {});
    // The Services entry on this machine's clipboard: the error text when it holds no plain
    // text. The reading itself starts once no question is waiting for an answer.
    std::optional<QString> readClipboard();
    // Work asked for from outside (the desktop, a second launch). It runs on a later turn,
    // once no question or alert is waiting for an answer, so the caller is answered at once.
    void queueRequest(std::function<void()> request);
    // Closing the main window and Quit: true when the application is quitting.
    bool requestQuit();
    bool isQuitting() const { return m_quitting; }
    // The desktop session is ending: unsaved pages get the same question as Quit. True
    // when the session may end.
    bool allowSessionEnd();

    QMainWindow* mainWindow() const { return m_mainWindow; }
    // The windows that readings order out; panels are never registered.
    void registerMainWindow(QWidget* window);
    QList<QWidget*> mainWindows() const;
    // Orders out every main window and its focus on the next turn.
    void hideMainWindows();
    QDialog* onboardingSheet() const { return m_onboarding; }
    QAction* action(Command command) const;

    // Where "orvale Help" leads: the help page installed with the application, or an
    // invalid address when it is missing.
    static QUrl helpAddress();

    // Seams for tests: ending the process (with status 0) and handing an address to the desktop.
    std::function<void()> quitApplication;
    std::function<void(const QUrl&)> openExternally;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createMainWindow();
    void installMenus();
    void configureWindows();
    void startServers();
    void presentOnboarding();
    void tellSettingsNotice(const SettingsBackend::Notice& notice);
    void bringMainWindowsForward(const QString& activationToken);
    // A file given from outside: a document opens, a presentation is imported as Open does.
    void openFileFromOutside(const QUrl& url);
    // The main window is shown and the window manager has put it on the screen.
    bool mainWindowOnScreen() const;
    // Queues `work` as a request once the main window is on the screen.
    void whenMainWindowOnScreen(std::function<void()> work);
    // The windows come back when nothing else is on screen: the program never runs with no
    // window and no prompter. Checked on the next turn, after any pending hide.
    void showMainWindowsWhenIdle();
    // Alerts of the shell go over the main window while it is shown, else stand alone.
    QWidget* alertParent() const;
    void save();
    void runRequests();
    // A question or an alert blocks the main loop in a nested one.
    static bool questionOnScreen();
    // The sheets over the main windows: window-modal dialogs, which block the window's own
    // shortcuts and close button.
    QList<QDialog*> sheets() const;
    // Quit, as with no sheet: the sheets close, then the unsaved question is asked.
    void quitFromShortcut();

    QuilloraService& m_service;
    SettingsBackend& m_defaults;
    UpdaterService& m_updater;
    Factories m_factories;
    QPointer<QMainWindow> m_mainWindow;
    QPointer<QDialog> m_onboarding;
    QList<QPointer<QWidget>> m_mainWindows;
    bool m_appeared = false;
    bool m_onboardingWaits = false;
    std::vector<std::function<void()>> m_waitingForScreen;
    bool m_quitting = false;
    bool m_runningRequests = false;
    std::deque<std::function<void()>> m_requests;
    QTimer m_requestRetry;
    QList<QPointer<QAction>> m_actions;
};
