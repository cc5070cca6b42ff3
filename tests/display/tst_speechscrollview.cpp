/*
 * Checks the speech scroll view as a real window: wheel and mouse input, drawing, and reset.
 * makeView shows a view and waits until it is exposed; tests then send events to its window or
 * render it into an image, and read the outcome from callbacks, from the scroll model or from
 * pixels. Word boxes are in layout coordinates, so shownOffset is added to get a height in the
 * widget. The fonts are real, so expected places are taken from the layout instead of being
 * written as numbers.
 */
#include "orvale/core/PromptFont.h"
#include "orvale/display/views/ScrollWheelView.h"
#include "orvale/display/views/SpeechScrollView.h"
#include "orvale/display/views/WordFlowLayout.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

namespace {

void sendWheel(QWidget* top, double angle)
{
    // The event goes to the native window, not to the widget, and a widget has such a handle only
    // once it has been shown. Callers therefore show the widget first.
    QWindow* window = top->windowHandle();
    const QPointF at(10, 10);
    // The pixel delta is left null and there is no scroll phase, as with a plain mouse wheel, so
    // the view has to work from the angle and find the end of the scroll by time.
    QWheelEvent event(at, top->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, int(angle)), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window, &event);
}

} // namespace

class TestSpeechScrollView : public QObject {
    Q_OBJECT

    std::unique_ptr<SpeechScrollView> makeView(const QStringList& words)
    {
        auto view = std::make_unique<SpeechScrollView>();
        view->setFont(PromptFont::font(FontFamilyPreset::sans, 20));
        view->setHighlightColor(Qt::white);
        view->setCueColor(Qt::yellow);
        view->setCueOpacities(0.2, 0.5);
        view->setWords(words);
        view->resize(400, 200);
        view->show();
        // If the window does not appear in time, the result is null, which is why callers verify
        // the view before they use it.
        if (!QTest::qWaitForWindowExposed(view.get()))
            return {};
        return view;
    }

private slots:
    // Layouts are cached in static storage, so one test's pages would otherwise be there for the
    // next.
    void init() { WordFlowLayout::clearCache(); }

    void wheelDelta_data()
    {
        QTest::addColumn<QPoint>("pixel");
        QTest::addColumn<QPoint>("angle");
        QTest::addColumn<double>("delta");
        // The angle is divided by 12: 120 gives 10, and −15 gives −1.25 with its fraction kept.
        QTest::newRow("one wheel notch is ten points") << QPoint() << QPoint(0, 120) << 10.0;
        QTest::newRow("fine touchpad step") << QPoint() << QPoint(0, -15) << -1.25;
        // Both deltas are present here, and the pixel delta wins without scaling.
        QTest::newRow("pixel delta as it is") << QPoint(0, 7) << QPoint(0, 120) << 7.0;
    }
    void wheelDelta()
    {
        QFETCH(QPoint, pixel);
        QFETCH(QPoint, angle);
        QFETCH(double, delta);
        QCOMPARE(ScrollWheelView::deltaOf(pixel, angle), delta);
    }

