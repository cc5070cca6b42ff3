#include "orvale/window/PresentationDrop.h"

#include "orvale/app/QuilloraService.h"

#include <QFileInfo>
#include <QTimer>
#include <QWidget>

namespace {

const QString importErrorTitle = QStringLiteral("Import Error");

} // namespace

PresentationDrop::PresentationDrop(QuilloraService& service, QWidget* window, QObject* parent)
    : QObject(parent), m_service(service), m_window(window)
{
}

PresentationDrop::DroppedFileKind PresentationDrop::sortDroppedFile(const std::optional<QUrl>& url)
{
    if (!url)
        return DroppedFileKind::none;
    // Only a file on this machine can be read; a folder named like a deck is still no deck.
    if (!url->isLocalFile())
        return DroppedFileKind::unsupported;
    const QFileInfo info(url->toLocalFile());
    if (info.isDir())
        return DroppedFileKind::unsupported;
    const QString extension = info.suffix().toLower();
    if (extension == QLatin1String("key"))
        return DroppedFileKind::keynote;
    if (extension == QLatin1String("pptx"))
        return DroppedFileKind::presentation;
    return DroppedFileKind::unsupported;
}

bool PresentationDrop::performDrop(const QList<QUrl>& urls)
{
    if (urls.isEmpty())
        return false;
    const std::optional<QUrl> first =
        urls.first().isValid() ? std::optional<QUrl>(urls.first()) : std::nullopt;
    QTimer::singleShot(0, this, [this, first] { handleDroppedFile(first); });
    return true;
}

void PresentationDrop::handleDroppedFile(const std::optional<QUrl>& url)
{
    switch (sortDroppedFile(url)) {
    case DroppedFileKind::none:
        return;
    case DroppedFileKind::keynote:
        showKeynoteRefusal();
        return;
    case DroppedFileKind::presentation:
        beginPresentationImport(*url);
        return;
    case DroppedFileKind::unsupported:
        showUnsupportedFile();
        return;
    }
}

void PresentationDrop::showKeynoteRefusal()
{
    emit alertRequested(
        QStringLiteral("Conversion Required"),
        QStringLiteral("Keynote files can't be imported directly. Please export your Keynote "
                       "presentation as PowerPoint (.pptx) first, then drop the exported file "
                       "here."));
}

void PresentationDrop::showUnsupportedFile()
{
    emit alertRequested(importErrorTitle,
                        QStringLiteral("Unsupported file. Drop a PowerPoint (.pptx) file."));
}

void PresentationDrop::beginPresentationImport(const QUrl& url)
{
    // Save writes the old pages before the import starts; Cancel, or a cancelled file panel, abandons it.
    if (!m_service.documents().confirmUnsavedChanges(m_window))
        return;
    // The notes are read off the main thread; an import that ends after the pages changed asks again.
    m_service.documents().importPresentation(
        url, m_window, [self = QPointer<PresentationDrop>(this)](const QString& description) {
            if (self)
                self->failPresentationImport(description);
        });
}

void PresentationDrop::failPresentationImport(const QString& description)
{
    emit alertRequested(importErrorTitle, description);
}
