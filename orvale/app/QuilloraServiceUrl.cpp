#include "orvale/app/QuilloraService.h"

#include "orvale/core/ReadLink.h"

#include <QMimeData>

void QuilloraService::handleURL(const QUrl& url)
{
    if (const std::optional<QString> text = ReadLink::textToRead(url))
        readText(*text);
}

std::optional<QString> QuilloraService::readInOrvale(const QMimeData* data)
{
    if (!data || !data->hasText())
        return QStringLiteral("No text found on pasteboard");
    readText(data->text());
    return std::nullopt;
}
