/*
 * Checks the overlay's placement arithmetic and its choice of screen against screens built in
 * memory, so no window or real display is needed. Each data-driven test takes its rows from the
 * slot of the same name ending in _data, which Qt Test runs first, and reads them back with
 * QFETCH. Screens are chosen by display id but returned as an index into the list. An absent index
 * is written as -1 in the tables and turned into or out of an optional in the test body.
 */
#include "OverlayFixtures.h"

#include "orvale/display/overlay/PanelGeometry.h"

#include <QTest>

using namespace PanelGeometry;

class TestPanelGeometry : public QObject {
    Q_OBJECT

private slots:
    void pinnedHangsFromTheTopEdge()
    {
        // Frame top 1117 and free top 1080 in the other orientation: a band of 37.
        const ScreenInfo screen = FakeScreens::screen(1, QRectF(0, 0, 1512, 1117), 37);
        QCOMPARE(menuBarHeight(screen), 37.0);
        // The panel is centred on the screen's middle, 1512 / 2 = 756, so its left edge is 756 -
        // 170 = 586. Its height is the requested 150 plus the 37 of the band, because it starts at
        // the very top and covers the band too.
        QCOMPARE(pinnedFrame(screen, 340, 150), QRectF(756 - 170, 0, 340, 187));
    }

    void floatingOpensAboveTheCentre()
    {
        const ScreenInfo screen = FakeScreens::screen(1, QRectF(0, 0, 1512, 1117), 37);
        const QRectF frame = floatingFrame(screen, 340, 150);
        QCOMPARE(frame.size(), QSizeF(340, 150));
        // y grows downwards, so 100 less is higher up: the centre lies at 458.5 and the frame's
        // top at 458.5 - 75 = 383.5.
        QCOMPARE(frame.center(), QPointF(756, 558.5 - 100));
        QCOMPARE(floatingMinimumSize(150), QSizeF(280, 150));
        QCOMPARE(floatingMaximumSize(150), QSizeF(500, 500));
    }

    void followingPanelTopIsClamped_data()
    {
        QTest::addColumn<QPointF>("pointer");
        QTest::addColumn<double>("top");
        // Free area starts at y 30.
        QTest::newRow("pointer in the top bar, 10 above the free area") << QPointF(400, 20) << 30.0;
        // 35 is already past the free top of 30, so the clamp leaves the pointer's own y alone.
        QTest::newRow("pointer 5 below the free top") << QPointF(400, 35) << 35.0;
        // With no screen under the pointer there is no free top to clamp to, so y 10 passes
        // through.
        QTest::newRow("pointer on no screen") << QPointF(5000, 10) << 10.0;
        // x 1920 is the far edge of the first screen and the near edge of the second. The expected
        // 10 proves that the second is taken, since the first would have moved the top down to 30.
        QTest::newRow("pointer on the second screen's edge") << QPointF(1920, 10) << 10.0;
    }
    void followingPanelTopIsClamped()
    {
        QFETCH(QPointF, pointer);
        QFETCH(double, top);
        const QList<ScreenInfo> screens = {FakeScreens::screen(1, QRectF(0, 0, 1920, 1080), 30),
                                           FakeScreens::screen(2, QRectF(1920, 0, 1280, 1024))};
        const QRectF frame = followCursorFrame(screens, pointer, QSizeF(340, 150));
        QCOMPARE(frame.top(), top);
        QCOMPARE(frame.left(), pointer.x() + 8);
        QCOMPARE(frame.size(), QSizeF(340, 150));
    }

    void stopButtonSitsAtTheTopCentre()
    {
        const ScreenInfo screen = FakeScreens::screen(1, QRectF(100, 0, 1000, 800), 25);
        // The screen starts at x 100, so its middle is 100 + 500 = 600, and 18 is half the
        // button's width. The top of 33 is the 25 of the band plus a gap of 8.
        QCOMPARE(stopButtonFrame(screen), QRectF(600 - 18, 33, 36, 36));
    }

    void pointerTestExcludesFarEdges()
    {
        const QRectF rect(0, 0, 100, 50);
        QVERIFY(containsPoint(rect, QPointF(0, 0)));
        // QRectF::contains would accept this point. Leaving out the far edges gives a point shared
        // by two adjacent screens to just one of them.
        QVERIFY(!containsPoint(rect, QPointF(100, 10)));
        QVERIFY(!containsPoint(rect, QPointF(10, 50)));
    }

