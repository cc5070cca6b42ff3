#include "orvale/app/QuilloraService.h"

#include <QMimeData>
#include <QUrlQuery>

void QuilloraService::handleURL(const QUrl& url)
{
    // QUrl keeps schemes and hosts in lower case, as URLs compare them.
    if (url.scheme() != QLatin1String("orvale"))
        return;
    if (url.host() != QLatin1String("read") && url.path() != QLatin1String("/read"))
        return;
    if (!url.isValid() || !url.hasQuery())
        return;
    // Items are split before decoding, so "+" stays a plus and "%26" stays inside the value.
    const QList<std::pair<QString, QString>> items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    for (const auto& [name, value] : items) {
        if (name == QLatin1String("text")) {
            if (!value.isEmpty())
                readText(value);
            return;
        }
    }
}

std::optional<QString> QuilloraService::readInOrvale(const QMimeData* data)
{
    if (!data || !data->hasText())
        return QStringLiteral("No text found on pasteboard");
    readText(data->text());
    return std::nullopt;
}
