/*
 * Paints named symbols as vector shapes in one colour. A name is looked up in a table of drawing
 * functions; paint then maps the 24-unit grid onto a centred square in the box and calls the
 * function, which only knows grid coordinates. pixmap does the same into a transparent image for a
 * given pixel ratio. The drawing functions leave their pen and brush set, so paint saves and
 * restores the painter around them. A new symbol needs a function and a table entry.
 */
#include "orvale/app/SymbolIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include <cmath>
#include <map>

namespace {

// Every symbol is drawn on a 24 by 24 grid.
constexpr double grid = 24.0;

using Draw = void (*)(QPainter&, const QColor&);

// Widths are in grid units and scale with the symbol. Round caps also close the corners where
// separate segments meet.
QPen strokePen(const QColor& color, double width = 2.0)
{
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// The brush is cleared because an earlier fill leaves its own, which would flood the outline.
void stroke(QPainter& p, const QColor& c, const QPainterPath& path, double width = 2.0)
{
    p.setPen(strokePen(c, width));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

// No pen here, so the shape keeps its exact size instead of growing by half a stroke.
void fill(QPainter& p, const QColor& c, const QPainterPath& path)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(path);
}

// Corners have a radius of 2, except the top right, which is cut diagonally by the fold; a fold of
// 0 makes it square. The path returns to its start at (x + 2, y).
QPainterPath pagePath(double x, double y, double w, double h, double fold)
{
    QPainterPath path;
    path.moveTo(x + 2, y);
    path.lineTo(x + w - fold, y);
    path.lineTo(x + w, y + fold);
    path.lineTo(x + w, y + h - 2);
    path.quadTo(x + w, y + h, x + w - 2, y + h);
    path.lineTo(x + 2, y + h);
    path.quadTo(x, y + h, x, y + h - 2);
    path.lineTo(x, y + 2);
    path.quadTo(x, y, x + 2, y);
    return path;
}

// Each segment is a subpath of its own given as x1, y1, x2, y2, so consecutive ones are not
// joined.
QPainterPath lines(std::initializer_list<QLineF> segments)
{
    QPainterPath path;
    for (const QLineF& l : segments) {
        path.moveTo(l.p1());
        path.lineTo(l.p2());
    }
    return path;
}

QPainterPath waveBars(double cx, double cy, double scale)
{
    const double heights[] = {4, 9, 14, 7, 11, 5};
    QPainterPath path;
    const double step = 2.6 * scale;
    // Six bars have five gaps, so the first lies 2.5 steps left of the centre. At scale 0.7 around
    // 12 the step is 1.82 and the bars run from 7.45 to 16.55, inside the circle of radius 9.
    double x = cx - step * 2.5;
    for (double h : heights) {
        path.moveTo(x, cy - h * scale / 2);
        path.lineTo(x, cy + h * scale / 2);
        x += step;
    }
    return path;
}

void drawPlus(QPainter& p, const QColor& c)
{
    stroke(p, c, lines({{12, 4, 12, 20}, {4, 12, 20, 12}}), 2.4);
}

// The can narrows from 12 units at the rim to 10 near the bottom; the lid is left open below
// because the rim line closes it.
void drawTrash(QPainter& p, const QColor& c)
{
    QPainterPath can;
    can.moveTo(6, 7);
    can.lineTo(7, 20);
    can.quadTo(7.2, 21, 8.5, 21);
    can.lineTo(15.5, 21);
    can.quadTo(16.8, 21, 17, 20);
    can.lineTo(18, 7);
    stroke(p, c, can);
    stroke(p, c, lines({{4, 7, 20, 7}, {10, 11, 10, 17}, {14, 11, 14, 17}}));
    QPainterPath lid;
    lid.moveTo(9, 7);
    lid.lineTo(9.5, 4);
    lid.lineTo(14.5, 4);
    lid.lineTo(15, 7);
    stroke(p, c, lid);
}

void drawTextWordSpacing(QPainter& p, const QColor& c)
{
    stroke(p, c, lines({{3, 8, 9, 8}, {15, 8, 21, 8}, {3, 13, 7, 13}, {12, 13, 21, 13}}));
    stroke(p, c, lines({{3, 18, 10, 18}, {14, 18, 18, 18}}));
}

void drawArrowDownCircle(QPainter& p, const QColor& c)
{
    QPainterPath circle;
    circle.addEllipse(QPointF(12, 12), 9, 9);
    stroke(p, c, circle);
    QPainterPath arrow;
    arrow.moveTo(12, 7);
    arrow.lineTo(12, 16.5);
    // The head is drawn in two halves that meet the shaft at the same point, (12, 16.5).
    arrow.moveTo(8, 12.5);
    arrow.lineTo(12, 16.5);
    arrow.lineTo(16, 12.5);
    stroke(p, c, arrow);
}

void drawWaveformCircle(QPainter& p, const QColor& c)
{
    QPainterPath circle;
    circle.addEllipse(QPointF(12, 12), 9, 9);
    stroke(p, c, circle);
    stroke(p, c, waveBars(12, 12, 0.7), 1.6);
}

void drawWaveform(QPainter& p, const QColor& c)
{
    stroke(p, c, waveBars(12, 12, 1.2), 2.0);
}

// Uses the same horn outline as drawMegaphone, filled instead of stroked, with a heavier handle.
void drawMegaphoneFill(QPainter& p, const QColor& c)
{
    QPainterPath horn;
    horn.moveTo(4, 9);
    horn.lineTo(9, 9);
    horn.lineTo(18, 4);
    horn.lineTo(18, 20);
    horn.lineTo(9, 15);
    horn.lineTo(4, 15);
    horn.closeSubpath();
    fill(p, c, horn);
    stroke(p, c, lines({{8, 15, 9.5, 20.5}}), 2.4);
    stroke(p, c, lines({{20.5, 10, 20.5, 14}}), 1.8);
}

void drawDocOnDoc(QPainter& p, const QColor& c)
{
    stroke(p, c, pagePath(8, 7, 12, 15, 0));
    QPainterPath back;
    // Starts and ends short of the front page. That page is not filled, so lines behind it would
    // show through.
    back.moveTo(5, 17);
    back.lineTo(4, 17);
    back.lineTo(4, 4);
    back.quadTo(4, 2, 6, 2);
    back.lineTo(15, 2);
    back.lineTo(15, 4);
    stroke(p, c, back);
}

void drawTextAlignleft(QPainter& p, const QColor& c)
{
    stroke(p, c, lines({{3, 5, 21, 5}, {3, 10, 15, 10}, {3, 15, 21, 15}, {3, 20, 12, 20}}));
}

void drawMicFill(QPainter& p, const QColor& c)
{
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(8.5, 2, 7, 12.5), 3.5, 3.5);
    fill(p, c, capsule);
    QPainterPath stand;
    stand.moveTo(5.5, 11);
    // The curve's lowest point is y = 17; the stem starts at 17.5, within the stroke's width, so
    // the two join.
    stand.cubicTo(5.5, 19, 18.5, 19, 18.5, 11);
    stand.moveTo(12, 17.5);
    stand.lineTo(12, 21.5);
    stroke(p, c, stand, 2.0);
}

void drawPauseFill(QPainter& p, const QColor& c)
{
    QPainterPath bars;
    bars.addRoundedRect(QRectF(5.5, 4, 4.5, 16), 1.2, 1.2);
    bars.addRoundedRect(QRectF(14, 4, 4.5, 16), 1.2, 1.2);
    fill(p, c, bars);
}

void drawPlayFill(QPainter& p, const QColor& c)
{
    QPainterPath tri;
    tri.moveTo(7, 4.5);
    tri.lineTo(19.5, 12);
    tri.lineTo(7, 19.5);
    tri.closeSubpath();
    // The pen in the fill's colour rounds the triangle's corners and widens it by 0.75 on each
    // side.
    p.setPen(strokePen(c, 1.5));
    p.setBrush(c);
    p.drawPath(tri);
}

void drawStopFill(QPainter& p, const QColor& c)
{
    QPainterPath square;
    square.addRoundedRect(QRectF(5.5, 5.5, 13, 13), 2, 2);
    fill(p, c, square);
}

void drawDocText(QPainter& p, const QColor& c)
{
    stroke(p, c, pagePath(5, 2, 14, 20, 5));
    // The two inner edges of the fold; they end where the page's cut corner starts and ends, (14,
    // 2) and (19, 7).
    stroke(p, c, lines({{14, 2, 14, 7}, {14, 7, 19, 7}}), 1.6);
    stroke(p, c, lines({{8.5, 12, 15.5, 12}, {8.5, 15.5, 15.5, 15.5}, {8.5, 19, 12.5, 19}}), 1.6);
}

void drawDocTextViewfinder(QPainter& p, const QColor& c)
{
    // Four corner brackets of two strokes each, 5 units long, around a smaller page.
    QPainterPath corners = lines({{2, 7, 2, 2},
                                  {2, 2, 7, 2},
                                  {17, 2, 22, 2},
                                  {22, 2, 22, 7},
                                  {2, 17, 2, 22},
                                  {2, 22, 7, 22},
                                  {17, 22, 22, 22},
                                  {22, 22, 22, 17}});
    stroke(p, c, corners, 1.8);
    stroke(p, c, pagePath(7, 5.5, 10, 13, 0), 1.6);
    stroke(p, c, lines({{9.5, 9.5, 14.5, 9.5}, {9.5, 12.5, 14.5, 12.5}, {9.5, 15.5, 12.5, 15.5}}), 1.4);
}

void drawChevronLeftForwardslashChevronRight(QPainter& p, const QColor& c)
{
    QPainterPath path;
    path.moveTo(7, 7);
    path.lineTo(2, 12);
    path.lineTo(7, 17);
    path.moveTo(17, 7);
    path.lineTo(22, 12);
    path.lineTo(17, 17);
    // The slash leans about the centre, (12, 12), midway between the chevrons.
    path.moveTo(14, 4.5);
    path.lineTo(10, 19.5);
    stroke(p, c, path, 2.2);
}

// The outline comes back to (12, 3) by itself; the dots are filled apart so that they stay solid.
void drawPaintpalette(QPainter& p, const QColor& c)
{
    QPainterPath palette;
    palette.moveTo(12, 3);
    palette.cubicTo(6.5, 3, 3, 7, 3, 12);
    palette.cubicTo(3, 17, 7, 21, 11.5, 21);
    palette.cubicTo(13.5, 21, 13.8, 19.5, 13, 18.3);
    palette.cubicTo(12, 16.8, 13, 15, 15, 15);
    palette.lineTo(17, 15);
    palette.cubicTo(19.5, 15, 21, 13.5, 21, 11);
    palette.cubicTo(21, 6.5, 17, 3, 12, 3);
    stroke(p, c, palette, 1.8);
    QPainterPath dots;
    dots.addEllipse(QPointF(8, 11), 1.5, 1.5);
    dots.addEllipse(QPointF(10.5, 7.2), 1.5, 1.5);
    dots.addEllipse(QPointF(15, 7.5), 1.5, 1.5);
    fill(p, c, dots);
}

void drawMacwindow(QPainter& p, const QColor& c)
{
    QPainterPath frame;
    frame.addRoundedRect(QRectF(3, 4.5, 18, 15), 2.5, 2.5);
    stroke(p, c, frame, 1.8);
    // Inset by half a unit at both ends, so the round caps do not stick out of the frame.
    stroke(p, c, lines({{3.5, 9, 20.5, 9}}), 1.6);
    QPainterPath dots;
    dots.addEllipse(QPointF(6, 6.8), 0.9, 0.9);
    dots.addEllipse(QPointF(8.8, 6.8), 0.9, 0.9);
    fill(p, c, dots);
}

void drawRectangleOnRectangle(QPainter& p, const QColor& c)
{
    QPainterPath front;
    front.addRoundedRect(QRectF(7, 8, 14, 11), 2, 2);
    stroke(p, c, front, 1.8);
    // Only the part not covered by the front rectangle, which is unfilled and would let the rest
    // show.
    QPainterPath back;
    back.moveTo(4, 15);
    back.lineTo(3, 15);
    back.lineTo(3, 6);
    back.quadTo(3, 4, 5, 4);
    back.lineTo(15, 4);
    back.quadTo(17, 4, 17, 6);
    stroke(p, c, back, 1.8);
}

void drawAntennaRadiowavesLeftAndRight(QPainter& p, const QColor& c)
{
    QPainterPath mast;
    mast.addEllipse(QPointF(12, 10), 1.8, 1.8);
    fill(p, c, mast);
    stroke(p, c, lines({{12, 12, 12, 21}}), 2.0);
    QPainterPath waves;
    // Angles are in degrees, counterclockwise from the right. Both squares are centred on the
    // mast's dot at (12, 10): the inner arcs span 135 to 225 on the left and -45 to 45 on the
    // right. Without arcMoveTo, arcTo would draw a line from the previous arc.
    waves.arcMoveTo(QRectF(7, 5, 10, 10), 135);
    waves.arcTo(QRectF(7, 5, 10, 10), 135, 90);
    waves.arcMoveTo(QRectF(7, 5, 10, 10), -45);
    waves.arcTo(QRectF(7, 5, 10, 10), -45, 90);
    waves.arcMoveTo(QRectF(3, 1, 18, 18), 140);
    waves.arcTo(QRectF(3, 1, 18, 18), 140, 80);
    waves.arcMoveTo(QRectF(3, 1, 18, 18), -40);
    waves.arcTo(QRectF(3, 1, 18, 18), -40, 80);
    stroke(p, c, waves, 1.7);
}

void drawMegaphone(QPainter& p, const QColor& c)
{
    QPainterPath horn;
    horn.moveTo(4, 9);
    horn.lineTo(9, 9);
    horn.lineTo(18, 4);
    horn.lineTo(18, 20);
    horn.lineTo(9, 15);
    horn.lineTo(4, 15);
    horn.closeSubpath();
    stroke(p, c, horn, 1.8);
    stroke(p, c, lines({{8, 15, 9.5, 20.5}}), 1.8);
    stroke(p, c, lines({{20.5, 10, 20.5, 14}}), 1.6);
}

void drawDisplay(QPainter& p, const QColor& c)
{
    QPainterPath screen;
    screen.addRoundedRect(QRectF(2.5, 3.5, 19, 13), 2, 2);
    stroke(p, c, screen, 1.8);
    // The stand begins on the screen's lower edge, 3.5 + 13 = 16.5.
    stroke(p, c, lines({{12, 16.5, 12, 20}, {8, 20.5, 16, 20.5}}), 1.8);
}

void drawCheckmark(QPainter& p, const QColor& c)
{
    QPainterPath tick;
    tick.moveTo(4.5, 12.5);
    tick.lineTo(9.5, 17.5);
    tick.lineTo(19.5, 6.5);
    stroke(p, c, tick, 3.0);
}

void drawCheckmarkCircleFill(QPainter& p, const QColor& c)
{
    QPainterPath disc;
    disc.addEllipse(QPointF(12, 12), 10, 10);
    QPainterPath tick;
    tick.moveTo(7.5, 12.5);
    tick.lineTo(10.5, 15.5);
    tick.lineTo(16.5, 8.5);
    // The tick is turned into an outline and cut out of the disc, so the background shows through
    // it and no second colour is needed. The stroker uses only the pen's shape, not its colour.
    QPainterPathStroker stroker(strokePen(c, 2.2));
    fill(p, c, disc.subtracted(stroker.createStroke(tick)));
}

void drawExclamationmarkTriangle(QPainter& p, const QColor& c)
{
    QPainterPath triangle;
    triangle.moveTo(12, 3);
    triangle.lineTo(22, 20.5);
    triangle.lineTo(2, 20.5);
    triangle.closeSubpath();
    stroke(p, c, triangle, 1.8);
    stroke(p, c, lines({{12, 9.5, 12, 14.5}}), 2.0);
    QPainterPath dot;
    // The stem's round cap ends at 15.5 and the dot starts at 16.4, which keeps a gap between
    // them.
    dot.addEllipse(QPointF(12, 17.6), 1.2, 1.2);
    fill(p, c, dot);
}

void drawInfoCircle(QPainter& p, const QColor& c)
{
    QPainterPath ring;
    ring.addEllipse(QPointF(12, 12), 9.5, 9.5);
    stroke(p, c, ring, 1.8);
    stroke(p, c, lines({{12, 10.8, 12, 17}}), 2.0);
    QPainterPath dot;
    dot.addEllipse(QPointF(12, 7.4), 1.2, 1.2);
    fill(p, c, dot);
}

void drawArrowClockwise(QPainter& p, const QColor& c)
{
    QPainterPath arc;
    arc.arcMoveTo(QRectF(4, 4, 16, 16), 60);
    // Runs counterclockwise from 60 degrees, near (16, 5), to the right edge at (20, 12). The gap
    // is at the upper right, and the head sits at the 60-degree end, so the arrow reads as
    // clockwise.
    arc.arcTo(QRectF(4, 4, 16, 16), 60, 300);
    stroke(p, c, arc, 2.2);
    QPainterPath head;
    head.moveTo(12.5, 2);
    head.lineTo(17.5, 5.2);
    head.lineTo(13, 9);
    stroke(p, c, head, 2.2);
}

void drawEscape(QPainter& p, const QColor& c)
{
    QPainterPath arrow;
    // Three strokes from the same tip at (4, 4): the shaft and the two sides of the head.
    arrow.moveTo(4, 4);
    arrow.lineTo(13, 13);
    arrow.moveTo(4, 4);
    arrow.lineTo(4, 10);
    arrow.moveTo(4, 4);
    arrow.lineTo(10, 4);
    stroke(p, c, arrow, 2.2);
    QPainterPath corner;
    // The frame runs from (14, 4) clockwise to (4, 14), leaving the upper left open for the arrow.
    corner.moveTo(14, 4);
    corner.lineTo(18, 4);
    corner.quadTo(20, 4, 20, 6);
    corner.lineTo(20, 18);
    corner.quadTo(20, 20, 18, 20);
    corner.lineTo(6, 20);
    corner.quadTo(4, 20, 4, 18);
    corner.lineTo(4, 14);
    stroke(p, c, corner, 2.0);
}

void drawEyeSlash(QPainter& p, const QColor& c)
{
    QPainterPath eye;
    eye.moveTo(2, 12);
    // The two lids mirror each other about y = 12, with control points 7.5 above and below.
    eye.cubicTo(6.5, 4.5, 17.5, 4.5, 22, 12);
    eye.cubicTo(17.5, 19.5, 6.5, 19.5, 2, 12);
    stroke(p, c, eye);
    QPainterPath pupil;
    pupil.addEllipse(QPointF(12, 12), 3, 3);
    stroke(p, c, pupil);
    stroke(p, c, lines({{4, 3, 20, 21}}), 2.0);
}

// The symbols by name.
const std::map<QString, Draw>& symbols()
{
    // Built at the first call and kept, so no QString keys are made at program start. Lookup is by
    // exact name, case included.
    static const std::map<QString, Draw> table = {
        {QStringLiteral("plus"), drawPlus},
        {QStringLiteral("trash"), drawTrash},
        {QStringLiteral("text.word.spacing"), drawTextWordSpacing},
        {QStringLiteral("arrow.down.circle"), drawArrowDownCircle},
        {QStringLiteral("waveform.circle"), drawWaveformCircle},
        {QStringLiteral("waveform"), drawWaveform},
        {QStringLiteral("megaphone.fill"), drawMegaphoneFill},
        {QStringLiteral("doc.on.doc"), drawDocOnDoc},
        {QStringLiteral("text.alignleft"), drawTextAlignleft},
        {QStringLiteral("mic.fill"), drawMicFill},
        {QStringLiteral("pause.fill"), drawPauseFill},
        {QStringLiteral("play.fill"), drawPlayFill},
        {QStringLiteral("stop.fill"), drawStopFill},
        {QStringLiteral("doc.text"), drawDocText},
        {QStringLiteral("doc.text.viewfinder"), drawDocTextViewfinder},
        {QStringLiteral("chevron.left.forwardslash.chevron.right"), drawChevronLeftForwardslashChevronRight},
        {QStringLiteral("paintpalette"), drawPaintpalette},
        {QStringLiteral("macwindow"), drawMacwindow},
        {QStringLiteral("rectangle.on.rectangle"), drawRectangleOnRectangle},
        {QStringLiteral("antenna.radiowaves.left.and.right"), drawAntennaRadiowavesLeftAndRight},
        {QStringLiteral("megaphone"), drawMegaphone},
        {QStringLiteral("display"), drawDisplay},
        {QStringLiteral("checkmark"), drawCheckmark},
        {QStringLiteral("checkmark.circle.fill"), drawCheckmarkCircleFill},
        {QStringLiteral("exclamationmark.triangle"), drawExclamationmarkTriangle},
        {QStringLiteral("info.circle"), drawInfoCircle},
        {QStringLiteral("arrow.clockwise"), drawArrowClockwise},
        {QStringLiteral("escape"), drawEscape},
        {QStringLiteral("eye.slash"), drawEyeSlash},
    };
    return table;
}

} // namespace

