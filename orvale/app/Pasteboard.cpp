/*
 * Writes plain text to the clipboard and reads it from clipboard data.
 */
#include "orvale/app/Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

void copyToPasteboard(const QString& text)
{
    auto* data = new QMimeData;
    data->setText(text);
    // The clipboard takes ownership of the data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
}

std::optional<QString> pasteboardText(const QMimeData* data)
{
    if (!data || (!data->hasFormat(QStringLiteral("text/plain")) &&
                  !data->hasFormat(QStringLiteral("text/plain;charset=utf-8"))))
        return std::nullopt;
    return data->text();
}
