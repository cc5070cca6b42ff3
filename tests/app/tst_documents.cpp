/*
 * Drives opening, saving and importing of documents through the service and checks the pages, the
 * file on disk and the prompts after each step. A ServiceFixture gives a test its own service,
 * temporary folder and fake prompts, which answer panels and questions from preset values and
 * record what was asked and shown. The script model keeps the pages, their last saved copy and the
 * file's location; a failed operation must leave these and the file as they were. Opening and
 * saving finish within the call, while an import reads on a worker thread and delivers its result
 * through the event loop, so tests have to wait for it.
 */
#include "FileSizeLimit.h"
#include "NotesFixtures.h"
#include "ServiceFixtures.h"
#include "orvale/core/DocumentFormat.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QThreadPool>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

class DocumentsTest : public QObject {
    Q_OBJECT
private slots:
    void roundTrip();
    void openFailures_data();
    void openFailures();
    void onlyBoundedRegularFilesAreRead_data();
    void onlyBoundedRegularFilesAreRead();
    void emptyArrayChangesNothing();
    void paragraphCap_data();
    void paragraphCap();
    void notesBeyondTheDocumentCapAreRefused();
    void directorSessionNeverReachesTheDocument();
    void documentOpenedDuringASessionStays();
    void saveFailureKeepsState_data();
    void saveFailureKeepsState();
    void saveThatDoesNotFitChangesNothing_data();
    void saveThatDoesNotFitChangesNothing();
    void saveRefusesWhatOpenRefuses_data();
    void saveRefusesWhatOpenRefuses();
    void saveAsProposesTheDocumentsName();
    void savedNamesEndInTheDocumentExtension_data();
    void savedNamesEndInTheDocumentExtension();
    void panelsStartInTheDocumentsFolder_data();
    void panelsStartInTheDocumentsFolder();
    void savedAndOpenedDocumentsAreRecent();
    void question_data();
    void question();
    void openCommandSavesBeforeThePanel();
    void keynoteIsExplained_data();
    void keynoteIsExplained();
    void importReplacesPagesAsSaved();
    void importFailureKeepsPages();
    void importAfterEditsAsksAgain();

private:
    static void writeFile(const QString& path, const QByteArray& bytes);
    QString presentation(const QString& dir, const QStringList& notes);
};

// Replaces what the file held; the bytes are flushed when QFile goes out of scope. A failed
// QVERIFY leaves only this helper, so the calling test is marked as failed but goes on.
void DocumentsTest::writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Writes one notes slide for each entry, numbered from 1: two notes give notesSlide1.xml and
// notesSlide2.xml. The file name is fixed, so a folder holds one such presentation at a time.
QString DocumentsTest::presentation(const QString& dir, const QStringList& notes)
{
    ZipWriter zip = presentationSkeleton();
    for (int i = 0; i < notes.size(); ++i)
        zip.addFile(QStringLiteral("ppt/notesSlides/notesSlide%1.xml").arg(i + 1),
                    notesSlideXml(paragraph(notes[i])));
    const QString path = dir + QStringLiteral("/talk.pptx");
    zip.writeTo(path);
    return path;
}

// An import reads the file on a worker: its end is the state to wait for, however long the machine
// takes over a large file; then its result on the main thread.
static void finishImports()
{
    // This order matters: once the pool is idle the result has been posted, and sendPostedEvents
    // then delivers it. The other way round it could still be on its way.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
}

// Gives an empty array for a file that is missing, is not JSON or holds an object, so a comparison
// with real pages fails in each of these cases.
static QJsonArray fileContents(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).array();
}

void DocumentsTest::roundTrip()
{
    ServiceFixture f;
    // An empty page, a line end, characters that JSON escapes, characters outside the basic plane,
    // and invisible spaces at both ends of a page. None of them may be dropped, trimmed or
    // normalised on the way to the file and back.
    const QStringList pages{QString(), QStringLiteral("a\nb"), QStringLiteral("\"q\" \\ / \t"),
                            QStringLiteral("日本語 👋🏽"), QStringLiteral("\u00a0x\u200b")};
    f.service->script().setPages(pages);
    const QUrl location = QUrl::fromLocalFile(f.dir.filePath(QStringLiteral("talk.orvale")));
    QVERIFY(f.service->documents().saveFile(location));
    QCOMPARE(f.service->script().currentFileURL(), location);
    QCOMPARE(f.service->script().savedPages(), pages);
    QVERIFY(!f.service->script().hasUnsavedChanges());

    QFile file(location.toLocalFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Looks at the raw bytes: a compact array without spaces, the empty page kept in front, and
    // the line end written as a backslash and an n.
    QVERIFY(bytes.startsWith("[\"\",\"a\\nb\","));
    QVERIFY(QJsonDocument::fromJson(bytes).isArray());

    ServiceFixture other;
    // Position and read marks from an earlier script. Opening has to put the position back to 0
    // and clear the marks, as they would point at pages of another document.
    other.service->script().setCurrentPageIndex(3);
    other.service->script().setReadPages({0, 1});
    other.service->documents().openFile(location);
    QCOMPARE(other.service->script().pages(), pages);
    QCOMPARE(other.service->script().savedPages(), pages);
    QCOMPARE(other.service->script().currentPageIndex(), 0);
    QVERIFY(other.service->script().readPages().isEmpty());
    QCOMPARE(other.service->script().currentFileURL(), location);
    QVERIFY(other.prompts->alerts.isEmpty());
}

void DocumentsTest::openFailures_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("object") << QByteArray("{\"pages\":[\"a\"]}");
    QTest::newRow("number") << QByteArray("3");
    QTest::newRow("non-string element") << QByteArray("[\"a\", 1]");
    QTest::newRow("nested array") << QByteArray("[[\"a\"]]");
    QTest::newRow("invalid json") << QByteArray("[");
    // The escape itself is valid JSON, so the parser lets it through and the check of the page's
    // text has to refuse it.
    QTest::newRow("control character in a page") << QByteArray("[\"a\\u0000b\"]");
    // Half a surrogate pair would be read as another character and saved back as that.
    QTest::newRow("lone surrogate in a page") << QByteArray("[\"ok\",\"a\\ud800b\"]");
    // No bytes at all is an error, unlike the array without pages in emptyArrayChangesNothing,
    // which passes without an alert.
    QTest::newRow("empty file") << QByteArray();
    // The word is a marker: openFailures writes no file for it.
    QTest::newRow("missing file") << QByteArray("missing");
}

