/*
 * Checks the arithmetic that places a sheet over its window, from plain rectangles without a real
 * window or screen.
 */
#include "orvale/platform/panels/SheetAnchor.h"

#include <QTest>

// Where a sheet goes: centred on its window's frame, kept on the screen's free area when it fits.
class SheetAnchorTest : public QObject {
    Q_OBJECT
private slots:
    void centredOnTheWindow_data()
    {
        QTest::addColumn<QRect>("window");
        QTest::addColumn<QSize>("sheet");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QPoint>("at");
        const QRect screen(0, 0, 1920, 1080);
        // x = 510 + (900 - 500) / 2 = 710 and y = 240 + (600 - 400) / 2 = 340.
        QTest::newRow("centred") << QRect(510, 240, 900, 600) << QSize(500, 400) << screen
                                 << QPoint(710, 340);
        QTest::newRow("larger than the window")
            << QRect(600, 300, 400, 300) << QSize(640, 520) << screen << QPoint(480, 190);
        // Centring gives (-120, -110), which is moved to the screen's corner.
        QTest::newRow("window at the top edge: kept on the screen")
            << QRect(0, 0, 400, 300) << QSize(640, 520) << screen << QPoint(0, 0);
        // Centring gives x = 1650, but the sheet must end at 1920, so x = 1920 - 500 = 1420.
        QTest::newRow("window off the right edge")
            << QRect(1700, 500, 400, 300) << QSize(500, 400) << screen << QPoint(1420, 450);
        QTest::newRow("below a top panel")
            << QRect(300, 30, 400, 100) << QSize(500, 400) << QRect(0, 28, 1920, 1052) << QPoint(250, 28);
        // 1200 doesn't fit into 1052, so the top edge wins and the sheet runs over the bottom.
        QTest::newRow("taller than the free area: from its top")
            << QRect(300, 100, 900, 600) << QSize(500, 1200) << QRect(0, 28, 1920, 1052) << QPoint(500, 28);
        // An empty area sets no limits, so negative positions stay.
        QTest::newRow("no screen known")
            << QRect(-100, -50, 200, 100) << QSize(300, 300) << QRect() << QPoint(-150, -150);
    }

    void centredOnTheWindow()
    {
        QFETCH(QRect, window);
        QFETCH(QSize, sheet);
        QFETCH(QRect, available);
        QFETCH(QPoint, at);
        QCOMPARE(SheetAnchor::centredOn(window, sheet, available), at);
    }
};

// Only geometry is computed, so no application object is needed.
QTEST_APPLESS_MAIN(SheetAnchorTest)
#include "tst_sheetanchor.moc"
