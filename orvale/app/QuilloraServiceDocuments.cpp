/*
 * Keeps the script on disk as a JSON array of strings, one per page, and fills it from a file or
 * from a presentation's notes. Opening asks about unsaved changes first, then chooses by suffix
 * between the importer and openFile, which itself asks nothing. A load replaces pages, saved
 * pages, current index, read pages and file URL together. A save touches the saved state only once
 * the file is written, so hasUnsavedChanges stays true after a failure.
 */
#include "orvale/app/PresentationNotesExtractor.h"
#include "orvale/app/Prompts.h"
#include "orvale/app/QuilloraService.h"
#include "orvale/core/TextRules.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QThreadPool>

namespace {

const QString proposedName = QStringLiteral("Untitled.orvale");
// Shared by malformed JSON, a root that is no array, an element that is no string and a location
// that is not local.
const QString notInFormat =
    QStringLiteral("The data couldn't be read because it isn't in the correct format.");

// Two pages "Hi" and "" become ["Hi",""], so empty pages keep their place.
QByteArray encodeDocument(const QStringList& pages)
{
    return QJsonDocument(QJsonArray::fromStringList(pages)).toJson(QJsonDocument::Compact);
}

// The pages of a document, or the description of why it cannot be read.
std::variant<QStringList, QString> readDocument(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    // readAll returns whatever it got before an error, so the error state is checked before the
    // bytes are parsed.
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return file.errorString();
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    // A JSON object parses without error, hence the separate test for an array.
    if (parseError.error != QJsonParseError::NoError || !document.isArray())
        return notInFormat;
    QStringList pages;
    const QJsonArray array = document.array();
    pages.reserve(array.size());
    for (const QJsonValue& value : array) {
        // One wrong element refuses the whole document: toString would turn the 1 in ["a",1] into
        // an empty page unnoticed.
        if (!value.isString())
            return notInFormat;
        pages.append(value.toString());
    }
    return pages;
}

} // namespace

void QuilloraService::setPrompts(std::shared_ptr<Prompts> prompts)
{
    m_prompts = std::move(prompts);
}

// Created on first use, so prompts set beforehand are the ones used; after setPrompts with null
// the next call makes the dialogs again.
Prompts& QuilloraService::prompts()
{
    if (!m_prompts)
        m_prompts = std::make_shared<DialogPrompts>();
    return *m_prompts;
}

// True only when the file is committed; confirmUnsavedChanges passes this on as leave to replace
// the script.
bool QuilloraService::saveFile(const QUrl& location, QWidget* parent)
{
    // QSaveFile writes beside the target and renames, so a failed write leaves the old file whole.
    QSaveFile file(location.toLocalFile());
    QString failure;
    // Tested before open, so a location that is no local file gets its own message instead of a
    // system error.
    if (!location.isLocalFile() || location.toLocalFile().isEmpty()) {
        failure = QStringLiteral("The location is not a file.");
    } else if (!file.open(QIODevice::WriteOnly)) {
        failure = file.errorString();
    } else {
        const QByteArray bytes = encodeDocument(m_pages);
        // A short write counts as failure, and commit, which puts the new file in place, runs only
        // after a full one.
        if (file.write(bytes) != bytes.size() || !file.commit())
            failure = file.errorString();
    }
    if (!failure.isEmpty()) {
        // Discards the temporary file, so partial bytes cannot replace the target.
        file.cancelWriting();
        prompts().alert(parent, Prompts::AlertStyle::warning, QStringLiteral("Failed to save file"), failure);
        return false;
    }
    setCurrentFileURL(location);
    setSavedPages(m_pages);
    return true;
}

// A cancelled prompt changes nothing; the result of saveFile can be ignored because it shows its
// own alert.
void QuilloraService::saveFileAs(QWidget* parent)
{
    if (const std::optional<QString> path = prompts().askSaveLocation(parent, proposedName))
        saveFile(QUrl::fromLocalFile(*path), parent);
}

