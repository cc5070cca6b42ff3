/*
 * Moves the script's pages between the model and files, with questions and alerts going through
 * one Prompts object. Opening reads the bytes, puts them through the refusal checks and only then
 * replaces the document; saving encodes the pages and passes the same checks before anything is
 * written. Presentation notes are extracted on a pool thread and handed back to the main thread,
 * where the model is changed. openDocument asks about unsaved changes first, while openFile
 * replaces the pages without asking.
 */
#include "orvale/app/DocumentManager.h"

#include "orvale/app/PresentationNotesExtractor.h"
#include "orvale/app/Prompts.h"
#include "orvale/app/ScriptModel.h"
#include "orvale/core/AtomicFileWriter.h"
#include "orvale/core/DocumentFormat.h"
#include "orvale/core/TextRules.h"
#include "orvale/platform/recent/RecentDocuments.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QStandardPaths>
#include <QThreadPool>
#include <QWidget>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <variant>

namespace {

const QString proposedName = QStringLiteral("Untitled.orvale");
const QString notInFormat =
    QStringLiteral("The data couldn't be read because it isn't in the correct format.");
const QString notARegularFile =
    QStringLiteral("The file couldn't be opened because it isn't a regular file.");
const QString largerThanTheCap =
    QStringLiteral("it is larger than %1 MB.").arg(DocumentManager::maxDocumentBytes / (1024 * 1024));
// Strings at namespace scope are initialized from top to bottom, so largerThanTheCap has to stay
// above this line.
const QString tooLarge = QStringLiteral("The file couldn't be opened because ") + largerThanTheCap;

// The number is grouped the English way whatever the user's locale, to match the English sentence:
// a cap of 100000 would read 100,000.
const QString paragraphTooLong =
    QStringLiteral("a paragraph is longer than %1 characters.")
        .arg(QLocale(QLocale::English).toString(DocumentManager::maxParagraphCharacters));

// Some paragraph of the pages runs past the cap.
bool holdsOverlongParagraph(const QStringList& pages)
{
    // A paragraph of exactly the cap passes, and an empty list of pages holds none.
    return std::any_of(pages.begin(), pages.end(), [](const QString& page) {
        return DocumentCaps::longestParagraph(page) > DocumentCaps::maxParagraphCharacters;
    });
}

// Owns a file descriptor.
class FileDescriptor {
public:
    // Takes ownership of the descriptor; a negative one from a failed open may be held too and is
    // never closed.
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same descriptor a second time, perhaps after its number had been
    // given to another file.
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// The bytes of a document, or the description of why it cannot be read. Only a regular file
// is read, and only up to the limit: a FIFO would block the main thread and a device such as
// /dev/zero would never end. The file is opened without blocking and checked on the open
// descriptor, so what is checked is what is read.
std::variant<QByteArray, QString> readDocumentBytes(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    // O_CLOEXEC keeps the descriptor out of programs started meanwhile, and O_NOCTTY keeps a
    // terminal device from becoming the controlling terminal of the process.
    FileDescriptor fd(::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    struct stat info {};
    // The error text is built before the destructor closes the descriptor, so errno still belongs
    // to the failed call.
    if (::fstat(fd.get(), &info) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    // The open has followed symbolic links, so a link to a regular file passes. A directory can be
    // opened for reading and is stopped here.
    if (!S_ISREG(info.st_mode))
        return notARegularFile;
    if (info.st_size > DocumentManager::maxDocumentBytes)
        return tooLarge;
    QByteArray bytes;
    // The size is only a hint for the allocation; the loop reads to the real end, whether the file
    // has shrunk or grown since.
    bytes.reserve(qsizetype(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        // A read interrupted by a signal before it delivered anything is tried again; other errors
        // drop what was read so far.
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return QString::fromLocal8Bit(std::strerror(errno));
        }
        if (n == 0)
            break;
        // The file may grow while it is read.
        if (bytes.size() + n > DocumentManager::maxDocumentBytes)
            return tooLarge;
        // The sum was checked before appending, so the buffer never holds more than the cap.
        bytes.append(buffer, qsizetype(n));
    }
    return bytes;
}

// Kinds rather than finished sentences, because describe words the same refusal for opening or for
// saving.
enum class Refusal { tooLarge, notInFormat, controlCharacter, overlongParagraph };

// Why the reader refuses a document's bytes, or nothing when it takes them. Save asks the same,
// so that no saved document is one its user cannot open again.
std::optional<Refusal> refusalOf(const QByteArray& bytes, QStringList* pages = nullptr)
{
    // The size comes first so that oversized data is never parsed. Opening has already checked it
    // while reading; for a save this is the check that counts.
    if (bytes.size() > DocumentManager::maxDocumentBytes)
        return Refusal::tooLarge;
    std::variant<QStringList, DocumentFormat::Failure> read = DocumentFormat::read(bytes);
    if (const auto* failure = std::get_if<DocumentFormat::Failure>(&read))
        return *failure == DocumentFormat::Failure::controlCharacter ? Refusal::controlCharacter
                                                                     : Refusal::notInFormat;
    QStringList& decoded = std::get<QStringList>(read);
    if (holdsOverlongParagraph(decoded))
        return Refusal::overlongParagraph;
    // The caller's list is filled only when the document is accepted; a save passes none and wants
    // just the verdict.
    if (pages)
        *pages = std::move(decoded);
    return std::nullopt;
}

// The alert's text for a refusal; `action` is "opened" or "saved".
QString describe(Refusal refusal, const QString& action)
{
    // With "saved" and an overlong paragraph the result begins "The file couldn't be saved because
    // a paragraph is longer than". Only notInFormat leaves the action out and uses its fixed
    // sentence.
    const QString because = QStringLiteral("The file couldn't be %1 because ").arg(action);
    switch (refusal) {
    case Refusal::tooLarge:
        return because + largerThanTheCap;
    case Refusal::notInFormat:
        break;
    case Refusal::controlCharacter:
        return because + QStringLiteral("a page holds a control character other than tab or a line end.");
    case Refusal::overlongParagraph:
        return because + paragraphTooLong;
    }
    return notInFormat;
}

// The pages of a document, or the description of why it cannot be read.
std::variant<QStringList, QString> readDocument(const QString& path)
{
    const auto read = readDocumentBytes(path);
    if (const QString* failure = std::get_if<QString>(&read))
        return *failure;
    QStringList pages;
    if (const std::optional<Refusal> refusal = refusalOf(std::get<QByteArray>(read), &pages))
        return describe(*refusal, QStringLiteral("opened"));
    return pages;
}

} // namespace

DocumentManager::DocumentManager(ScriptModel& script, QObject* parent)
    : QObject(parent), m_script(script), m_recordRecent([](const QString& path) {
          // The list is the desktop's convenience: a list that cannot be written costs nothing else.
          RecentDocuments(RecentDocuments::defaultListPath(),
                          {QStringLiteral("orvale"), QStringLiteral("'orvale %u'"),
                           QStringLiteral("application/x-orvale")})
              .add(path);
      })
{
}

// An empty function turns recording off, since both callers test it before the call.
void DocumentManager::setRecentDocuments(std::function<void(const QString& path)> record)
{
    m_recordRecent = std::move(record);
}

DocumentManager::~DocumentManager() = default;

void DocumentManager::setPrompts(std::shared_ptr<Prompts> prompts)
{
    m_prompts = std::move(prompts);
}

// The dialogs are created at first use, so prompts set before then replace them entirely. Setting
// null brings the dialogs back at the next question.
Prompts& DocumentManager::prompts()
{
    if (!m_prompts)
        m_prompts = std::make_shared<DialogPrompts>();
    return *m_prompts;
}

// Returns true only once the file is written. On failure the user is alerted and the model keeps
// its file and its saved pages.
bool DocumentManager::saveFile(const QUrl& location, QWidget* parent)
{
    // This one copy is both encoded and later marked as saved, so the saved state matches the
    // bytes on disk.
    const QStringList pages = m_script.pages();
    const QByteArray bytes = DocumentFormat::encode(pages);
    std::optional<QString> failure;
    // The first failure ends the chain, so the file is written only when the location and the
    // content have both passed.
    if (!location.isLocalFile() || location.toLocalFile().isEmpty())
        failure = QStringLiteral("The location is not a file.");
    else if (const std::optional<Refusal> refusal = refusalOf(bytes))
        failure = describe(*refusal, QStringLiteral("saved"));
    else
        failure = AtomicFileWriter::write(location.toLocalFile(), bytes);
    if (failure) {
        prompts().alert(parent, Prompts::AlertStyle::warning, QStringLiteral("Failed to save file"),
                        *failure);
        return false;
    }
    m_script.setCurrentFileURL(location);
    m_script.setSavedPages(pages);
    if (m_recordRecent)
        m_recordRecent(location.toLocalFile());
    return true;
}

// "Notes" becomes "Notes.orvale" and "talk.txt" becomes "talk.txt.orvale", while "Notes.ORVALE"
// stays as typed. An empty path stays empty rather than turning into a bare extension.
QString DocumentManager::withDocumentExtension(const QString& path)
{
    if (path.isEmpty() || path.endsWith(QLatin1String(".orvale"), Qt::CaseInsensitive))
        return path;
    return path + QLatin1String(".orvale");
}

// Tries the current file's folder, then the documents folder, then home. Each of the first two
// must still exist as a directory, since a folder can vanish while its document is open.
QString DocumentManager::panelFolder() const
{
    const QUrl file = m_script.currentFileURL();
    if (file.isLocalFile()) {
        const QFileInfo folder(QFileInfo(file.toLocalFile()).absolutePath());
        if (folder.isDir())
            return folder.absoluteFilePath();
    }
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

void DocumentManager::saveFileAs(QWidget* parent)
{
    // A document with a file is saved anew under its own name unless the user types another.
    const QUrl file = m_script.currentFileURL();
    const QString name = file.isLocalFile() && !file.fileName().isEmpty() ? file.fileName() : proposedName;
    if (const std::optional<QString> path = prompts().askSaveLocation(parent, name, panelFolder()))
        saveFile(QUrl::fromLocalFile(withDocumentExtension(*path)), parent);
}

void DocumentManager::openDocument(QWidget* parent)
{
    // Asked before the panel appears: a cancel, or a save that fails, leaves the current document
    // in place.
    if (!confirmUnsavedChanges(parent))
        return;
    const std::optional<QString> path = prompts().askOpenLocation(parent, panelFolder());
    if (!path)
        return;
    // Only the part after the last dot counts, in lower case: "Talk.v2.PPTX" gives "pptx".
    const QString extension = QFileInfo(*path).suffix().toLower();
    if (extension == QLatin1String("key")) {
        prompts().alert(
            parent, Prompts::AlertStyle::informational,
            QStringLiteral("Keynote files can't be imported directly"),
            QStringLiteral("Please export your Keynote presentation as PowerPoint (.pptx) first:\n\n"
                           "In Keynote: File \u2192 Export To \u2192 PowerPoint"));
    } else if (extension == QLatin1String("pptx")) {
        // Returns before the notes are read; the document changes on a later turn of the main
        // loop.
        importPresentation(QUrl::fromLocalFile(*path), parent);
    } else {
        openFile(QUrl::fromLocalFile(*path), parent);
    }
}

void DocumentManager::openFile(const QUrl& location, QWidget* parent)
{
    const auto result = location.isLocalFile() ? readDocument(location.toLocalFile())
                                               : std::variant<QStringList, QString>(notInFormat);
    if (const QString* failure = std::get_if<QString>(&result)) {
        prompts().alert(parent, Prompts::AlertStyle::warning, QStringLiteral("Failed to open file"),
                        *failure);
        return;
    }
    const QStringList& pages = std::get<QStringList>(result);
    // A document without pages leaves the current one and the recent list as they are.
    if (pages.isEmpty())
        return;
    m_script.replaceDocument(pages, location);
    if (m_recordRecent)
        m_recordRecent(location.toLocalFile());
}

// Returns at once. When onFailure is given, it receives extraction errors in place of the alert; a
// success or a refused unsaved question is not reported to it.
void DocumentManager::importPresentation(const QUrl& location, QWidget* parent,
                                         std::function<void(const QString& description)> onFailure)
{
    // The manager or the dialog's parent may be destroyed while the pool thread works. The guarded
    // pointers turn null then, and they are followed only on the main thread.
    QPointer<DocumentManager> self(this);
    QPointer<QWidget> dialogParent(parent);
    const QString path = location.toLocalFile();
    const QStringList pagesAtStart = m_script.pages();
    QThreadPool::globalInstance()->start([self, dialogParent, path, pagesAtStart, onFailure] {
        PresentationNotesExtractor::Result result = PresentationNotesExtractor::extractNotes(path);
        // The notes become the document: they keep to its caps.
        if (const auto* notes = std::get_if<QStringList>(&result)) {
            // Measured in encoded form, the same size that a later save would check.
            if (DocumentFormat::encode(*notes).size() > DocumentManager::maxDocumentBytes)
                result = PresentationNotesExtractor::ExtractionError::system(
                    QStringLiteral("The notes can't be imported because they are larger than %1 MB.")
                        .arg(DocumentManager::maxDocumentBytes / (1024 * 1024)));
            else if (holdsOverlongParagraph(*notes))
                result = PresentationNotesExtractor::ExtractionError::system(
                    QStringLiteral("The notes can't be imported because ") + paragraphTooLong);
        }
        // Posted to the application object, so delivery doesn't depend on the manager being alive
        // and the function runs on the application's thread.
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
                if (!canonicallyEqual(self->m_script.pages(), pagesAtStart) &&
                    !self->confirmUnsavedChanges(dialogParent))
                    return;
                // The question can run a nested event loop, in which the manager may have been
                // destroyed.
                if (!self)
                    return;
                // The address is empty because the notes have no document file of their own, and
                // the presentation must not be taken for one.
                self->m_script.replaceDocument(std::get<QStringList>(result), QUrl());
            },
            Qt::QueuedConnection);
    });
}

// True means the pages may be replaced: nothing was unsaved, the user discarded the changes, or
// the save succeeded. Cancelling either the question or the save panel gives false.
bool DocumentManager::confirmUnsavedChanges(QWidget* parent)
{
    if (!m_script.hasUnsavedChanges())
        return true;
    switch (prompts().askUnsavedChanges(parent)) {
    case Prompts::UnsavedAnswer::discard:
        return true;
    case Prompts::UnsavedAnswer::cancel:
        return false;
    case Prompts::UnsavedAnswer::save:
        break;
    }
    const QUrl file = m_script.currentFileURL();
    // A document that already has a file is saved over it without asking for a place.
    if (file.isValid() && !file.isEmpty())
        return saveFile(file, parent);
    const std::optional<QString> path = prompts().askSaveLocation(parent, proposedName, panelFolder());
    if (!path)
        return false;
    return saveFile(QUrl::fromLocalFile(withDocumentExtension(*path)), parent);
}
