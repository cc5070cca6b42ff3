// Renders the External, Remote and Director pages of the settings sheet into PNG files for
// review: server_pages_screenshots <output folder>. Run under a real X server (Xvfb).
#include "support/FreePorts.h"
#include "support/TestSettings.h"

#include "orvale/app/QuilloraService.h"
#include "orvale/core/NotchSettings.h"
#include "orvale/display/ExternalDisplayController.h"
#include "orvale/display/NotchOverlayController.h"
#include "orvale/platform/panels/ScreenSource.h"
#include "orvale/remote/BrowserServer.h"
#include "orvale/remote/DirectorServer.h"
#include "orvale/settings/DirectorPage.h"
#include "orvale/settings/RemotePage.h"
#include "orvale/settings/ServerControls.h"
#include "orvale/settings/SettingsView.h"

#include <QApplication>
#include <QDir>
#include <QHostAddress>
#include <QTcpServer>
#include <QTest>

namespace {

// Two screens beside each other, the sheet on the first.
class TwoScreens : public ScreenSource {
public:
    QList<ScreenInfo> screens() const override
    {
        // The available area loses 25 at the top of the first screen (982 - 25 = 957), while the
        // second offers its whole frame.
        return {{.id = 11,
                 .frame = QRectF(0, 0, 1512, 982),
                 .available = QRectF(0, 25, 1512, 957),
                 .name = QStringLiteral("Built-in Display")},
                {.id = 22,
                 .frame = QRectF(1512, 0, 2560, 1440),
                 .available = QRectF(1512, 0, 2560, 1440),
                 .name = QStringLiteral("DELL U2720Q")}};
    }
    std::optional<int> mainScreenIndex() const override { return 0; }
    QPointF pointerPosition() const override { return {}; }
};

void grab(SettingsView& sheet, const QString& folder, const QString& name)
{
    // Runs the event loop for 200 ms so that pending layout, paint and queued updates are handled
    // before the picture is taken. As main never calls exec(), these waits are where the program
    // regularly processes events.
    QTest::qWait(200);
    sheet.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    // Creates missing parent folders too and accepts an existing one; QPixmap::save would not
    // create them.
    QDir().mkpath(folder);

    testsupport::TestSettings settings;
    QuilloraService service(settings, QuilloraService::Parts{});
    TwoScreens screens;
    // Both ports are stored before the sheet is built and before either server is enabled. The
    // director line must come second, because it reads back the browser port just stored.
    settings.setBrowserServerPort(quint16(testsupport::freePortPair()));
    settings.setDirectorServerPort(quint16(testsupport::freePortPair(settings.browserServerPort())));

    // Sources not named here keep their defaults.
    SettingsView sheet(settings, service, {.screens = &screens, .localIPAddress = [] {
                                               return std::optional<QString>("192.168.1.20");
                                           }});
    sheet.resize(500, 500);
    sheet.show();

    sheet.selectTab(SettingsTab::external);
    grab(sheet, folder, QStringLiteral("external-off"));
    // The mode is changed through the settings while the page is open, so the picture shows how
    // the live sheet reacts. State carries over from one picture to the next, which makes the
    // order of these steps matter.
    settings.setExternalDisplayMode(ExternalDisplayMode::mirror);
    grab(sheet, folder, QStringLiteral("external-mirror"));
    settings.setExternalDisplayMode(ExternalDisplayMode::teleprompter);
    grab(sheet, folder, QStringLiteral("external-teleprompter"));

    sheet.selectTab(SettingsTab::browser);
    grab(sheet, folder, QStringLiteral("remote-off"));
    settings.setBrowserServerEnabled(true);
    grab(sheet, folder, QStringLiteral("remote-on"));
    // The cast yields null if the tab holds another page type, hence the checks before each use.
    auto* remote = qobject_cast<RemotePage*>(sheet.page(SettingsTab::browser));
    if (remote)
        remote->controls()->setAdvancedOpen(true);
    grab(sheet, folder, QStringLiteral("remote-advanced"));
    // Stopping comes first so the server lets go of its ports before the socket below claims one.
    service.browserServer().stop();
    QTcpServer squatter;
    // Occupies the port one above the browser port: with 9000 stored, 9001 is taken when
    // restartServer() runs. The cast is needed because the addition yields an int. The socket
    // lives until main returns, so the port stays taken during the director pictures as well.
    squatter.listen(QHostAddress::Any, quint16(settings.browserServerPort() + 1));
    if (remote)
        remote->restartServer();
    grab(sheet, folder, QStringLiteral("remote-failed"));

    sheet.selectTab(SettingsTab::director);
    settings.setDirectorModeEnabled(true);
    grab(sheet, folder, QStringLiteral("director-on"));
    if (auto* director = qobject_cast<DirectorPage*>(sheet.page(SettingsTab::director)))
        director->controls()->setAdvancedOpen(true);
    grab(sheet, folder, QStringLiteral("director-advanced"));

    // Both servers are stopped while the sheet, service and settings still exist; the locals are
    // then destroyed in reverse order, the sheet before the service it refers to.
    service.browserServer().stop();
    service.directorServer().stop();
    return 0;
}
