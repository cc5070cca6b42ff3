/*
 * Keeps the main window and decides when it is shown, hidden or allowed to end the application.
 * Requests of later launches go through a queue that runRequests works off one by one and holds
 * back while a question is on screen. Links hide the windows and are handed to the service for
 * reading; files need the window on screen first and wait for its expose event if it is not there
 * yet. Closing the window becomes a request to quit, which asks about unsaved changes before
 * m_quitting is set. After that, new requests are dropped.
 */
#include "orvale/app/AppShell.h"

#include "orvale/app/Pasteboard.h"
#include "orvale/app/Prompts.h"
#include "orvale/app/QuilloraService.h"
#include "orvale/app/UpdaterService.h"
#include "orvale/core/AppSignals.h"
#include "orvale/core/NotchSettings.h"
#include "orvale/core/ReadLink.h"
#include "orvale/core/TextRules.h"
#include "orvale/platform/panels/SheetAnchor.h"
#include "orvale/platform/panels/WindowCloseRequests.h"
#include "orvale/remote/BrowserServer.h"

#include <QAction>
#include <QApplication>
#include <QChildEvent>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QSessionManager>
#include <QVBoxLayout>
#include <QWindow>

#include <utility>

AppShell::AppShell(QuilloraService& service, SettingsBackend& defaults, UpdaterService& updater,
                   Factories factories, QObject* parent)
    : QObject(parent),
      // exit, not quit: Qt's quit first asks every window to close, and the main window refuses.
      quitApplication([] { QCoreApplication::exit(0); }),
      openExternally([](const QUrl& url) { QDesktopServices::openUrl(url); }), m_service(service),
      m_defaults(defaults), m_updater(updater), m_factories(std::move(factories))
{
    connect(&m_service, &QuilloraService::hideMainWindowsRequested, this, &AppShell::hideMainWindows);
    connect(&m_service, &QuilloraService::readingFinished, this, &AppShell::showMainWindowsWhenIdle);
    // runRequests starts this timer when a question holds up the queue, and each timeout tries
    // again, so waiting requests go on within about 100 ms of the answer.
    m_requestRetry.setSingleShot(true);
    m_requestRetry.setInterval(100);
    connect(&m_requestRetry, &QTimer::timeout, this, &AppShell::runRequests);
    // Told on the next turn: a write can come from inside a control's event.
    m_defaults.setNoticeHandler([this](const SettingsBackend::Notice& notice) {
        QMetaObject::invokeMethod(
            this, [this, notice] { tellSettingsNotice(notice); }, Qt::QueuedConnection);
    });
}

AppShell::~AppShell()
{
    // The handler captures this shell, while the backend is only held by reference and can live
    // longer.
    m_defaults.setNoticeHandler({});
    // Deleted here, while the other members still exist, because the window's teardown still sends
    // events to eventFilter.
    delete m_mainWindow;
}

void AppShell::launch(const LaunchArguments& arguments)
{
    // A launch for a URL runs without the main window.
    if (arguments.hasExternalUrl())
        m_service.setLaunchedExternally(true);

    createMainWindow();
#if QT_CONFIG(sessionmanager)
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
        if (!manager.allowsInteraction())
            return;
        // The question has to be asked while interaction is allowed. release() then hands that
        // permission back, and cancel() stops the logout if the user chose to stay.
        const bool mayEnd = allowSessionEnd();
        manager.release();
        if (!mayEnd)
            manager.cancel();
    });
#endif
    // A window that stays hidden gets no show event, so the work tied to its appearing is called
    // by name instead.
    if (!m_service.launchedExternally())
        m_mainWindow->show();
    else
        QMetaObject::invokeMethod(m_mainWindow, "handleAppear");

    if (m_service.launchedExternally())
        hideMainWindows();
    startServers();
    m_service.updateDirectorServer();
    QMetaObject::invokeMethod(this, &AppShell::configureWindows, Qt::QueuedConnection);

    if (!arguments.urls.isEmpty())
        openURLs(arguments.urls);
    if (arguments.readClipboard)
        readClipboard();
    // The check runs on a later turn of the event loop, after the requests queued above, so a
    // reading they start keeps the windows hidden.
    showMainWindowsWhenIdle();
}

