/*
 * Builds small .pptx archives with ZipWriter, hands their paths to
 * PresentationNotesExtractor::extractNotes and checks the notes or the ExtractionError that comes
 * back. The archive tests start from presentationSkeleton(), add notes slides to it, store the
 * result through write() and mostly read the outcome through notesOf(), which turns either kind of
 * result into a list of strings. Two temporary folders are shared by the whole run: one holds the
 * input files, the other is made the process's TMPDIR before the first test. After each test that
 * second folder has to be empty again, so every extraction here is also a check that the reader
 * cleans up, whether it succeeds or fails.
 */
#include "NotesFixtures.h"

#include "orvale/app/PresentationNotesExtractor.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

using Extractor = PresentationNotesExtractor;
using Kind = Extractor::ExtractionError::Kind;

// QtTest calls initTestCase() once, then each test slot, once per row where a slot with the same
// name and _data exists. cleanup() follows each of those calls, so leftovers are blamed on the row
// that made them.
class PresentationNotesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void slideOrder();
    void noteFilter_data();
    void noteFilter();
    void paragraphs_data();
    void paragraphs();
    void failures_data();
    void failures();
    void upperCaseExtension();
    void symlinkedNotesFolderIsNotFollowed();
    void symlinkedNotesFileIsSkipped();
    void oversizedArchivesAreRefused_data();
    void oversizedArchivesAreRefused();
    void declaredSizesAreNotTrusted();
    void deckPastTheNotesCapIsRefused_data();
    void deckPastTheNotesCapIsRefused();
    void entityExpansionOnlyLosesItsSlide();
    void patternCharactersInTheName();
    void slideNumbers_data();
    void slideNumbers();

private:
    QString write(const ZipWriter& zip, const QString& name);
    static QStringList notesOf(const Extractor::Result& result);

    // Input files stay out of m_tmp, where they would count as leftovers in cleanup(). Both
    // folders are created with the test object, before TMPDIR is changed, so neither lies inside
    // the other. Files here live until the end of the run, and data rows write the same name
    // again.
    QTemporaryDir m_fixtures;
    QTemporaryDir m_tmp;
};

void PresentationNotesTest::initTestCase()
{
    QVERIFY(m_fixtures.isValid());
    QVERIFY(m_tmp.isValid());
    // The reader's temporary folders land here, so leftovers are seen.
    qputenv("TMPDIR", QFile::encodeName(m_tmp.path()));
    // A failure in initTestCase() keeps QtTest from running the tests, so a machine without unzip
    // gets one plain failure here instead of a misleading extraction error in test after test.
    QVERIFY(QFile::exists(QStringLiteral("/usr/bin/unzip")));
}

