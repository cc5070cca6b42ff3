/*
 * Drops files on the window and checks what becomes of the script: the notes of a PowerPoint deck
 * replace its pages, while a file that can't be imported ends in an alert and leaves them alone.
 * The helpers write files to a temporary folder, wrap their paths as a file manager does and send
 * the drag events to the editor. A drop is accepted at once but its result may come later, so the
 * tests wait for it before they check the rest. FakePrompts answers the question about unsaved
 * pages and records what was asked, which shows whether the user would have been disturbed.
 */
#include "WindowFixture.h"
#include "app/NotesFixtures.h"
#include "app/ServiceFixtures.h"
#include "orvale/window/EditorPane.h"
#include "orvale/window/HighlightingTextEditor.h"
#include "orvale/window/PresentationDrop.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageBox>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

namespace {

// Writes a deck whose notes slides hold these texts (an empty text leaves the slide without notes).
QString writeDeck(const QTemporaryDir& dir, const QString& name, const QStringList& slideNotes)
{
    // The number in a file name is the slide's place in the list, counted from 1, and skipped
    // slides leave a gap: {"", "x"} writes only notesSlide2.xml.
    ZipWriter zip = presentationSkeleton();
    for (qsizetype i = 0; i < slideNotes.size(); ++i) {
        if (slideNotes[i].isEmpty())
            continue;
        zip.addFile(QStringLiteral("ppt/notesSlides/notesSlide%1.xml").arg(i + 1),
                    notesSlideXml(paragraph(slideNotes[i]), QString::number(i + 1)));
    }
    const QString path = dir.filePath(name);
    QFile file(path);
    // An empty path means that the deck couldn't be written. On success the file is closed when
    // the function returns, so a drop finds it complete.
    if (!file.open(QIODevice::WriteOnly) || file.write(zip.bytes()) < 0)
        return {};
    return path;
}

// What a file manager puts on a drag of files: text/uri-list, one address a line.
std::unique_ptr<QMimeData> fileManagerDrag(const QStringList& paths)
{
    // The bytes are set by hand instead of with setUrls(), so the window has to parse what a
    // desktop really sends. Each address is percent-encoded and ends in CRLF, the line end of
    // text/uri-list.
    auto data = std::make_unique<QMimeData>();
    QByteArray list;
    for (const QString& path : paths)
        list += QUrl::fromLocalFile(path).toEncoded() + "\r\n";
    data->setData(QStringLiteral("text/uri-list"), list);
    data->setData(QStringLiteral("x-special/gnome-copied-files"), "copy\n" + list);
    return data;
}

// Drags `data` over the editor and drops it; true when the drop was taken.
bool dropOnEditor(ContentView& window, const QMimeData& data)
{
    // The events go to the viewport, where a scroll area gets its drags. The enter event must come
    // first, because Qt passes the move and the drop on to the widget that accepted it. Callers
    // pass data that dies at the end of their statement, so the drop handler must take the paths
    // out before it returns.
    QWidget* target = window.editorPane()->editor()->viewport();
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

// Starts with pages equal to the saved pages, so there is nothing unsaved and a drop has no reason
// to ask. A test that wants the question sets other pages first. The prompts are shared with the
// service, so a test can set the answer and read the record.
struct DropFixture : WindowFixture {
    DropFixture()
    {
        service.documents().setPrompts(prompts);
        service.script().setPages({QStringLiteral("My own script")});
        service.script().setSavedPages({QStringLiteral("My own script")});
        window->show();
    }
    std::shared_ptr<FakePrompts> prompts = std::make_shared<FakePrompts>();
    // Deletes the folder with all decks and documents at the end of the test.
    QTemporaryDir files;
};

} // namespace

class PresentationDropTest : public QObject {
    Q_OBJECT
private slots:
    void sortsByExtension_data();
    void sortsByExtension();
    void refusalsAskNothing_data();
    void refusalsAskNothing();
    void importsTheNotesOfTheFirstDeck();
    void unsavedPagesAskFirst();
    void saveWritesTheOldPagesBeforeTheImport();
    void failedImportKeepsThePages();
    void dropsThatCarryNoFileAreNotTaken();
    void twoDropsEachApplyTheirResult();
};

void PresentationDropTest::sortsByExtension_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("kind");
    using Kind = PresentationDrop::DroppedFileKind;
    // The kinds are passed as int and cast back to one type for the comparison.
    QTest::newRow("pptx") << "file:///tmp/talk.pptx" << int(Kind::presentation);
    QTest::newRow("pptx in capitals") << "file:///tmp/TALK.PPTX" << int(Kind::presentation);
    QTest::newRow("keynote") << "file:///tmp/talk.key" << int(Kind::keynote);
    QTest::newRow("keynote in capitals") << "file:///tmp/TALK.KEY" << int(Kind::keynote);
    QTest::newRow("text document") << "file:///tmp/notes.txt" << int(Kind::unsupported);
    QTest::newRow("no extension") << "file:///tmp/talk" << int(Kind::unsupported);
    // The right extension isn't enough: the address must also be a local file.
    QTest::newRow("pptx on a web server") << "https://example.com/talk.pptx" << int(Kind::unsupported);
}