void DocumentsTest::openFailures()
{
    QFETCH(QByteArray, bytes);
    ServiceFixture f;
    const QString path = f.dir.filePath(QStringLiteral("bad.orvale"));
    if (bytes != "missing")
        writeFile(path, bytes);
    const QStringList pages{QStringLiteral("mine")};
    f.service->script().setPages(pages);
    f.service->script().setCurrentPageIndex(0);
    // Attached after the pages are set, so it counts only what openFile does. A count of 0 also
    // rules out that the pages were replaced and then put back.
    QSignalSpy pagesSpy(&f.service->script(), &ScriptModel::pagesChanged);
    f.service->documents().openFile(QUrl::fromLocalFile(path));
    QCOMPARE(f.prompts->alerts.size(), 1);
    QCOMPARE(f.prompts->alerts[0].message, QStringLiteral("Failed to open file"));
    QVERIFY(!f.prompts->alerts[0].informativeText.isEmpty());
    QCOMPARE(pagesSpy.count(), 0);
    QCOMPARE(f.service->script().pages(), pages);
    // A file that could not be read must not become the current one, or the next save would
    // overwrite it with other pages.
    QVERIFY(f.service->script().currentFileURL().isEmpty());
}

void DocumentsTest::onlyBoundedRegularFilesAreRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("description");
    // Three rows share one reason: the kind of the file decides, before its contents matter.
    const QString notRegular = QStringLiteral("The file couldn't be opened because it isn't a regular file.");
    QTest::newRow("named pipe") << QStringLiteral("fifo") << notRegular;
    QTest::newRow("link to an endless device") << QStringLiteral("zero") << notRegular;
    QTest::newRow("folder") << QStringLiteral("folder") << notRegular;
    QTest::newRow("larger than the limit")
        << QStringLiteral("large")
        << QStringLiteral("The file couldn't be opened because it is larger than 2 MB.");
}

void DocumentsTest::onlyBoundedRegularFilesAreRead()
{
    QFETCH(QString, kind);
    QFETCH(QString, description);
    ServiceFixture f;
    const QString path = f.dir.filePath(QStringLiteral("odd.orvale"));
    if (kind == QLatin1String("fifo")) {
        // Nothing ever writes to this pipe, so a plain blocking open for reading would not return.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("zero")) {
        // The device reports a size of 0 and never ends, so a check of the size alone would let it
        // pass. The link also shows that the target counts and not the link.
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(path));
    } else {
        // Sparse: the size is there without the bytes.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One byte over the limit, the smallest size that has to be refused.
        QVERIFY(file.resize(DocumentManager::maxDocumentBytes + 1));
    }
    f.service->script().setPages({QStringLiteral("mine")});
    QElapsedTimer clock;
    clock.start();
    f.service->documents().openFile(QUrl::fromLocalFile(path));
    // A refusal needs no reading and comes at once. The bound catches an open that waits or reads
    // a large amount before it gives up.
    QVERIFY(clock.elapsed() < 5000);
    QCOMPARE(f.prompts->alerts.size(), 1);
    QCOMPARE(f.prompts->alerts[0].message, QStringLiteral("Failed to open file"));
    QCOMPARE(f.prompts->alerts[0].informativeText, description);
    QCOMPARE(f.service->script().pages(), QStringList{QStringLiteral("mine")});
}

void DocumentsTest::paragraphCap_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("opens");
    // Exactly 50,000 characters, the longest paragraph that is accepted.
    const QString atCap(int(DocumentManager::maxParagraphCharacters), QLatin1Char('a'));
    QTest::newRow("one paragraph at the cap") << atCap << true;
    QTest::newRow("one character more") << atCap + QLatin1Char('a') << false;
    // The cap holds for a paragraph and not for the page: three paragraphs of 50,000 characters
    // and two line ends make 150,002 characters, and the page still opens.
    QTest::newRow("paragraphs at the cap")
        << atCap + QLatin1Char('\n') + atCap + QLatin1Char('\n') + atCap << true;
    QTest::newRow("paragraph separator") << atCap + QChar(QChar::ParagraphSeparator) + atCap << true;
    // The carriage return must not count towards the paragraph before it, which would then have
    // 50,001 characters.
    QTest::newRow("line ends of another program") << atCap + QStringLiteral("\r\n") + atCap << true;
    // A line separator breaks the line but not the paragraph, so this counts as one paragraph of
    // 50,002 characters.
    QTest::newRow("line separator is no paragraph")
        << atCap + QChar(QChar::LineSeparator) + QLatin1Char('a') << false;
}

