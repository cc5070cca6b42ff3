#include "orvale/app/Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

void copyToPasteboard(const QString& text)
{
    auto* data = new QMimeData;
    data->setText(text);
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
}
