#include "orvale/core/DocumentFormat.h"

#include <QJsonArray>
#include <QJsonDocument>

QByteArray DocumentFormat::encode(const QStringList& pages)
{
    QByteArray bytes = QJsonDocument(QJsonArray::fromStringList(pages)).toJson(QJsonDocument::Compact);
    // Qt's reader drops a U+FEFF written as is at the start of a string, so it is written escaped.
    // Compact JSON holds non-ASCII bytes only inside strings, where the escape means the same.
    return bytes.replace("\xEF\xBB\xBF", "\\ufeff");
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
