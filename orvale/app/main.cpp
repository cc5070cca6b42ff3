#include "orvale/window/ContentView.h"

#include "orvale/resources/BuildInfo.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("orvale"));
    QApplication::setApplicationName(QStringLiteral("orvale"));
    QApplication::setApplicationVersion(QStringLiteral(ORVALE_VERSION_STRING));

    ContentView window;
    window.show();
    return app.exec();
}
