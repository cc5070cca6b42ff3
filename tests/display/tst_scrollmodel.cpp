/*
 * Checks where the scroll model puts the text as reading advances, as the user turns the wheel,
 * and as pages or sizes change. The fixture joins a real word layout, measured with a fake font,
 * to the model: the model asks the provider for word positions at an offset and reports its moves
 * through callbacks, which the fixture records. Reading moves scrollOffset, the wheel moves
 * manualOffset, and both add up to the place of the text. Expected values are worked out from y(),
 * which gives the middle of a word's line.
 */
#include "FakeFontMeasure.h"

#include "orvale/display/views/ScrollModel.h"

#include <QTest>

namespace {

// 30 words of four letters, three to a line of 28 points: word i sits at (i / 3) × 28 + 10.
struct Fixture {
    // The callbacks and the position provider capture this, so a Fixture must stay where it was
    // built and must not be copied or moved.
    WordFlowLayout layout;
    ScrollModel model;
    std::vector<WordPosition> fixedPositions;
    // Set to hand the model fixedPositions instead of the layout's own, for cases that need gaps
    // or odd word ids.
    bool useFixed = false;
    QList<std::pair<double, ScrollAnimation>> scrolls;
    QList<std::pair<double, ScrollAnimation>> manuals;
    QList<qint64> taps;
    QList<std::pair<bool, double>> manualScrolls;
    int reanchors = 0;

    explicit Fixture(int wordCount = 30)
    {
        QStringList words;
        for (int i = 0; i < wordCount; ++i)
            words << QStringLiteral("word");
        layout.setWords(words);
        layout.setFont(fakeFont());
        // A word takes 40 points and its space 10, so three need 150 and fit in 160, while a
        // fourth would need 200.
        layout.setContainerWidth(160);
        ScrollModel::Callbacks callbacks;
        callbacks.scrollOffsetChanged = [this](double v, ScrollAnimation a) { scrolls.append({v, a}); };
        callbacks.manualOffsetChanged = [this](double v, ScrollAnimation a) { manuals.append({v, a}); };
        callbacks.onWordTap = [this](qint64 c) { taps.append(c); };
        callbacks.onManualScroll = [this](bool b, double p) { manualScrolls.append({b, p}); };
        callbacks.scheduleReanchor = [this] { ++reanchors; };
        model.setCallbacks(callbacks);
        model.setPositionProvider([this](double offset, double viewport) {
            if (useFixed)
                return fixedPositions;
            // The layout reports positions just for the lines near this offset and viewport, so
            // both have to be set before the positions are read.
            layout.setScrollOffset(offset);
            layout.setViewportHeight(viewport);
            return layout.wordPositions();
        });
        // With four letters and a space to a word, word i starts at character 5 × i. The tests
        // choose their counts by this: 16 falls in word 3, and 40 is the start of word 8.
        std::vector<qint64> lengths(std::size_t(wordCount), 4);
        model.setWordLengths(lengths);
        model.setPointSize(20);
    }
};

double y(int word)
{
    // The integer division is wanted: words 0 to 2 give 10, words 3 to 5 give 38.
    return (word / 3) * 28.0 + 10.0;
}

} // namespace

class TestScrollModel : public QObject {
    Q_OBJECT

private slots:
    // The layout cache is static and outlives a Fixture, so it is emptied before each test
    // function and data row.
    void init() { WordFlowLayout::clearCache(); }

    void freshViewShowsFirstLineCentred_data()
    {
        QTest::addColumn<bool>("smooth");
        QTest::newRow("word tracking") << false;
        QTest::newRow("smooth") << true;
    }
    void freshViewShowsFirstLineCentred()
    {
        QFETCH(bool, smooth);
        Fixture f;
        f.model.setSmoothScroll(smooth);
        f.model.setListening(true);
        f.model.shown(200);
        // Half the height less 0.7 of the point size: 100 − 14 = 86 in both modes.
        QCOMPARE(f.model.scrollOffset(), 100.0 - 0.7 * 20);
        // Before the reading begins a new height gives a new start offset.
        f.model.setHeight(300);
        QCOMPARE(f.model.scrollOffset(), 150.0 - 14.0);
    }

