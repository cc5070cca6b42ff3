// Prints, for pages near each document cap, how long the main window takes to answer a
// keystroke typed in the middle of the page, with the caps held at each edit and with no check
// at all: the difference is what holding the caps costs a keystroke. A keystroke is answered
// when its edit, restyle and repaint are done.
#include "orvale/app/QuilloraService.h"
#include "orvale/app/ScriptModel.h"
#include "orvale/core/DocumentCaps.h"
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

// Paragraphs of `length` letters taking up to `bytes` in the file, where a line break takes two.
QString paragraphs(qint64 bytes, qint64 length)
{
    QString text;
    const QString one = words(length) + QLatin1Char('\n');
    for (qint64 taken = 2; taken + length + 2 <= bytes; taken += length + 2)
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
Keystrokes type(ContentView& window, ScriptModel& script, const QStringList& pages, qint64 index, int keys)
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
    // A few keys first, so that the fonts and the layout are warm.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(editor, i % 2 ? Qt::Key_Backspace : Qt::Key_X);
        QCoreApplication::processEvents();
    }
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
    // Two windows of their own, one holding the caps as the program does and one with no check,
    // typed into in turn so that both meet the machine alike.
    struct Window {
        explicit Window(const QString& path)
            : settings(std::make_unique<QSettingsBackend>(path)), service(settings, QuilloraService::Parts{}),
              view(service, settings)
        {
            view.resize(1000, 700);
            view.show();
            (void)QTest::qWaitForWindowExposed(&view);
        }
        NotchSettings settings;
        QuilloraService service;
        ContentView view;
    };
    Window held(dir.filePath(QStringLiteral("held.ini")));
    Window unchecked(dir.filePath(QStringLiteral("unchecked.ini")));
    unchecked.view.editorPane()->editor()->setEditCheck({});

    const qint64 paragraphCap = DocumentCaps::maxParagraphCharacters;
    // Room for a few keys under the size cap.
    const qint64 sizeCap = DocumentCaps::maxDocumentBytes - 1000;
    struct Case {
        const char* name;
        QStringList pages;
        qint64 index;
    };
    std::vector<Case> cases;
    cases.push_back({"one paragraph near the paragraph cap", {words(paragraphCap - 100)}, 0});
    cases.push_back({"page near the size cap, paragraphs of 600 characters", {paragraphs(sizeCap, 600)}, 0});
    cases.push_back({"page near the size cap, paragraphs near the paragraph cap",
                     {paragraphs(sizeCap, paragraphCap - 100)},
                     0});
    QStringList manyPages;
    // Each page takes its quotes and a comma.
    const QString smallPage = paragraphs(2000, 600);
    for (qint64 bytes = 2; bytes + 2000 + 1 <= sizeCap; bytes += 2000 + 1)
        manyPages.append(smallPage);
    cases.push_back({"document near the size cap, 2 KB pages, typing on the middle one", manyPages,
                     manyPages.size() / 2});

    std::vector<Keystrokes> withCaps(cases.size());
    std::vector<Keystrokes> without(cases.size());
    for (int round = 0; round < 2; ++round) {
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const Case& c = cases[i];
            const Keystrokes a = type(held.view, held.service.script(), c.pages, c.index, keys);
            const Keystrokes b = type(unchecked.view, unchecked.service.script(), c.pages, c.index, keys);
            // The better of the two rounds: the machine is shared.
            if (round == 0 || a.medianMs < withCaps[i].medianMs)
                withCaps[i] = a;
            if (round == 0 || b.medianMs < without[i].medianMs)
                without[i] = b;
        }
    }

    std::printf("keystroke in the middle of a page near a cap, median (max) of %d keys, in ms\n", keys);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        std::printf("%s (%lld pages, %lld characters on the page):\n", c.name, qint64(c.pages.size()),
                    qint64(c.pages.at(c.index).size()));
        std::printf("  caps held %7.2f (%7.2f)   no check %7.2f (%7.2f)   the check %+7.2f%s\n",
                    withCaps[i].medianMs, withCaps[i].maxMs, without[i].medianMs, without[i].maxMs,
                    withCaps[i].medianMs - without[i].medianMs,
                    withCaps[i].refused ? "  (keys refused!)" : "");
    }
    return 0;
}