void AppShell::tellSettingsNotice(const SettingsBackend::Notice& notice)
{
    // An open modal window comes first, since it would block an alert placed on the window behind
    // it. With no visible window at all the alert has no parent.
    QWidget* parent = QApplication::activeModalWidget();
    if (!parent && m_mainWindow && m_mainWindow->isVisible())
        parent = m_mainWindow;
    if (notice.kind == SettingsBackend::Notice::Kind::setAside) {
        m_service.documents().prompts().alert(parent, Prompts::AlertStyle::informational,
                                              QStringLiteral("The settings file was too large"),
                                              notice.description);
        return;
    }
    m_service.documents().prompts().alert(
        parent, Prompts::AlertStyle::warning, QStringLiteral("Settings can't be saved"),
        QStringLiteral("Changes to settings last only until orvale quits.\n\n") + notice.description);
}

void AppShell::createMainWindow()
{
    m_mainWindow = m_factories.createMainWindow();
    // It can never enter full screen.
    m_mainWindow->setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    m_mainWindow->setWindowFlag(Qt::WindowFullscreenButtonHint, false);
    m_mainWindow->installEventFilter(this);
    registerMainWindow(m_mainWindow);
    installMenus();
    // Behind a sheet the close button still quits; Qt would drop the request.
    new WindowCloseRequests(
        m_mainWindow,
        [this] {
            // Only a sheet needs this path. Without one the close event reaches eventFilter, and
            // while a question is up it has to be answered first.
            if (m_quitting || questionOnScreen() || sheets().isEmpty())
                return false;
            QMetaObject::invokeMethod(this, &AppShell::quitFromShortcut, Qt::QueuedConnection);
            return true;
        },
        m_mainWindow);
}

void AppShell::installMenus()
{
    QMenuBar* bar = m_mainWindow->menuBar();
    auto add = [this](QMenu* menu, Command command, const QString& title, const QKeySequence& shortcut,
                      auto&& slot) {
        QAction* action = menu->addAction(title);
        if (!shortcut.isEmpty()) {
            action->setShortcut(shortcut);
            // Works from any window of the application, except where a modal sheet blocks it;
            // eventFilter covers that case.
            action->setShortcutContext(Qt::ApplicationShortcut);
        }
        connect(action, &QAction::triggered, this, slot);
        // The list is indexed by the command's value and grows as needed: a value of 5 put into an
        // empty list makes it six long, with null entries in between.
        m_actions.resize(std::max<qsizetype>(m_actions.size(), qsizetype(command) + 1));
        m_actions[qsizetype(command)] = action;
        return action;
    };

    auto* file = new QMenu(QStringLiteral("&File"), bar);
    add(file, Command::open, QStringLiteral("Open File or Presentation\u2026"),
        QKeySequence(QStringLiteral("Ctrl+O")), [this] { m_service.documents().openDocument(m_mainWindow); });
    file->addSeparator();
    add(file, Command::save, QStringLiteral("Save"), QKeySequence(QStringLiteral("Ctrl+S")),
        [this] { save(); });
    add(file, Command::saveAs, QStringLiteral("Save As\u2026"), QKeySequence(QStringLiteral("Ctrl+Shift+S")),
        [this] { m_service.documents().saveFileAs(m_mainWindow); });
    file->addSeparator();
    // Spelled out: the platform's Preferences key is empty on many Linux desktops.
    add(file, Command::settings, QStringLiteral("Settings\u2026"), QKeySequence(QStringLiteral("Ctrl+,")),
        [] { emit AppSignals::instance().openSettingsRequested(); });
    file->addSeparator();
    add(file, Command::quit, QStringLiteral("Quit"), QKeySequence(QStringLiteral("Ctrl+Q")),
        [this] { quitFromShortcut(); });

    auto* help = new QMenu(QStringLiteral("&Help"), bar);
    add(help, Command::help, QStringLiteral("orvale Help"), QKeySequence(), [this] {
        const QUrl address = helpAddress();
        if (address.isValid())
            openExternally(address);
    });
    help->addSeparator();
    QAction* check = add(help, Command::checkForUpdates, QStringLiteral("Check for Updates\u2026"),
                         QKeySequence(), [this] { m_updater.controller().checkForUpdates(); });
    // Set once for the present state, then kept in step by the signal below.
    check->setEnabled(m_updater.canCheckForUpdates());
    connect(&m_updater, &UpdaterService::canCheckForUpdatesChanged, check,
            [this, check] { check->setEnabled(m_updater.canCheckForUpdates()); });
    add(help, Command::about, QStringLiteral("About orvale"), QKeySequence(),
        [] { emit AppSignals::instance().openAboutRequested(); });

    // File goes in front of the menus the window brought along. With no menus yet, the null
    // position makes insertMenu append.
    const QList<QAction*> existing = bar->actions();
    bar->insertMenu(existing.isEmpty() ? nullptr : existing.first(), file);
    bar->addMenu(help);
}

