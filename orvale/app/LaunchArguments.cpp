#include "orvale/app/LaunchArguments.h"

#include <QDir>

LaunchArguments LaunchArguments::parse(const QStringList& arguments, const QString& workingDirectory)
{
    LaunchArguments result;
    for (const QString& argument : arguments) {
        if (argument == QLatin1String(readClipboardOption)) {
            result.readClipboard = true;
            continue;
        }
        if (argument.isEmpty() || argument.startsWith(QLatin1Char('-')))
            continue;
        const QUrl url(argument);
        if (url.isValid() && !url.scheme().isEmpty() && url.scheme() != QLatin1String("file")) {
            result.urls.append(url);
        } else if (url.isValid() && url.scheme() == QLatin1String("file")) {
            result.urls.append(url);
        } else {
            result.urls.append(QUrl::fromLocalFile(QDir(workingDirectory).absoluteFilePath(argument)));
        }
    }
    return result;
}

bool LaunchArguments::hasExternalURL() const
{
    for (const QUrl& url : urls) {
        if (!url.isLocalFile())
            return true;
    }
    return false;
}

QStringList LaunchArguments::uriStrings() const
{
    QStringList uris;
    for (const QUrl& url : urls)
        uris.append(url.toString(QUrl::FullyEncoded));
    return uris;
}
