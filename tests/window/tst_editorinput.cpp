/*
 * Feeds the editor pasted, dropped and typed input and checks which text it keeps, which edits it
 * reports and which it refuses. One helper gives a bare editor a check that applies the document
 * caps, and another opens the editor's protected paste and drop entry. The editor asks the check
 * about an edit: an empty answer lets it stand, a sentence refuses it and goes out with the
 * refusal signal. The last test takes the caps through the whole window, which shows the sentence
 * in a notice and names the page.
 */
#include "WindowFixture.h"

#include "orvale/app/ScriptModel.h"
#include "orvale/core/DocumentCaps.h"
#include "orvale/window/EditNotice.h"
#include "orvale/window/EditorPane.h"
#include "orvale/window/HighlightingTextEditor.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

// What the user hands the editor, by paste or drop, whatever it holds, and the caps of a document
// held at every edit as a field holds its maximum length.
class EditorInputTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void paste_data();
    void paste();
    void noDataInsertsNothing();
    void drop_data();
    void drop();
    void pastePastTheCapsIsRefused_data();
    void pastePastTheCapsIsRefused();
    void keystrokePastTheParagraphCapIsTakenBack();
    void joiningParagraphsPastTheCapIsTakenBack();
    void pageAlreadyPastTheCapCanBeShortened();
    void windowNamesTheCapAndThePage();
};

namespace {

// The editor with the document caps of a one-page document.
struct CappedEditor {
    // Installs the check before any text is set. Its answer is the sentence the tests later read
    // from editRefused.
    CappedEditor()
    {
        widget.resize(400, 300);
        widget.setEditCheck([](const DocumentCaps::Edit& edit) -> std::optional<QString> {
            // The document's size before the edit: what it takes beside this page plus the page as
            // it was. judgeEdit() needs it because the edit itself tells about one page alone.
            const qint64 bytes =
                DocumentCaps::bytesBesidePage({QString()}, 0) + DocumentCaps::pageBytes(edit.before);
            const std::optional<DocumentCaps::Cap> cap = DocumentCaps::judgeEdit(edit, bytes).passed;
            if (!cap)
                return std::nullopt;
            return DocumentCaps::describe(*cap);
        });
    }
    // The text comes in through updateInputs(), which is not an edit: it is not held to the caps
    // and leaves nothing to undo, so a test may begin past a cap. The caret is set afterwards
    // because its position refers to the new text.
    void set(const QString& text, qint64 caret)
    {
        widget.updateInputs(text, {}, {}, 0);
        QTextCursor cursor = widget.textCursor();
        cursor.setPosition(int(caret));
        widget.setTextCursor(cursor);
    }
    HighlightingTextEditor widget{QFont()};
};

// The editor's paste and drop entry, as the text control calls it.
class OpenEditor : public HighlightingTextEditor {
public:
    // Both functions are protected in Qt's editor. The using declarations below make them callable
    // from a test and change nothing in what they do.
    OpenEditor() : HighlightingTextEditor(QFont()) {}
    using HighlightingTextEditor::canInsertFromMimeData;
    using HighlightingTextEditor::insertFromMimeData;
};

QString paragraphOf(qint64 characters, char c = 'p')
{
    return QString(int(characters), QLatin1Char(c));
}

// Short paragraphs of ASCII letters that take `bytes` in a document: a line break is written
// in two.
QString textOfBytes(qint64 bytes)
{
    QString text;
    // For 2002 bytes one turn writes 999 letters and a break, 1001 bytes, and the last paragraph
    // takes the other 1001. Paragraphs stay far below their own cap, so such a text can run into
    // the size cap alone.
    while (bytes > 1001) {
        text += paragraphOf(999, 'f') + QLatin1Char('\n');
        bytes -= 1001;
    }
    return text + paragraphOf(bytes, 'f');
}

// The sentence as the check gives it, with no page named; the window puts its own words in front.
// The number is written out, so it has to change along with the constant.
const QString paragraphCap = QStringLiteral("a paragraph can't be longer than 50,000 characters.");

// The caller owns the result until it passes it to the clipboard, which then deletes it.
QMimeData* textData(const QString& text)
{
    auto* data = new QMimeData;
    data->setText(text);
    return data;
}

} // namespace