// Null for a command that was never added or whose action is gone.
QAction* AppShell::action(Command command) const
{
    const qsizetype index = qsizetype(command);
    return index < m_actions.size() ? m_actions[index].data() : nullptr;
}

void AppShell::configureWindows()
{
    if (!m_mainWindow)
        return;
    QMenuBar* bar = m_mainWindow->menuBar();
    for (const QString& title : {QStringLiteral("View"), QStringLiteral("Window")}) {
        for (QAction* action : bar->actions()) {
            // The mnemonic mark is taken out of a copy of the text, so "&View" matches "View" and
            // the menu itself keeps its title. The loop ends at the first match, which removes one
            // menu for each title.
            if (action->menu() && action->text().remove(QLatin1Char('&')) == title) {
                bar->removeAction(action);
                break;
            }
        }
    }
}

// Can be called again at any time: a server that already listens for HTTP is left alone, and one
// that is switched off is stopped. Otherwise it is stopped first, so that both listeners start
// together.
void AppShell::startServers()
{
    BrowserServer& server = m_service.browserServer();
    if (!m_service.settings().browserServerEnabled()) {
        server.stop();
    } else if (!server.hasHttpListener()) {
        server.stop();
        server.startHttpListener();
        server.startWebSocketListener();
    }
}

// Installed on both the main window and its native window. The first reports sheets being added,
// closing and showing; the second reports when the window is really on screen.
bool AppShell::eventFilter(QObject* watched, QEvent* event)
{
    // The type first: the window's own teardown sends events while it is no longer a QMainWindow, and
    // reading the pointer then is a downcast of a half-destroyed object.
    if (event->type() == QEvent::ChildPolished && m_mainWindow && watched == m_mainWindow) {
        // While a sheet is up the window's shortcuts reach only the sheet, so it carries them; and
        // it stays centred on the window, with the keyboard, whatever the window manager does.
        auto* dialog = qobject_cast<QDialog*>(static_cast<QChildEvent*>(event)->child());
        if (dialog && dialog->windowModality() == Qt::WindowModal) {
            // Questions do not get the actions, so Save and Quit cannot be triggered from the
            // keyboard in the middle of an answer.
            if (!Prompts::isQuestion(*dialog))
                dialog->addActions({action(Command::save), action(Command::quit)});
            SheetAnchor::attach(dialog);
        }
    }
    const bool closeOrShow = event->type() == QEvent::Close || event->type() == QEvent::Show;
    if (closeOrShow && watched == m_mainWindow) {
        if (event->type() == QEvent::Close) {
            // Once quitting is decided the window may go.
            if (m_quitting)
                return QObject::eventFilter(watched, event);
            // The window is never closed: the application quits instead.
            event->ignore();
            // Queued, because quitting may ask a question, and that should not run its loop inside
            // the close event.
            QMetaObject::invokeMethod(this, &AppShell::requestQuit, Qt::QueuedConnection);
            return true;
        }
        // Only the first show counts; the window is hidden and shown again around readings.
        if (event->type() == QEvent::Show && !m_appeared) {
            m_appeared = true;
            // The sheet is centred over the window once the window manager has placed it.
            if (!readStoredFlag(m_defaults, QString::fromLatin1(onboardingKey)) &&
                m_mainWindow->windowHandle()) {
                m_onboardingWaits = true;
                m_mainWindow->windowHandle()->installEventFilter(this);
            }
        }
    } else if (event->type() == QEvent::Expose && m_mainWindow && watched == m_mainWindow->windowHandle() &&
               m_mainWindow->windowHandle()->isExposed()) {
        // The filter on the native window serves one expose event. whenMainWindowOnScreen installs
        // it again when new work has to wait.
        watched->removeEventFilter(this);
        if (std::exchange(m_onboardingWaits, false))
            QMetaObject::invokeMethod(this, &AppShell::presentOnboarding, Qt::QueuedConnection);
        // The list is emptied before the loop, so work that has to wait again lands in a new list
        // and not in the one being walked. It goes through the queue and does not run inside the
        // expose event.
        for (std::function<void()>& work : std::exchange(m_waitingForScreen, {}))
            queueRequest(std::move(work));
    }
    return QObject::eventFilter(watched, event);
}

