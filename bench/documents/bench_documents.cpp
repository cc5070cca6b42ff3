// Prints the time of importing a generated 300-slide .pptx and of opening a 1 MB .orvale
// document, with the peak memory of the process; then, for documents and presentations at the
// size caps, how long the main window takes to answer a keystroke and to repaint the editor
// (the caret blink), and how long opening and importing them takes. A keystroke is answered
// when its edit, restyle and repaint are done.
#include "NotesFixtures.h"

#include "orvale/app/PresentationNotesExtractor.h"
#include "orvale/app/Prompts.h"
#include "orvale/app/QuilloraService.h"
#include "orvale/core/NotchSettings.h"
#include "orvale/display/ExternalDisplayController.h"
#include "orvale/display/NotchOverlayController.h"
#include "orvale/remote/BrowserServer.h"
#include "orvale/remote/DirectorServer.h"
#include "orvale/window/ContentView.h"
#include "orvale/window/EditorPane.h"
#include "orvale/window/HighlightingTextEditor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

namespace {

// Answers in place of the user, so no dialog can stop the run. Unsaved changes are discarded,
// requests for a location are declined, and alerts are counted.
class SilentPrompts : public Prompts {
public:
    void alert(QWidget*, AlertStyle, const QString&, const QString&) override { ++alerts; }
    UnsavedAnswer askUnsavedChanges(QWidget*) override { return UnsavedAnswer::discard; }
    std::optional<QString> askSaveLocation(QWidget*, const QString&, const QString&) override
    {
        return std::nullopt;
    }
    std::optional<QString> askOpenLocation(QWidget*, const QString&) override { return std::nullopt; }
    // Set to zero before a case and read after it: an alert makes the report print the case as
    // refused.
    int alerts = 0;
};

// Sorts its own copy, so the caller's order stays. The list must not be empty. For an even count
// the upper middle value is taken: of twelve keystrokes the seventh smallest.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Peak resident size of this process (unzip runs as a child and is not counted).
double maxRssMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports this in KiB. It is a high-water mark that does not fall, so each later figure
    // includes the peaks of the stages before it.
    return double(usage.ru_maxrss) / 1024.0;
}

// One paragraph of words without a line break: the editor lays it out as one block, the
// costliest shape of a page of this size.
QString oneParagraph(qint64 characters)
{
    const QString words = QStringLiteral("Good evening and thank you all for coming tonight ");
    // The phrase has 50 characters. For 600 it is repeated 13 times to 650 and then cut, so the
    // length comes out exact even when it is no multiple of 50.
    QString text = words.repeated(int(characters / words.size() + 1));
    text.truncate(int(characters));
    return text;
}

// A document is a JSON array with one string per page. The file closes when the function returns,
// so the data is written out before the caller opens it.
void writeDocument(const QString& path, const QStringList& pages)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(QJsonDocument(QJsonArray::fromStringList(pages)).toJson(QJsonDocument::Compact));
}

struct Answer {
    double openMs = 0;
    double keyMedianMs = 0;
    double keyMaxMs = 0;
    double blinkMs = 0;
};