// Runs after each test row. The clipboard is shared by the whole process, so its contents would
// otherwise still be there for the next row.
void EditorInputTest::cleanup()
{
    QGuiApplication::clipboard()->clear();
}

// `kind` is "none", "image" or "html" to pick a format; any other value, the empty string
// included, is itself the text to paste. `held` is the text expected after a paste between "a" and
// "b".
void EditorInputTest::paste_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("held");
    // What a clipboard whose owner has quit offers: no format at all.
    QTest::newRow("no formats") << QStringLiteral("none") << QStringLiteral("ab");
    QTest::newRow("only an image") << QStringLiteral("image") << QStringLiteral("ab");
    QTest::newRow("only markup") << QStringLiteral("html") << QStringLiteral("ab");
    QTest::newRow("empty text") << QStringLiteral("") << QStringLiteral("ab");
    QTest::newRow("text") << QStringLiteral("text") << QStringLiteral("atextb");
    // "\r\n" becomes one line break and the lone "\r" another, so three lines come out and not
    // four.
    QTest::newRow("line ends of other programs")
        << QStringLiteral("1\r\n2\r3") << QStringLiteral("a1\n2\n3b");
    // The form feed, the NUL and U+0085 drop out while the tab stays. QStringLiteral takes its
    // length from the literal, so the NUL does not cut the text short.
    QTest::newRow("control characters a document may not hold")
        << QStringLiteral("p1\fp2\u0000\u0085\t.") << QStringLiteral("ap1p2\t.b");
    QTest::newRow("only control characters") << QStringLiteral("\u0001\u0002") << QStringLiteral("ab");
}

void EditorInputTest::paste()
{
    QFETCH(QString, kind);
    QFETCH(QString, held);
    auto* data = new QMimeData;
    if (kind == QLatin1String("image")) {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        data->setImageData(image);
    } else if (kind == QLatin1String("html")) {
        data->setHtml(QStringLiteral("<b>bold</b>"));
    } else if (kind != QLatin1String("none")) {
        data->setText(kind);
    }
    QGuiApplication::clipboard()->setMimeData(data);
    CappedEditor e;
    e.set(QStringLiteral("ab"), 1);
    QSignalSpy edits(&e.widget, &HighlightingTextEditor::textEdited);
    e.widget.setFocus();
    QTest::keyClick(&e.widget, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(e.widget.text(), held);
    // A paste that changes nothing must not report an edit, and one that is taken reports a single
    // edit even when it brings several lines.
    QCOMPARE(edits.count(), held == QLatin1String("ab") ? 0 : 1);
}

void EditorInputTest::noDataInsertsNothing()
{
    OpenEditor editor;
    editor.updateInputs(QStringLiteral("ab"), {}, {}, 0);
    QVERIFY(!editor.canInsertFromMimeData(nullptr));
    // The insert is called although the question before it was answered with no, so it has to cope
    // with a null pointer, and below with data of no format, by itself.
    editor.insertFromMimeData(nullptr);
    QMimeData empty;
    QVERIFY(!editor.canInsertFromMimeData(&empty));
    editor.insertFromMimeData(&empty);
    QCOMPARE(editor.text(), QStringLiteral("ab"));
}

void EditorInputTest::drop_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("held");
    QTest::newRow("text") << QStringLiteral("dropped") << QStringLiteral("abdropped");
    QTest::newRow("no formats") << QStringLiteral("none") << QStringLiteral("ab");
    QTest::newRow("only an image") << QStringLiteral("image") << QStringLiteral("ab");
    // These 50,000 characters are within the cap on their own; behind "ab" they would make a
    // paragraph of 50,002.
    QTest::newRow("a paragraph past the cap")
        << paragraphOf(DocumentCaps::maxParagraphCharacters) << QStringLiteral("ab");
}