void DocumentsTest::paragraphCap()
{
    QFETCH(QString, page);
    QFETCH(bool, opens);
    ServiceFixture f;
    const QString path = f.dir.filePath(QStringLiteral("long.orvale"));
    // The page under test comes second, so a check that stops after the first page would not find
    // it.
    writeFile(path, QJsonDocument(QJsonArray{QStringLiteral("short"), page}).toJson(QJsonDocument::Compact));
    f.service->script().setPages({QStringLiteral("mine")});
    f.service->documents().openFile(QUrl::fromLocalFile(path));
    // The rows that open end here; the import below is tried only with paragraphs that are too
    // long.
    if (opens) {
        QVERIFY(f.prompts->alerts.isEmpty());
        QCOMPARE(f.service->script().pages().size(), 2);
        return;
    }
    QCOMPARE(f.prompts->alerts.size(), 1);
    QCOMPARE(f.prompts->alerts[0].message, QStringLiteral("Failed to open file"));
    QCOMPARE(
        f.prompts->alerts[0].informativeText,
        QStringLiteral("The file couldn't be opened because a paragraph is longer than 50,000 characters."));
    QCOMPARE(f.service->script().pages(), QStringList{QStringLiteral("mine")});

    // The same paragraph in a presentation's notes.
    f.service->documents().importPresentation(QUrl::fromLocalFile(presentation(f.dir.path(), {page})));
    finishImports();
    // Alerts add up within a fixture: the first is from openFile, the second from the import.
    QCOMPARE(f.prompts->alerts.size(), 2);
    QCOMPARE(f.prompts->alerts[1].message, QStringLiteral("Import Error"));
    QCOMPARE(
        f.prompts->alerts[1].informativeText,
        QStringLiteral("The notes can't be imported because a paragraph is longer than 50,000 characters."));
    QCOMPARE(f.service->script().pages(), QStringList{QStringLiteral("mine")});
}

void DocumentsTest::notesBeyondTheDocumentCapAreRefused()
{
    ServiceFixture f;
    const QString note(int(DocumentManager::maxParagraphCharacters), QLatin1Char('n'));
    QStringList notes;
    // Each note is exactly at the paragraph cap and therefore allowed by itself. The loop stops at
    // the first count whose characters together exceed the document cap, so only the total can be
    // the reason for the refusal.
    while (notes.size() * note.size() <= DocumentManager::maxDocumentBytes)
        notes.append(note);
    f.service->script().setPages({QStringLiteral("mine")});
    f.service->documents().importPresentation(QUrl::fromLocalFile(presentation(f.dir.path(), notes)));
    finishImports();
    QCOMPARE(f.prompts->alerts.size(), 1);
    QCOMPARE(f.prompts->alerts[0].message, QStringLiteral("Import Error"));
    QCOMPARE(f.prompts->alerts[0].informativeText,
             QStringLiteral("The notes can't be imported because they are larger than 2 MB."));
    QCOMPARE(f.service->script().pages(), QStringList{QStringLiteral("mine")});
}

// An array without pages is valid but offers nothing to show. The open does nothing, and says
// nothing: the pages stay and the file does not become the current one.
void DocumentsTest::emptyArrayChangesNothing()
{
    ServiceFixture f;
    const QString path = f.dir.filePath(QStringLiteral("empty.orvale"));
    writeFile(path, "[]");
    f.service->script().setPages({QStringLiteral("kept")});
    f.service->documents().openFile(QUrl::fromLocalFile(path));
    QVERIFY(f.prompts->alerts.isEmpty());
    QCOMPARE(f.service->script().pages(), QStringList{QStringLiteral("kept")});
    QVERIFY(f.service->script().currentFileURL().isEmpty());
}

void DocumentsTest::saveFailureKeepsState_data()
{
    QTest::addColumn<QString>("kind");
    // No write can replace these, not even as root.
    QTest::newRow("folder") << QStringLiteral("folder");
    QTest::newRow("named pipe") << QStringLiteral("fifo");
    QTest::newRow("link to a named pipe") << QStringLiteral("link");
}

void DocumentsTest::saveFailureKeepsState()
{
    QFETCH(QString, kind);
    ServiceFixture f;
    const QString taken = f.dir.filePath(QStringLiteral("taken.orvale"));
    // For the link, the pipe gets a name of its own and taken points to it. In the other rows both
    // names are the same path.
    const QString pipe = kind == QLatin1String("link") ? f.dir.filePath(QStringLiteral("pipe")) : taken;
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(taken));
    } else {
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        if (pipe != taken)
            QVERIFY(QFile::link(pipe, taken));
    }
    f.service->script().setPages({QStringLiteral("text")});
    QVERIFY(!f.service->documents().saveFile(QUrl::fromLocalFile(taken)));
    QCOMPARE(f.prompts->alerts.size(), 1);
    QCOMPARE(f.prompts->alerts[0].message, QStringLiteral("Failed to save file"));
    QVERIFY(f.service->script().currentFileURL().isEmpty());
    // One empty page is what a new script counts as saved. A failed save must not move this copy,
    // or the text would no longer count as unsaved.
    QCOMPARE(f.service->script().savedPages(), QStringList{QString()});
    // What stood in the way has to be there afterwards. A save that writes a new file and renames
    // it over the old name would turn a pipe or a link into a regular file.
    QCOMPARE(QFileInfo(taken).isDir(), kind == QLatin1String("folder"));
    QCOMPARE(QFileInfo(taken).isSymLink(), kind == QLatin1String("link"));
    // isFile follows links, so this covers the pipe behind the link too.
    QVERIFY(!QFileInfo(taken).isFile());
}

namespace {

// The word marks a failed read, so that a file that has vanished is not taken for an empty one.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
}

} // namespace

void DocumentsTest::saveThatDoesNotFitChangesNothing_data()
{
    // pageBytes is the size of the page to be saved, limit the number of bytes that a file may
    // reach meanwhile.
    QTest::addColumn<int>("pageBytes");
    QTest::addColumn<int>("limit");
    // Small documents are still in Qt's write buffer when the bytes are handed over.
    QTest::newRow("small document, disk full") << 40 << 0;
    // The first 8192 bytes can be written and the rest cannot, so a save that looks only at its
    // first write would report success.
    QTest::newRow("part of a small document fits") << 12000 << 8192;
    QTest::newRow("larger than the write buffer") << 60000 << 20000;
}

