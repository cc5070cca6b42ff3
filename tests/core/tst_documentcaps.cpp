/*
 * Checks the arithmetic behind the document's caps. The byte counts are held against the size of
 * what DocumentFormat::encode writes, so counter and encoder must change together. Edits are
 * judged in two ways: passedByEdit compares a page's whole text before and after, while judgeEdit
 * gets the place, the removed length and the inserted text, and also tells how many bytes the page
 * grows by.
 */
#include "orvale/core/DocumentCaps.h"
#include "orvale/core/DocumentFormat.h"

#include <QTest>

// The caps are counted as Save counts them: on the bytes the document's file takes.
class DocumentCapsTest : public QObject {
    Q_OBJECT
private slots:
    void bytesAreTheFilesBytes_data();
    void bytesAreTheFilesBytes();
    void longestParagraph_data();
    void longestParagraph();
    void edits_data();
    void edits();
    void editsReadTheParagraphsTheySpan_data();
    void editsReadTheParagraphsTheySpan();
};

void DocumentCapsTest::bytesAreTheFilesBytes_data()
{
    QTest::addColumn<QStringList>("pages");
    QTest::newRow("no page") << QStringList{};
    QTest::newRow("an empty page") << QStringList{QString()};
    QTest::newRow("pages") << QStringList{QStringLiteral("One."), QString(),
                                          QStringLiteral("Three\nlines\n")};
    // Quotes, backslashes and control characters grow when JSON escapes them; the slash and U+007F
    // need no escape there, so the count must follow what encode chooses.
    QTest::newRow("escaped") << QStringList{
        QStringLiteral("\"quoted\" \\ \t \b \f \r / \u0001 \u001f \u007f")};
    QTest::newRow("unicode") << QStringList{QStringLiteral("été 日本 \U0001F600 \u2028 \u2029 \u00a0")};
    QTest::newRow("zero-width no-break space")
        << QStringList{QString(QChar(0xFEFF)) + QStringLiteral("a") + QChar(0xFEFF)};
    // A surrogate without its partner has no UTF-8 form and counts as a six-byte escape. The
    // halves stand at the start and the end of a page, where a neighbour is missing.
    QTest::newRow("lone surrogates") << QStringList{
        QString(QChar(0xD800)) + QStringLiteral("a") + QChar(0xDC00), QStringLiteral("end") + QChar(0xDBFF)};
}

void DocumentCapsTest::bytesAreTheFilesBytes()
{
    QFETCH(QStringList, pages);
    const qint64 file = DocumentFormat::encode(pages).size();
    QCOMPARE(DocumentCaps::documentBytes(pages), file);
    // A page's own bytes, quotes included, and the bytes of everything beside it must add up to
    // the file, whichever page is picked. With no pages the loop has nothing to check.
    for (qsizetype i = 0; i < pages.size(); ++i)
        QCOMPARE(DocumentCaps::bytesBesidePage(pages, i) + DocumentCaps::pageBytes(pages.at(i)), file);
}

void DocumentCapsTest::longestParagraph_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("longest");
    QTest::newRow("empty") << QString() << qint64(0);
    QTest::newRow("one") << QStringLiteral("abc") << qint64(3);
    // Paragraphs of 2, 4, 0 and 1 characters; the line feeds themselves are not counted.
    QTest::newRow("line feeds") << QStringLiteral("ab\nabcd\n\na") << qint64(4);
    QTest::newRow("paragraph separator") << QStringLiteral("abc\u2029ab") << qint64(3);
    // A line separator is a break inside its paragraph.
    QTest::newRow("line separator") << QStringLiteral("ab\u2028cd") << qint64(5);
}

void DocumentCapsTest::longestParagraph()
{
    QFETCH(QString, text);
    QFETCH(qint64, longest);
    QCOMPARE(DocumentCaps::longestParagraph(text), longest);
}

void DocumentCapsTest::edits_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<qint64>("beside");
    QTest::addColumn<int>("cap");
    const qint64 cap = DocumentCaps::maxParagraphCharacters;
    const QString atCap(int(cap), QLatin1Char('a'));
    const int none = -1;
    const int paragraph = int(DocumentCaps::Cap::paragraphLength);
    const int size = int(DocumentCaps::Cap::documentSize);
    // The column beside is what the file takes without this page; the 2 here is the pair of
    // brackets around a single page.
    QTest::newRow("under") << QString() << QStringLiteral("x") << qint64(2) << none;
    QTest::newRow("to the paragraph cap") << atCap.left(int(cap) - 1) << atCap << qint64(2) << none;
    QTest::newRow("past the paragraph cap") << atCap << atCap + QLatin1Char('a') << qint64(2) << paragraph;
    // From cap + 2 to cap + 1 is still too long but shorter, so the edit is let through; otherwise
    // an overlong paragraph could not be cut down bit by bit.
    QTest::newRow("shortening a paragraph past the cap")
        << atCap + QStringLiteral("aa") << atCap + QLatin1Char('a') << qint64(2) << none;
    QTest::newRow("lengthening one") << atCap + QStringLiteral("a") << atCap + QStringLiteral("aa")
                                     << qint64(2) << paragraph;
    // Other pages take all the room but the new page's quotes and one byte.
    const qint64 full = DocumentCaps::maxDocumentBytes - 3;
    // With its quotes x takes 3 bytes, which lands exactly on the cap; xy takes 4 and is one too
    // many.
    QTest::newRow("to the size cap") << QString() << QStringLiteral("x") << full << none;
    QTest::newRow("past the size cap") << QStringLiteral("x") << QStringLiteral("xy") << full << size;
    // Still one character, but é is two bytes in UTF-8, so the page takes 4 bytes and passes the
    // cap.
    QTest::newRow("a byte more in one character")
        << QStringLiteral("x") << QStringLiteral("\u00e9") << full << size;
    // Going from 5 bytes to 4 leaves the file one byte over, yet it shrinks and is let through.
    QTest::newRow("fewer bytes past the cap")
        << QStringLiteral("xyz") << QStringLiteral("xy") << full << none;
}