    void smoothAdvanceAnchorsAboveTheBottom()
    {
        Fixture f;
        f.model.setSmoothScroll(true);
        f.model.setListening(true);
        f.model.shown(200);
        f.model.setSmoothWordProgress(0.15);
        QCOMPARE(f.model.scrollOffset(), 200.0 - 20.0 - y(0));
        QCOMPARE(f.scrolls.last().second, ScrollAnimation::linear60ms);
        // Between a line's last word and the next line's first, the position is interpolated.
        f.model.setSmoothWordProgress(2.5);
        // Half-way between 10 and 38 is 24, which gives 180 − 24 = 156.
        QCOMPARE(f.model.scrollOffset(), 200.0 - 20.0 - (y(2) + 0.5 * (y(3) - y(2))));
    }

    void trackingCentresTheCurrentWord()
    {
        Fixture f;
        f.model.setListening(true);
        f.model.shown(200);
        // Character 16 lies in word 3, which covers 15 to 18. Its line has its middle at 38, so
        // the offset becomes 100 − 38 = 62.
        f.model.setHighlightedCharCount(16);
        QCOMPARE(f.model.wordIndexForCharCount(), qint64(3));
        QCOMPARE(f.model.scrollOffset(), 100.0 - y(3));
        QCOMPARE(f.scrolls.last().second, ScrollAnimation::easeOut500ms);
        // Within a point of the target nothing is written.
        const auto writes = f.scrolls.size();
        // Character 17 is still in word 3, so the target is the same and no callback may follow.
        f.model.setHighlightedCharCount(17);
        QCOMPARE(f.scrolls.size(), writes);
    }

    void countChangesWhileNotListeningDoNotScroll()
    {
        Fixture f;
        f.model.shown(200);
        const double start = f.model.scrollOffset();
        f.model.setHighlightedCharCount(40);
        QCOMPARE(f.model.scrollOffset(), start);
        // Listening again catches up with the count.
        f.model.setListening(true);
        // Character 40 starts word 8, whose line is at 66, so the offset jumps to 34 as soon as
        // listening resumes.
        QCOMPARE(f.model.scrollOffset(), 100.0 - y(8));
    }

    void targetWithoutAPositionDoesNotMove()
    {
        Fixture f;
        f.useFixed = true;
        f.fixedPositions = {{0, 10}, {1, 10}, {2, 10}};
        f.model.setListening(true);
        f.model.shown(200);
        const double start = f.model.scrollOffset();
        // Count 100 means word 20, but the provider knows words 0 to 2 alone. The model has to
        // stay put rather than settle for the nearest known word.
        f.model.setHighlightedCharCount(100);
        QCOMPARE(f.model.scrollOffset(), start);
    }

    void wheelInWordTracking()
    {
        Fixture f;
        f.model.setListening(true);
        f.model.shown(200);
        f.model.handleScroll(30);
        // While word tracking listens, the wheel has no effect; once paused, the same wheel moves
        // the text.
        QCOMPARE(f.model.manualOffset(), 0.0);

        f.model.setListening(false);
        f.model.handleScroll(90);
        QCOMPARE(f.model.manualOffset(), 90.0);
        // Past the upper limit (half the height) only a fifth of the overshoot is kept.
        f.model.handleScroll(30);
        QCOMPARE(f.model.manualOffset(), 100.0 + 20.0 * 0.2);
        f.model.handleScroll(10);
        // The step is added to the damped value, not to the raw sum: 104 + 10 = 114, which is 14
        // over the limit and becomes 102.8. A further push can therefore leave the text lower than
        // the one before.
        QCOMPARE(f.model.manualOffset(), 100.0 + (14.0) * 0.2);
        f.model.handleScrollEnd();
        QCOMPARE(f.model.manualOffset(), 100.0);
        QCOMPARE(f.manuals.last().second, ScrollAnimation::spring);
    }