void DocumentsTest::saveThatDoesNotFitChangesNothing()
{
    QFETCH(int, pageBytes);
    QFETCH(int, limit);
    ServiceFixture f;
    const QString path = f.dir.filePath(QStringLiteral("talk.orvale"));
    writeFile(path, "[\"the old text\"]");
    const QByteArray before = readAll(path);
    const QUrl location = QUrl::fromLocalFile(path);
    f.service->documents().openFile(location);
    // Short paragraphs, so that only the disk is in the way.
    QString page(pageBytes, QLatin1Char('e'));
    // Turns the characters at 999, 1999 and so on into line ends, which gives paragraphs of at
    // most 1000 characters. A page of 40 never enters the loop.
    for (int i = 999; i < pageBytes; i += 1000)
        page[i] = QLatin1Char('\n');
    const QStringList edited{page};
    f.service->script().setPages(edited);
    f.prompts->unsavedAnswer = Prompts::UnsavedAnswer::save;

    // Both start as true, so the checks below pass only if the calls returned false. They are
    // declared outside the block because they are checked after the limit has ended.
    bool saved = true;
    bool quitGoesOn = true;
    {
        // Holds for this block only. The reads and the second save further down need files to grow
        // normally again.
        FileSizeLimit full{rlim_t(limit)};
        QVERIFY(full.active());
        saved = f.service->documents().saveFile(location);
        // Quit's question: Save fails, so the program stays.
        quitGoesOn = f.service->documents().confirmUnsavedChanges();
    }
    QVERIFY(!saved);
    QVERIFY(!quitGoesOn);
    // One alert from saveFile and one from the save that the question starts.
    QCOMPARE(f.prompts->alerts.size(), 2);
    // The system's reason, also when part of the document fitted.
    for (const FakePrompts::Alert& alert : f.prompts->alerts) {
        QCOMPARE(alert.message, QStringLiteral("Failed to save file"));
        QCOMPARE(alert.informativeText, QString::fromLocal8Bit(std::strerror(EFBIG)));
    }
    // The old document has to survive byte for byte, so the new bytes may not go straight into it.
    QCOMPARE(readAll(path), before);
    // The only name in the folder: a temporary file left behind by the failed save would show up
    // here.
    QCOMPARE(QDir(f.dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("talk.orvale")});
    // The edit stays marked as unsaved and the location stays set, which is what lets the user try
    // again.
    QVERIFY(f.service->script().hasUnsavedChanges());
    QCOMPARE(f.service->script().savedPages(), QStringList{QStringLiteral("the old text")});
    QCOMPARE(f.service->script().currentFileURL(), location);

    // Room again: the same save writes.
    QVERIFY(f.service->documents().saveFile(location));
    QCOMPARE(fileContents(path), QJsonArray::fromStringList(edited));
    QVERIFY(!f.service->script().hasUnsavedChanges());
}

namespace {

// One page of paragraphs at the paragraph cap whose document takes exactly `bytes`.
QString pageOfDocumentBytes(qint64 bytes)
{
    // Four bytes go to the brackets and quotes, so bytes must be at least 4. A full paragraph
    // costs cap + 2, as its line end takes two bytes in the file. With a cap of 50,000 and 100,006
    // bytes, left starts at 100,002, one round takes 50,002, and the remaining 50,000 characters
    // form the last paragraph.
    const qint64 cap = DocumentManager::maxParagraphCharacters;
    QString page;
    qint64 left = bytes - 4; // [""]
    while (left > cap) {
        page += QString(int(cap), QLatin1Char('a')) + QLatin1Char('\n');
        left -= cap + 2; // the line end is written escaped
    }
    // At most cap characters are left here, so the last paragraph keeps the cap too and needs no
    // line end.
    return page + QString(int(left), QLatin1Char('a'));
}

} // namespace

void DocumentsTest::saveRefusesWhatOpenRefuses_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("reason");
    const QString atCap(int(DocumentManager::maxParagraphCharacters), QLatin1Char('a'));
    // An empty reason means that the save has to succeed: this document is at both caps and over
    // neither.
    QTest::newRow("at the caps") << pageOfDocumentBytes(DocumentManager::maxDocumentBytes) << QString();
    // The short line comes first, so the paragraph that is too long is not the one at the start of
    // the page.
    QTest::newRow("a paragraph one character over")
        << QStringLiteral("short\n") + atCap + QLatin1Char('a')
        << QStringLiteral("a paragraph is longer than 50,000 characters.");
    QTest::newRow("a control character")
        << QStringLiteral("typed") + QChar(0x07) + QStringLiteral("text")
        << QStringLiteral("a page holds a control character other than tab or a line end.");
    // Differs from the first row by a single byte, with all paragraphs within their cap, so the
    // size is the only thing to refuse.
    QTest::newRow("one byte over the size cap") << pageOfDocumentBytes(DocumentManager::maxDocumentBytes + 1)
                                                << QStringLiteral("it is larger than 2 MB.");
}