// Does nothing while the onboarding is already open, or when there is no window or no factory for
// its content.
void AppShell::presentOnboarding()
{
    if (!m_mainWindow || m_onboarding || !m_factories.createOnboarding)
        return;
    // A fixed sheet: no maximise button, and nothing to stretch.
    auto* sheet = new QDialog(m_mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                                Qt::WindowCloseButtonHint);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    // The sheet deletes itself on closing, while the callbacks given to its content may still be
    // called. The guard is null by then.
    QPointer<QDialog> guard(sheet);
    auto done = [this, guard] {
        // The flag is stored only when the content calls back. Closing the sheet from its title
        // bar does not write it, so the onboarding comes up again at the next start.
        m_defaults.write(QString::fromLatin1(onboardingKey), true);
        if (guard)
            guard->accept();
    };
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(m_factories.createOnboarding(done, done));
    m_onboarding = sheet;
    connect(sheet, &QDialog::finished, this, [this] {
        // Typing goes on in the main window.
        if (m_mainWindow && m_mainWindow->isVisible())
            m_mainWindow->activateWindow();
    });
    // open() returns at once and runs no loop of its own, which is what sets sheets apart from
    // questions here.
    sheet->open();
}

void AppShell::save()
{
    const QUrl file = m_service.script().currentFileURL();
    if (!file.isEmpty())
        m_service.documents().saveFile(file, m_mainWindow);
    else
        m_service.documents().saveFileAs(m_mainWindow);
}

// Asks only if there is unsaved work. The session can still be kept alive by another application,
// so m_quitting is not set here.
bool AppShell::allowSessionEnd()
{
    return !m_service.script().hasUnsavedChanges() ||
           m_service.documents().confirmUnsavedChanges(m_mainWindow);
}

// Finds the visible window-modal dialogs directly under a main window. Questions are left out, so
// quitFromShortcut does not answer one by rejecting it.
QList<QDialog*> AppShell::sheets() const
{
    QList<QDialog*> found;
    for (QWidget* window : mainWindows()) {
        for (QDialog* dialog : window->findChildren<QDialog*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (dialog->isVisible() && dialog->windowModality() == Qt::WindowModal &&
                !Prompts::isQuestion(*dialog))
                found.append(dialog);
        }
    }
    return found;
}

// Open sheets are dismissed first, so that a question about unsaved changes can appear on the main
// window itself.
void AppShell::quitFromShortcut()
{
    if (m_quitting || questionOnScreen())
        return;
    for (QDialog* sheet : sheets())
        sheet->reject();
    requestQuit();
}

// Returns true once quitting is decided and false if the user chose to stay. Calling it again
// after the decision has no further effect.
bool AppShell::requestQuit()
{
    if (m_quitting)
        return true;
    if (m_service.script().hasUnsavedChanges() && !m_service.documents().confirmUnsavedChanges(m_mainWindow))
        return false;
    // Set before anything else: from here on close events pass through eventFilter and
    // queueRequest takes nothing more.
    m_quitting = true;
    m_requests.clear();
    // The listening mode a director session set aside is the user's: it is stored again.
    m_service.endDirectorSession();
    quitApplication();
    return true;
}

