#include "orvale/app/AppLauncher.h"

#include "orvale/app/QuilloraService.h"
#include "orvale/app/UpdaterService.h"
#include "orvale/core/NotchSettings.h"
#include "orvale/display/NotchOverlayController.h"
#include "orvale/display/views/SpeechScrollView.h"
#include "orvale/platform/dbus/DesktopInstance.h"
#include "orvale/remote/DirectorServer.h"
#include "orvale/speech/SpeechRecognizer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMainWindow>
#include <QMessageBox>
#include <QWindow>

#include <cstdio>

namespace {

const QString readClipboardAction = QStringLiteral("read-clipboard");

QString ownActivationToken()
{
    const QString token = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    return token.isEmpty() ? qEnvironmentVariable("DESKTOP_STARTUP_ID") : token;
}

void printError(const QString& message)
{
    std::fprintf(stderr, "orvale: %s\n", message.toLocal8Bit().constData());
}

// A later launch: the running instance does the work.
int forward(DesktopInstance& instance, const LaunchArguments& arguments)
{
    const QString token = ownActivationToken();
    bool delivered = true;
    if (!arguments.urls.isEmpty())
        delivered = instance.forwardOpen(arguments.uriStrings(), token);
    else if (!arguments.readClipboard)
        delivered = instance.forwardActivate(token);
    if (delivered && arguments.readClipboard) {
        if (const std::optional<QString> error = instance.forwardReadInOrvale(&delivered);
            error && delivered) {
            printError(*error);
            return 1;
        }
    }
    if (!delivered) {
        printError(QStringLiteral("the running instance did not answer"));
        return 1;
    }
    return 0;
}

// The native window's id, 0 until the window manager has shown it on the screen.
qulonglong exposedWindowId(const QWidget* widget)
{
    const QWindow* window = widget ? widget->windowHandle() : nullptr;
    return window && window->isExposed() ? qulonglong(window->winId()) : 0;
}

} // namespace

void connectDesktopInstance(DesktopInstance& instance, AppShell& shell)
{
    // Every call is answered before its work runs: a question on screen must not keep a
    // second launch waiting.
    instance.setReadInOrvaleHandler([&shell] { return shell.readClipboard(); });
    QObject::connect(&instance, &DesktopInstance::activateRequested, &shell, [&shell](const QString& token) {
        shell.queueRequest([&shell, token] { shell.reopen(token); });
    });
    QObject::connect(&instance, &DesktopInstance::openRequested, &shell,
                     [&shell](const QStringList& uris, const QString& token) {
                         QList<QUrl> urls;
                         for (const QString& uri : uris)
                             urls.append(QUrl(uri));
                         shell.queueRequest([&shell, urls, token] { shell.openURLs(urls, token); });
                     });
    QObject::connect(&instance, &DesktopInstance::actionRequested, &shell, [&shell](const QString& action) {
        if (action == readClipboardAction)
            shell.readClipboard();
    });
}

