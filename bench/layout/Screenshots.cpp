// Renders a page mid-read in word tracking, with cues, in every font family and colour preset,
// as PNGs: `orvale_layout_screenshots DIR`. Run under Xvfb to see real X11 rendering.

#include "orvale/core/PromptFont.h"
#include "orvale/core/SettingsOptions.h"
#include "orvale/core/SharedColors.h"
#include "orvale/core/TextRules.h"
#include "orvale/display/views/AudioWaveformProgressView.h"
#include "orvale/display/views/BackdropTint.h"
#include "orvale/display/views/DynamicIslandShape.h"
#include "orvale/display/views/ElapsedTimeView.h"
#include "orvale/display/views/SpeechScrollView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <cstdio>

namespace {

// Holds cues of one word and of several, and dashes outside ASCII, which is why it is read as
// UTF-8.
const char* const script =
    "Good evening, and welcome back. [smile] Tonight we look at the rivers that shaped our cities, "
    "the bridges that cross them, and the people who built them. [pause] It began with a single "
    "ferry — two ropes and a raft — in the spring of 1843. Within ten years there were forty. "
    "[look at camera 2] Let us start at the source.";

// Keeps the event loop turning for the whole time, even when nothing is pending, so that timers
// and queued events of the view run; a plain sleep would hold them back.
void settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    // The result is not looked at here: without a folder the first save fails, and the run ends
    // with 1.
    QDir().mkpath(dir);
    const QStringList words = splitTextIntoWords(QString::fromUtf8(script));
    // Mid-read: past the first cue and into the second sentence.
    const qint64 read = wordOffsets(words).at(13) + 2;

    for (const auto& family : allOptions<FontFamilyPreset>()) {
        for (const auto& colour : allOptions<FontColorPreset>()) {
            const QSize panel(500, 230);
            const QRectF textArea(28, 24, 444, 150);
            // A new view for each picture, so no scroll position or half-finished animation
            // carries over from the previous one.
            SpeechScrollView view;
            view.setFont(PromptFont::font(family.value, pointSize(FontSizePreset::lg)));
            view.setHighlightColor(presetColor(colour.value));
            view.setCueColor(presetColor(FontColorPreset::yellow));
            view.setCueOpacities(unreadOpacity(CueBrightness::medium), readOpacity(CueBrightness::medium));
            view.setWords(words);
            view.resize(textArea.size().toSize());
            view.show();
            view.setListening(true);
            // Splitting at spaces, word 13 is "shaped" and starts at offset 75, so 77 characters
            // count as read and the position falls inside a word.
            view.setHighlightedCharCount(read);
            settle(700);

            QImage image(panel, QImage::Format_ARGB32_Premultiplied);
            // A new QImage holds uninitialised memory, and the area outside the outline would show
            // it.
            image.fill(QColor(60, 70, 90));
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            const QPainterPath outline = DynamicIslandShape{16, 18}.path(QRectF(QPointF(), panel));
            BackdropTint::paint(painter, outline, true, 0.3, true);
            // The view draws from its own origin, so the painter is moved to the text area, which
            // has the view's size. The reset below matters because the timer and waveform
            // rectangles are given in panel coordinates.
            painter.translate(textArea.topLeft());
            view.render(painter);
            painter.resetTransform();
            ElapsedTimeView::paint(painter, QRectF(28, 4, 444, 18), QStringLiteral("01:23"), 11);
            QVector<double> levels;
            // Seven and ten share no factor, so the bars run through ten different heights before
            // repeating: 0.15, 0.57, 0.39 and so on, up to 0.69.
            for (int i = 0; i < 30; ++i)
                levels << (0.15 + 0.6 * ((i * 7) % 10) / 10.0);
            AudioWaveformProgressView::paint(painter, QRectF(28, 186, 160, 24), levels,
                                             double(read) / double(totalCharCount(words)));
            painter.end();
            // Passing the three strings in one call fills the places in a single pass, so a
            // percent sign in the folder name is not taken for a placeholder.
            const QString name = QStringLiteral("%1/page-%2-%3.png")
                                     .arg(dir, optionName(family.value), optionName(colour.value));
            if (!image.save(name)) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
                return 1;
            }
        }
    }
    return 0;
}