// Handles the addresses in the order given. The token is passed on because bringing the window
// forward may happen in a later call.
void AppShell::openURLs(const QList<QUrl>& urls, const QString& activationToken)
{
    for (qsizetype i = 0; i < urls.size(); ++i) {
        const QUrl& url = urls[i];
        if (LaunchArguments::isFile(url)) {
            // The document, and any question or alert about it, go on the main window once the
            // window manager has placed it.
            bringMainWindowsForward(activationToken);
            if (!mainWindowOnScreen()) {
                // The file that has to wait is kept together with all that follows it. With a
                // link, a file and a link, mid(1) holds the last two, so the first link is not
                // read twice.
                whenMainWindowOnScreen(
                    [this, rest = urls.mid(i), activationToken] { openURLs(rest, activationToken); });
                return;
            }
            openFileFromOutside(url);
            continue;
        }
        // A link that reads nothing leaves the windows as they are.
        const std::optional<QString> text = ReadLink::textToRead(url);
        if (!text || isBlank(*text))
            continue;
        m_service.setLaunchedExternally(true);
        hideMainWindows();
        m_service.handleURL(url);
    }
    showMainWindowsWhenIdle();
}

void AppShell::openFileFromOutside(const QUrl& url)
{
    const QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
    const QFileInfo file(path);
    // Only the last suffix counts, in any case: "Talk.PPTX" is a presentation, while
    // "notes.orvale.txt" is refused.
    const bool document = file.suffix().compare(QLatin1String("orvale"), Qt::CaseInsensitive) == 0;
    const bool presentation = file.suffix().compare(QLatin1String("pptx"), Qt::CaseInsensitive) == 0;
    if (!document && !presentation) {
        m_service.documents().prompts().alert(
            m_mainWindow, Prompts::AlertStyle::warning, QStringLiteral("Failed to open file"),
            QStringLiteral("\u201c%1\u201d is not an orvale document.").arg(file.fileName()));
        return;
    }
    // Replacing the pages asks first, as Open does; the welcome script as shown is no work of
    // the user's and goes unasked.
    if (!m_service.script().holdsUntouchedWelcome() &&
        !m_service.documents().confirmUnsavedChanges(m_mainWindow)) {
        // Kept out of the way of a reading, as the reading left it.
        if (m_service.isReading())
            hideMainWindows();
        return;
    }
    if (document)
        m_service.documents().openFile(QUrl::fromLocalFile(path), m_mainWindow);
    else
        m_service.documents().importPresentation(QUrl::fromLocalFile(path), m_mainWindow);
}

// Being visible is not enough: a window just shown counts as visible before the window system has
// exposed it.
bool AppShell::mainWindowOnScreen() const
{
    return m_mainWindow && m_mainWindow->isVisible() && m_mainWindow->windowHandle() &&
           m_mainWindow->windowHandle()->isExposed();
}

// The native window must exist, which show() sees to; without one the work is dropped. Expose
// events then move the work into the request queue.
void AppShell::whenMainWindowOnScreen(std::function<void()> work)
{
    if (!m_mainWindow || !m_mainWindow->windowHandle())
        return;
    m_waitingForScreen.push_back(std::move(work));
    m_mainWindow->windowHandle()->installEventFilter(this);
}

void AppShell::bringMainWindowsForward(const QString& activationToken)
{
    // Qt's Wayland platform code takes the token from the environment when a window asks to be
    // activated, so it has to be set before activateWindow.
    if (!activationToken.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", activationToken.toUtf8());
    for (QWidget* window : mainWindows()) {
        // Clears only the minimised state and leaves the others as they are.
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        window->show();
        window->raise();
        window->activateWindow();
    }
}

// Ends the state of a launch for a URL and brings a single window forward: the first visible one,
// or the first registered one if all are hidden.
void AppShell::reopen(const QString& activationToken)
{
    if (m_service.launchedExternally())
        m_service.setLaunchedExternally(false);
    const QList<QWidget*> windows = mainWindows();
    if (windows.isEmpty())
        return;
    QWidget* window = windows.first();
    for (QWidget* w : windows) {
        if (w->isVisible()) {
            window = w;
            break;
        }
    }
    if (!activationToken.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", activationToken.toUtf8());
    window->show();
    window->raise();
    window->activateWindow();
}

// Answers at once and queues the work, so a caller on the bus does not wait for it. No error means
// that text was found and its reading queued, not that the reading has begun.
std::optional<QString> AppShell::readClipboard()
{
    // A file manager's Copy holds only addresses, which are no script.
    const std::optional<QString> text =
        pasteboardText(QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard));
    if (!text) {
        // Called without data, so the wording of the error comes from the service.
        const std::optional<QString> error = m_service.readInOrvale(nullptr);
        // The caller may be a desktop action or a second launch, which show nobody the answer.
        if (error) {
            queueRequest([this, message = *error] {
                m_service.documents().prompts().alert(alertParent(), Prompts::AlertStyle::warning, message,
                                                      QString());
                showMainWindowsWhenIdle();
            });
        }
        return error;
    }
    // The text is copied into the request, because the clipboard may hold something else by the
    // time its turn comes. The mime data lives only for the call.
    queueRequest([this, text = *text] {
        QMimeData data;
        data.setText(text);
        m_service.readInOrvale(&data);
    });
    return std::nullopt;
}

void AppShell::showMainWindowsWhenIdle()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Both states are looked at when the queued call runs, not when it was made, so a
            // reading begun in between counts. One visible window is enough to leave all of them
            // as they are.
            if (m_quitting || m_service.isReading())
                return;
            const QList<QWidget*> windows = mainWindows();
            if (std::none_of(windows.begin(), windows.end(), [](const QWidget* w) { return w->isVisible(); }))
                bringMainWindowsForward({});
        },
        Qt::QueuedConnection);
}