void PresentationNotesTest::cleanup()
{
    // Hidden entries are listed too, so a leftover whose name begins with a dot still fails the
    // test. Comparing with an empty list, instead of checking a count, makes QtTest print a
    // difference when something remains.
    QCOMPARE(QDir(m_tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

QString PresentationNotesTest::write(const ZipWriter& zip, const QString& name)
{
    const QString path = m_fixtures.filePath(name);
    // An empty path tells of a failed write. The caller passes it straight on to extractNotes, so
    // the failure shows up in the comparison of the result and not here.
    if (!zip.writeTo(path))
        return {};
    return path;
}

QStringList PresentationNotesTest::notesOf(const Extractor::Result& result)
{
    // An error becomes a one-element list with a prefix, so a test that expected notes fails with
    // the error's description in its output instead of a bad variant access.
    if (const auto* error = std::get_if<Extractor::ExtractionError>(&result))
        return {QStringLiteral("error: ") + error->description};
    return std::get<QStringList>(result);
}

void PresentationNotesTest::slideOrder()
{
    ZipWriter zip = presentationSkeleton();
    // Listed 1, 10, 2: text order would put 10 before 2.
    zip.addFile(QStringLiteral("ppt/notesSlides/notesSlide1.xml"),
                notesSlideXml(paragraph(QStringLiteral("one"))));
    zip.addFile(QStringLiteral("ppt/notesSlides/notesSlide10.xml"),
                notesSlideXml(paragraph(QStringLiteral("ten"))));
    zip.addFile(QStringLiteral("ppt/notesSlides/notesSlide2.xml"),
                notesSlideXml(paragraph(QStringLiteral("two"))));
    zip.addFile(QStringLiteral("ppt/notesSlides/_rels/notesSlide1.xml.rels"), "<Relationships/>");
    // A slide without notes has a body with an empty paragraph.
    zip.addFile(QStringLiteral("ppt/notesSlides/notesSlide3.xml"), notesSlideXml(QStringLiteral("<a:p/>")));
    const QString path = write(zip, QStringLiteral("order.pptx"));
    // The order comes from the slide numbers: archive order would give one, ten, two. The empty
    // paragraph of slide 3 and the relations entry add nothing, not even an empty string, so three
    // notes remain.
    QCOMPARE(notesOf(Extractor::extractNotes(path)),
             (QStringList{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("ten")}));
}

// The rule these rows pin down: a note is trimmed, then dropped if nothing is left or if the whole
// of it is an integer, with or without a sign. " 12 " goes, while " 3 words " stays as "3 words"
// and "1.5" stays because it is no integer.
void PresentationNotesTest::noteFilter_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("kept");
    QTest::newRow("only a number") << paragraph(QStringLiteral("3")) << QString();
    QTest::newRow("number between spaces") << paragraph(QStringLiteral(" 12 ")) << QString();
    QTest::newRow("negative number") << paragraph(QStringLiteral("-4")) << QString();
    QTest::newRow("plus sign") << paragraph(QStringLiteral("+7")) << QString();
    QTest::newRow("number and words") << paragraph(QStringLiteral(" 3 words ")) << QStringLiteral("3 words");
    QTest::newRow("decimal") << paragraph(QStringLiteral("1.5")) << QStringLiteral("1.5");
    // Thirty digits, where the largest signed 64-bit value has nineteen. A number that doesn't fit
    // isn't recognised as one, so it is kept as text.
    QTest::newRow("beyond 64 bits") << paragraph(QStringLiteral("123456789012345678901234567890"))
                                    << QStringLiteral("123456789012345678901234567890");
    QTest::newRow("only white space") << paragraph(QStringLiteral(" \t ")) << QString();
    QTest::newRow("empty body") << QString() << QString();
}

void PresentationNotesTest::noteFilter()
{
    QFETCH(QString, body);
    QFETCH(QString, kept);
    ZipWriter zip = presentationSkeleton();
    zip.addFile(QStringLiteral("ppt/notesSlides/notesSlide1.xml"), notesSlideXml(body));
    // Without a second slide that has a note, a dropped body would leave the deck empty and
    // extractNotes would return the "no notes" error. The anchor keeps the result a list, so only
    // the filter is measured.
    zip.addFile(QStringLiteral("ppt/notesSlides/notesSlide2.xml"),
                notesSlideXml(paragraph(QStringLiteral("anchor"))));
    const QStringList notes = notesOf(Extractor::extractNotes(write(zip, QStringLiteral("filter.pptx"))));
    QStringList expected{QStringLiteral("anchor")};
    if (!kept.isEmpty())
        expected.prepend(kept);
    QCOMPARE(notes, expected);
}

void PresentationNotesTest::paragraphs_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("note");
    QTest::newRow("two paragraphs") << notesSlideXml(paragraph(QStringLiteral("first")) +
                                                     paragraph(QStringLiteral("second")))
                                    << QStringLiteral("first\nsecond");
    // A break inside a paragraph gives the same newline as the border between two paragraphs, so
    // the two can't be told apart in the note.
    QTest::newRow("line break between runs")
        << notesSlideXml(
               QStringLiteral("<a:p><a:r><a:t>left</a:t></a:r><a:br/><a:r><a:t>right</a:t></a:r></a:p>"))
        << QStringLiteral("left\nright");
    // Text of runs and fields is joined as it stands, with no separator: "Page " + "4" + " of
    // six". The 4 isn't dropped as a slide number, because the number filter looks at the whole
    // note.
    QTest::newRow("runs and a field join")
        << notesSlideXml(QStringLiteral("<a:p><a:r><a:t>Page </a:t></a:r><a:fld><a:t>4</a:t></a:fld>"
                                        "<a:r><a:t> of six</a:t></a:r></a:p>"))
        << QStringLiteral("Page 4 of six");
    // Elements are found by their local names, so a document without namespace prefixes reads the
    // same as one with p: and a:.
    QTest::newRow("unprefixed names")
        << QByteArray("<notes><spTree><sp><nvSpPr><nvPr><ph type=\"body\"/></nvPr></nvSpPr>"
                      "<txBody><p><r><t>plain</t></r></p></txBody></sp></spTree></notes>")
        << QStringLiteral("plain");
    QTest::newRow("entities and markup stay text")
        << notesSlideXml(paragraph(QStringLiteral("<b>bold</b> & \"quoted\"")))
        << QStringLiteral("<b>bold</b> & \"quoted\"");
    // Shapes marked as date, footer or header are left out although they hold text. Nothing else
    // is on the slide, so paragraphs() expects the "no notes" error for this row.
    QTest::newRow("placeholders only")
        << QByteArray(
               "<p:notes xmlns:p=\"p\" xmlns:a=\"a\"><p:sp><p:nvSpPr><p:nvPr><p:ph type=\"dt\"/></p:nvPr>"
               "</p:nvSpPr><p:txBody><a:p><a:r><a:t>May 4</a:t></a:r></a:p></p:txBody></p:sp>"
               "<p:sp><p:nvSpPr><p:nvPr><p:ph type=\"ftr\"/></p:nvPr></p:nvSpPr><p:txBody><a:p><a:r>"
               "<a:t>Footer</a:t></a:r></a:p></p:txBody></p:sp><p:sp><p:nvSpPr><p:nvPr><p:ph type=\"hdr\"/>"
               "</p:nvPr></p:nvSpPr><p:txBody><a:p><a:r><a:t>Head</a:t></a:r></a:p></p:txBody></p:sp>"
               "</p:notes>")
        << QString();
    // A parse error ends the slide but doesn't discard it: the paragraph closed before the error
    // is kept, the one still open is not. The shape also names no placeholder type, and its text
    // is read all the same.
    QTest::newRow("malformed keeps the start")
        << QByteArray(
               "<p:notes xmlns:p=\"p\" xmlns:a=\"a\"><p:sp><p:txBody><a:p><a:r><a:t>kept</a:t></a:r></a:p>"
               "<a:p><a:r><a:t>lost</broken>")
        << QStringLiteral("kept");
}

void PresentationNotesTest::paragraphs()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, note);
    ZipWriter zip = presentationSkeleton();
    zip.addDeflated(QStringLiteral("ppt/notesSlides/notesSlide1.xml"), xml);
    const Extractor::Result result = Extractor::extractNotes(write(zip, QStringLiteral("paragraphs.pptx")));
    // An empty note in the data stands for the error case: the archive has a single slide, and a
    // deck in which no slide yields a note gives an error, never an empty list.
    if (note.isEmpty()) {
        QCOMPARE(notesOf(result),
                 QStringList{QStringLiteral("error: No presenter notes found in this presentation.")});
        return;
    }
    QCOMPARE(notesOf(result), QStringList{note});
}

