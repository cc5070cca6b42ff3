#include "orvale/core/ReadLink.h"

#include <QUrlQuery>

std::optional<QString> ReadLink::textToRead(const QUrl& url)
{
    // QUrl keeps schemes and hosts in lower case, as URLs compare them.
    if (url.scheme() != QLatin1String("orvale"))
        return std::nullopt;
    if (url.host() != QLatin1String("read") && url.path() != QLatin1String("/read"))
        return std::nullopt;
    if (!url.isValid() || !url.hasQuery())
        return std::nullopt;
    // Items are split before decoding, so "+" stays a plus and "%26" stays inside the value.
    const QList<std::pair<QString, QString>> items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    for (const auto& [name, value] : items) {
        if (name == QLatin1String("text")) {
            if (value.isEmpty())
                return std::nullopt;
            return value;
        }
    }
    return std::nullopt;
}