void QuilloraService::openDocument(QWidget* parent)
{
    if (!confirmUnsavedChanges(parent))
        return;
    const std::optional<QString> path = prompts().askOpenLocation(parent);
    if (!path)
        return;
    // Lower case lets "Talk.PPTX" reach the importer as well.
    const QString extension = QFileInfo(*path).suffix().toLower();
    if (extension == QLatin1String("key")) {
        prompts().alert(
            parent, Prompts::AlertStyle::informational,
            QStringLiteral("Keynote files can't be imported directly"),
            QStringLiteral("Please export your Keynote presentation as PowerPoint (.pptx) first:\n\n"
                           "In Keynote: File \u2192 Export To \u2192 PowerPoint"));
    } else if (extension == QLatin1String("pptx")) {
        importPresentation(QUrl::fromLocalFile(*path), parent);
    } else {
        openFile(QUrl::fromLocalFile(*path), parent);
    }
}

void QuilloraService::openFile(const QUrl& location, QWidget* parent)
{
    const auto result = location.isLocalFile() ? readDocument(location.toLocalFile())
                                               : std::variant<QStringList, QString>(notInFormat);
    if (const QString* failure = std::get_if<QString>(&result)) {
        prompts().alert(parent, Prompts::AlertStyle::warning, QStringLiteral("Failed to open file"),
                        *failure);
        return;
    }
    const QStringList& pages = std::get<QStringList>(result);
    // An empty array leaves the present script as it is, without an alert.
    if (pages.isEmpty())
        return;
    setPages(pages);
    setSavedPages(pages);
    // setPages leaves the index alone, and the old one may lie beyond the new pages.
    setCurrentPageIndex(0);
    setReadPages({});
    setCurrentFileURL(location);
}

// Returns at once; the outcome arrives later on the application's thread. When onFailure is given
// it takes the place of the alert.
void QuilloraService::importPresentation(const QUrl& location, QWidget* parent,
                                         std::function<void(const QString& description)> onFailure)
{
    // Both objects may be destroyed while the notes are read; the guarded pointers then turn null.
    QPointer<QuilloraService> self(this);
    QPointer<QWidget> dialogParent(parent);
    const QString path = location.toLocalFile();
    const QStringList pagesAtStart = m_pages;
    QThreadPool::globalInstance()->start([self, dialogParent, path, pagesAtStart, onFailure] {
        PresentationNotesExtractor::Result result = PresentationNotesExtractor::extractNotes(path);
        // Queued to the application object, so the script and the dialogs are touched only on its
        // thread, never on the pool's.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, dialogParent, pagesAtStart, onFailure, result = std::move(result)] {
                if (!self)
                    return;
                if (const auto* error = std::get_if<PresentationNotesExtractor::ExtractionError>(&result)) {
                    if (onFailure) {
                        onFailure(error->description);
                        return;
                    }
                    self->prompts().alert(dialogParent, Prompts::AlertStyle::warning,
                                          QStringLiteral("Import Error"), error->description);
                    return;
                }
                // Edits made while the notes were read are not thrown away unasked.
                if (!canonicallyEqual(self->pages(), pagesAtStart) &&
                    !self->confirmUnsavedChanges(dialogParent))
                    return;
                // The question may run an event loop in which the service is destroyed, so the
                // pointer is tested again.
                if (!self)
                    return;
                const QStringList& notes = std::get<QStringList>(result);
                self->setPages(notes);
                self->setSavedPages(notes);
                self->setCurrentPageIndex(0);
                self->setReadPages({});
                // With no file URL, the next save prompt asks for a location instead of writing
                // JSON over the presentation.
                self->setCurrentFileURL({});
            },
            Qt::QueuedConnection);
    });
}

// True means the caller may replace the script: nothing was unsaved, the user discarded it, or it
// was saved.
bool QuilloraService::confirmUnsavedChanges(QWidget* parent)
{
    if (!hasUnsavedChanges())
        return true;
    switch (prompts().askUnsavedChanges(parent)) {
    case Prompts::UnsavedAnswer::discard:
        return true;
    case Prompts::UnsavedAnswer::cancel:
        return false;
    case Prompts::UnsavedAnswer::save:
        break;
    }
    if (m_currentFileURL.isValid() && !m_currentFileURL.isEmpty())
        return saveFile(m_currentFileURL, parent);
    const std::optional<QString> path = prompts().askSaveLocation(parent, proposedName);
    // Backing out of the location prompt counts as cancel, so the unsaved text stays.
    if (!path)
        return false;
    return saveFile(QUrl::fromLocalFile(*path), parent);
}
