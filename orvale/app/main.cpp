/*
 * Sets the application's identity, then passes runApplication() two factories, so the launcher
 * gets its window and onboarding sheet without naming their classes.
 */
#include "orvale/app/AppLauncher.h"
#include "orvale/resources/BuildInfo.h"
#include "orvale/window/ContentView.h"
#include "orvale/window/OnboardingView.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[])
{
    // Must come first: Qt needs the application object before any widget or pixmap is made.
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("orvale"));
    QApplication::setApplicationName(QStringLiteral("orvale"));
    QApplication::setApplicationVersion(QStringLiteral(ORVALE_VERSION_STRING));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.orvale.Orvale"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/AppIcon.png")));

    // The lambdas build nothing until they are called.
    AppShell::Factories factories;
    factories.createMainWindow = [] { return new ContentView; };
    factories.createOnboarding = [](std::function<void()> onFinish, std::function<void()> onSkip) {
        return new OnboardingView(std::move(onFinish), std::move(onSkip));
    };
    return runApplication(factories);
}
