/*
 * Starts the process either as the session's one instance or as a messenger to it. runApplication
 * parses the arguments and claims the bus name; a process that comes second forwards its request
 * and exits with the outcome. The first one builds the shell, connects incoming bus calls to it
 * and runs the event loop. The claim comes before the shell is built, so a second launch opens no
 * window.
 */
#include "orvale/app/AppLauncher.h"

#include "orvale/app/QuilloraService.h"
#include "orvale/app/TestProbe.h"
#include "orvale/app/UpdaterService.h"
#include "orvale/core/NotchSettings.h"
#include "orvale/platform/dbus/DesktopInstance.h"

#include <QApplication>
#include <QDir>

#include <cstdio>
#include <memory>

namespace {

const QString readClipboardAction = QStringLiteral("read-clipboard");

// The first variable is the Wayland token, the second its X11 counterpart.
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
    // A launch that asks only for the clipboard sends neither of these calls; one with URLs and
    // the clipboard request sends both, the URLs first.
    if (!arguments.urls.isEmpty())
        delivered = instance.forwardOpen(arguments.uriStrings(), token);
    else if (!arguments.readClipboard)
        delivered = instance.forwardActivate(token);
    if (delivered && arguments.readClipboard) {
        // An error counts as the instance's answer only if the call got through. Otherwise
        // delivered is false and the silence is reported below.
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

// The default name is used without a probe and also when the probe's name is empty.
QString instanceServiceName(bool testProbe)
{
    const QString testName = testProbe ? TestProbe::serviceName() : QString();
    return testName.isEmpty() ? QString::fromLatin1(DesktopInstance::defaultServiceName) : testName;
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
    // Action names other than this one are ignored. readClipboard queues its own work, so it needs
    // no queueRequest here.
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
    std::unique_ptr<TestProbe> probe;
    if (TestProbe::requested())
        probe = std::make_unique<TestProbe>();
    DesktopInstance instance(instanceServiceName(probe != nullptr));
    if (probe)
        instance.setProbe([&probe] { return probe->state(); });
    if (instance.claim() == DesktopInstance::Role::secondary)
        return forward(instance, arguments);

    QuilloraService& service = QuilloraService::shared();
    UpdaterService updater;
    AppShell appShell(service, NotchSettings::shared().backend(), updater, factories);
    if (probe)
        probe->watch(&appShell);
    connectDesktopInstance(instance, appShell);

    appShell.launch(arguments);
    const int code = QApplication::exec();
    // The shell is destroyed before the probe when this function returns, so the probe has to let
    // go of it first.
    if (probe)
        probe->watch(nullptr);
    return code;
}