    void tapReportsTheWordsOffset()
    {
        auto view = makeView({"one", "[pause]", "two", "three"});
        QVERIFY(view);
        QList<qint64> taps;
        view->setOnWordTap([&taps](qint64 c) { taps.append(c); });
        const WordBox box = view->layout().wordBox(2);
        // The middle of the row is used, and shownOffset turns the layout's y into the widget's;
        // without it the click would land on another height.
        const QPointF at(box.x + 2, box.y + box.height / 2 + view->shownOffset());
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, at.toPoint());
        // "one" and its space take 4 characters and "[pause]" with its space 8, so "two" starts at
        // 12.
        QCOMPARE(taps, QList<qint64>{12});
        // A cue takes taps like any word.
        const WordBox cue = view->layout().wordBox(1);
        QTest::mouseClick(view.get(), Qt::LeftButton, {},
                          QPointF(cue.x + 2, cue.y + cue.height / 2 + view->shownOffset()).toPoint());
        // The list keeps the first tap, and the cue adds its own offset, 4.
        QCOMPARE(taps, (QList<qint64>{12, 4}));
    }

    void smoothScrollEndsAfterTheWheelStops()
    {
        QStringList words;
        for (int i = 0; i < 200; ++i)
            words << QStringLiteral("word%1").arg(i);
        auto view = makeView(words);
        QVERIFY(view);
        QList<std::pair<bool, double>> reports;
        view->setOnManualScroll([&reports](bool began, double p) { reports.append({began, p}); });
        // Smooth mode has to be listening too, or the wheel would be ignored and no report would
        // come.
        view->setSmoothScroll(true);
        view->setListening(true);
        // Twenty notches lift the text 200 points, from the bottom anchor past the centre.
        for (int i = 0; i < 20; ++i)
            sendWheel(view.get(), -120);
        // Twenty events arrive one after another, but they form one gesture and give one begin
        // report.
        QCOMPARE(reports.size(), 1);
        QCOMPARE(reports.first().first, true);
        QVERIFY(view->scrollModel().manualOffset() < 0);
        // No end phase arrives here: the scroll ends 200 ms after the last event.
        QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 2, 2000);
        QCOMPARE(reports.last().first, false);
        QVERIFY(reports.last().second > 0);
        // By the time the end is reported, the manual part has gone back to zero and the reported
        // position stands for it.
        QCOMPARE(view->scrollModel().manualOffset(), 0.0);
    }

    void wheelOfAnotherWindowIsIgnored()
    {
        auto view = makeView({"one", "two"});
        QVERIFY(view);
        QWidget other;
        other.resize(100, 100);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        // The other window belongs to the same application, so the view has to tell by the window
        // whether a wheel event is meant for it.
        sendWheel(&other, 120);
        QCOMPARE(view->scrollModel().manualOffset(), 0.0);
        // The same event to its own window does move the text by ten points, which shows that the
        // first one was ignored and not simply lost.
        sendWheel(view.get(), 120);
        QCOMPARE(view->scrollModel().manualOffset(), 10.0);
    }

    void drawsReadWordsDimmerThanUnread_data()
    {
        QTest::addColumn<int>("pixels");
        QTest::addColumn<int>("height");
        QTest::newRow("overlay size") << 20 << 200;
        // Beyond the glyph cache the words are drawn from images.
        QTest::newRow("external display size") << 96 << 600;
    }
    void drawsReadWordsDimmerThanUnread()
    {
        QFETCH(int, pixels);
        QFETCH(int, height);
        auto view = makeView({"MMMM", "MMMM", "MMMM", "MMMM", "MMMM", "MMMM"});
        QVERIFY(view);
        view->setFont(PromptFont::font(FontFamilyPreset::sans, pixels));
        view->resize(400, height);
        view->setListening(true);
        // Word 0 covers characters 0 to 3 and its space is 4, so a count of 5 is the start of word
        // 1.
        view->setHighlightedCharCount(5);
        view->setOpaqueBackground(QColor(Qt::black));
        QImage image(view->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter painter(&image);
        view->render(painter);
        painter.end();
        // Takes the brightest pixel in a word's box, because the edges of letters are blended with
        // the background and only the inside of a stroke shows the full opacity. Rows are clamped
        // to the image, since a box may reach beyond it.
        auto brightestIn = [&](qint64 id) {
            const WordBox box = view->layout().wordBox(id);
            int best = 0;
            const int top = int(box.y + view->shownOffset());
            for (int x = int(box.x); x < int(box.x + box.width); ++x)
                for (int y = std::max(0, top); y < std::min(image.height(), top + int(box.height)); ++y)
                    best = std::max(best, qGray(image.pixel(x, y)));
            return best;
        };
        // Word 0 is read (0.3), word 1 current (0.6), word 2 unread (1.0).
        const int read = brightestIn(0);
        const int current = brightestIn(1);
        const int unread = brightestIn(2);
        QVERIFY2(read < current && current < unread,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(read).arg(current).arg(unread)));
        // White at 0.3 over black gives about 77 of 255; the tolerance of 6 leaves room for
        // rounding and smoothing. An unread word at full opacity has to come close to 255.
        QVERIFY(qAbs(read - 77) <= 6);
        QVERIFY(unread >= 250);
    }

    void markupIsDrawnAsPlainText()
    {
        auto view = makeView({"<b>bold</b>"});
        QVERIFY(view);
        // Measured and laid out as its characters, not as markup.
        const WordBox box = view->layout().wordBox(0);
        const QFontMetricsF metrics(view->font());
        // A box includes one space after the word, so that is added to the measured text.
        QCOMPARE(box.width,
                 metrics.horizontalAdvance(QStringLiteral("<b>bold</b>")) + metrics.horizontalAdvance(' '));
    }

    void resetViewStartsAgain()
    {
        auto view = makeView({"one", "two"});
        QVERIFY(view);
        // The view is not listening, so the wheel is accepted and leaves an offset for the reset
        // to clear.
        sendWheel(view.get(), 120);
        QVERIFY(view->scrollModel().manualOffset() != 0.0);
        view->resetView();
        QCOMPARE(view->scrollModel().manualOffset(), 0.0);
        QCOMPARE(view->scrollModel().scrollOffset(), view->scrollModel().startOffset());
    }
};

// Windows, events and the delayed end of a scroll need an application object with an event loop,
// which this macro supplies.
QTEST_MAIN(TestSpeechScrollView)
#include "tst_speechscrollview.moc"