    void lowerLimitSpringsBack()
    {
        Fixture f;
        f.model.shown(200);
        // The last line's middle is 262: the text may rise until it reaches the centre.
        QCOMPARE(f.model.lowerLimit(), -(y(29) - 100.0));
        f.model.handleScroll(-200);
        // 38 points beyond the limit shrink to 7.6, which gives −169.6 until the scroll ends.
        QCOMPARE(f.model.manualOffset(), -162.0 + (-38.0) * 0.2);
        f.model.handleScrollEnd();
        QCOMPARE(f.model.manualOffset(), -162.0);
        // Within the limits the text stays where it was left.
        f.model.handleScroll(50);
        f.model.handleScrollEnd();
        QCOMPARE(f.model.manualOffset(), -112.0);
    }

    void smoothManualScrollReportsBeginAndEnd()
    {
        Fixture idle;
        idle.model.setSmoothScroll(true);
        idle.model.shown(200);
        // Smooth mode that is not listening ignores the wheel altogether and reports nothing,
        // unlike word tracking, where a pause is what lets the wheel in.
        idle.model.handleScroll(-5);
        QCOMPARE(idle.manualScrolls.size(), 0);
        QCOMPARE(idle.model.manualOffset(), 0.0);

        Fixture f;
        f.model.setSmoothScroll(true);
        f.model.setListening(true);
        f.model.shown(200);
        f.model.handleScroll(-5);
        f.model.handleScroll(-5);
        // Two wheel steps belong to one gesture, so the begin is reported once, with 0.0 as its
        // position.
        QCOMPARE(f.manualScrolls.size(), 1);
        QCOMPARE(f.manualScrolls.first(), std::make_pair(true, 0.0));
        QVERIFY(f.model.isUserScrolling());
        // The centre (100) is at layout 100 − 86 + 10 = 24: half-way from word 2 to word 3.
        f.model.handleScrollEnd();
        QCOMPARE(f.manualScrolls.size(), 2);
        QCOMPARE(f.manualScrolls.last(), std::make_pair(false, 2.5));
        // The place reached has been handed over as a progress, so the manual offset returns to
        // zero; keeping both would count the same movement twice.
        QCOMPARE(f.model.manualOffset(), 0.0);
        QVERIFY(!f.model.isUserScrolling());
    }

    void progressAtCenter_data()
    {
        QTest::addColumn<QList<QPointF>>("positions");
        QTest::addColumn<double>("manual");
        QTest::addColumn<double>("progress");
        // Height 40: the centre is at layout 14 − manual.
        const QList<QPointF> threeWords{{0, 10}, {1, 10}, {2, 50}};
        // The centre is at 14, four of the 40 points from word 1 at 10 to word 2 at 50, hence 1 +
        // 4 / 40 = 1.1.
        QTest::newRow("between lines") << threeWords << 0.0 << 1.1;
        // The centre is at 10, exactly where words 0 and 1 lie; the first of them wins.
        QTest::newRow("words of one line share a position") << threeWords << 4.0 << 0.0;
        // The centre is at 30, and 20 / 40 of the way gives 1.5.
        QTest::newRow("half-way to the next line") << threeWords << -16.0 << 1.5;
        QTest::newRow("above the first word") << threeWords << 10.0 << 0.0;
        const QList<QPointF> builtFromFive{{5, 10}, {6, 10}};
        QTest::newRow("past the last word") << builtFromFive << 0.0 << 6.0;
        // Above the first reported word the result is 0, even though that word has the id 5.
        QTest::newRow("above a first word that is not word 0") << builtFromFive << 10.0 << 0.0;
        QTest::newRow("no positions keep the owner's position") << QList<QPointF>() << 0.0 << 2.25;
    }
    void progressAtCenter()
    {
        QFETCH(QList<QPointF>, positions);
        QFETCH(double, manual);
        QFETCH(double, progress);
        Fixture f;
        f.useFixed = true;
        for (const QPointF& p : positions)
            f.fixedPositions.push_back({qint64(p.x()), p.y()});
        // A value that no row of positions would produce, so that the row without positions shows
        // it comes back unchanged.
        f.model.setSmoothWordProgress(2.25);
        f.model.shown(40);
        f.model.handleScroll(manual);
        QCOMPARE(f.model.manualOffset(), manual);
        QCOMPARE(f.model.progressAtCenter(), progress);
    }