    void sessionScreenChoice_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<quint32>("pinnedId");
        QTest::addColumn<QPointF>("pointer");
        QTest::addColumn<int>("main");
        QTest::addColumn<int>("expected");
        const int fixed = int(NotchDisplayMode::fixedDisplay);
        const int follow = int(NotchDisplayMode::followMouse);
        // Expected values are indices into threeScreens(), where id 22 sits at 1. The main screen
        // is 0 here, so a fallback would show.
        QTest::newRow("fixed, chosen screen present") << fixed << 22u << QPointF() << 0 << 1;
        QTest::newRow("fixed, id 0 gives the main screen") << fixed << 0u << QPointF() << 2 << 2;
        QTest::newRow("fixed, disconnected id gives the main screen") << fixed << 99u << QPointF() << 2 << 2;
        QTest::newRow("fixed, no main screen gives the first") << fixed << 99u << QPointF() << -1 << 0;
        QTest::newRow("follow, pointer on the third") << follow << 0u << QPointF(3300, 5) << 0 << 2;
        QTest::newRow("follow, pointer nowhere gives main") << follow << 0u << QPointF(-50, -50) << 1 << 1;
    }
    void sessionScreenChoice()
    {
        QFETCH(int, mode);
        QFETCH(quint32, pinnedId);
        QFETCH(QPointF, pointer);
        QFETCH(int, main);
        QFETCH(int, expected);
        const QList<ScreenInfo> screens = threeScreens();
        const std::optional<int> mainIndex = main < 0 ? std::nullopt : std::optional<int>(main);
        QCOMPARE(sessionScreen(screens, mainIndex, NotchDisplayMode(mode), pinnedId, pointer).value_or(-1),
                 expected);
    }

    void noScreenAtAll()
    {
        // An empty list has no index to fall back to, so the result must be empty; 0 would already
        // be out of range.
        QVERIFY(!sessionScreen({}, std::nullopt, NotchDisplayMode::followMouse, 0, QPointF()));
        QVERIFY(!externalTargetScreen({}, std::nullopt, 0));
    }

    void fullscreenScreenChoice()
    {
        const QList<ScreenInfo> screens = threeScreens();
        // Id 0 gives the main index, 33 is found at index 2, and 77 matches no screen and falls
        // back to the main index again.
        QCOMPARE(fullscreenScreen(screens, 0, 1).value_or(-1), 1);
        QCOMPARE(fullscreenScreen(screens, 33, 1).value_or(-1), 2);
        QCOMPARE(fullscreenScreen(screens, 77, 0).value_or(-1), 0);
    }

    void externalScreenChoice_data()
    {
        QTest::addColumn<int>("screenCount");
        QTest::addColumn<int>("main");
        QTest::addColumn<quint32>("externalId");
        QTest::addColumn<int>("expected");
        QTest::newRow("single screen: none") << 1 << 0 << 0u << -1;
        QTest::newRow("id 0: first that is not main") << 3 << 0 << 0u << 1;
        QTest::newRow("detached id: first that is not main") << 3 << 0 << 99u << 1;
        // Id 22 is attached at index 1, but that is the main screen, so the id is passed over and
        // index 0 is taken.
        QTest::newRow("main screen's id: first that is not main") << 3 << 1 << 22u << 0;
        QTest::newRow("chosen id") << 3 << 0 << 33u << 2;
        QTest::newRow("no main screen: every screen counts") << 1 << -1 << 0u << 0;
    }
    void externalScreenChoice()
    {
        QFETCH(int, screenCount);
        QFETCH(int, main);
        QFETCH(quint32, externalId);
        QFETCH(int, expected);
        const QList<ScreenInfo> screens = threeScreens().mid(0, screenCount);
        const std::optional<int> mainIndex = main < 0 ? std::nullopt : std::optional<int>(main);
        QCOMPARE(externalTargetScreen(screens, mainIndex, externalId).value_or(-1), expected);
    }

    void displayIDIsStable()
    {
        const quint32 a = displayID(QStringLiteral("DP-1"), QStringLiteral("Maker"), QStringLiteral("M1"),
                                    QStringLiteral("123"));
        QCOMPARE(displayID(QStringLiteral("DP-1"), QStringLiteral("Maker"), QStringLiteral("M1"),
                           QStringLiteral("123")),
                 a);
        // The choice tests pass 0 when no screen is chosen, so a display must not get that number.
        QVERIFY(a != 0);
        // Fields are kept apart: moving a character between fields changes the number.
        QVERIFY(displayID(QStringLiteral("DP-1M"), QStringLiteral("aker"), QStringLiteral("M1"),
                          QStringLiteral("123")) != a);
        // FNV-1a of the empty input is its offset basis, never 0.
        QCOMPARE(displayID(QString(), QString(), QString(), QString()) != 0, true);
        QCOMPARE(displayID(static_cast<const QScreen*>(nullptr)), 0u);
    }

private:
    // Ids differ from indices, so a mix-up of the two fails a comparison. The screens touch at x
    // 1920 and 3200.
    static QList<ScreenInfo> threeScreens()
    {
        return {FakeScreens::screen(11, QRectF(0, 0, 1920, 1080)),
                FakeScreens::screen(22, QRectF(1920, 0, 1280, 1024)),
                FakeScreens::screen(33, QRectF(3200, 0, 1600, 900))};
    }
};

QTEST_GUILESS_MAIN(TestPanelGeometry)
#include "tst_panelgeometry.moc"