// Opens the document in the main window and types into the middle of its first page.
Answer answerAt(QuilloraService& service, ContentView& window, const QString& document)
{
    Answer answer;
    // Pages and saved pages are made equal, one empty page each, so the case before leaves neither
    // text nor unsaved changes behind. The events are handled before the timer starts.
    service.script().setPages({QString()});
    service.script().setSavedPages({QString()});
    QCoreApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    service.documents().openFile(QUrl::fromLocalFile(document));
    // Inside the timed part, so that opening includes what the window does in answer to the new
    // pages.
    QCoreApplication::processEvents();
    answer.openMs = double(timer.nsecsElapsed()) / 1e6;

    HighlightingTextEditor* editor = window.editorPane()->editor();
    editor->setFocus();
    QTextCursor cursor = editor->textCursor();
    // An edit in the middle has as much text after it as before it. If the document was refused,
    // the editor holds the empty page and the position is 0.
    cursor.setPosition(int(editor->textLength() / 2));
    editor->setTextCursor(cursor);
    // Clears the work caused by the focus and the cursor move, which would otherwise be charged to
    // the first key.
    QCoreApplication::processEvents();
    std::vector<double> keys;
    for (const QChar key : QStringLiteral("hello world ")) {
        timer.restart();
        QTest::keyClick(editor, key.toLatin1());
        QCoreApplication::processEvents();
        // Unlike update(), repaint() paints before it returns, so the painting falls inside the
        // measured time.
        editor->viewport()->repaint();
        keys.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    answer.keyMedianMs = median(keys);
    answer.keyMaxMs = *std::max_element(keys.begin(), keys.end());
    std::vector<double> blinks;
    for (int i = 0; i < 5; ++i) {
        timer.restart();
        // Nothing has changed since the last key, so this is the cost of painting alone.
        editor->viewport()->repaint();
        blinks.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    answer.blinkMs = median(blinks);
    return answer;
}

} // namespace

int main(int argc, char* argv[])
{
    // Qt picks its platform when the application object is built, so this has to come first. The
    // run then needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;

    ZipWriter zip = presentationSkeleton();
    for (int slide = 1; slide <= 300; ++slide) {
        QString body;
        for (int p = 0; p < 4; ++p)
            body +=
                paragraph(QStringLiteral("Slide %1, point %2: the speaker explains the figure in a few calm "
                                         "sentences before moving on.")
                              .arg(slide)
                              .arg(p + 1));
        zip.addDeflated(QStringLiteral("ppt/notesSlides/notesSlide%1.xml").arg(slide),
                        notesSlideXml(body, QString::number(slide)));
        // A slide body of 20,000 equal bytes, which deflate makes far smaller in the archive than
        // it is unpacked.
        zip.addDeflated(QStringLiteral("ppt/slides/slide%1.xml").arg(slide), QByteArray(20000, 'x'));
    }
    const QString pptx = dir.filePath(QStringLiteral("talk.pptx"));
    zip.writeTo(pptx);

    std::vector<double> importMs;
    qsizetype notes = 0;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        const auto result = PresentationNotesExtractor::extractNotes(pptx);
        importMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        // The result holds either the notes or something else. If no list comes back, the count
        // stays at 0 and shows so in the printed line.
        if (const auto* list = std::get_if<QStringList>(&result))
            notes = list->size();
    }
    std::printf("import 300-slide .pptx (%lld KiB, %lld notes): median %.1f ms over %zu runs\n",
                qint64(QFileInfo(pptx).size() / 1024), qint64(notes), median(importMs), importMs.size());
    std::printf("  peak memory after import: %.1f MiB\n", maxRssMiB());

    QStringList pages;
    qsizetype bytes = 0;
    for (int i = 0; bytes < 1024 * 1024; ++i) {
        const QString page =
            QStringLiteral("Page %1. ").arg(i + 1) +
            QStringLiteral("Good evening, and thank you all for coming tonight. ").repeated(20);
        // Two quotes and a comma per page in the JSON; the text is plain ASCII, so characters
        // equal bytes. At about 1050 bytes a page the loop ends near a thousand pages.
        bytes += page.size() + 3;
        pages.append(page);
    }
    const QString document = dir.filePath(QStringLiteral("large.orvale"));
    QFile file(document);
    file.open(QIODevice::WriteOnly);
    file.write(QJsonDocument(QJsonArray::fromStringList(pages)).toJson(QJsonDocument::Compact));
    // The file object lives on to the end of main, so it is closed by hand to get the data to disk
    // before the first open.
    file.close();

    NotchSettings settings(std::make_unique<QSettingsBackend>(dir.filePath(QStringLiteral("settings.ini"))));
    QuilloraService service(settings, QuilloraService::Parts{});
    auto prompts = std::make_shared<SilentPrompts>();
    // Set before the first document is opened, so an alert from any of the runs is counted.
    service.documents().setPrompts(prompts);
    std::vector<double> openMs;
    for (int run = 0; run < 20; ++run) {
        // Each run starts from an empty page, put in place outside the timed part. No window
        // exists yet, so these runs measure the service without an editor.
        service.script().setPages({QString()});
        QElapsedTimer timer;
        timer.start();
        service.documents().openFile(QUrl::fromLocalFile(document));
        openMs.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::printf("open 1 MB .orvale (%lld KiB, %lld pages): median %.1f ms over %zu runs%s\n",
                qint64(QFileInfo(document).size() / 1024), qint64(service.script().pages().size()),
                median(openMs), openMs.size(), prompts->alerts ? " (with alerts!)" : "");
    std::printf("  peak memory after open: process %.1f MiB\n", maxRssMiB());

    // The main window at the caps: a paragraph of the longest length let in, alone and filling
    // a document of the largest size let in, as one page and as many.
    ContentView window(service, settings);
    window.resize(1000, 700);
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    const qint64 paragraphCap = DocumentManager::maxParagraphCharacters;
    const qint64 documentCap = DocumentManager::maxDocumentBytes;
    struct Case {
        const char* name;
        QStringList pages;
    };
    std::vector<Case> cases;
    const QString longest = oneParagraph(paragraphCap);
    cases.push_back({"one paragraph at the paragraph cap", {longest}});
    QStringList manyPages;
    QString onePage;
    // The 4 bytes cover the quotes and comma of a page or the escaped line break within one page,
    // so both shapes stay within the cap. With caps of 1000 and 100, nine paragraphs would fit: 9
    // * 104 = 936, and a tenth would reach 1040.
    for (qint64 bytes = 0; bytes + paragraphCap + 4 <= documentCap; bytes += paragraphCap + 4) {
        manyPages.append(longest);
        onePage += longest + QLatin1Char('\n');
    }
    cases.push_back({"document at the size cap, one page of paragraphs at the cap", {onePage}});
    cases.push_back({"document at the size cap, pages of one paragraph at the cap", manyPages});
    // One character more than the first case, to see that the limit holds and what a refusal
    // costs.
    cases.push_back({"one paragraph past the cap (refused)", {longest + QLatin1Char('x')}});
    // With --curve, the answer of one-paragraph pages around the cap, to see where it lies.
    if (app.arguments().contains(QStringLiteral("--curve"))) {
        for (const qint64 size : {qint64(100000), qint64(250000), qint64(500000), qint64(1000000),
                                  qint64(2000000), qint64(4000000)})
            cases.push_back({"curve: one paragraph", {oneParagraph(size)}});
        // The same amounts of text in many short blocks, for comparison with the single block. A
        // paragraph and its line break make 601 characters, so 100000 gives 166 of them.
        for (const qint64 size : {qint64(100000), qint64(1000000)})
            cases.push_back({"curve: paragraphs of 600 characters",
                             {(oneParagraph(600) + QLatin1Char('\n')).repeated(int(size / 601))}});
    }
    for (const Case& c : cases) {
        // Each case overwrites the same file, which is written before the timing in answerAt
        // begins.
        const QString path = dir.filePath(QStringLiteral("cap.orvale"));
        writeDocument(path, c.pages);
        prompts->alerts = 0;
        const Answer answer = answerAt(service, window, path);
        std::printf("%s (%lld KiB, %lld pages%s): open %.1f ms, keystroke median %.1f ms, max %.1f ms, "
                    "caret blink repaint %.1f ms\n",
                    c.name, qint64(QFileInfo(path).size() / 1024), qint64(c.pages.size()),
                    prompts->alerts ? ", refused" : "", answer.openMs, answer.keyMedianMs, answer.keyMaxMs,
                    answer.blinkMs);
    }

    // A presentation whose notes fill the caps: each note one paragraph at the cap.
    ZipWriter capZip = presentationSkeleton();
    // As many notes as the document at the cap has pages, so the imported text matches that case
    // in size.
    for (int slide = 1; slide <= int(manyPages.size()); ++slide)
        capZip.addDeflated(QStringLiteral("ppt/notesSlides/notesSlide%1.xml").arg(slide),
                           notesSlideXml(paragraph(longest)));
    const QString capPptx = dir.filePath(QStringLiteral("cap.pptx"));
    capZip.writeTo(capPptx);
    // Back to one empty page, since the wait below takes a second page as the sign that the import
    // has arrived.
    service.script().setPages({QString()});
    service.script().setSavedPages({QString()});
    QCoreApplication::processEvents();
    prompts->alerts = 0;
    QElapsedTimer importTimer;
    importTimer.start();
    service.documents().importPresentation(QUrl::fromLocalFile(capPptx));
    // The import may finish after the call returns, so events are handled until there are pages,
    // an alert, or two minutes have passed. Each wait is limited to 10 ms so that the conditions
    // are looked at again.
    while (service.script().pages().size() < 2 && !prompts->alerts && importTimer.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    // Lets the window finish its answer to the imported pages before the time is taken, as in
    // answerAt.
    QCoreApplication::processEvents();
    const double importCapMs = double(importTimer.nsecsElapsed()) / 1e6;
    HighlightingTextEditor* editor = window.editorPane()->editor();
    editor->setFocus();
    // Times keys the way answerAt does, but leaves the cursor where the import put it.
    std::vector<double> importKeys;
    for (const QChar key : QStringLiteral("hello world ")) {
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(editor, key.toLatin1());
        QCoreApplication::processEvents();
        editor->viewport()->repaint();
        importKeys.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::printf(
        "presentation at the caps (%lld KiB, %lld notes%s): import %.1f ms, keystroke median %.1f ms, "
        "max %.1f ms\n",
        qint64(QFileInfo(capPptx).size() / 1024), qint64(service.script().pages().size()),
        prompts->alerts ? ", refused" : "", importCapMs, median(importKeys),
        *std::max_element(importKeys.begin(), importKeys.end()));
    std::printf("  peak memory after the caps: process %.1f MiB\n", maxRssMiB());
    return 0;
}