    void newPageResetsTheOffsets()
    {
        Fixture f;
        f.model.shown(200);
        f.model.handleScroll(-60);
        f.model.setHighlightedCharCount(30);
        // These lengths equal the ones already set. Setting them still counts as a new page: the
        // manual offset is cleared, and the text goes to word 6 at 100 − 66 = 34 although nothing
        // is listening.
        f.model.setWordLengths(std::vector<qint64>(30, 4));
        QCOMPARE(f.model.manualOffset(), 0.0);
        QCOMPARE(f.model.scrollOffset(), 100.0 - y(6));
        QVERIFY(!f.model.wordYPositions().empty());
    }

    // Deep in a long page (200 lines, only those near the window report positions), the text
    // coming back or being edited keeps the current word at its anchor at once.
    void placeKeptDeepInAPage_data()
    {
        QTest::addColumn<bool>("smooth");
        QTest::addColumn<bool>("listening");
        QTest::addColumn<bool>("edit");
        QTest::newRow("tracking, shown again") << false << true << false;
        QTest::newRow("tracking paused, shown again") << false << false << false;
        QTest::newRow("tracking, text edited") << false << true << true;
        QTest::newRow("timed, shown again") << true << true << false;
        QTest::newRow("timed, text edited") << true << true << true;
    }
    void placeKeptDeepInAPage()
    {
        QFETCH(bool, smooth);
        QFETCH(bool, listening);
        QFETCH(bool, edit);
        Fixture f(600);
        f.model.setSmoothScroll(smooth);
        f.model.setListening(true);
        f.model.shown(200);
        // Read a line at a time down to word 450.
        for (int word = 3; word <= 450; word += 3) {
            if (smooth)
                f.model.setSmoothWordProgress(word);
            else
                f.model.setHighlightedCharCount(5 * word + 2);
        }
        const double anchored = smooth ? 200.0 - 20.0 - y(450) : 100.0 - y(450);
        QCOMPARE(f.model.scrollOffset(), anchored);
        f.model.setListening(listening);
        if (edit)
            f.model.setWordLengths(std::vector<qint64>(601, 4));
        else
            f.model.shown(200);
        QCOMPARE(f.model.scrollOffset(), anchored);
        QCOMPARE(f.scrolls.last().second, ScrollAnimation::none);
        QCOMPARE(f.model.manualOffset(), 0.0);
    }

    // A jump beyond the built lines still finds the word.
    void longJumpFindsTheWord()
    {
        Fixture f(600);
        f.model.setListening(true);
        f.model.shown(200);
        f.model.setHighlightedCharCount(5 * 450 + 2);
        QCOMPARE(f.model.scrollOffset(), 100.0 - y(450));
        f.model.setHighlightedCharCount(0);
        QCOMPARE(f.model.scrollOffset(), 100.0 - y(0));
    }

    void tapResetsAndReanchorsLater()
    {
        Fixture f;
        f.model.shown(200);
        f.model.handleScroll(-40);
        f.model.setHighlightedCharCount(31);
        // The argument is a character offset, not a word index: 30 is the start of word 6, and it
        // is passed on as it is.
        f.model.tapWord(30);
        QCOMPARE(f.model.manualOffset(), 0.0);
        QCOMPARE(f.taps, QList<qint64>{30});
        QCOMPARE(f.reanchors, 1);
        const double before = f.model.scrollOffset();
        // Also while not listening, the re-anchor follows the count of that moment.
        f.model.reanchorAfterTap();
        QVERIFY(f.model.scrollOffset() != before);
        QCOMPARE(f.model.scrollOffset(), 100.0 - y(6));
    }

    void emptyPage()
    {
        Fixture f(0);
        f.model.setListening(true);
        f.model.shown(200);
        // With no words there is nothing to anchor to, so the start offset 100 − 14 stays,
        // whatever count arrives.
        QCOMPARE(f.model.scrollOffset(), 86.0);
        QCOMPARE(f.model.wordIndexForCharCount(), qint64(0));
        f.model.setHighlightedCharCount(3);
        QCOMPARE(f.model.scrollOffset(), 86.0);
        QVERIFY(f.model.wordYPositions().empty());
    }
};

// No application object is created, so tests added here must do without widgets, timers and an
// event loop.
QTEST_APPLESS_MAIN(TestScrollModel)
#include "tst_scrollmodel.moc"
