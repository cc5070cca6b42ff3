// Times the prompter text views: layout of pages of 1,000, 10,000 and 100,000 words at the
// overlay's widths, one highlight update, one 0.05 s progress tick, and 600 rendered frames of
// scrolling. Run it by hand: `orvale_bench_layout` (offscreen platform by default).

#include "BenchText.h"

#include "orvale/core/PromptFont.h"
#include "orvale/core/TextRules.h"
#include "orvale/display/views/PromptProgress.h"
#include "orvale/display/views/QtFontMeasure.h"
#include "orvale/display/views/SpeechScrollView.h"
#include "orvale/display/views/WordFlowLayout.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Sorts its own copy, since the argument comes by value, and returns the element at half the size.
// For the 7 runs of layoutMs that is index 3, the fourth smallest; an even count gives the upper
// of the two middle values. There must be at least one value.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Times cachedLayout() alone: the words, font and width are set before the clock starts. The
// median keeps one slow run from moving the figure.
double layoutMs(const QStringList& words, const QFont& font, double width)
{
    std::vector<double> runs;
    for (int run = 0; run < 7; ++run) {
        // The cache belongs to the class, not to the object, so a new layout is not enough:
        // without this call runs 2 to 7 could be answered from the result of the first.
        WordFlowLayout::clearCache();
        WordFlowLayout layout;
        layout.setWords(words);
        layout.setFont(qtFontMeasure(font));
        layout.setContainerWidth(width);
        QElapsedTimer timer;
        timer.start();
        layout.cachedLayout();
        runs.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return median(runs);
}

// One step of the read count by one word, as the recogniser makes it, through the scroll view:
// colours, the current word, re-centring and the positions of the built lines.
double highlightUs(const QStringList& words, const QFont& font)
{
    SpeechScrollView view;
    view.setFont(font);
    view.setWords(words);
    view.resize(340, 150);
    view.show();
    view.setListening(true);
    // Worked out before the clock starts, so that finding the word starts is not counted as part
    // of an update.
    const QVector<qint64> offsets = wordOffsets(words);
    // Keeps i inside the offsets: a page of 1,000 words takes 1,000 steps, longer pages stop at
    // 2,000. The division below needs at least one word.
    const int steps = std::min<int>(2000, int(words.size()));
    QElapsedTimer timer;
    timer.start();
    // An offset is where a word starts, so adding 1 puts the count just inside word i. No events
    // are processed in the loop, so whatever the view posts for later is not in the time.
    for (int i = 0; i < steps; ++i)
        view.setHighlightedCharCount(offsets[i] + 1);
    const double us = double(timer.nsecsElapsed()) / 1e3 / steps;
    return us;
}

// Drives PromptProgress by hand and passes its result to a scroll view, 2,000 times back to back.
// At 0.05 s a tick that stands for 100 s of prompting.
double tickUs(const QStringList& words, const QFont& font)
{
    SpeechScrollView view;
    view.setFont(font);
    view.setWords(words);
    view.resize(340, 150);
    view.setSmoothScroll(true);
    view.show();
    view.setListening(true);
    ProgressInputs inputs;
    // Holds a reference to the caller's list, which outlives progress. Returning the list by value
    // is cheap, as QStringList shares its data until one side changes it.
    inputs.words = [&words] { return words; };
    // Counted once and captured by value; counting inside the callback would add the length of the
    // page to the cost of a tick.
    const qint64 total = totalCharCount(words);
    inputs.totalCharCount = [total] { return total; };
    inputs.hasNextPage = [] { return false; };
    inputs.listeningMode = [] { return ListeningMode::classic; };
    inputs.scrollSpeed = [] { return 3.0; };
    inputs.isListening = [] { return true; };
    inputs.isSpeaking = [] { return true; };
    PromptProgress progress(ProgressPolicy::notch(), inputs, {});
    progress.appear();
    const int ticks = 2000;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < ticks; ++i) {
        // The order matters: the timer position moves first, reconcile() runs on it, and only then
        // does the view get the word progress and the character count of the same tick.
        progress.advanceTimedProgress();
        progress.reconcile();
        view.setSmoothWordProgress(progress.timerWordProgress());
        view.setHighlightedCharCount(progress.effectiveCharCount());
    }
    return double(timer.nsecsElapsed()) / 1e3 / ticks;
}