void EditorInputTest::drop()
{
    QFETCH(QString, kind);
    QFETCH(QString, held);
    QMimeData data;
    if (kind == QLatin1String("image")) {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::blue);
        data.setImageData(image);
    } else if (kind != QLatin1String("none")) {
        data.setText(kind);
    }
    CappedEditor e;
    // The caret is at 0 but the text is expected behind "ab", so the row shows that the drop point
    // decides and not the caret.
    e.set(QStringLiteral("ab"), 0);
    e.widget.show();
    // The drop point is worked out from the viewport's size, so the window has to be on screen
    // first.
    QVERIFY(QTest::qWaitForWindowExposed(&e.widget));
    QSignalSpy refused(&e.widget, &HighlightingTextEditor::editRefused);
    // Dropped after the text, in the empty room below it.
    QWidget* viewport = e.widget.viewport();
    const QPointF at(viewport->width() - 5, viewport->height() - 5);
    // Enter and move come before the drop, as in a real drag. `data` can live on the stack because
    // sendEvent() returns after the event has been handled.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &move);
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &dropped);
    QCOMPARE(e.widget.text(), held);
    // The length tells the oversized row from the others. Data without text is passed over with no
    // refusal.
    QCOMPARE(refused.count(), kind.size() > 100 ? 1 : 0);
}

void EditorInputTest::pastePastTheCapsIsRefused_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("refusal");
    const qint64 cap = DocumentCaps::maxParagraphCharacters;
    // The pasted text joins the page's last paragraph: 49,990 + 10 = 50,000 is still allowed, and
    // 49,990 + 11 in the next row is not.
    QTest::newRow("up to the paragraph cap") << paragraphOf(cap - 10) << paragraphOf(10, 'x') << QString();
    QTest::newRow("one past the paragraph cap")
        << paragraphOf(cap - 10) << paragraphOf(11, 'x') << paragraphCap;
    // Two paragraphs pass the cap here, "short" with 50,000 characters behind it and the one of
    // 50,001, yet a single refusal is expected.
    QTest::newRow("long paragraphs of its own")
        << QStringLiteral("short") << paragraphOf(cap, 'x') + QLatin1Char('\n') + paragraphOf(cap + 1, 'y')
        << paragraphCap;
    // The leading line break ends the old paragraph at 49,990, so the new one may have the full
    // 50,000.
    QTest::newRow("new paragraphs keep it under")
        << paragraphOf(cap - 10) << QStringLiteral("\n") + paragraphOf(cap, 'x') << QString();
    // A huge text, in paragraphs short enough, and in bytes one past the size cap ("" and a
    // paragraph break in each line: every character here is a byte).
    QString huge;
    while (huge.size() < 3 * 1024 * 1024)
        huge += paragraphOf(999, 'h') + QLatin1Char('\n');
    QTest::newRow("a huge text") << QString() << huge
                                 << QStringLiteral("a document can't be larger than 2 MB.");
    // What the cap leaves for text once an empty one-page document is counted, so the two rows
    // below meet the cap exactly and pass it by one byte.
    const qint64 room = DocumentCaps::maxDocumentBytes - DocumentCaps::documentBytes({QString()});
    QTest::newRow("up to the size cap") << QString() << textOfBytes(room) << QString();
    QTest::newRow("one byte past the size cap")
        << QString() << textOfBytes(room + 1) << QStringLiteral("a document can't be larger than 2 MB.");
}

