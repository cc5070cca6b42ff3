/*
 * Checks the elapsed-time text, the arithmetic that turns a level or a progress into bars, and the
 * drawing of the two waveform rows. The arithmetic is compared table row by table row, and the
 * drawing by reading single pixels of an image. The clock view gets its time from a variable of
 * the test, so no test waits for real time to pass.
 */
#include "orvale/core/SharedColors.h"
#include "orvale/display/views/AudioWaveformProgressView.h"
#include "orvale/display/views/AudioWaveformView.h"
#include "orvale/display/views/ElapsedTimeView.h"
#include "orvale/display/views/LevelMetrics.h"

#include <QImage>
#include <QPainter>
#include <QTest>

class TestLevelViews : public QObject {
    Q_OBJECT

private slots:
    void elapsedText_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("start") << qint64(0) << "00:00";
        QTest::newRow("59 seconds") << qint64(59) << "00:59";
        QTest::newRow("one minute") << qint64(60) << "01:00";
        // 4500 / 60 = 75, so the minutes keep growing where an hour would begin.
        QTest::newRow("minutes not wrapped at an hour") << qint64(4500) << "75:00";
        QTest::newRow("past a hundred minutes") << qint64(6001) << "100:01";
    }
    void elapsedText()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(LevelMetrics::formatElapsed(seconds), text);
    }

    void clockCountsFromItsFirstShow()
    {
        // Milliseconds, read by the view through the reference below. The start is not zero, so a
        // view that showed the clock itself instead of the time since its start would fail.
        qint64 now = 5'000;
        ElapsedTimeView view;
        view.setClock([&now] { return now; });
        QCOMPARE(view.text(), QStringLiteral("00:00"));
        view.show();
        // One millisecond short of a minute must still read 59 seconds: the text rounds down.
        now += 59'999;
        QCOMPARE(view.text(), QStringLiteral("00:59"));
        now += 1;
        QCOMPARE(view.text(), QStringLiteral("01:00"));
        // Hiding and showing again keeps the first start.
        view.hide();
        view.show();
        // A clock restarted by the second show would read 00:00 here.
        QCOMPARE(view.text(), QStringLiteral("01:00"));
    }

    void barSizes_data()
    {
        QTest::addColumn<double>("level");
        QTest::addColumn<double>("plainHeight");
        QTest::addColumn<double>("plainOpacity");
        QTest::addColumn<double>("progressHeight");
        QTest::newRow("silence") << 0.0 << 3.0 << 0.4 << 3.0;
        QTest::newRow("full level") << 1.0 << 31.0 << 1.0 << 28.0;
        // The plain bar grows from 3 by 28 × 0.5 to 17, and its opacity from 0.4 by 0.6 × 0.5 to
        // 0.7. The progress bar is 28 × 0.5 = 14, with 3 as a floor and not as an addend.
        QTest::newRow("half level") << 0.5 << 17.0 << 0.7 << 14.0;
        QTest::newRow("level above one is clamped") << 4.0 << 31.0 << 1.0 << 28.0;
        QTest::newRow("negative level is clamped") << -1.0 << 3.0 << 0.4 << 3.0;
    }
    void barSizes()
    {
        QFETCH(double, level);
        QFETCH(double, plainHeight);
        QFETCH(double, plainOpacity);
        QFETCH(double, progressHeight);
        QCOMPARE(LevelMetrics::waveformBarHeight(level), plainHeight);
        QCOMPARE(LevelMetrics::waveformBarOpacity(level), plainOpacity);
        QCOMPARE(LevelMetrics::progressBarHeight(level), progressHeight);
    }

    void litBars_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("progress");
        QTest::addColumn<int>("lit");
        QTest::newRow("one bar, no progress") << 1 << 0.0 << 1;
        // Bar i is lit once progress reaches i / (count − 1). At 0.5 the second of two bars, at 1
        // / 1, is still unlit; a single bar needs the divisor kept above zero.
        QTest::newRow("two bars use a divisor of one") << 2 << 0.5 << 1;
        QTest::newRow("two bars at the end") << 2 << 1.0 << 2;
        QTest::newRow("three bars half-way") << 3 << 0.5 << 2;
        QTest::newRow("thirty bars at the start") << 30 << 0.0 << 1;
        QTest::newRow("thirty bars at the end") << 30 << 1.0 << 30;
        // Bar 9 sits at 9 / 29 ≈ 0.31 and is lit, bar 10 at 10 / 29 ≈ 0.34 is not, which makes
        // ten.
        QTest::newRow("thirty bars a third in") << 30 << 1.0 / 3.0 << 10;
    }
    void litBars()
    {
        QFETCH(int, count);
        QFETCH(double, progress);
        QFETCH(int, lit);
        int n = 0;
        for (int i = 0; i < count; ++i)
            n += LevelMetrics::isBarLit(i, count, progress) ? 1 : 0;
        QCOMPARE(n, lit);
    }

    void rowKeepsItsSize()
    {
        // Thirty bars of 3 points and 29 gaps of 2 give 90 + 58 = 148. With no bars the same sum
        // would be −2, so zero is a case of its own.
        QCOMPARE(LevelMetrics::rowWidth(30), 148.0);
        QCOMPARE(LevelMetrics::rowWidth(0), 0.0);
        // Thirty bars in an 80-point frame are drawn at full size, overflowing it evenly.
        QImage image(200, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        // The frame's centre is x 100, so the row runs from 26 to 174: pixel 27 is in the first
        // bar, 172 in the last and 24 just outside.
        AudioWaveformProgressView::paint(painter, QRectF(60, 8, 80, 24), QVector<double>(30, 1.0), 1.0);
        painter.end();
        QCOMPARE(QColor(image.pixel(27, 20)).rgb(), appAccentColor().rgb());
        QCOMPARE(image.pixelColor(24, 20).alpha(), 0);
        QCOMPARE(QColor(image.pixel(172, 20)).rgb(), appAccentColor().rgb());
    }

    void emptyLevelsDrawNothing()
    {
        QImage image(50, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        AudioWaveformView::paint(painter, image.rect(), {}, Qt::white);
        AudioWaveformProgressView::paint(painter, image.rect(), {}, 1.0);
        painter.end();
        // Every pixel is read, since a stray bar could be anywhere.
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                QCOMPARE(image.pixelColor(x, y).alpha(), 0);
    }

    void unlitBarsAreFaintWhite()
    {
        QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter painter(&image);
        // Three bars from x 13.5 to 26.5; progress 0 lights only the first.
        AudioWaveformProgressView::paint(painter, image.rect(), {0.5, 0.5, 0.5}, 0.0);
        painter.end();
        QCOMPARE(QColor(image.pixel(15, 20)).rgb(), appAccentColor().rgb());
        // Bars start 5 points apart, so the second spans 18.5 to 21.5 and pixel 20 lies wholly
        // inside it, clear of blended edges.
        const QColor unlit = image.pixelColor(20, 20);
        // White at 15 % over black gives 255 × 0.15 ≈ 38; the margin allows for rounding.
        QVERIFY(qAbs(unlit.red() - 38) <= 2);
    }
};

QTEST_MAIN(TestLevelViews)
#include "tst_levelviews.moc"
