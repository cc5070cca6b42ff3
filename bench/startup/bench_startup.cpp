// Time from process start to the main window shown, with peak memory, and time per
// keystroke (restyle included) into a 20,000-word page. Prints one figure a line.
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
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sys/resource.h>
#include <vector>

namespace {

// Milliseconds since the process started, from the kernel's start time of this process.
double msSinceProcessStart()
{
    // Field 22 of this file is the start time in clock ticks since boot. The loop condition does
    // the reading, and field keeps the last one read. The fields are split at spaces, so the name
    // of the executable, which is field 2, must not contain one.
    std::ifstream stat("/proc/self/stat");
    std::string field;
    for (int i = 0; i < 22 && stat >> field; ++i) {
    }
    const double startTicks = std::stod(field);
    std::ifstream uptimeFile("/proc/uptime");
    double uptime = 0;
    uptimeFile >> uptime;
    // Both times count from boot. With 100 ticks a second, an uptime of 500.25 s and a start at
    // tick 49,990 give 500.25 - 499.90 = 0.35 s, or 350 ms. The uptime has two decimals, so the
    // result moves in steps of 10 ms.
    return (uptime - startTicks / double(sysconf(_SC_CLK_TCK))) * 1000.0;
}

// Cycles through ten words, one of them a bracketed cue, with a blank line after every 90th word.
// For 20,000 words that makes 2,000 cues and 222 paragraph breaks, and the same text on each run.
QString longPage(int words)
{
    const QStringList vocabulary = {QStringLiteral("the"),     QStringLiteral("audience"),
                                    QStringLiteral("listens"), QStringLiteral("while"),
                                    QStringLiteral("speaker"), QStringLiteral("reads"),
                                    QStringLiteral("[pause]"), QStringLiteral("slowly"),
                                    QStringLiteral("and"),     QStringLiteral("clearly")};
    QString text;
    for (int i = 0; i < words; ++i) {
        text += vocabulary.at(i % vocabulary.size());
        text += (i % 90 == 89) ? QStringLiteral("\n\n") : QStringLiteral(" ");
    }
    return text;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    NotchSettings settings(std::make_unique<QSettingsBackend>(dir.filePath(QStringLiteral("settings.ini"))));
    QuilloraService service(settings, QuilloraService::Parts{});
    ContentView window(service, settings);
    window.show();
    QCoreApplication::processEvents();
    (void)QTest::qWaitForWindowExposed(&window);
    // Read before the long page is loaded, so the figure covers only the start with an empty
    // script.
    const double startMs = msSinceProcessStart();
    std::printf("platform: %s\n", qPrintable(QGuiApplication::platformName()));
    std::printf("start to window shown: %.1f ms\n", startMs);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in KiB. It is a high-water mark that never falls, so the figure
    // printed at the end includes the start.
    std::printf("peak memory after start: %.1f MiB\n", usage.ru_maxrss / 1024.0);

    service.script().setPages({longPage(20000)});
    QCoreApplication::processEvents();
    HighlightingTextEditor* editor = window.editorPane()->editor();
    editor->setFocus();
    QTextCursor cursor = editor->textCursor();
    // In the middle, each key has half of the page before it and half after it.
    cursor.setPosition(int(editor->textLength() / 2));
    editor->setTextCursor(cursor);
    QCoreApplication::processEvents();

    std::vector<double> times;
    // 18 characters in 10 rounds make 180 keystrokes. The brackets make the restyle meet a cue
    // being opened and closed.
    const QString keys = QStringLiteral("hello [cue] world ");
    for (int round = 0; round < 10; ++round) {
        for (QChar key : keys) {
            QElapsedTimer timer;
            timer.start();
            QTest::keyClick(editor, key.toLatin1());
            // The restyle and the repaint of the keystroke.
            editor->viewport()->repaint();
            times.push_back(timer.nsecsElapsed() / 1e6);
        }
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    // Of 180 sorted times this is index 171, which leaves eight slower ones above it.
    const double p95 = times[size_t(double(times.size()) * 0.95)];
    std::printf("keystrokes: %zu into %lld characters\n", times.size(), qlonglong(editor->textLength()));
    std::printf("keystroke median: %.2f ms, 95th percentile: %.2f ms, max: %.2f ms\n", median, p95,
                times.back());
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory: %.1f MiB\n", usage.ru_maxrss / 1024.0);
    return 0;
}