void DocumentsTest::saveRefusesWhatOpenRefuses()
{
    QFETCH(QString, page);
    QFETCH(QString, reason);
    ServiceFixture f;
    const QString path = f.dir.filePath(QStringLiteral("talk.orvale"));
    writeFile(path, "[\"the old text\"]");
    const QByteArray before = readAll(path);
    const QUrl location = QUrl::fromLocalFile(path);
    f.service->documents().openFile(location);
    const QStringList edited{page};
    f.service->script().setPages(edited);

    // What was saved at the limit must open again, in a service that knows nothing of the first
    // one.
    if (reason.isEmpty()) {
        QVERIFY(f.service->documents().saveFile(location));
        QVERIFY(f.prompts->alerts.isEmpty());
        ServiceFixture other;
        other.service->documents().openFile(location);
        QVERIFY(other.prompts->alerts.isEmpty());
        QCOMPARE(other.service->script().pages(), edited);
        return;
    }
    // Makes the question choose Save, so that it runs into the same refusal as the direct call.
    f.prompts->unsavedAnswer = Prompts::UnsavedAnswer::save;
    QVERIFY(!f.service->documents().saveFile(location));
    // Quit's question: Save is refused, so the program stays.
    QVERIFY(!f.service->documents().confirmUnsavedChanges());
    QCOMPARE(f.prompts->alerts.size(), 2);
    for (const FakePrompts::Alert& alert : f.prompts->alerts) {
        QCOMPARE(alert.message, QStringLiteral("Failed to save file"));
        // Reason is the end of a sentence that the messages for saving and for opening share; only
        // their beginnings differ.
        QCOMPARE(alert.informativeText, QStringLiteral("The file couldn't be saved because ") + reason);
    }
    QCOMPARE(readAll(path), before);
    QCOMPARE(QDir(f.dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("talk.orvale")});
    QVERIFY(f.service->script().hasUnsavedChanges());
    QCOMPARE(f.service->script().savedPages(), QStringList{QStringLiteral("the old text")});
    QCOMPARE(f.service->script().currentFileURL(), location);

    // The reader gives the same reason for such a file.
    writeFile(path, DocumentFormat::encode(edited));
    ServiceFixture other;
    other.service->documents().openFile(location);
    QCOMPARE(other.prompts->alerts.size(), 1);
    QCOMPARE(other.prompts->alerts[0].informativeText,
             QStringLiteral("The file couldn't be opened because ") + reason);
}

void DocumentsTest::saveAsProposesTheDocumentsName()
{
    ServiceFixture f;
    f.service->script().setPages({QStringLiteral("text")});
    // No location has been set for the panel, which counts as dismissing it: the proposed name is
    // recorded, but nothing is written and the text stays unsaved.
    f.service->documents().saveFileAs();
    QCOMPARE(f.prompts->asked, QStringList{QStringLiteral("save:Untitled.orvale")});
    QVERIFY(f.service->script().hasUnsavedChanges());

    const QString path = f.dir.filePath(QStringLiteral("Q3.final.orvale"));
    f.prompts->saveLocation = path;
    f.service->documents().saveFileAs();
    QCOMPARE(f.service->script().currentFileURL(), QUrl::fromLocalFile(path));
    // A named document proposes its own name.
    f.service->documents().saveFileAs();
    QCOMPARE(f.prompts->asked.last(), QStringLiteral("save:Q3.final.orvale"));

    // So does one that was opened; an imported script has no name of its own.
    const QString opened = f.dir.filePath(QStringLiteral("Opened Talk.ORVALE"));
    writeFile(opened, "[\"a page\"]");
    f.service->documents().openFile(QUrl::fromLocalFile(opened));
    // The answer of the panel is unchanged, so this moves the document to Q3.final.orvale. The
    // proposal was made before that and still shows the opened name.
    f.service->documents().saveFileAs();
    QCOMPARE(f.prompts->asked.last(), QStringLiteral("save:Opened Talk.ORVALE"));
    // Leaves the script without a location, the state an import ends in, so the proposal falls
    // back to Untitled.
    f.service->script().replaceDocument({QStringLiteral("notes")}, QUrl());
    f.service->documents().saveFileAs();
    QCOMPARE(f.prompts->asked.last(), QStringLiteral("save:Untitled.orvale"));
}

void DocumentsTest::savedNamesEndInTheDocumentExtension_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::newRow("no extension") << QStringLiteral("talk") << QStringLiteral("talk.orvale");
    // The part behind the last dot is not taken for an extension to be replaced. Whatever does not
    // end in .orvale gets it appended, so Q3.final becomes Q3.final.orvale.
    QTest::newRow("a dot in the name") << QStringLiteral("Q3.final") << QStringLiteral("Q3.final.orvale");
    QTest::newRow("another extension") << QStringLiteral("notes.txt") << QStringLiteral("notes.txt.orvale");
    QTest::newRow("already so") << QStringLiteral("talk.orvale") << QStringLiteral("talk.orvale");
    // The comparison ignores case and the name stays as typed; appending would give
    // TALK.ORVALE.orvale.
    QTest::newRow("in capitals") << QStringLiteral("TALK.ORVALE") << QStringLiteral("TALK.ORVALE");
    QTest::newRow("mixed case") << QStringLiteral("talk.Orvale") << QStringLiteral("talk.Orvale");
}

void DocumentsTest::savedNamesEndInTheDocumentExtension()
{
    QFETCH(QString, typed);
    QFETCH(QString, written);
    // Save As and the Save of the unsaved-changes question use the same panel.
    for (const bool fromQuestion : {false, true}) {
        // A new fixture for each way, so the file that one way wrote cannot satisfy the checks of
        // the other.
        ServiceFixture f;
        f.service->script().setPages({QStringLiteral("text")});
        f.prompts->saveLocation = f.dir.filePath(typed);
        f.prompts->unsavedAnswer = Prompts::UnsavedAnswer::save;
        if (fromQuestion)
            QVERIFY(f.service->documents().confirmUnsavedChanges());
        else
            f.service->documents().saveFileAs();
        // The location has to be the name that was really written, or the next save would go to a
        // different file.
        QCOMPARE(f.service->script().currentFileURL(), QUrl::fromLocalFile(f.dir.filePath(written)));
        QVERIFY(QFileInfo(f.dir.filePath(written)).isFile());
        // Only where the two names differ: the typed one must not exist beside the completed one.
        if (typed != written)
            QVERIFY(!QFileInfo::exists(f.dir.filePath(typed)));
    }
}

void DocumentsTest::panelsStartInTheDocumentsFolder_data()
{
    QTest::addColumn<QString>("document"); // "" = none, else a path under the test's folder
    QTest::addColumn<bool>("inItsFolder");
    QTest::newRow("no document") << QString() << false;
    QTest::newRow("a saved document") << QStringLiteral("talks/q3.orvale") << true;
    QTest::newRow("a document whose folder is gone") << QStringLiteral("gone/q3.orvale") << false;
}

