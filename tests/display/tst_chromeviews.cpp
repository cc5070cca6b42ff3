/*
 * Checks the island outline, the stop button and the backdrop colour against fixed geometry, click
 * counts and pixels. Slots with a `_data` twin run once per row of that table and fetch their
 * values by column name. Drawing is tested by painting into an image without showing a window,
 * while clicks go through a shown widget and therefore need the application object that the main
 * macro at the end creates.
 */
#include "orvale/display/views/BackdropTint.h"
#include "orvale/display/views/DynamicIslandShape.h"
#include "orvale/display/views/StopButtonView.h"

#include <QImage>
#include <QPainter>
#include <QTest>

namespace {

// Reduces a path to the points where its segments meet, so an outline can be compared without its
// control points. The step of two, added to the loop's own increment, lands on the element after
// the curve.
QList<QPointF> endPoints(const QPainterPath& path)
{
    QList<QPointF> points;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        // A quadratic curve is stored as a cubic: two control points then its end point.
        if (e.type == QPainterPath::MoveToElement || e.type == QPainterPath::LineToElement)
            points.append(QPointF(e.x, e.y));
        else if (e.type == QPainterPath::CurveToElement)
            points.append(QPointF(path.elementAt(i + 2).x, path.elementAt(i + 2).y)), i += 2;
    }
    return points;
}

} // namespace

class TestChromeViews : public QObject {
    Q_OBJECT

private slots:
    void islandOutline_data()
    {
        QTest::addColumn<double>("inset");
        QTest::addColumn<double>("radius");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QList<QPointF>>("points");
        // The inset moves the sides in to x 8 and 200 − 8 = 192; the radius starts the lower
        // corners at y 37 − 8 = 29 and ends them at x 8 + 8 = 16. The last point repeats the first
        // because the outline is closed.
        QTest::newRow("collapsed plate") << 8.0 << 8.0 << QSizeF(200, 37)
                                         << QList<QPointF>{{0, 0},    {8, 8},   {8, 29},  {16, 37}, {184, 37},
                                                           {192, 29}, {192, 8}, {200, 0}, {0, 0}};
        QTest::newRow("open plate") << 16.0 << 18.0 << QSizeF(340, 187)
                                    << QList<QPointF>{{0, 0},     {16, 16},  {16, 169}, {34, 187}, {306, 187},
                                                      {324, 169}, {324, 16}, {340, 0},  {0, 0}};
    }
    void islandOutline()
    {
        QFETCH(double, inset);
        QFETCH(double, radius);
        QFETCH(QSizeF, size);
        QFETCH(QList<QPointF>, points);
        const DynamicIslandShape shape{inset, radius};
        // The rectangle's position is ignored.
        const QPainterPath path = shape.path(QRectF(QPointF(500, 300), size));
        QCOMPARE(endPoints(path), points);
    }

    void zeroInsetIsThePlainRectangle()
    {
        const QPainterPath path = DynamicIslandShape{0, 0}.path(100, 50);
        QCOMPARE(path.boundingRect(), QRectF(0, 0, 100, 50));
        // The bounding rectangle would be the same with rounded corners, so points near two
        // opposite corners are probed too.
        QVERIFY(path.contains(QPointF(1, 49)));
        QVERIFY(path.contains(QPointF(99, 1)));
    }

    void shapeAnimatesBothValues()
    {
        const auto mid = DynamicIslandShape::interpolate({8, 8}, {16, 18}, 0.5);
        QCOMPARE(mid, (DynamicIslandShape{12, 13}));
    }

    void stopButtonRunsOncePerClick()
    {
        StopButtonView button;
        int stops = 0;
        button.setOnStop([&stops] { ++stops; });
        button.show();
        QCOMPARE(button.size(), QSize(36, 36));
        QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(18, 18));
        QCOMPARE(stops, 1);
        QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(18, 18));
        QCOMPARE(stops, 2);
        // A press that leaves the disc before release is no click.
        QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(18, 18));
        // (1, 1) is inside the widget's square but about 24 points from the centre, beyond the
        // disc's radius of 18.
        QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(1, 1));
        QCOMPARE(stops, 2);
    }

    void stopButtonWithoutCompositorIsOpaqueToTheWindowShape()
    {
        // The window is cut to this region; every pixel inside it must be the opaque disc,
        // or the edge shows a dark fringe where no compositor blends the alpha.
        const QRegion shape(QRect(0, 0, StopButtonView::diameter, StopButtonView::diameter),
                            QRegion::Ellipse);
        QImage image(StopButtonView::diameter, StopButtonView::diameter, QImage::Format_ARGB32_Premultiplied);
        // Starting transparent makes a pixel that the painter misses or half covers show up as
        // alpha below 255.
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            StopButtonView::paint(painter, QRectF(image.rect()), false);
        }
        int inside = 0;
        // The rectangles of a region do not overlap, so each pixel is counted once; `right()` and
        // `bottom()` are inclusive.
        for (const QRect& r : shape) {
            for (int y = r.top(); y <= r.bottom(); ++y) {
                for (int x = r.left(); x <= r.right(); ++x) {
                    QCOMPARE(qAlpha(image.pixel(x, y)), 255);
                    ++inside;
                }
            }
        }
        // A disc 36 wide covers about 1018 pixels, so this shows that the loop really ran over
        // one.
        QVERIFY(inside > 900);
        // The symbol is still drawn.
        QCOMPARE(QColor(image.pixel(18, 18)), QColor(Qt::white));
    }

    void backdrop_data()
    {
        QTest::addColumn<bool>("material");
        QTest::addColumn<double>("layer");
        QTest::addColumn<bool>("compositor");
        QTest::addColumn<double>("alpha");
        QTest::newRow("material under a clear layer") << true << 0.0 << true << 0.55;
        // The layer covers half of what the material lets through: 0.55 + 0.45 × 0.5 = 0.775.
        QTest::newRow("material under a half layer") << true << 0.5 << true << 0.775;
        QTest::newRow("no material is opaque black") << false << 0.2 << true << 1.0;
        QTest::newRow("no compositor is opaque black") << true << 0.0 << false << 1.0;
    }
    void backdrop()
    {
        QFETCH(bool, material);
        QFETCH(double, layer);
        QFETCH(bool, compositor);
        QFETCH(double, alpha);
        const QColor color = BackdropTint::backdropColor(material, layer, compositor);
        // `rgb()` reports full alpha in its top byte, so the mask leaves the colour channels
        // alone.
        QCOMPARE(color.rgb() & 0xffffff, 0u);
        QVERIFY(qAbs(color.alphaF() - alpha) < 0.01);
    }
};

QTEST_MAIN(TestChromeViews)
#include "tst_chromeviews.moc"