struct FrameTimes {
    // Holds the running sum while frames are drawn and becomes a mean only after the last one.
    double meanMs = 0;
    double worstMs = 0;
};

// Draws the view into an image of its own size, so the figure covers painting and not the window
// system. The page must have at least one word, or the offset index becomes -1.
FrameTimes framesMs(const QStringList& words, const QFont& font, QSize size, bool opaque)
{
    SpeechScrollView view;
    view.setFont(font);
    view.setWords(words);
    view.setCueColor(Qt::yellow);
    view.setCueOpacities(0.2, 0.5);
    view.resize(size);
    if (opaque)
        view.setOpaqueBackground(QColor(Qt::black));
    view.show();
    view.setListening(true);
    QImage target(size, QImage::Format_ARGB32_Premultiplied);
    const QVector<qint64> offsets = wordOffsets(words);
    FrameTimes times;
    QElapsedTimer all;
    all.start();
    // Frames 0 to 5 stay on word 0 and frames 594 to 599 on word 99, so the bound below matters
    // only for pages of fewer than 100 words.
    for (int frame = 0; frame < 600; ++frame) {
        // The reading moves a word every six frames; animations advance with the event loop.
        view.setHighlightedCharCount(offsets[std::min<qsizetype>(frame / 6, offsets.size() - 1)] + 1);
        // Runs before the timer starts, so event handling moves the scroll on without being
        // counted as drawing.
        QCoreApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        // A translucent view does not cover the previous frame, so the image is cleared each time.
        // The clearing is part of the measured time.
        target.fill(Qt::black);
        QPainter painter(&target);
        painter.setRenderHint(QPainter::TextAntialiasing);
        view.render(painter);
        painter.end();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        times.worstMs = std::max(times.worstMs, ms);
        times.meanMs += ms;
    }
    times.meanMs /= 600;
    return times;
}

} // namespace

int main(int argc, char** argv)
{
    // Has to come before QApplication, which picks its platform plugin while it is constructed. A
    // value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QFont font = PromptFont::font(FontFamilyPreset::sans, 20);

    std::printf("Layout of a page (median of 7, cache cleared), ms\n");
    for (int count : {1000, 10000, 100000}) {
        const QStringList words = benchWords(count);
        for (double width : {340.0, 500.0}) {
            std::printf("  %6d words at %3.0f pt: %8.2f ms\n", count, width, layoutMs(words, font, width));
        }
    }

    std::printf("Layout of a page of words that hardly repeat (median of 7), ms\n");
    for (int count : {1000, 10000, 100000})
        std::printf("  %6d words at 340 pt: %8.2f ms\n", count,
                    layoutMs(benchDistinctWords(count), font, 340.0));

    std::printf("Highlight update (read count moves by one word), mean of 2000, us\n");
    for (int count : {1000, 10000, 100000})
        std::printf("  %6d words: %8.2f us\n", count, highlightUs(benchWords(count), font));

    std::printf("Progress tick (0.05 s, classic, with the scroll view), mean of 2000, us\n");
    for (int count : {1000, 10000, 100000})
        std::printf("  %6d words: %8.2f us\n", count, tickUs(benchWords(count), font));

    std::printf("600 frames of scrolling rendered offscreen, ms per frame\n");
    const QStringList page = benchWords(10000);
    const FrameTimes notch = framesMs(page, font, QSize(340, 150), false);
    std::printf("  overlay text area 340x150, translucent: mean %.3f, worst %.3f\n", notch.meanMs,
                notch.worstMs);
    const FrameTimes floating = framesMs(page, font, QSize(500, 400), false);
    std::printf("  floating text area 500x400, translucent: mean %.3f, worst %.3f\n", floating.meanMs,
                floating.worstMs);
    const FrameTimes external =
        framesMs(page, PromptFont::systemFont(96, QFont::DemiBold), QSize(1614, 900), true);
    std::printf("  external display 1614x900 at 96 pt, opaque: mean %.3f, worst %.3f\n", external.meanMs,
                external.worstMs);
    return 0;
}
