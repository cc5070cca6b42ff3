// Prints, for pages near each document cap, how long the main window takes to answer a
// keystroke typed in the middle of the page, with the caps held at each edit and with no check
// at all: the difference is what holding the caps costs a keystroke. A keystroke is answered
// when its edit, restyle and repaint are done.
#include "orvale/app/QuilloraService.h"
#include "orvale/app/ScriptModel.h"
#include "orvale/core/DocumentCaps.h"
#include "orvale/core/NotchSettings.h"
#include "orvale/window/ContentView.h"
#include "orvale/window/EditorPane.h"
#include "orvale/window/HighlightingTextEditor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

QString words(qint64 characters)
{
    const QString sentence = QStringLiteral("Good evening and thank you all for coming tonight ");
    QString text = sentence.repeated(int(characters / sentence.size() + 1));
    text.truncate(int(characters));
    return text;
}

// Paragraphs of `length` characters filling `characters`.
QString paragraphs(qint64 characters, qint64 length)
{
    QString text;
    const QString one = words(length) + QLatin1Char('\n');
    while (text.size() + one.size() <= characters)
        text += one;
    return text;
}

struct Keystrokes {
    double medianMs = 0;
    double maxMs = 0;
    bool refused = false;
};

// Shows the pages, the one at `index` in the editor, and types into the middle of it: the
// keys are typed and taken back in turn, so the page stays where it began.
Keystrokes type(ContentView& window, ScriptModel& script, const QStringList& pages, qint64 index,
                int keys)
{
    script.setPages(pages);
    script.setCurrentPageIndex(index);
    QCoreApplication::processEvents();
    HighlightingTextEditor* editor = window.editorPane()->editor();
    editor->setFocus();
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(int(editor->textLength() / 2));
    editor->setTextCursor(cursor);
    QCoreApplication::processEvents();
    const QString page = script.pageText(index);
    std::vector<double> times;
    for (int i = 0; i < keys; ++i) {
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(editor, i % 2 ? Qt::Key_Backspace : Qt::Key_X);
        QCoreApplication::processEvents();
        editor->viewport()->repaint();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    QCoreApplication::processEvents();
    Keystrokes result;
    result.medianMs = median(times);
    result.maxMs = *std::max_element(times.begin(), times.end());
    result.refused = script.pageText(index) != page;
    return result;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int keys = app.arguments().contains(QStringLiteral("--quick")) ? 10 : 40;
    QTemporaryDir dir;
    NotchSettings settings(std::make_unique<QSettingsBackend>(dir.filePath(QStringLiteral("settings.ini"))));
    QuilloraService service(settings, QuilloraService::Parts{});
    ContentView window(service, settings);
    window.resize(1000, 700);
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);

    const qint64 paragraphCap = DocumentCaps::maxParagraphCharacters;
    // Every character here is one byte in the file; each page takes its quotes and a comma.
    const qint64 sizeCap = DocumentCaps::maxDocumentBytes - 1000;
    struct Case {
        const char* name;
        QStringList pages;
        qint64 index;
    };
    std::vector<Case> cases;
    cases.push_back({"one paragraph near the paragraph cap", {words(paragraphCap - 100)}, 0});
    cases.push_back(
        {"page near the size cap, paragraphs of 600 characters", {paragraphs(sizeCap, 600)}, 0});
    cases.push_back({"page near the size cap, paragraphs near the paragraph cap",
                     {paragraphs(sizeCap, paragraphCap - 100)},
                     0});
    QStringList manyPages;
    for (qint64 bytes = 0; bytes + 2003 <= sizeCap; bytes += 2003)
        manyPages.append(paragraphs(2000, 600));
    cases.push_back({"document near the size cap, 2 KB pages, typing on the middle one", manyPages,
                     manyPages.size() / 2});

    // The window's own check first, then none at all.
    std::vector<Keystrokes> held;
    for (const Case& c : cases)
        held.push_back(type(window, service.script(), c.pages, c.index, keys));
    window.editorPane()->editor()->setEditCheck({});
    std::vector<Keystrokes> unchecked;
    for (const Case& c : cases)
        unchecked.push_back(type(window, service.script(), c.pages, c.index, keys));

    std::printf("keystroke in the middle of a page near a cap, median (max) of %d keys, in ms\n", keys);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        std::printf("%s (%lld pages, %lld characters on the page):\n", c.name, qint64(c.pages.size()),
                    qint64(c.pages.at(c.index).size()));
        std::printf("  caps held %7.2f (%7.2f)   no check %7.2f (%7.2f)   the check %+7.2f%s\n",
                    held[i].medianMs, held[i].maxMs, unchecked[i].medianMs, unchecked[i].maxMs,
                    held[i].medianMs - unchecked[i].medianMs, held[i].refused ? "  (keys refused!)" : "");
    }
    return 0;
}
