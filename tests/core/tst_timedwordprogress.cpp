/*
 * Checks how a reading position moves with time and how it converts to a character offset and
 * back. A position counts words: the whole part is the word index and the fraction is the share of
 * that word already passed. Each row runs one advance, then both conversions, then an edit and a
 * restart on the same object, so the later checks depend on the earlier steps.
 */
#include "orvale/core/TextRules.h"
#include "orvale/core/TimedWordProgress.h"

#include <QTest>

#include <limits>

class TimedWordProgressTest : public QObject {
    Q_OBJECT
private slots:
    void advanceAndOffsets_data();
    void advanceAndOffsets();
};

void TimedWordProgressTest::advanceAndOffsets_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("wordsPerSecond");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<double>("position");
    QTest::addColumn<qint64>("offset");
    // The position found again from that offset.
    QTest::addColumn<double>("back");

    const QStringList page{"one", "two", "three"};
    const double infinite = std::numeric_limits<double>::infinity();
    QTest::newRow("start") << page << 0.0 << 0.0 << 0.0 << 0.0 << qint64(0) << 0.0;
    // 1.0 + 10 * 0.05 = 1.5, halfway through "two", which starts at 4. Half of 3 characters is
    // 1.5, cut down to 1, so the offset is 5; going back gives 1 + 1/3.
    QTest::newRow("a prompter tick into the second word")
        << page << 1.0 << 10.0 << 0.05 << 1.5 << qint64(5) << 1.0 + 1.0 / 3.0;
    QTest::newRow("a viewer tick of a third of a word")
        << page << 0.0 << 3.0 << 0.1 << 0.3 << qint64(0) << 0.0;
    QTest::newRow("start of the third word") << page << 2.0 << 0.0 << 0.0 << 2.0 << qint64(8) << 2.0;
    QTest::newRow("the end gives the total") << page << 2.5 << 1.0 << 0.5 << 3.0 << qint64(13) << 3.0;
    // The position itself may run past the last word, here to 10, but the offset stops at the
    // total and converts back to 3, the word count.
    QTest::newRow("beyond the end keeps the total") << page << 3.0 << 1.0 << 7.0 << 10.0 << qint64(13) << 3.0;
    // An infinite speed must land on the word count, not on infinity.
    QTest::newRow("an infinite speed ends the page")
        << page << 0.0 << infinite << 1.0 << 3.0 << qint64(13) << 3.0;
    QTest::newRow("never before the start") << page << 1.0 << -100.0 << 1.0 << 0.0 << qint64(0) << 0.0;
    // The word lengths are 3, 1 and 2, since the flag's two code points are one character; the
    // third word starts at 3 + 1 + 1 + 1 = 6.
    QTest::newRow("user-perceived characters") << QStringList{"n\u00e9e", "\U0001F1EB\U0001F1F7", "ok"} << 1.0
                                               << 20.0 << 0.05 << 2.0 << qint64(6) << 2.0;
}

void TimedWordProgressTest::advanceAndOffsets()
{
    QFETCH(QStringList, words);
    QFETCH(double, from);
    QFETCH(double, wordsPerSecond);
    QFETCH(double, seconds);
    QFETCH(double, position);
    QFETCH(qint64, offset);
    QFETCH(double, back);
    TimedWordProgress progress;
    progress.setWords(words);
    progress.setPosition(from);
    progress.advance(wordsPerSecond, seconds);
    QCOMPARE(progress.position(), position);
    QCOMPARE(progress.charOffset(totalCharCount(words)), offset);
    // Uses the whole-number offset, so the part of a character lost in rounding down does not
    // return.
    QCOMPARE(progress.positionForCharOffset(offset), back);
    // An edit of the page keeps the place; a new page starts at its beginning.
    progress.setWords(words + QStringList{"more"});
    QCOMPARE(progress.position(), position);
    // Needed for a new page, because setWords alone leaves the position where it was.
    progress.restart();
    QCOMPARE(progress.charOffset(totalCharCount(words)), qint64(0));
}

QTEST_APPLESS_MAIN(TimedWordProgressTest)
#include "tst_timedwordprogress.moc"