void EditorInputTest::pastePastTheCapsIsRefused()
{
    QFETCH(QString, page);
    QFETCH(QString, pasted);
    QFETCH(QString, refusal);
    QGuiApplication::clipboard()->setMimeData(textData(pasted));
    CappedEditor e;
    e.set(page, page.size());
    QSignalSpy edits(&e.widget, &HighlightingTextEditor::textEdited);
    QSignalSpy refused(&e.widget, &HighlightingTextEditor::editRefused);
    // Read after set(), so the comparison at the end shows whether the refused paste left a step
    // in the history.
    const int undoSteps = e.widget.document()->availableUndoSteps();
    QTest::keyClick(&e.widget, Qt::Key_V, Qt::ControlModifier);
    if (refusal.isEmpty()) {
        QCOMPARE(e.widget.text(), page + pasted);
        QCOMPARE(refused.count(), 0);
        return;
    }
    // As a field at its maximum length: nothing of it is taken, and it is said once.
    QCOMPARE(e.widget.text(), page);
    QCOMPARE(edits.count(), 0);
    QCOMPARE(refused.count(), 1);
    QCOMPARE(refused.first().first().toString(), refusal);
    QCOMPARE(e.widget.document()->availableUndoSteps(), undoSteps);
}

void EditorInputTest::keystrokePastTheParagraphCapIsTakenBack()
{
    CappedEditor e;
    // The last paragraph has 49,998 characters, so "a" and "b" fit and "c" would be one too many.
    // With its title the page is already longer than 50,000, which does not matter, as the cap
    // counts a paragraph.
    const QString page = QStringLiteral("Title\n") + paragraphOf(DocumentCaps::maxParagraphCharacters - 2);
    e.set(page, page.size());
    QSignalSpy edits(&e.widget, &HighlightingTextEditor::textEdited);
    QSignalSpy refused(&e.widget, &HighlightingTextEditor::editRefused);
    QTest::keyClicks(&e.widget, QStringLiteral("abc"));
    // The keys up to the cap are typed; the one past it is not.
    QCOMPARE(e.widget.text(), page + QStringLiteral("ab"));
    QCOMPARE(edits.count(), 2);
    QCOMPARE(edits.last().first().toString(), page + QStringLiteral("ab"));
    QCOMPARE(refused.count(), 1);
    QCOMPARE(refused.first().first().toString(), paragraphCap);
    QCOMPARE(e.widget.textCursor().position(), page.size() + 2);
    // A line break is still taken, and the history holds what was typed and nothing refused.
    QTest::keyClick(&e.widget, Qt::Key_Return);
    QTest::keyClicks(&e.widget, QStringLiteral("d"));
    QCOMPARE(e.widget.text(), page + QStringLiteral("ab\nd"));
    // Undoing all steps has to end at the loaded page and redoing them at the accepted text; a "c"
    // left in the history would turn up in one of the two.
    while (e.widget.document()->isUndoAvailable())
        e.widget.undo();
    QCOMPARE(e.widget.text(), page);
    while (e.widget.document()->isRedoAvailable())
        e.widget.redo();
    QCOMPARE(e.widget.text(), page + QStringLiteral("ab\nd"));
    QCOMPARE(refused.count(), 1);
}

void EditorInputTest::joiningParagraphsPastTheCapIsTakenBack()
{
    CappedEditor e;
    // Each half has 25,001 characters, which is allowed, but joined they would make 50,002. The
    // caret at half + 1 is the start of the second paragraph, so Backspace removes the line break.
    const qint64 half = DocumentCaps::maxParagraphCharacters / 2 + 1;
    const QString page = paragraphOf(half, 'a') + QLatin1Char('\n') + paragraphOf(half, 'b');
    e.set(page, half + 1);
    QSignalSpy edits(&e.widget, &HighlightingTextEditor::textEdited);
    QSignalSpy refused(&e.widget, &HighlightingTextEditor::editRefused);
    QTest::keyClick(&e.widget, Qt::Key_Backspace);
    QCOMPARE(e.widget.text(), page);
    QCOMPARE(e.widget.textCursor().position(), half + 1);
    QCOMPARE(edits.count(), 0);
    QCOMPARE(refused.count(), 1);
    QCOMPARE(refused.first().first().toString(), paragraphCap);
    // Were the edit still there to redo, the overlong paragraph could come in that way.
    QVERIFY(!e.widget.document()->isRedoAvailable());
    // Deleting a character instead is an ordinary edit.
    QTest::keyClick(&e.widget, Qt::Key_Delete);
    QCOMPARE(e.widget.text(), paragraphOf(half, 'a') + QLatin1Char('\n') + paragraphOf(half - 1, 'b'));
    QCOMPARE(edits.count(), 1);
}

