#include "FakeFontMeasure.h"

#include "orvale/display/views/WordFlowLayout.h"

#include <QTest>

class TestWordFlowLayout : public QObject {
    Q_OBJECT

    static WordFlowLayout layoutOf(const QStringList& words, double width = 340, qint64 read = 0)
    {
        // By default the width holds 34 characters and nothing is read, so short pages stay on one
        // line.
        WordFlowLayout layout;
        layout.setWords(words);
        layout.setFont(fakeFont());
        layout.setContainerWidth(width);
        layout.setHighlightedCharCount(read);
        return layout;
    }

    static QList<QList<qint64>> lineIds(const WordFlowLayout& layout)
    {
        QList<QList<qint64>> result;
        // The page is kept in a local variable so that it stays alive while its lines and items
        // are read.
        const auto page = layout.cachedLayout();
        for (const LayoutLine& line : page->lines) {
            QList<qint64> ids;
            // endItem is one past the last item, so a line with equal bounds is empty and gives an
            // empty list.
            for (qint64 i = line.firstItem; i < line.endItem; ++i)
                ids.append(page->items.at(i).id);
            result.append(ids);
        }
        return result;
    }

private slots:
    // Some tests compare the addresses of cached pages, so what an earlier test left behind must
    // be gone.
    void init() { WordFlowLayout::clearCache(); }