void PresentationNotesTest::failures_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("bytes");
    // The kind travels as an int, which QtTest can store, compare and print without the enum being
    // made known to it.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("description");
    const QString unzipFailed = QStringLiteral("Failed to extract notes: Could not unzip PPTX file.");
    const QString noNotes = QStringLiteral("No presenter notes found in this presentation.");
    const QString unsupported = QStringLiteral("Unsupported file format. Please drop a .pptx or .key file.");
    QTest::newRow("no notes slides") << QStringLiteral("plain.pptx") << presentationSkeleton().bytes()
                                     << int(Kind::noNotesFound) << noNotes;
    QTest::newRow("not a zip") << QStringLiteral("text.pptx") << QByteArray("just some text\n")
                               << int(Kind::extractionFailed) << unzipFailed;
    QByteArray truncated = presentationSkeleton().bytes();
    // The record that closes a zip takes 22 bytes when it has no comment. Cutting 30 then removes
    // it and also the tail of the central directory before it, so the archive can't be opened by
    // its index.
    truncated.chop(30);
    QTest::newRow("corrupt archive") << QStringLiteral("corrupt.pptx") << truncated
                                     << int(Kind::extractionFailed) << unzipFailed;
    // The extension is judged before the content: the same kind of non-zip bytes under a .pptx
    // name gives extractionFailed, but here unsupportedFormat.
    QTest::newRow("keynote") << QStringLiteral("talk.key") << QByteArray("anything")
                             << int(Kind::unsupportedFormat) << unsupported;
    QTest::newRow("text file") << QStringLiteral("talk.txt") << QByteArray("anything")
                               << int(Kind::unsupportedFormat) << unsupported;
    // The empty name is a signal to failures() to write nothing and to use the path of a file that
    // doesn't exist.
    QTest::newRow("missing file") << QStringLiteral("") << QByteArray() << int(Kind::extractionFailed)
                                  << unzipFailed;
}