void PresentationDropTest::sortsByExtension()
{
    QFETCH(QString, address);
    QFETCH(int, kind);
    QCOMPARE(int(PresentationDrop::sortDroppedFile(QUrl(address))), kind);
    // No address at all is a kind of its own, apart from an unsupported file.
    QCOMPARE(PresentationDrop::sortDroppedFile(std::nullopt), PresentationDrop::DroppedFileKind::none);
}

void PresentationDropTest::refusalsAskNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    // Keynote files get their own title and advice, since the user can still export them; the
    // other refusals share one message.
    const QString keynote = QStringLiteral("Keynote files can't be imported directly. Please export your "
                                           "Keynote presentation as PowerPoint (.pptx) "
                                           "first, then drop the exported file here.");
    const QString unsupported = QStringLiteral("Unsupported file. Drop a PowerPoint (.pptx) file.");
    QTest::newRow("keynote") << "talk.key"
                             << "Conversion Required" << keynote;
    QTest::newRow("keynote in capitals") << "TALK.KEY"
                                         << "Conversion Required" << keynote;
    QTest::newRow("text document") << "notes.txt"
                                   << "Import Error" << unsupported;
    QTest::newRow("no extension") << "README"
                                  << "Import Error" << unsupported;
    // The slash at the end makes the test create a folder instead of a file. Its name looks like a
    // deck, but it must be refused like any other unsupported item.
    QTest::newRow("folder named like a deck") << "folder.pptx/"
                                              << "Import Error" << unsupported;
}

void PresentationDropTest::refusalsAskNothing()
{
    QFETCH(QString, name);
    QFETCH(QString, title);
    QFETCH(QString, message);
    DropFixture f;
    // With unsaved pages an import would have to ask. An empty record of prompts below therefore
    // proves that the refusal comes before the question.
    f.service.script().setPages({QStringLiteral("Unsaved edit")});
    const QString path = f.files.filePath(name);
    if (name.endsWith(QLatin1Char('/')))
        QVERIFY(QDir().mkpath(path));
    else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a presentation");
    }
    // Even a file that will be refused is accepted as a drop; the refusal is told by the alert.
    QVERIFY(dropOnEditor(*f.window, *fileManagerDrag({path})));
    QTRY_VERIFY(f.window->dropError().has_value());
    QCOMPARE(f.window->dropAlertTitle(), title);
    QCOMPARE(*f.window->dropError(), message);
    QCOMPARE(f.window->dropAlert()->text(), message);
    QVERIFY(f.prompts->asked.isEmpty());
    QCOMPARE(f.service.script().pages(), QStringList{QStringLiteral("Unsaved edit")});
    // The dropping state must end after a refusal too, not just after an import.
    QVERIFY(!f.window->isDroppingPresentation());
}