    void cacheKey_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<double>("pointSize");
        QTest::addColumn<double>("width");
        QTest::addColumn<QString>("key");
        // The key joins the word count, the first word, the last word, the point size and the
        // whole width. An empty page leaves both word fields blank.
        QTest::newRow("empty page") << QStringList() << 20.0 << 340.0 << "0|||20.0|340";
        QTest::newRow("whole size shows its fraction")
            << QStringList{"one", "two", "three"} << 20.0 << 340.9 << "3|one|three|20.0|340";
        QTest::newRow("fractional size") << QStringList{"a"} << 13.5 << 99.99 << "1|a|a|13.5|99";
        // Truncation makes −0.5 a plain 0, not −1 as rounding down would.
        QTest::newRow("width truncated toward zero")
            << QStringList{"a", "b"} << 24.0 << -0.5 << "2|a|b|24.0|0";
        // Converting 1e300 to an integer directly is undefined in C++, so the width is capped
        // before the conversion.
        QTest::newRow("huge width stays defined")
            << QStringList{"a"} << 20.0 << 1e300 << "1|a|a|20.0|1000000000000";
    }
    void cacheKey()
    {
        QFETCH(QStringList, words);
        QFETCH(double, pointSize);
        QFETCH(double, width);
        QFETCH(QString, key);
        QCOMPARE(WordFlowLayout::cacheKey(words, pointSize, width), key);
    }

    void wordItems_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("cue");
        QTest::addColumn<qint64>("letters");
        QTest::newRow("plain word") << "hello" << false << qint64(5);
        // The full stop counts towards the length, 4, but not towards the letters, 3. That
        // difference lets a word count as read before its punctuation is reached.
        QTest::newRow("trailing full stop") << "cat." << false << qint64(3);
        QTest::newRow("bracketed direction") << "[pause]" << true << qint64(5);
        // Both brackets are needed for a cue, so the halves of a direction that was split at a
        // space are treated as ordinary words.
        QTest::newRow("opening half of a long direction") << "[slow" << false << qint64(4);
        QTest::newRow("closing half of a long direction") << "down]" << false << qint64(4);
        // A dash on its own is a cue with no letters at all.
        QTest::newRow("lone dash") << QString::fromUtf8("—") << true << qint64(0);
        QTest::newRow("number") << "42" << false << qint64(2);
        // The accent is a separate code point after the e. The two form one letter, so the word
        // has five letters although the string is longer.
        QTest::newRow("accented letters") << QString::fromUtf8("cafe\u0301s") << false << qint64(5);
    }
    void wordItems()
    {
        QFETCH(QString, word);
        QFETCH(bool, cue);
        QFETCH(qint64, letters);
        const auto items = WordFlowLayout::buildWordItems({word});
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.at(0).isAnnotation, cue);
        QCOMPARE(items.at(0).letters, letters);
        QCOMPARE(items.at(0).isAnnotation, isCueWord(word));
        // Lengths are in graphemes, not in code units, to match the counts used elsewhere.
        QCOMPARE(items.at(0).length, graphemeCount(word));
    }

    void offsetsFollowTheTextRules()
    {
        // The combining accent makes the second word 4 graphemes but 5 code units, so a mix-up of
        // the two units would show in the offsets of the words after it.
        const QStringList words{"one", QString::fromUtf8("cafe\u0301"), "[pause]", "end"};
        const auto items = WordFlowLayout::buildWordItems(words);
        const auto offsets = wordOffsets(words);
        for (qsizetype i = 0; i < words.size(); ++i) {
            QCOMPARE(items.at(i).id, i);
            QCOMPARE(items.at(i).charOffset, offsets.at(i));
        }
    }

    void lineBreaking_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<double>("width");
        QTest::addColumn<QList<QList<qint64>>>("lines");
        // Every word counts a space of 10 before it, the first one too.
        QTest::newRow("exact fit stays on the line")
            << QStringList{"aaaa", "bbbb", "cc"} << 100.0 << QList<QList<qint64>>{{0, 1}, {2}};
        // The first word needs 10 + 100 = 110, more than the line has, yet no empty line is put in
        // front of it.
        QTest::newRow("first word counts its space")
            << QStringList{"aaaaaaaaaa", "b"} << 100.0 << QList<QList<qint64>>{{0}, {1}};
        // The long word needs 170 points. It gets its own line instead of being split, and the
        // next word starts another.
        QTest::newRow("too wide a word stands alone")
            << QStringList{"a", "wwwwwwwwwwwwwwww", "b"} << 100.0 << QList<QList<qint64>>{{0}, {1}, {2}};
        // A page has at least one line, so code that walks the lines need not treat an empty page
        // apart.
        QTest::newRow("empty page gives one empty line")
            << QStringList() << 100.0 << QList<QList<qint64>>{{}};
    }
    void lineBreaking()
    {
        QFETCH(QStringList, words);
        QFETCH(double, width);
        QFETCH(QList<QList<qint64>>, lines);
        QCOMPARE(lineIds(layoutOf(words, width)), lines);
    }

    void currentWord_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<qint64>("read");
        QTest::addColumn<qint64>("current");
        const QStringList catDog{"cat.", "dog"};
        QTest::newRow("nothing read") << catDog << qint64(0) << qint64(0);
        QTest::newRow("two letters read") << catDog << qint64(2) << qint64(0);
        // All three letters of "cat." are read, so the word is done and "dog" becomes current
        // before the count passes the full stop.
        QTest::newRow("full stop needs no reading") << catDog << qint64(3) << qint64(1);
        QTest::newRow("on the space") << catDog << qint64(4) << qint64(1);
        // "dog" starts at 5, so 8 completes it, and −1 stands for no current word.
        QTest::newRow("all read") << catDog << qint64(8) << qint64(-1);
        QTest::newRow("beyond the total") << catDog << qint64(99) << qint64(-1);
        QTest::newRow("cue is skipped") << QStringList{"[pause]", "cat"} << qint64(0) << qint64(1);
        // "a" is done at 1. The dashes cannot be current, so the choice falls on "b", whose offset
        // is 5.
        QTest::newRow("cue between words") << QStringList{"a", "--", "b"} << qint64(1) << qint64(2);
        QTest::newRow("only cues") << QStringList{"[x]", "--"} << qint64(0) << qint64(-1);
        QTest::newRow("empty page") << QStringList() << qint64(0) << qint64(-1);
    }
    void currentWord()
    {
        QFETCH(QStringList, words);
        QFETCH(qint64, read);
        QFETCH(qint64, current);
        QCOMPARE(layoutOf(words, 340, read).currentWordID(), current);
    }

    void currentWordMatchesALinearScan()
    {
        const QStringList words =
            splitTextIntoWords("The [pause] quick, -- brown fox. Jumps! [breathe] over 42 dogs");
        WordFlowLayout layout = layoutOf(words);
        // The items are copied once, because the read count does not change them; only the answer
        // to currentWordID depends on it.
        const auto items = layout.cachedLayout()->items;
        // Goes two beyond both ends, so negative counts and counts past the total are compared as
        // well.
        for (qint64 h = -2; h <= totalCharCount(words) + 2; ++h) {
            layout.setHighlightedCharCount(h);
            qint64 expected = -1;
            for (const WordItem& item : items) {
                // The number of this word's characters already read, at most its length. It is
                // negative for a word not reached yet, which therefore counts as unread.
                const qint64 read = std::min(h - item.charOffset, item.length);
                // A word without letters still needs one character read; with a limit of 0 it
                // would be done the moment the count reached its offset.
                if (!item.isAnnotation && read < std::max<qint64>(item.letters, 1)) {
                    expected = item.id;
                    // The first unread word is the current one, so the scan must stop here or a
                    // later word would replace it.
                    break;
                }
            }
            QCOMPARE(layout.currentWordID(), expected);
        }
    }

    void wordStyle_data()
    {
        QTest::addColumn<qint64>("read");
        QTest::addColumn<bool>("highlight");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<int>("role");
        QTest::addColumn<double>("opacity");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<bool>("underline");
        // The roles are stored as int, a type that test columns and failure messages handle
        // without registering the enum.
        const int word = int(WordColorRole::highlight);
        const int cue = int(WordColorRole::cue);
        // Words "one [pause] two" at offsets 0, 4 and 12; cue opacities 0.2 and 0.5.
        QTest::newRow("current word while unread")
            << qint64(0) << true << qint64(0) << word << 0.6 << false << true;
        QTest::newRow("unread word") << qint64(0) << true << qint64(2) << word << 1.0 << false << false;
        QTest::newRow("unread cue") << qint64(0) << true << qint64(1) << cue << 0.2 << true << false;
        // At 8, four characters of the cue are covered, counted from its offset 4. It needs five,
        // its number of letters, so it stays at 0.2.
        QTest::newRow("partly read cue") << qint64(8) << true << qint64(1) << cue << 0.2 << true << false;
        // At 9 the fifth character is covered and the cue counts as read, although its length with
        // brackets is 7.
        QTest::newRow("cue read once its letters are")
            << qint64(9) << true << qint64(1) << cue << 0.5 << true << false;
        QTest::newRow("read word") << qint64(9) << true << qint64(0) << word << 0.3 << false << false;
        // "two" starts at 12 and is not reached at 9, but it is the first word still unread, so it
        // is already marked.
        QTest::newRow("current word after the cue")
            << qint64(9) << true << qint64(2) << word << 0.6 << false << true;
        QTest::newRow("all read, no current word")
            << qint64(15) << true << qint64(2) << word << 0.3 << false << false;
        // With highlighting off the read count has no effect on the look: words are fully opaque,
        // cues keep the unread opacity, and nothing is underlined.
        QTest::newRow("plain: read cue stays unread")
            << qint64(15) << false << qint64(1) << cue << 0.2 << true << false;
        QTest::newRow("plain: no underline")
            << qint64(0) << false << qint64(0) << word << 1.0 << false << false;
    }
    void wordStyle()
    {
        QFETCH(qint64, read);
        QFETCH(bool, highlight);
        QFETCH(qint64, id);
        QFETCH(int, role);
        QFETCH(double, opacity);
        QFETCH(bool, italic);
        QFETCH(bool, underline);
        WordFlowLayout layout = layoutOf({"one", "[pause]", "two"}, 340, read);
        layout.setCueOpacities(0.2, 0.5);
        layout.setHighlightWords(highlight);
        const WordStyle style = layout.wordStyle(layout.cachedLayout()->items.at(id));
        QCOMPARE(int(style.role), role);
        QCOMPARE(style.opacity, opacity);
        QCOMPARE(style.italic, italic);
        QCOMPARE(style.underline, underline);
    }

    void lineMetrics_data()
    {
        QTest::addColumn<double>("ascender");
        QTest::addColumn<double>("descender");
        QTest::addColumn<double>("leading");
        QTest::addColumn<double>("spacing");
        QTest::addColumn<double>("lineHeight");
        // The descender is negative, so the height is 16 + 4 = 20, and 8 points of spacing give
        // 28.
        QTest::newRow("tight font") << 16.0 << -4.0 << 0.0 << 8.0 << 28.0;
        // A height of 30 at point size 20 is a ratio of exactly 1.5, which still gets the wide
        // spacing of 8.
        QTest::newRow("ratio exactly 1.5") << 24.0 << -6.0 << 0.0 << 8.0 << 38.0;
        // Above that ratio the spacing drops to 2: 31.5 + 2 is 33.5, rounded up to 34.
        QTest::newRow("tall font") << 25.0 << -6.0 << 0.5 << 2.0 << 34.0;
        // 20.2 + 8 is 28.2 and becomes 29, since rounding down would make a line lower than its
        // text.
        QTest::newRow("fraction rounds up") << 16.2 << -4.0 << 0.0 << 8.0 << 29.0;
    }
    void lineMetrics()
    {
        QFETCH(double, ascender);
        QFETCH(double, descender);
        QFETCH(double, leading);
        QFETCH(double, spacing);
        QFETCH(double, lineHeight);
        FontMeasure font = fakeFont();
        font.ascender = ascender;
        font.descender = descender;
        font.leading = leading;
        const LineMetrics metrics = WordFlowLayout::lineMetrics(font);
        QCOMPARE(metrics.spacing, spacing);
        QCOMPARE(metrics.lineHeight, lineHeight);
    }

    void builtWindow_data()
    {
        QTest::addColumn<double>("offset");
        QTest::addColumn<double>("viewport");
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("last");
        // 100 lines of 28 points.
        QTest::newRow("first layout pass builds everything") << 0.0 << 0.0 << qint64(0) << qint64(100);
        // The numbers fit a margin of 400 points on both sides of the viewport: 500 / 28 is 17.9,
        // so 18 lines are built.
        QTest::newRow("top of the page") << 0.0 << 100.0 << qint64(0) << qint64(18);
        QTest::newRow("middle of the page") << -1400.0 << 100.0 << qint64(35) << qint64(68);
        QTest::newRow("end of the page") << -2800.0 << 100.0 << qint64(85) << qint64(100);
        // The text lies wholly below the range, so the window is empty and no positions are
        // reported.
        QTest::newRow("text pushed far down") << 5000.0 << 100.0 << qint64(0) << qint64(0);
        // An offset that is not a number is treated as 0, with the same result as the top of the
        // page.
        QTest::newRow("not a number") << qQNaN() << 100.0 << qint64(0) << qint64(18);
    }
    void builtWindow()
    {
        QFETCH(double, offset);
        QFETCH(double, viewport);
        QFETCH(qint64, first);
        QFETCH(qint64, last);
        QStringList words;
        for (int i = 0; i < 100; ++i)
            words << QStringLiteral("wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww");
        // A word is far wider than 100 points and stands alone, so word ids and line numbers are
        // the same in this test.
        WordFlowLayout layout = layoutOf(words, 100);
        layout.setScrollOffset(offset);
        layout.setViewportHeight(viewport);
        const LineWindow window = layout.builtLines();
        QCOMPARE(window.first, first);
        QCOMPARE(window.last, last);

        const auto positions = layout.wordPositions();
        QCOMPARE(qint64(positions.size()), last - first);
        if (!positions.empty()) {
            QCOMPARE(positions.front().id, first);
            // Rows keep lineHeight per line whichever lines are built.
            QCOMPARE(positions.front().y, double(first) * 28.0 + 10.0);
        }
    }

    void wordsOfALineShareTheirMiddle()
    {
        // "one" and "two" need 80 of the 85 points, so "three" goes to the second line.
        const WordFlowLayout layout = layoutOf({"one", "two", "three"}, 85);
        const auto positions = layout.wordPositions();
        QCOMPARE(positions.size(), std::size_t(3));
        QCOMPARE(positions[0].y, positions[1].y);
        QCOMPARE(positions[2].y, positions[0].y + 28.0);
    }

    void wordUnderAPoint_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<qint64>("id");
        // "one [pause] two" at 340: boxes 0–40, 40–120, 120–160, rows 0–20.
        QTest::newRow("inside the first word") << QPointF(5, 10) << qint64(0);
        // The first box is 40 wide, 30 for the letters and 10 for the space, so a tap just after a
        // word still hits it.
        QTest::newRow("on the trailing space") << QPointF(38, 10) << qint64(0);
        QTest::newRow("cue takes taps") << QPointF(60, 5) << qint64(1);
        QTest::newRow("after the last word") << QPointF(200, 10) << qint64(-1);
        // The box is 20 high while lines are 28 apart; the spacing in between belongs to no word.
        QTest::newRow("below the row") << QPointF(5, 25) << qint64(-1);
        QTest::newRow("above the text") << QPointF(5, -3) << qint64(-1);
    }
    void wordUnderAPoint()
    {
        QFETCH(QPointF, point);
        QFETCH(qint64, id);
        QCOMPARE(layoutOf({"one", "[pause]", "two"}).wordAt(point.x(), point.y()), id);
    }

    void cacheReusesAndRebuilds()
    {
        WordFlowLayout first = layoutOf({"alpha", "beta", "gamma"}, 340.2);
        WordFlowLayout sameWhole = layoutOf({"alpha", "beta", "gamma"}, 340.8);
        // Both widths truncate to 340 and give the same key. Equal addresses show that the page
        // was reused, not built a second time with equal content.
        QCOMPARE(first.cachedLayout().get(), sameWhole.cachedLayout().get());

        // The key alone would keep the old middle word.
        WordFlowLayout middle = layoutOf({"alpha", "BETAAAAAAAAAAAAAA", "gamma"}, 340.2);
        QVERIFY(middle.cachedLayout().get() != first.cachedLayout().get());
        QCOMPARE(middle.cachedLayout()->items.at(1).word, QStringLiteral("BETAAAAAAAAAAAAAA"));

        // Another family at the same size measures again, so lines never overflow the width.
        WordFlowLayout wide = first;
        // At 40 points a letter, "alpha" and "beta" alone need more than 340, so the three words
        // take three lines, where the normal font puts them on one.
        wide.setFont(fakeFont(40.0, 20.0, "wide"));
        QVERIFY(wide.cachedLayout().get() != first.cachedLayout().get());
        QCOMPARE(wide.cachedLayout()->lines.size(), 3);
    }

    void cueWiderInItalicsKeepsItsRoom()
    {
        FontMeasure font = fakeFont();
        font.italicWidth = [](const QString& text) { return 14.0 * double(graphemeCount(text)); };
        WordFlowLayout layout;
        layout.setWords({"[aside]", "word"});
        layout.setFont(font);
        layout.setContainerWidth(340);
        // The cue gets the wider of its two widths: 7 × 14 = 98 in italics against 70 upright,
        // plus the space. With the regular width the slanted text would run into the next word.
        QCOMPARE(layout.wordBox(1).x, 7 * 14.0 + 10.0);
        // Ordinary words keep their regular width.
        QCOMPARE(layout.wordBox(1).width, 40.0 + 10.0);
    }

    void surfacesAtTwoSizesDoNotEvictEachOther()
    {
        const QStringList words{"one", "two"};
        WordFlowLayout overlay = layoutOf(words, 340);
        // Just the width differs, so the two pages have different keys and both have to stay in
        // the cache.
        WordFlowLayout external = layoutOf(words, 1500);
        const auto* overlayPage = overlay.cachedLayout().get();
        const auto* externalPage = external.cachedLayout().get();
        WordFlowLayout overlayAgain = layoutOf(words, 340);
        WordFlowLayout externalAgain = layoutOf(words, 1500);
        // Both lookups return the old addresses, so switching between the sizes does not lay out
        // the page again.
        QCOMPARE(overlayAgain.cachedLayout().get(), overlayPage);
        QCOMPARE(externalAgain.cachedLayout().get(), externalPage);
    }
};

// These tests work without an application object because the text is measured by the fake font,
// not by Qt's font system.
QTEST_APPLESS_MAIN(TestWordFlowLayout)
#include "tst_wordflowlayout.moc"