void PresentationNotesTest::failures()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, bytes);
    QFETCH(int, kind);
    QFETCH(QString, description);
    QString path = m_fixtures.filePath(QStringLiteral("missing.pptx"));
    if (!fileName.isEmpty()) {
        path = m_fixtures.filePath(fileName);
        // The file is closed, and its bytes flushed, when this block ends. It has to stay scoped
        // here, since extractNotes opens the same path right after.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    const Extractor::Result result = Extractor::extractNotes(path);
    const auto* error = std::get_if<Extractor::ExtractionError>(&result);
    QVERIFY(error);
    QCOMPARE(int(error->kind), kind);
    QCOMPARE(error->description, description);
}

void PresentationNotesTest::upperCaseExtension()
{
    ZipWriter zip = presentationSkeleton();
    zip.addFile(QStringLiteral("ppt/notesSlides/notesSlide1.xml"),
                notesSlideXml(paragraph(QStringLiteral("loud"))));
    QCOMPARE(notesOf(Extractor::extractNotes(write(zip, QStringLiteral("LOUD.PPTX")))),
             QStringList{QStringLiteral("loud")});
}

void PresentationNotesTest::symlinkedNotesFolderIsNotFollowed()
{
    // Created after TMPDIR was changed, so this folder lies within m_tmp. It is removed when the
    // function returns, before cleanup() looks there; as a member it would count as a leftover.
    QTemporaryDir outside;
    QFile secret(outside.filePath(QStringLiteral("notesSlide1.xml")));
    QVERIFY(secret.open(QIODevice::WriteOnly));
    secret.write(notesSlideXml(paragraph(QStringLiteral("outside secret"))));
    // The text must be on disk before the extraction. Were it still buffered, a followed link
    // would find an empty file and the test would pass for the wrong reason.
    secret.close();

    ZipWriter zip = presentationSkeleton();
    // The link is stored under both spellings, because zip tools take a name that ends in a slash
    // for a folder.
    zip.addSymlink(QStringLiteral("ppt/notesSlides"), outside.path());
    zip.addSymlink(QStringLiteral("ppt/notesSlides/"), outside.path());
    const QStringList notes = notesOf(Extractor::extractNotes(write(zip, QStringLiteral("linkdir.pptx"))));
    // Whether the reader reports an error or returns notes is left open; what counts is that the
    // linked text isn't among them. The check after it shows that removing the temporary folder
    // didn't delete files through the link.
    QVERIFY(!notes.join(QLatin1Char(' ')).contains(QLatin1String("outside secret")));
    QVERIFY(QFile::exists(secret.fileName()));
}

void PresentationNotesTest::symlinkedNotesFileIsSkipped()
{
    QTemporaryDir outside;
    QFile secret(outside.filePath(QStringLiteral("secret.xml")));
    QVERIFY(secret.open(QIODevice::WriteOnly));
    secret.write(notesSlideXml(paragraph(QStringLiteral("outside secret"))));
    secret.close();

    ZipWriter zip = presentationSkeleton();
    zip.addFile(QStringLiteral("ppt/notesSlides/notesSlide1.xml"),
                notesSlideXml(paragraph(QStringLiteral("own"))));
    zip.addSymlink(QStringLiteral("ppt/notesSlides/notesSlide2.xml"), secret.fileName());
    zip.addFile(QStringLiteral("ppt/notesSlides/../../escaped.xml"),
                notesSlideXml(paragraph(QStringLiteral("up"))));
    const QStringList notes = notesOf(Extractor::extractNotes(write(zip, QStringLiteral("linkfile.pptx"))));
    QVERIFY(!notes.join(QLatin1Char(' ')).contains(QLatin1String("outside secret")));
    // The link costs only its own entry: the ordinary slide beside it is still read and comes
    // first.
    QCOMPARE(notes.first(), QStringLiteral("own"));
    QVERIFY(!QFile::exists(QFileInfo(m_tmp.path()).dir().filePath(QStringLiteral("escaped.xml"))));
}

void PresentationNotesTest::oversizedArchivesAreRefused_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("entries");
    // Declared beyond the caps: refused before anything is written.
    QTest::newRow("declared too large") << qint64(200) * 1024 * 1024 << 1;
    QTest::newRow("one entry past the file limit") << qint64(24) * 1024 * 1024 << 1;
    // Each entry is below the 16 MB cap alone, but two of 9 MiB make 18 MiB, so this row is
    // refused only if sizes are summed over the entries.
    QTest::newRow("together past the total") << qint64(9) * 1024 * 1024 << 2;
}

