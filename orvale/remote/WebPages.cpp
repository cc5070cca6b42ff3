/*
 * Reads each page from the Qt resources once, on its first request, keeps it for the life of the
 * process, and writes the given port into a separate copy on each call.
 */
#include "orvale/remote/WebPages.h"

#include <QFile>

namespace {

const QByteArray portMarker = QByteArrayLiteral("__ORVALE_WSP__");

QByteArray load(const char* path)
{
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QByteArray withPort(const QByteArray& page, int webSocketPort)
{
    QByteArray result = page;
    // Only the first marker is replaced; a page without one, such as the empty result of a failed
    // load, goes out unchanged.
    const qsizetype at = result.indexOf(portMarker);
    if (at >= 0)
        result.replace(at, portMarker.size(), QByteArray::number(webSocketPort));
    return result;
}

} // namespace

QByteArray WebPages::viewerPage(int webSocketPort)
{
    static const QByteArray page = load(":/orvale/remote/web/viewer.html");
    return withPort(page, webSocketPort);
}

QByteArray WebPages::directorPage(int webSocketPort)
{
    static const QByteArray page = load(":/orvale/remote/web/director.html");
    return withPort(page, webSocketPort);
}