void DocumentsTest::panelsStartInTheDocumentsFolder()
{
    QFETCH(QString, document);
    QFETCH(bool, inItsFolder);
    ServiceFixture f;
    QString folder;
    if (!document.isEmpty()) {
        const QString path = f.dir.filePath(document);
        folder = QFileInfo(path).absolutePath();
        QVERIFY(QDir().mkpath(folder));
        // The save makes the path the current document, which is where the panels take their
        // folder from.
        QVERIFY(f.service->documents().saveFile(QUrl::fromLocalFile(path)));
        // Removed after the save, so the document keeps a location whose folder no longer exists.
        if (!inItsFolder)
            QVERIFY(QDir(folder).removeRecursively());
    }
    if (!inItsFolder) {
        // Never the working directory: the user's documents folder, or home without one.
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // writableLocation gives a path even when there is no such folder, so its existence is
        // checked before it is expected.
        folder = QFileInfo(documents).isDir() ? documents : QDir::homePath();
        // If the test ran from the expected folder, the comparison below could not tell it from
        // the working directory.
        QVERIFY(QDir::currentPath() != folder);
    }
    f.service->documents().saveFileAs();
    f.service->documents().openDocument();
    // One entry from the save panel and one from the open panel; both have to start in the same
    // place.
    QCOMPARE(f.prompts->folders, (QStringList{folder, folder}));
}

void DocumentsTest::savedAndOpenedDocumentsAreRecent()
{
    ServiceFixture f;
    const QString dataHome = f.dir.filePath(QStringLiteral("data"));
    const QByteArray before = qgetenv("XDG_DATA_HOME");
    // The list of recent files lies in the data folder, so this keeps the test's entries out of
    // the user's own list.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
    const QString list = dataHome + QStringLiteral("/recently-used.xbel");
    // The list holds encoded addresses, so the path is encoded before the search: saved
    // talk.orvale is found as saved%20talk.orvale.
    auto listed = [&list](const QString& path) {
        QFile file(list);
        return file.open(QIODevice::ReadOnly) &&
               file.readAll().contains(QUrl::fromLocalFile(path).toEncoded());
    };

    const QString saved = f.dir.filePath(QStringLiteral("saved talk.orvale"));
    f.service->script().setPages({QStringLiteral("text")});
    QVERIFY(f.service->documents().saveFile(QUrl::fromLocalFile(saved)));
    QVERIFY(listed(saved));

    const QString opened = f.dir.filePath(QStringLiteral("opened.orvale"));
    writeFile(opened, "[\"opened\"]");
    f.service->documents().openFile(QUrl::fromLocalFile(opened));
    QVERIFY(listed(opened));
    // Adding an entry has to keep those already in the list.
    QVERIFY(listed(saved));

    // Only documents that were read or written.
    const QString broken = f.dir.filePath(QStringLiteral("broken.orvale"));
    // An object where an array is expected, so the open fails and must leave no entry.
    writeFile(broken, "{}");
    f.service->documents().openFile(QUrl::fromLocalFile(broken));
    QVERIFY(!listed(broken));

    // A list that cannot be written costs the save nothing.
    QVERIFY(QFile::remove(list));
    // A folder now has the list's name, so the list can be neither read nor replaced.
    QVERIFY(QDir().mkdir(list));
    QVERIFY(f.service->documents().saveFile(QUrl::fromLocalFile(saved)));
    QVERIFY(!f.service->script().hasUnsavedChanges());
    // The XDG rules treat an empty value like a variable that is not set, so this also suits an
    // environment that had none.
    qputenv("XDG_DATA_HOME", before);
}

void DocumentsTest::question_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("hasFile");
    QTest::addColumn<QString>("saveLocation"); // "-" = panel dismissed, "dir" = unwritable
    QTest::addColumn<bool>("goesOn");
    QTest::addColumn<QStringList>("asked");
    // Whether the edit ends up saved. It differs from goesOn only for discard, which goes on
    // without writing.
    QTest::addColumn<bool>("written");
    using A = Prompts::UnsavedAnswer;
    const QString q = QStringLiteral("unsaved");
    const QString panel = QStringLiteral("save:Untitled.orvale");
    QTest::newRow("discard") << int(A::discard) << false << QString() << true << QStringList{q} << false;
    QTest::newRow("cancel") << int(A::cancel) << false << QString() << false << QStringList{q} << false;
    QTest::newRow("save to its file") << int(A::save) << true << QString() << true << QStringList{q} << true;
    QTest::newRow("save without file, panel dismissed")
        << int(A::save) << false << QStringLiteral("-") << false << QStringList{q, panel} << false;
    QTest::newRow("save without file, chosen")
        << int(A::save) << false << QStringLiteral("new.orvale") << true << QStringList{q, panel} << true;
    // The alert comes after the panel, and the answer is no: after a failed write the caller must
    // not go on and lose the text.
    QTest::newRow("save without file, write fails")
        << int(A::save) << false << QStringLiteral("dir") << false
        << QStringList{q, panel, QStringLiteral("alert")} << false;
}