void PresentationNotesTest::oversizedArchivesAreRefused()
{
    QFETCH(qint64, size);
    QFETCH(int, entries);
    ZipWriter zip = presentationSkeleton();
    zip.addFile(QStringLiteral("ppt/notesSlides/notesSlide1.xml"),
                notesSlideXml(paragraph(QStringLiteral("one"))));
    // Slide 1 is the ordinary note, so numbering starts at 2: with two entries, slides 2 and 3.
    for (int i = 0; i < entries; ++i)
        zip.addZeros(QStringLiteral("ppt/notesSlides/notesSlide%1.xml").arg(i + 2), size);
    const QString path = write(zip, QStringLiteral("bomb.pptx"));
    // Zeros shrink by about a thousand to one under deflate, so even 200 MiB takes some 200 KiB.
    // This makes sure that the refusal can't come from the size of the archive file itself.
    QVERIFY(QFileInfo(path).size() < 1024 * 1024);
    const Extractor::Result result = Extractor::extractNotes(path);
    const auto* error = std::get_if<Extractor::ExtractionError>(&result);
    QVERIFY(error);
    QCOMPARE(error->description, QStringLiteral("The presentation's notes are larger than 16 MB."));
}

// Bytes of the regular files below `path`, links not followed.
static qint64 bytesBelow(const QString& path)
{
    qint64 total = 0;
    QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    // The reader may be creating and deleting files during this walk, so the total is a snapshot.
    // A file that is gone by the time it is asked for its size adds nothing or its last known
    // size, and doesn't stop the walk.
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

void PresentationNotesTest::deckPastTheNotesCapIsRefused_data()
{
    QTest::addColumn<bool>("withRelations");
    QTest::newRow("slides with their relations") << true;
    QTest::newRow("slides alone") << false;
}

void PresentationNotesTest::deckPastTheNotesCapIsRefused()
{
    QFETCH(bool, withRelations);
    ZipWriter zip = presentationSkeleton();
    const QByteArray slide = notesSlideXml(paragraph(QStringLiteral("a note")));
    // One slide more than the cap, the first count that is past it. With relations the archive has
    // two entries per slide, and the message must still speak of too many slides.
    for (qint64 i = 1; i <= Extractor::maxNotesSlides + 1; ++i) {
        zip.addFile(QStringLiteral("ppt/notesSlides/notesSlide%1.xml").arg(i), slide);
        if (withRelations)
            zip.addFile(QStringLiteral("ppt/notesSlides/_rels/notesSlide%1.xml.rels").arg(i),
                        "<Relationships/>");
    }
    const Extractor::Result result = Extractor::extractNotes(write(zip, QStringLiteral("many.pptx")));
    const auto* error = std::get_if<Extractor::ExtractionError>(&result);
    QVERIFY(error);
    QCOMPARE(error->description, QStringLiteral("The presentation has more than 10,000 notes slides."));
}

void PresentationNotesTest::declaredSizesAreNotTrusted()
{
    // Each entry claims a few hundred bytes and unpacks to 15 MiB: together far past what an
    // import may unpack, though every one alone stays under the per-file limit.
    ZipWriter zip = presentationSkeleton();
    zip.addFile(QStringLiteral("ppt/notesSlides/notesSlide1.xml"),
                notesSlideXml(paragraph(QStringLiteral("one"))));
    // Six entries, slides 2 to 7, unpack to 90 MiB together but declare 6 × 736 = 4,416 bytes.
    // Checks on declared sizes therefore let them through, and the limit has to hold during
    // unpacking.
    for (int i = 2; i <= 7; ++i)
        zip.addZeros(QStringLiteral("ppt/notesSlides/notesSlide%1.xml").arg(i), qint64(15) * 1024 * 1024,
                     736);
    const QString path = write(zip, QStringLiteral("liar.pptx"));
    QVERIFY(QFileInfo(path).size() < 1024 * 1024);

    std::atomic<bool> done = false;
    Extractor::Result result;
    // extractNotes blocks until it is finished, so it runs on its own thread while this one
    // samples the folder. No QVERIFY or QCOMPARE may stand between here and join(): they return on
    // failure, and destroying a thread that is still joinable ends the process.
    std::thread reader([&] {
        result = Extractor::extractNotes(path);
        done = true;
    });
    // Watch what lands in the temporary folder while the archive is read.
    qint64 peakBytes = 0;
    while (!done) {
        // This is a sampled peak, taken about every millisecond, so a very short spike can be
        // missed. Fifteen MiB from even one entry would be far above the limit checked below.
        peakBytes = std::max(peakBytes, bytesBelow(m_tmp.path()));
        QTest::qWait(1);
    }
    // After join() the result is complete and no longer shared, so it can be read without a lock.
    reader.join();
    const auto* error = std::get_if<Extractor::ExtractionError>(&result);
    QVERIFY(error);
    // The failure is that of unzipping, not the "larger than 16 MB" refusal, because the declared
    // sizes gave no ground for that one.
    QCOMPARE(error->description, QStringLiteral("Failed to extract notes: Could not unzip PPTX file."));
    QVERIFY2(peakBytes < 1024 * 1024, qPrintable(QString::number(peakBytes)));
}

void PresentationNotesTest::entityExpansionOnlyLosesItsSlide()
{
    QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">";
    laughs += "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">";
    // Each entity is ten of the one before: lol1 holds 10 copies of "lol", lol2 100, and lol9 a
    // thousand million, about 3 GB of text from a few hundred bytes of markup.
    for (int i = 2; i <= 9; ++i) {
        laughs += QStringLiteral("<!ENTITY lol%1 \"").arg(i).toUtf8();
        for (int j = 0; j < 10; ++j)
            laughs += QStringLiteral("&lol%1;").arg(i - 1).toUtf8();
        laughs += "\">";
    }
    laughs += "]><p:notes xmlns:p=\"p\" xmlns:a=\"a\"><p:sp><p:txBody><a:p><a:r><a:t>&lol9;</a:t></a:r></a:p>"
              "</p:txBody></p:sp></p:notes>";
    ZipWriter zip = presentationSkeleton();
    zip.addFile(QStringLiteral("ppt/notesSlides/notesSlide1.xml"), laughs);
    zip.addFile(QStringLiteral("ppt/notesSlides/notesSlide2.xml"),
                notesSlideXml(paragraph(QStringLiteral("after"))));
    // The slide that can't be expanded gives no note and no error for the deck; the slide after it
    // is still read.
    QCOMPARE(notesOf(Extractor::extractNotes(write(zip, QStringLiteral("laughs.pptx")))),
             QStringList{QStringLiteral("after")});
}

void PresentationNotesTest::patternCharactersInTheName()
{
    // unzip would read the first name as a pattern that also matches the second file.
    ZipWriter own = presentationSkeleton();
    own.addFile(QStringLiteral("ppt/notesSlides/notesSlide1.xml"),
                notesSlideXml(paragraph(QStringLiteral("mine"))));
    ZipWriter other = presentationSkeleton();
    other.addFile(QStringLiteral("ppt/notesSlides/notesSlide1.xml"),
                  notesSlideXml(paragraph(QStringLiteral("not mine"))));
    other.addFile(QStringLiteral("ppt/notesSlides/notesSlide2.xml"),
                  notesSlideXml(paragraph(QStringLiteral("not mine either"))));
    write(other, QStringLiteral("talkA1B.pptx"));
    // Read as a pattern, the name matches talkA1B.pptx: * takes A, [1] takes 1 and ? takes B. It
    // doesn't match itself, since two characters, ] and ?, follow the 1 where the pattern allows
    // one. Getting "mine" therefore shows that the name was taken literally.
    const QString path = write(own, QStringLiteral("talk*[1]?.pptx"));
    QCOMPARE(notesOf(Extractor::extractNotes(path)), QStringList{QStringLiteral("mine")});
}

// Zero stands for "no usable number". It is returned for a name without digits, for twenty digits,
// which overflow 64 bits, and for U+0663, a digit in Unicode but not an ASCII one.
void PresentationNotesTest::slideNumbers_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("number");
    QTest::newRow("twelve") << QStringLiteral("notesSlide12.xml") << qint64(12);
    QTest::newRow("no digits") << QStringLiteral("notesSlide.xml") << qint64(0);
    QTest::newRow("too long") << QStringLiteral("notesSlide99999999999999999999.xml") << qint64(0);
    QTest::newRow("other numerals") << QStringLiteral("notesSlide\u0663.xml") << qint64(0);
}

void PresentationNotesTest::slideNumbers()
{
    QFETCH(QString, name);
    QFETCH(qint64, number);
    QCOMPARE(Extractor::slideNumber(name), number);
}

// Runs with a QCoreApplication, so no display is needed, while QTest::qWait still has an event
// loop to work with.
QTEST_GUILESS_MAIN(PresentationNotesTest)
#include "tst_presentationnotes.moc"
