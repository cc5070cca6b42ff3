#include "orvale/core/DocumentFormat.h"

#include <QJsonArray>
#include <QJsonDocument>

QByteArray DocumentFormat::encode(const QStringList& pages)
{
    return QJsonDocument(QJsonArray::fromStringList(pages)).toJson(QJsonDocument::Compact);
}

std::optional<QStringList> DocumentFormat::decode(const QByteArray& bytes)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    const QJsonArray array = document.array();
    QStringList pages;
    pages.reserve(array.size());
    for (const QJsonValue& value : array) {
        if (!value.isString())
            return std::nullopt;
        pages.append(value.toString());
    }
    return pages;
}