QWidget* AppShell::alertParent() const
{
    return m_mainWindow && m_mainWindow->isVisible() ? m_mainWindow.data() : nullptr;
}

// Null and windows already registered are ignored.
void AppShell::registerMainWindow(QWidget* window)
{
    if (window && !m_mainWindows.contains(window))
        m_mainWindows.append(window);
}

// Windows deleted since they were registered have become null and are left out, so callers can use
// the pointers without a check.
QList<QWidget*> AppShell::mainWindows() const
{
    QList<QWidget*> windows;
    for (const QPointer<QWidget>& window : m_mainWindows) {
        if (window)
            windows.append(window);
    }
    return windows;
}

// Queued, so that a window is not hidden in the middle of an event it is still handling.
void AppShell::hideMainWindows()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            for (QWidget* window : mainWindows()) {
                // A focused control gets its focus-out before its window goes.
                if (QWidget* focus = window->focusWidget())
                    focus->clearFocus();
                window->hide();
            }
        },
        Qt::QueuedConnection);
}

// The request never runs inside the caller. Each one posts its own runRequests; the first to run
// may empty the queue, and the others then find nothing to do.
void AppShell::queueRequest(std::function<void()> request)
{
    if (m_quitting)
        return;
    m_requests.push_back(std::move(request));
    QMetaObject::invokeMethod(this, &AppShell::runRequests, Qt::QueuedConnection);
}

bool AppShell::questionOnScreen()
{
    // Questions and alerts run their own loop (over their window, or application modal); sheets
    // do not.
    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [](const QWidget* window) {
        return window->isVisible() &&
               (window->windowModality() == Qt::ApplicationModal || Prompts::isQuestion(*window));
    });
}

void AppShell::runRequests()
{
    // A request that asks a question runs the loop again; the outer run goes on afterwards.
    if (m_runningRequests)
        return;
    // Stays set while a request runs. If the request opens a question, the calls delivered by that
    // inner loop return above and leave the queue to this run.
    m_runningRequests = true;
    while (!m_requests.empty() && !m_quitting) {
        // Looked at before every request, since the one before may have left a question open. The
        // break, in place of a return, lets the flag be cleared below.
        if (questionOnScreen()) {
            m_requestRetry.start();
            break;
        }
        // Taken out of the queue before it runs, because a request may add others or, by quitting,
        // clear the queue.
        std::function<void()> request = std::move(m_requests.front());
        m_requests.pop_front();
        request();
    }
    m_runningRequests = false;
}

// Looks beside the program's own directory: a binary in /usr/bin gives
// /usr/share/doc/orvale/help.html. Without that file the address is empty, which makes the Help
// command do nothing.
QUrl AppShell::helpAddress()
{
    const QString path = QDir(QCoreApplication::applicationDirPath())
                             .absoluteFilePath(QStringLiteral("../share/doc/orvale/help.html"));
    if (!QFileInfo(path).isFile())
        return {};
    return QUrl::fromLocalFile(QFileInfo(path).canonicalFilePath());
}