void PresentationDropTest::importsTheNotesOfTheFirstDeck()
{
    DropFixture f;
    // A read page and a file address are set beforehand, so that the checks below can see them
    // being cleared.
    f.service.script().setReadPages({0});
    f.service.script().setCurrentFileURL(
        QUrl::fromLocalFile(f.files.filePath(QStringLiteral("mine.orvale"))));
    // Five slides, of which only the second and fifth have notes. Slides without notes give no
    // empty pages, so the script ends with two pages.
    const QString first = writeDeck(f.files, QStringLiteral("first.pptx"),
                                    {QString(), QStringLiteral("Notes of slide two"), QString(), QString(),
                                     QStringLiteral("Notes of slide five")});
    const QString second = writeDeck(f.files, QStringLiteral("second.pptx"), {QStringLiteral("Second deck")});
    const QString third = writeDeck(f.files, QStringLiteral("third.pptx"), {QStringLiteral("Third deck")});
    QVERIFY(dropOnEditor(*f.window, *fileManagerDrag({first, second, third})));
    const QStringList notes{QStringLiteral("Notes of slide two"), QStringLiteral("Notes of slide five")};
    // Only this check waits. Those after it look once, so the saved pages, the index and the file
    // address must be in place when the new pages are seen.
    QTRY_COMPARE(f.service.script().pages(), notes);
    // The imported pages count as saved, so a second drop would not ask about them.
    QCOMPARE(f.service.script().savedPages(), notes);
    QCOMPARE(f.service.script().currentPageIndex(), 0);
    QVERIFY(f.service.script().readPages().isEmpty());
    // The new pages no longer belong to mine.orvale, the document that was open before.
    QVERIFY(f.service.script().currentFileURL().isEmpty());
    QVERIFY(!f.service.script().hasUnsavedChanges());
    QCOMPARE(f.window->editorPane()->editor()->toPlainText(), notes.first());
    QVERIFY(f.prompts->asked.isEmpty());
    QVERIFY(!f.window->dropError());
    // Only the first deck was read: nothing else lands later.
    QTest::qWait(200);
    QCOMPARE(f.service.script().pages(), notes);
}

void PresentationDropTest::unsavedPagesAskFirst()
{
    DropFixture f;
    f.service.script().setPages({QStringLiteral("Unsaved edit")});
    f.prompts->unsavedAnswer = Prompts::UnsavedAnswer::cancel;
    const QString deck = writeDeck(f.files, QStringLiteral("talk.pptx"), {QStringLiteral("Slide notes")});
    QVERIFY(dropOnEditor(*f.window, *fileManagerDrag({deck})));
    // Waits for the question, then leaves 200 ms in which an import that ignored the cancel would
    // show up.
    QTRY_COMPARE(f.prompts->asked, QStringList{QStringLiteral("unsaved")});
    QTest::qWait(200);
    QCOMPARE(f.service.script().pages(), QStringList{QStringLiteral("Unsaved edit")});
    // Cancelling is the user's choice and not an error, so no alert appears.
    QVERIFY(!f.window->dropError());

    // The same deck again, now with leave to discard: the refusal before must not block a later
    // drop.
    f.prompts->unsavedAnswer = Prompts::UnsavedAnswer::discard;
    QVERIFY(dropOnEditor(*f.window, *fileManagerDrag({deck})));
    QTRY_COMPARE(f.service.script().pages(), QStringList{QStringLiteral("Slide notes")});
}

void PresentationDropTest::saveWritesTheOldPagesBeforeTheImport()
{
    DropFixture f;
    const QString document = f.files.filePath(QStringLiteral("mine.orvale"));
    // With an address set, saving has a file to write to. The file doesn't exist yet, so whatever
    // is read from it below was written by this drop.
    f.service.script().setCurrentFileURL(QUrl::fromLocalFile(document));
    f.service.script().setPages({QStringLiteral("Edited before the drop")});
    f.prompts->unsavedAnswer = Prompts::UnsavedAnswer::save;
    const QString deck = writeDeck(f.files, QStringLiteral("talk.pptx"), {QStringLiteral("Slide notes")});
    QVERIFY(dropOnEditor(*f.window, *fileManagerDrag({deck})));
    QTRY_COMPARE(f.service.script().pages(), QStringList{QStringLiteral("Slide notes")});
    QFile file(document);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The document is a JSON array with one string a page. Finding the old text shows that the
    // save ran before the import replaced the pages.
    QCOMPARE(QJsonDocument::fromJson(file.readAll()).array().toVariantList(),
             QVariantList{QStringLiteral("Edited before the drop")});
}