void EditorInputTest::pageAlreadyPastTheCapCanBeShortened()
{
    // A page that came in past the cap (not by an edit) is shortened as usual, and not lengthened.
    CappedEditor e;
    const QString page = paragraphOf(DocumentCaps::maxParagraphCharacters + 5);
    e.set(page, page.size());
    QSignalSpy refused(&e.widget, &HighlightingTextEditor::editRefused);
    // From 50,005 to 50,004 the paragraph is still past the cap but shorter than before, so the
    // edit stands. The "x" would lengthen it again and is refused.
    QTest::keyClick(&e.widget, Qt::Key_Backspace);
    QCOMPARE(e.widget.text(), page.left(page.size() - 1));
    QTest::keyClicks(&e.widget, QStringLiteral("x"));
    QCOMPARE(e.widget.text(), page.left(page.size() - 1));
    QCOMPARE(refused.count(), 1);
}

void EditorInputTest::windowNamesTheCapAndThePage()
{
    WindowFixture f;
    ScriptModel& script = f.service.script();
    // The other page takes all the room but a few bytes.
    const qint64 room = DocumentCaps::maxDocumentBytes - DocumentCaps::documentBytes({QString(), QString()});
    // Five bytes are left and "ab" takes two of them, so "cde" fits and the "f" and "g" typed
    // below are refused.
    script.setPages({textOfBytes(room - 5), QStringLiteral("ab")});
    script.setCurrentPageIndex(1);
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    HighlightingTextEditor* editor = f.window->editorPane()->editor();
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, QStringLiteral("cdefg"));
    QCOMPARE(script.pages().at(1), QStringLiteral("abcde"));
    EditNotice* notice = f.window->editNotice();
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->message(), QStringLiteral("Not added to page 2: a document can't be larger than 2 MB."));
    // Every key past the cap is refused, and the message stays one.
    QTest::keyClicks(editor, QStringLiteral("hi"));
    QCOMPARE(script.pages().at(1), QStringLiteral("abcde"));
    // One notice is reused for the refusals. It opens no modal window and leaves the focus in the
    // editor, so typing can go on.
    QCOMPARE(f.window->findChildren<EditNotice*>().size(), 1);
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(QApplication::focusWidget(), editor);

    // A paste past the paragraph cap, of the page's own text.
    script.setPages({paragraphOf(DocumentCaps::maxParagraphCharacters - 10)});
    script.setCurrentPageIndex(0);
    editor->selectAll();
    editor->copy();
    // Moving to the end also drops the selection; with it in place the paste would replace the
    // page with the same text. Appended, it would make a paragraph of 99,980 characters.
    editor->moveCursor(QTextCursor::End);
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(script.pages().at(0).size(), DocumentCaps::maxParagraphCharacters - 10);
    QCOMPARE(notice->message(), QStringLiteral("Not added to page 1: ") + paragraphCap);

    // A director's text past a cap is said in the same place.
    f.service.startDirectorReading(paragraphOf(DocumentCaps::maxParagraphCharacters + 1));
    QCOMPARE(notice->message(), QStringLiteral("The director's text was not read: ") + paragraphCap);
    QVERIFY(notice->isVisible());
    // The text is refused as a whole: no reading has begun beside the notice.
    QVERIFY(!f.service.directorIsReading());
}

QTEST_MAIN(EditorInputTest)
#include "tst_editorinput.moc"