void DocumentCapsTest::edits()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(qint64, beside);
    QFETCH(int, cap);
    const std::optional<DocumentCaps::Cap> passed = DocumentCaps::passedByEdit(before, after, beside);
    // Here -1 stands for no cap passed, matching none in the rows.
    QCOMPARE(passed ? int(*passed) : -1, cap);
}

void DocumentCapsTest::editsReadTheParagraphsTheySpan_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("removed");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<int>("cap");
    QTest::addColumn<qint64>("grown");
    const int cap = int(DocumentCaps::maxParagraphCharacters);
    const QString atCap(cap, QLatin1Char('a'));
    // Two of these hold more characters than the cap as soon as the line feed between them goes,
    // though one alone is far below it.
    const QString half(cap / 2 + 1, QLatin1Char('h'));
    const int none = -1;
    const int paragraph = int(DocumentCaps::Cap::paragraphLength);
    // The place cap + 2 is the end of the text, behind b. The full paragraph before it is not
    // touched and must not count against the edit.
    QTest::newRow("typing in the paragraph after one at the cap")
        << atCap + QStringLiteral("\nb") << cap + 2 << 0 << QStringLiteral("c") << none << qint64(1);
    QTest::newRow("typing in the paragraph before one at the cap")
        << QStringLiteral("b\n") + atCap << 1 << 0 << QStringLiteral("c") << none << qint64(1);
    QTest::newRow("typing at the cap's end")
        << atCap << cap << 0 << QStringLiteral("c") << paragraph << qint64(1);
    // A line feed is one character but two bytes in the file, as it is escaped; hence the growth
    // of 2.
    QTest::newRow("splitting a paragraph at the cap")
        << atCap << 10 << 0 << QStringLiteral("\n") << none << qint64(2);
    QTest::newRow("joining two paragraphs past the cap")
        << half + QLatin1Char('\n') + half << cap / 2 + 1 << 1 << QString() << paragraph << qint64(-2);
    // Removes b, c, d and e at one byte apiece and two line feeds at two, 8 bytes in all, and adds
    // 1 for x: the page shrinks by 7.
    QTest::newRow("a selection over paragraphs replaced")
        << QStringLiteral("ab\ncd\nef") << 1 << 6 << QStringLiteral("x") << none << qint64(-7);
    // The pasted first paragraph joins the a before it and so reaches cap + 1. The growth is cap
    // for the letters, 2 for the line feed and 1 for z.
    QTest::newRow("pasting a paragraph past the cap")
        << QStringLiteral("ab") << 1 << 0 << atCap + QStringLiteral("\nz") << paragraph << qint64(cap + 3);
    // One paragraph already past the cap lets no other pass it.
    QTest::newRow("a second paragraph past the cap") << atCap + QStringLiteral("aa\n") + atCap << 2 * cap + 3
                                                     << 0 << QStringLiteral("b") << paragraph << qint64(1);
    // A pair's halves count four bytes together and six each alone.
    QTest::newRow("completing a surrogate pair")
        << QString(QChar(0xD83D)) << 1 << 0 << QString(QChar(0xDE00)) << none << qint64(-2);
    // The pair's 4 bytes become two lone halves of 6 each with x between them: 13 - 4 = 9.
    QTest::newRow("splitting a surrogate pair")
        << QStringLiteral("\U0001F600") << 1 << 0 << QStringLiteral("x") << none << qint64(9);
}

void DocumentCapsTest::editsReadTheParagraphsTheySpan()
{
    QFETCH(QString, before);
    QFETCH(int, at);
    QFETCH(int, removed);
    QFETCH(QString, inserted);
    QFETCH(int, cap);
    QFETCH(qint64, grown);
    // The second argument is the whole file's size before the edit: this page and the two
    // brackets.
    const DocumentCaps::EditJudgement judgement =
        DocumentCaps::judgeEdit({before, at, removed, inserted}, DocumentCaps::pageBytes(before) + 2);
    QCOMPARE(judgement.passed ? int(*judgement.passed) : -1, cap);
    // What it grows by is what the page's file grows by.
    const QString after = before.left(at) + inserted + before.mid(at + removed);
    QCOMPARE(judgement.bytesGrown, grown);
    // A full recount of both texts checks the growth that judgeEdit worked out, and with it the
    // number in the row.
    QCOMPARE(judgement.bytesGrown, DocumentCaps::pageBytes(after) - DocumentCaps::pageBytes(before));
}

QTEST_APPLESS_MAIN(DocumentCapsTest)
#include "tst_documentcaps.moc"