int runApplication(const AppShell::Factories& factories)
{
    // While a reading runs only panels are open; closing them must not end the process.
    QApplication::setQuitOnLastWindowClosed(false);
    const LaunchArguments arguments =
        LaunchArguments::parse(QCoreApplication::arguments().mid(1), QDir::currentPath());

    // Integration tests run the binary under a bus name of their own and read its state.
    const bool testProbe = qEnvironmentVariable("ORVALE_TEST_PROBE") == QLatin1String("1");
    const QString testName = qEnvironmentVariable("ORVALE_TEST_SERVICE_NAME");
    DesktopInstance instance(testProbe && !testName.isEmpty()
                                 ? testName
                                 : QString::fromLatin1(DesktopInstance::defaultServiceName));
    AppShell* shell = nullptr;
    if (testProbe) {
        instance.setProbe([&shell] {
            QuilloraService& service = QuilloraService::shared();
            QVariantMap state;
            state.insert(QStringLiteral("launchedExternally"), service.launchedExternally());
            state.insert(QStringLiteral("mainWindowVisible"),
                         shell && shell->mainWindow() && shell->mainWindow()->isVisible());
            state.insert(QStringLiteral("overlayWords"),
                         service.overlayController().overlayContent().words());
            state.insert(QStringLiteral("listening"),
                         service.overlayController().speechRecognizer().isListening());
            state.insert(QStringLiteral("pages"), service.script().pages());
            state.insert(QStringLiteral("unsaved"), service.script().hasUnsavedChanges());
            // The X windows of the main window and of its sheets, by class; the main window's
            // once the window manager shows it on the screen.
            if (QWidget* window = shell ? shell->mainWindow() : nullptr) {
                state.insert(QStringLiteral("mainWindowId"), exposedWindowId(window));
                QVariantMap sheets;
                // And the page each sheet shows, by class: the one of its pages on the screen.
                QVariantMap sheetPages;
                for (const QDialog* sheet :
                     window->findChildren<QDialog*>(QString(), Qt::FindDirectChildrenOnly)) {
                    if (!sheet->isVisible())
                        continue;
                    const QString sheetClass = QString::fromLatin1(sheet->metaObject()->className());
                    sheets.insert(sheetClass, qulonglong(sheet->internalWinId()));
                    for (const QWidget* child : sheet->findChildren<QWidget*>()) {
                        const QString name = QString::fromLatin1(child->metaObject()->className());
                        if (name.endsWith(QLatin1String("Page")) && child->isVisible())
                            sheetPages.insert(sheetClass, name);
                    }
                }
                state.insert(QStringLiteral("sheets"), sheets);
                state.insert(QStringLiteral("sheetPages"), sheetPages);
            }
            state.insert(QStringLiteral("onboardingVisible"),
                         shell && shell->onboardingSheet() && shell->onboardingSheet()->isVisible());
            // The walkthrough's step, read by name: this library does not link the window's.
            if (shell && shell->onboardingSheet()) {
                for (const QWidget* child : shell->onboardingSheet()->findChildren<QWidget*>()) {
                    if (qstrcmp(child->metaObject()->className(), "OnboardingView") == 0)
                        state.insert(QStringLiteral("onboardingStep"), child->property("step"));
                }
            }
            const QWidget* focus = QApplication::focusWidget();
            state.insert(QStringLiteral("focusClass"),
                         QString::fromLatin1(focus ? focus->metaObject()->className() : ""));
            const QWidget* active = QApplication::activeWindow();
            state.insert(QStringLiteral("activeWindowClass"),
                         QString::fromLatin1(active ? active->metaObject()->className() : ""));
            state.insert(QStringLiteral("activeWindowId"), exposedWindowId(active));
            // Where a test clicks the buttons of a question: "x,y" on the screen by label.
            QVariantMap buttons;
            if (const QWidget* modal = QApplication::activeModalWidget()) {
                if (const auto* box = qobject_cast<const QMessageBox*>(modal))
                    state.insert(QStringLiteral("modalText"), box->text());
                for (const QAbstractButton* button : modal->findChildren<QAbstractButton*>()) {
                    if (!button->isVisible())
                        continue;
                    const QPoint centre = button->mapToGlobal(button->rect().center());
                    buttons.insert(button->text(), QStringLiteral("%1,%2").arg(centre.x()).arg(centre.y()));
                }
            }
            state.insert(QStringLiteral("modalButtons"), buttons);
            if (const auto* box = qobject_cast<const QMessageBox*>(QApplication::activeModalWidget()))
                state.insert(QStringLiteral("modalInformativeText"), box->informativeText());
            // Where a test clicks the main window's named buttons: "x,y" on the screen.
            QVariantMap mainButtons;
            if (shell && shell->mainWindow() && shell->mainWindow()->isVisible()) {
                for (const QAbstractButton* button : shell->mainWindow()->findChildren<QAbstractButton*>()) {
                    if (!button->isVisible() || button->accessibleName().isEmpty())
                        continue;
                    const QPoint centre = button->mapToGlobal(button->rect().center());
                    mainButtons.insert(button->accessibleName(),
                                       QStringLiteral("%1,%2").arg(centre.x()).arg(centre.y()));
                }
            }
            state.insert(QStringLiteral("mainWindowButtons"), mainButtons);
            const OverlayContent& content = service.overlayController().overlayContent();
            state.insert(QStringLiteral("overlayPageCount"), content.pageCount());
            state.insert(QStringLiteral("directorToken"), service.directorServer().authToken());
            state.insert(QStringLiteral("overlayShowPagePicker"), content.showPagePicker());
            QWidget* panel = service.overlayController().panel();
            state.insert(QStringLiteral("overlayVisible"), panel && panel->isVisible());
            state.insert(QStringLiteral("overlayWindowId"), qulonglong(panel ? panel->internalWinId() : 0));
            // The text size the shown prompter draws with, and where it draws the word at the
            // reading position within its text area; and where that word comes to rest, for the
            // drawn text follows every move of the place with a short animation.
            if (panel) {
                if (const auto* text = panel->findChild<SpeechScrollView*>()) {
                    state.insert(QStringLiteral("overlayTextPixelSize"), text->font().pixelSize());
                    const ScrollModel& model = text->scrollModel();
                    const qint64 word = model.smoothScroll() ? qint64(model.smoothWordProgress())
                                                             : model.wordIndexForCharCount();
                    const WordBox box = text->layout().wordBox(word);
                    state.insert(QStringLiteral("overlayReadingWordY"),
                                 box.y + box.height / 2 + text->shownOffset());
                    state.insert(QStringLiteral("overlayReadingWordRestY"),
                                 box.y + box.height / 2 + model.textOffset());
                    state.insert(QStringLiteral("overlayReadingWord"), word);
                    state.insert(QStringLiteral("overlayTextHeight"), text->height());
                    state.insert(QStringLiteral("overlayTextVisible"), text->isVisible());
                }
                // Where the shown prompter is on the screen: "x,y,width,height".
                if (exposedWindowId(panel) != 0) {
                    const QRect frame = panel->frameGeometry();
                    state.insert(QStringLiteral("overlayGeometry"), QStringLiteral("%1,%2,%3,%4")
                                                                        .arg(frame.x())
                                                                        .arg(frame.y())
                                                                        .arg(frame.width())
                                                                        .arg(frame.height()));
                }
            }
            return state;
        });
    }
    if (instance.claim() == DesktopInstance::Role::secondary)
        return forward(instance, arguments);

    QuilloraService& service = QuilloraService::shared();
    UpdaterService updater;
    AppShell appShell(service, NotchSettings::shared().backend(), updater, factories);
    shell = &appShell;
    connectDesktopInstance(instance, appShell);

    appShell.launch(arguments);
    const int code = QApplication::exec();
    shell = nullptr;
    return code;
}