void DocumentsTest::question()
{
    QFETCH(int, answer);
    QFETCH(bool, hasFile);
    QFETCH(QString, saveLocation);
    QFETCH(bool, goesOn);
    QFETCH(QStringList, asked);
    QFETCH(bool, written);
    ServiceFixture f;
    const QString own = f.dir.filePath(QStringLiteral("own.orvale"));
    if (hasFile) {
        f.service->script().setPages({QStringLiteral("first")});
        QVERIFY(f.service->documents().saveFile(QUrl::fromLocalFile(own)));
    }
    // Set after the save, so there are unsaved changes in every row, with or without a file.
    f.service->script().setPages({QStringLiteral("edited")});
    f.prompts->unsavedAnswer = Prompts::UnsavedAnswer(answer);
    if (saveLocation == QLatin1String("dir")) {
        // The name already has the document extension. Without it the save would append one and
        // write a new file beside the folder instead of failing.
        f.prompts->saveLocation = f.dir.filePath(QStringLiteral("folder.orvale"));
        QDir().mkdir(*f.prompts->saveLocation);
    } else if (!saveLocation.isEmpty() && saveLocation != QLatin1String("-")) {
        f.prompts->saveLocation = f.dir.filePath(saveLocation);
    }
    QCOMPARE(f.service->documents().confirmUnsavedChanges(), goesOn);
    QCOMPARE(f.prompts->asked, asked);
    // The question itself changes nothing about the script: after a discard the edit still counts
    // as unsaved, and dropping the pages is left to the caller.
    QCOMPARE(f.service->script().hasUnsavedChanges(), !written);
    QCOMPARE(f.service->script().pages(), QStringList{QStringLiteral("edited")});
}

void DocumentsTest::openCommandSavesBeforeThePanel()
{
    ServiceFixture f;
    f.service->script().setPages({QStringLiteral("edited")});
    f.prompts->unsavedAnswer = Prompts::UnsavedAnswer::save;
    // saveLocation is not set, so choosing Save leads to a panel that gives no name.
    f.service->documents().openDocument();
    // The save panel was dismissed: no open panel, the pages stay.
    QCOMPARE(f.prompts->asked,
             (QStringList{QStringLiteral("unsaved"), QStringLiteral("save:Untitled.orvale")}));
    QCOMPARE(f.service->script().pages(), QStringList{QStringLiteral("edited")});

    const QString other = f.dir.filePath(QStringLiteral("other.orvale"));
    writeFile(other, "[\"opened\"]");
    // Only the second round is to be compared below.
    f.prompts->asked.clear();
    f.prompts->saveLocation = f.dir.filePath(QStringLiteral("saved.orvale"));
    f.prompts->openLocation = other;
    f.service->documents().openDocument();
    // The order is the point: the old pages are on disk before the user is asked for the file that
    // replaces them.
    QCOMPARE(f.prompts->asked, (QStringList{QStringLiteral("unsaved"), QStringLiteral("save:Untitled.orvale"),
                                            QStringLiteral("open")}));
    QCOMPARE(f.service->script().pages(), QStringList{QStringLiteral("opened")});
    QVERIFY(QFile::exists(*f.prompts->saveLocation));
}

void DocumentsTest::keynoteIsExplained_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("lower case") << QStringLiteral("deck.key");
    QTest::newRow("capitals") << QStringLiteral("deck.KEY");
}

void DocumentsTest::keynoteIsExplained()
{
    QFETCH(QString, name);
    ServiceFixture f;
    f.service->script().setPages({QStringLiteral("mine")});
    // With the saved copy equal to the pages nothing is unsaved, so no question comes before the
    // open panel.
    f.service->script().setSavedPages({QStringLiteral("mine")});
    // No such file is created, so the explanation has to come from the name alone, whatever its
    // case.
    f.prompts->openLocation = f.dir.filePath(name);
    f.service->documents().openDocument();
    QCOMPARE(f.prompts->alerts.size(), 1);
    // Shown as information and not as a failure, since the user can go on by exporting the
    // presentation.
    QCOMPARE(f.prompts->alerts[0].style, Prompts::AlertStyle::informational);
    QCOMPARE(f.prompts->alerts[0].message, QStringLiteral("Keynote files can't be imported directly"));
    QCOMPARE(f.prompts->alerts[0].informativeText,
             QStringLiteral("Please export your Keynote presentation as PowerPoint (.pptx) first:\n\n"
                            "In Keynote: File \u2192 Export To \u2192 PowerPoint"));
    QCOMPARE(f.service->script().pages(), QStringList{QStringLiteral("mine")});
}

void DocumentsTest::importReplacesPagesAsSaved()
{
    ServiceFixture f;
    const QString path = f.dir.filePath(QStringLiteral("previous.orvale"));
    writeFile(path, "[\"a\",\"b\"]");
    f.service->documents().openFile(QUrl::fromLocalFile(path));
    // Position and read mark of the old document; the import has to reset both.
    f.service->script().setCurrentPageIndex(1);
    f.service->script().setReadPages({1});
    // openDocument takes presentations too and passes a .pptx on to the import.
    f.prompts->openLocation =
        presentation(f.dir.path(), {QStringLiteral("first note"), QStringLiteral("second")});
    f.service->documents().openDocument();
    // openDocument returns before the notes are read, so the pages change only once the event loop
    // runs.
    QTRY_COMPARE(f.service->script().pages(),
                 (QStringList{QStringLiteral("first note"), QStringLiteral("second")}));
    QCOMPARE(f.service->script().savedPages(), f.service->script().pages());
    QCOMPARE(f.service->script().currentPageIndex(), 0);
    QVERIFY(f.service->script().readPages().isEmpty());
    // The import must let go of previous.orvale, or the next save would overwrite that document
    // with the notes.
    QVERIFY(f.service->script().currentFileURL().isEmpty());
    // Closing asks nothing; saving asks for a file.
    QVERIFY(f.service->documents().confirmUnsavedChanges());
    QCOMPARE(f.prompts->asked, QStringList{QStringLiteral("open")});
}

void DocumentsTest::importFailureKeepsPages()
{
    ServiceFixture f;
    f.service->script().setPages({QStringLiteral("mine")});
    f.service->script().setSavedPages({QStringLiteral("mine")});
    const QString path = f.dir.filePath(QStringLiteral("broken.pptx"));
    writeFile(path, "not a zip");
    f.service->documents().importPresentation(QUrl::fromLocalFile(path));
    // The failure is found on the worker as well, so the alert arrives later than the call
    // returns.
    QTRY_COMPARE(f.prompts->alerts.size(), 1);
    QCOMPARE(f.prompts->alerts[0].message, QStringLiteral("Import Error"));
    QCOMPARE(f.prompts->alerts[0].informativeText,
             QStringLiteral("Failed to extract notes: Could not unzip PPTX file."));
    QCOMPARE(f.service->script().pages(), QStringList{QStringLiteral("mine")});
}

