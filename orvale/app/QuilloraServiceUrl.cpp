/*
 * Passes text from a link or from mime data to readText; a link without text is ignored, while
 * readInOrvale returns the reason for a refusal and nullopt once the text is handed over.
 */
#include "orvale/app/QuilloraService.h"

#include "orvale/core/ReadLink.h"
#include "orvale/core/TextRules.h"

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
    const QString text = data->text();
    // The caller hears why, as well as the window.
    if (std::optional<QString> refusal = refusalOf(trimText(text), QStringLiteral("The text"))) {
        emit textRefused(*refusal);
        return refusal;
    }
    readText(text);
    return std::nullopt;
}
