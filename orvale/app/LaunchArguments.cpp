#include "orvale/app/LaunchArguments.h"

#include "orvale/core/ReadLink.h"
#include "orvale/core/TextRules.h"

#include <QDir>

bool LaunchArguments::isUrl(const QString& argument)
{
    // A file name may hold a colon ("notes:v2.orvale"); only the schemes this program answers
    // and anything written with "://" are taken for URLs.
    const QUrl url(argument);
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    const QString scheme = url.scheme();
    return scheme == QLatin1String("orvale") || scheme == QLatin1String("file") ||
           argument.contains(QLatin1String("://"));
}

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
        if (isUrl(argument))
            result.urls.append(QUrl(argument));
        else
            result.urls.append(QUrl::fromLocalFile(QDir(workingDirectory).absoluteFilePath(argument)));
    }
    return result;
}

bool LaunchArguments::hasExternalUrl() const
{
    // Only a link that reads something runs without the window; anything else is answered in it.
    for (const QUrl& url : urls) {
        if (isFile(url))
            continue;
        if (const std::optional<QString> text = ReadLink::textToRead(url); text && !isBlank(*text))
            return true;
    }
    return false;
}

bool LaunchArguments::isFile(const QUrl& url)
{
    return url.isLocalFile() || url.scheme().isEmpty();
}

QStringList LaunchArguments::uriStrings() const
{
    QStringList uris;
    for (const QUrl& url : urls)
        uris.append(url.toString(QUrl::FullyEncoded));
    return uris;
}