void DocumentsTest::importAfterEditsAsksAgain()
{
    ServiceFixture f;
    const QString path = presentation(f.dir.path(), {QStringLiteral("note")});
    // The result is applied by this thread's event loop, which first runs in QTRY_COMPARE below.
    // The edit in between therefore comes before it, however quickly the worker is done.
    f.service->documents().importPresentation(QUrl::fromLocalFile(path));
    // Typed while the notes are read, before the result arrives on the main thread.
    f.service->script().setPages({QStringLiteral("typed meanwhile")});
    f.prompts->unsavedAnswer = Prompts::UnsavedAnswer::cancel;
    // The notes would replace text that was typed after the import began, so the question is asked
    // when the result arrives; cancel drops the notes.
    QTRY_COMPARE(f.prompts->asked, QStringList{QStringLiteral("unsaved")});
    QCOMPARE(f.service->script().pages(), QStringList{QStringLiteral("typed meanwhile")});

    f.prompts->unsavedAnswer = Prompts::UnsavedAnswer::discard;
    f.service->documents().importPresentation(QUrl::fromLocalFile(path));
    f.service->script().setPages({QStringLiteral("typed again")});
    // With discard the notes win over the text typed meanwhile.
    QTRY_COMPARE(f.service->script().pages(), QStringList{QStringLiteral("note")});
}

void DocumentsTest::directorSessionNeverReachesTheDocument()
{
    ServiceFixture f;
    f.settings.setListeningMode(ListeningMode::classic);
    const QString path = f.dir.filePath(QStringLiteral("mine.orvale"));
    f.service->script().setPages({QStringLiteral("my page"), QStringLiteral("my second page")});
    QVERIFY(f.service->documents().saveFile(QUrl::fromLocalFile(path)));
    // An edit that is not yet saved when the session begins, so that the saves below have
    // something to write.
    f.service->script().setPages({QStringLiteral("my page, edited"), QStringLiteral("my second page")});

    f.service->startDirectorReading(QStringLiteral("The director's text"));
    QVERIFY(f.service->directorIsReading());
    QCOMPARE(f.overlay->shown.last(), QStringLiteral("The director's text"));
    // Save, and the question that Quit asks, write the user's pages, never the director's.
    f.prompts->unsavedAnswer = Prompts::UnsavedAnswer::save;
    // The document has a location, so Save writes there without a panel; the list below shows the
    // question as the only prompt.
    QVERIFY(f.service->documents().confirmUnsavedChanges());
    QCOMPARE(f.prompts->asked, QStringList{QStringLiteral("unsaved")});
    QCOMPARE(fileContents(path),
             QJsonArray({QStringLiteral("my page, edited"), QStringLiteral("my second page")}));
    QVERIFY(f.service->documents().saveFile(QUrl::fromLocalFile(path)));
    // Two pages are the user's script; the director's text would be a single one.
    QCOMPARE(fileContents(path).size(), 2);
    QVERIFY(!f.service->script().hasUnsavedChanges());

    // Nothing the user wrote is lost when the session ends.
    f.overlay->dismiss();
    // Dismissing the overlay does not end the session within the call, so its end is waited for.
    QTRY_VERIFY(!f.service->directorSession());
    // The pages from before the session are back, together with their saved state, so the user is
    // not asked about changes that were never made.
    QCOMPARE(f.service->script().pages(),
             (QStringList{QStringLiteral("my page, edited"), QStringLiteral("my second page")}));
    QVERIFY(!f.service->script().hasUnsavedChanges());
}

void DocumentsTest::documentOpenedDuringASessionStays()
{
    ServiceFixture f;
    f.settings.setListeningMode(ListeningMode::classic);
    f.service->script().setPages({QStringLiteral("the old script")});
    const QString other = f.dir.filePath(QStringLiteral("other.orvale"));
    writeFile(other, "[\"the new document\"]");
    // Built before the session starts, and used in the second half.
    const QString talk = presentation(f.dir.path(), {QStringLiteral("imported note")});

    f.service->startDirectorReading(QStringLiteral("The director's text"));
    f.service->documents().openFile(QUrl::fromLocalFile(other));
    f.overlay->dismiss();
    QTRY_VERIFY(!f.service->directorSession());
    // At its end the session must not bring back the script it found at its start, because a newer
    // document has taken that place.
    QCOMPARE(f.service->script().pages(), QStringList{QStringLiteral("the new document")});
    QCOMPARE(f.service->script().currentFileURL(), QUrl::fromLocalFile(other));
    QVERIFY(!f.service->script().hasUnsavedChanges());
    // A save now must write the new document to its own file; the director's text or the old
    // script would destroy it.
    QVERIFY(f.service->documents().saveFile(f.service->script().currentFileURL()));
    QCOMPARE(fileContents(other), QJsonArray({QStringLiteral("the new document")}));

    // The same for a presentation imported while the director reads.
    f.service->startDirectorReading(QStringLiteral("The director's text"));
    f.service->documents().importPresentation(QUrl::fromLocalFile(talk));
    // The import lands while the session is still running, and the notes have to be the script's
    // pages from then on.
    QTRY_COMPARE(f.service->script().pages(), QStringList{QStringLiteral("imported note")});
    f.overlay->dismiss();
    QTRY_VERIFY(!f.service->directorSession());
    QCOMPARE(f.service->script().pages(), QStringList{QStringLiteral("imported note")});
    // Imported notes have no file, and the end of the session must not bring back the location of
    // other.orvale.
    QVERIFY(f.service->script().currentFileURL().isEmpty());
}

QTEST_MAIN(DocumentsTest)
#include "tst_documents.moc"