namespace SymbolIcon {

bool exists(const QString& name)
{
    return symbols().count(name) > 0;
}

// An unknown name draws nothing and leaves the painter untouched; callers that need to know ask
// exists first.
void paint(QPainter& painter, const QString& name, const QRectF& box, const QColor& color)
{
    const auto it = symbols().find(name);
    if (it == symbols().end())
        return;
    // The shorter side keeps the symbol undistorted: a box 40 wide and 20 high gives 20, centred
    // with 10 free on the left and right.
    const double side = std::min(box.width(), box.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.center().x() - side / 2, box.center().y() - side / 2);
    // After the move, so the offset is in the caller's units; a side of 20 scales the grid by
    // about 0.83, strokes included.
    painter.scale(side / grid, side / grid);
    it->second(painter, color);
    painter.restore();
}

QPixmap pixmap(const QString& name, double size, const QColor& color, double devicePixelRatio)
{
    // Rounded up so a fractional size is not cut off: 15 at a ratio of 1.5 is 22.5, which gives 23
    // pixels.
    const int pixels = int(std::ceil(size * devicePixelRatio));
    QPixmap image(pixels, pixels);
    // Set before the painter is opened, so painting is in logical units and the box below can be
    // size by size.
    image.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap's contents are undefined; for an unknown name this leaves a fully transparent
    // image.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter, name, QRectF(0, 0, size, size), color);
    return image;
}

} // namespace SymbolIcon