void PresentationDropTest::failedImportKeepsThePages()
{
    DropFixture f;
    const QString keynote = f.files.filePath(QStringLiteral("talk.key"));
    // Creates an empty file; a Keynote file is refused without regard to its content.
    QFile(keynote).open(QIODevice::WriteOnly);
    QVERIFY(dropOnEditor(*f.window, *fileManagerDrag({keynote})));
    QTRY_COMPARE(f.window->dropAlertTitle(), QStringLiteral("Conversion Required"));
    // Closing the alert has to clear the error as well. Otherwise the next wait would end at once
    // on the old message and the comparison after it would fail.
    f.window->dropAlert()->close();

    // Both slides are without notes, so the deck is a readable archive with nothing to import.
    const QString withoutNotes = writeDeck(f.files, QStringLiteral("empty.pptx"), {QString(), QString()});
    QVERIFY(dropOnEditor(*f.window, *fileManagerDrag({withoutNotes})));
    QTRY_VERIFY(f.window->dropError().has_value());
    QCOMPARE(f.window->dropAlertTitle(), QStringLiteral("Import Error"));
    QCOMPARE(*f.window->dropError(), QStringLiteral("No presenter notes found in this presentation."));
    f.window->dropAlert()->close();

    const QString corrupt = f.files.filePath(QStringLiteral("corrupt.pptx"));
    QFile file(corrupt);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Begins with the signature of a ZIP entry, so the failure comes from unpacking and not from
    // the first bytes. The space after \x04 also ends the hex escape.
    file.write("PK\x03\x04 this is no archive");
    // Closed before the drop, so that the bytes are on disk when the import reads them.
    file.close();
    QVERIFY(dropOnEditor(*f.window, *fileManagerDrag({corrupt})));
    QTRY_VERIFY(f.window->dropError().has_value());
    QCOMPARE(*f.window->dropError(), QStringLiteral("Failed to extract notes: Could not unzip PPTX file."));
    QCOMPARE(f.service.script().pages(), QStringList{QStringLiteral("My own script")});
    // Import errors are shown in the window's own drop alert and don't go through the prompts.
    QVERIFY(f.prompts->alerts.isEmpty());
}

void PresentationDropTest::dropsThatCarryNoFileAreNotTaken()
{
    DropFixture f;
    QMimeData text;
    text.setText(QStringLiteral("dragged words"));
    QMimeData web;
    // This one does carry an address, but not that of a local file.
    web.setUrls({QUrl(QStringLiteral("https://example.com/talk.pptx"))});
    QWidget* pane = f.window->editorPane();
    for (const QMimeData* data : {&text, &web}) {
        QDropEvent drop(pane->rect().center(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        // Cleared by hand, so only a handler that takes the drop can set it.
        drop.setAccepted(false);
        QCoreApplication::sendEvent(pane, &drop);
        QVERIFY(!drop.isAccepted());
    }
    QTest::qWait(50);
    QVERIFY(!f.window->dropError());
    QCOMPARE(f.service.script().pages(), QStringList{QStringLiteral("My own script")});
}

void PresentationDropTest::twoDropsEachApplyTheirResult()
{
    DropFixture f;
    const QString first = writeDeck(f.files, QStringLiteral("first.pptx"), {QStringLiteral("First deck")});
    const QString second = writeDeck(f.files, QStringLiteral("second.pptx"), {QStringLiteral("Second deck")});
    // Made after the fixture has set its saved pages, so it counts only the changes that the two
    // drops cause.
    QSignalSpy saved(&f.service.script(), &ScriptModel::savedPagesChanged);
    QVERIFY(dropOnEditor(*f.window, *fileManagerDrag({first})));
    // Dropped without waiting for the first import, so both may be under way together.
    QVERIFY(dropOnEditor(*f.window, *fileManagerDrag({second})));
    QTRY_COMPARE(saved.count(), 2);
    const QStringList pages = f.service.script().pages();
    // The order in which the two imports finish isn't fixed, so either deck may be the last. The
    // pages and the saved pages must still come from the same one.
    QVERIFY(pages == QStringList{QStringLiteral("First deck")} ||
            pages == QStringList{QStringLiteral("Second deck")});
    QCOMPARE(f.service.script().savedPages(), pages);
    QVERIFY(f.prompts->asked.isEmpty());
}

QTEST_MAIN(PresentationDropTest)
#include "tst_presentationdrop.moc"
