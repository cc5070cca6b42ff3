/*
 * Feeds texts that are too long or too large into the service by three ways in: a link, the
 * Services entry and the director's text. A spy on textRefused counts the refusals and holds their
 * message, while the reading state shows that nothing was started. The link test runs over data
 * rows in which an empty refusal means that the text must be read; the other two use a paragraph
 * one character past the cap.
 */
#include "ServiceFixtures.h"

#include "orvale/core/DocumentCaps.h"

#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

// A text from outside that a document could not hold is not read, and the window is told why.
class TextCapsTest : public QObject {
    Q_OBJECT
private slots:
    void linkTextPastTheCaps_data();
    void linkTextPastTheCaps();
    void servicesTextPastTheCaps();
    void directorTextPastTheCaps();
};

namespace {

const QString paragraphCap = QStringLiteral("a paragraph can't be longer than 50,000 characters.");

// Repeats one ASCII letter without a line feed, so the result is a single paragraph and its length
// in characters is also its length in UTF-8 bytes.
QString paragraphOf(qint64 characters)
{
    return QString(int(characters), QLatin1Char('w'));
}

} // namespace

void TextCapsTest::linkTextPastTheCaps_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("a paragraph at the cap") << paragraphOf(DocumentCaps::maxParagraphCharacters) << QString();
    // The long paragraph comes second, so a check of the first paragraph alone would let this text
    // through.
    QTest::newRow("a paragraph past the cap")
        << QStringLiteral("Intro.\n") + paragraphOf(DocumentCaps::maxParagraphCharacters + 1)
        << QStringLiteral("The text was not read: ") + paragraphCap;
    QString large;
    // A round adds 1,000 letters and a line feed, which keeps the paragraphs far below their own
    // cap and leaves size as the reason to refuse. The loop ends with the character count just
    // past the byte cap, and ASCII text takes at least a byte a character.
    while (large.size() <= DocumentCaps::maxDocumentBytes)
        large += paragraphOf(1000) + QLatin1Char('\n');
    QTest::newRow("a text past the size cap")
        << large << QStringLiteral("The text was not read: a document can't be larger than 2 MB.");
}

void TextCapsTest::linkTextPastTheCaps()
{
    QFETCH(QString, text);
    QFETCH(QString, refusal);
    ServiceFixture f;
    QSignalSpy refused(f.service.get(), &QuilloraService::textRefused);
    QUrl link(QStringLiteral("orvale://read"));
    // Percent-encoding carries the line feeds through the query and yields plain ASCII, which
    // fromLatin1 converts without loss.
    link.setQuery(QStringLiteral("text=") + QString::fromLatin1(QUrl::toPercentEncoding(text)));
    f.service->handleURL(link);
    if (refusal.isEmpty()) {
        QVERIFY(f.service->isReading());
        QCOMPARE(refused.count(), 0);
        return;
    }
    QVERIFY(!f.service->isReading());
    QVERIFY(!f.service->launchedExternally());
    QCOMPARE(refused.count(), 1);
    QCOMPARE(refused.first().first().toString(), refusal);
}

void TextCapsTest::servicesTextPastTheCaps()
{
    ServiceFixture f;
    QSignalSpy refused(f.service.get(), &QuilloraService::textRefused);
    QMimeData data;
    data.setText(paragraphOf(DocumentCaps::maxParagraphCharacters + 1));
    // The caller of the Services entry hears the same words as the window.
    const std::optional<QString> answer = f.service->readInOrvale(&data);
    QCOMPARE(answer, std::optional<QString>(QStringLiteral("The text was not read: ") + paragraphCap));
    QCOMPARE(refused.count(), 1);
    QVERIFY(!f.service->isReading());
}

void TextCapsTest::directorTextPastTheCaps()
{
    ServiceFixture f;
    QSignalSpy refused(f.service.get(), &QuilloraService::textRefused);
    const QString tooLong = paragraphOf(DocumentCaps::maxParagraphCharacters + 1);
    const QString message = QStringLiteral("The director's text was not read: ") + paragraphCap;

    // With no earlier session to fall back on, a refusal must leave the director's side empty.
    f.service->startDirectorReading(tooLong);
    QVERIFY(!f.service->directorSession());
    QVERIFY(!f.service->directorIsReading());
    QCOMPARE(refused.count(), 1);
    QCOMPARE(refused.last().first().toString(), message);

    // A session under way keeps its text when the next one is refused, by a new text or an edit.
    f.service->startDirectorReading(QStringLiteral("The director's script."));
    QVERIFY(f.service->directorSession());
    f.service->startDirectorReading(tooLong);
    QCOMPARE(f.service->directorSession()->text(), QStringLiteral("The director's script."));
    f.service->updateDirectorText(tooLong);
    QCOMPARE(f.service->directorSession()->text(), QStringLiteral("The director's script."));
    // One refusal from the first start, one from the second and one from the edit; the accepted
    // script adds none.
    QCOMPARE(refused.count(), 3);
    QCOMPARE(refused.last().first().toString(), message);
    // The user's pages never take the director's text.
    QVERIFY(!f.service->script().pages().contains(tooLong));
}

QTEST_MAIN(TextCapsTest)
#include "tst_textcaps.moc"
