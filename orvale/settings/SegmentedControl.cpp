/*
 * Draws a row of labelled segments with a chip under the current one and lets the mouse or the
 * arrow keys pick another. segmentRect is the shared geometry: hit testing, the chip and the
 * painting all work from it. User input ends in choose, which sets the index and emits activated,
 * while a direct setCurrentIndex emits nothing. A slide is drawn by blending the old and new
 * segments' rectangles as m_chipPhase runs from 0 to 1; at 1 the chip rests.
 */
#include "orvale/settings/SegmentedControl.h"

#include "orvale/app/AnimatedChange.h"
#include "orvale/app/Style.h"
#include "orvale/core/SharedColors.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr double controlHeight = 24;
constexpr double inset = 2;
constexpr double textPadding = 10;

QFont segmentFont()
{
    return Style::font(12, QFont::Normal);
}

} // namespace

SegmentedControl::SegmentedControl(const QStringList& labels, QWidget* parent)
    : QWidget(parent), m_labels(labels)
{
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    connect(&m_chipAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_chipPhase = value.toDouble();
        update();
    });
}

void SegmentedControl::setCurrentIndex(int index)
{
    // An index out of range means no selection: with three segments, 3 and -5 both become -1.
    const int next = index >= 0 && index < count() ? index : -1;
    if (next == m_current)
        return;
    const int from = m_current;
    m_current = next;
    // Only a chip that is there before and after can slide.
    m_chipFrom = from;
    m_chipPhase = 0;
    // The animation is not even tried when either end is missing. Without a slide the phase goes
    // straight to 1, which puts the chip in its final place.
    if (from < 0 || next < 0 || !AnimatedChange::animate(m_chipAnimation, 0, 1, isVisible()))
        m_chipPhase = 1;
    update();
}

QRectF SegmentedControl::chipRect() const
{
    if (m_current < 0)
        return {};
    const QRectF to = segmentRect(m_current);
    if (m_chipPhase >= 1 || m_chipFrom < 0)
        return to;
    const QRectF from = segmentRect(m_chipFrom);
    // Each edge moves by itself, so the chip changes width on the way: halfway from 2..42 to
    // 42..122 it spans 22..82.
    const auto mix = [this](double a, double b) { return a + (b - a) * m_chipPhase; };
    return QRectF(QPointF(mix(from.left(), to.left()), mix(from.top(), to.top())),
                  QPointF(mix(from.right(), to.right()), mix(from.bottom(), to.bottom())));
}

QSize SegmentedControl::sizeHint() const
{
    const QFontMetricsF metrics(segmentFont());
    double widest = 0;
    for (const QString& text : m_labels)
        widest = std::max(widest, metrics.horizontalAdvance(text));
    // Reserves the widest label's room for each segment: three labels, the widest 50, ask for (50
    // + 20) * 3 + 4 = 214.
    return QSizeF((widest + 2 * textPadding) * count() + 2 * inset, controlHeight).toSize();
}

QSize SegmentedControl::minimumSizeHint() const
{
    return QSize(40 * std::max(1, count()), int(controlHeight));
}

// Labels 30 and 50 wide need 50 and 70 with padding. In a control 244 wide, 240 remain inside the
// insets, so the scale is 2 and the segments are 100 wide at 2 and 140 wide at 102.
QRectF SegmentedControl::segmentRect(int index) const
{
    // Each segment gets its label's share of the width, so longer labels are not cut first.
    const QFontMetricsF metrics(segmentFont());
    double total = 0;
    double before = 0;
    double own = 0;
    for (int i = 0; i < count(); ++i) {
        const double natural = metrics.horizontalAdvance(m_labels[i]) + 2 * textPadding;
        if (i < index)
            before += natural;
        if (i == index)
            own = natural;
        total += natural;
    }
    const double inner = width() - 2 * inset;
    const double scale = total > 0 ? inner / total : 0;
    return QRectF(inset + before * scale, inset, own * scale, controlHeight - 2 * inset);
}

// Gives -1 in the inset around the segments. On a shared edge the left segment wins, as it is
// tested first.
int SegmentedControl::segmentAt(const QPointF& point) const
{
    for (int i = 0; i < count(); ++i)
        if (segmentRect(i).contains(point))
            return i;
    return -1;
}

void SegmentedControl::choose(int index)
{
    if (index < 0 || index >= count())
        return;
    m_chipAnimation.stop();
    setCurrentIndex(index);
    // Sent even if the index was already current, so a listener must accept repeats.
    emit activated(index);
}

void SegmentedControl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressed = segmentAt(event->position());
    update();
}

void SegmentedControl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    // The press is cleared before choose runs, so a listener to activated finds no segment still
    // held down. Releasing over another segment chooses nothing.
    const int pressed = m_pressed;
    m_pressed = -1;
    if (pressed >= 0 && segmentAt(event->position()) == pressed)
        choose(pressed);
    update();
}

void SegmentedControl::keyPressEvent(QKeyEvent* event)
{
    // Without a selection either arrow picks the first segment. Otherwise the arrows stop at the
    // ends and do not wrap; with no segments choose rejects the index.
    const int from = m_current < 0 ? 0 : m_current;
    switch (event->key()) {
    case Qt::Key_Left:
        choose(m_current < 0 ? 0 : std::max(0, from - 1));
        return;
    case Qt::Key_Right:
        choose(m_current < 0 ? 0 : std::min(count() - 1, from + 1));
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void SegmentedControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    QPainterPath track;
    track.addRoundedRect(QRectF(0, 0, width(), controlHeight), 6, 6);
    painter.fillPath(track, Style::primaryAt(pal, 0.07));
    if (hasFocus()) {
        painter.setPen(QPen(appAccentColor(), 1.2));
        painter.drawPath(track);
    }
    painter.setFont(segmentFont());
    const bool sliding = m_chipPhase < 1;
    if (m_current >= 0) {
        QPainterPath chip;
        chip.addRoundedRect(chipRect(), 5, 5);
        // A darker copy half a pixel lower shows as a thin shadow under the chip.
        painter.fillPath(chip.translated(0, 0.5), Style::primaryAt(pal, 0.12));
        painter.fillPath(chip, pal.color(QPalette::Base));
    }
    for (int i = 0; i < count(); ++i) {
        const QRectF box = segmentRect(i);
        if (i != m_current && i == m_pressed) {
            QPainterPath chip;
            chip.addRoundedRect(box, 5, 5);
            painter.fillPath(chip, Style::primaryAt(pal, 0.06));
        } else if (i != m_current && i > 0 && i - 1 != m_current && !sliding) {
            // A divider stands only between two segments that are both not current. With four
            // segments and index 1 current, just the one before index 3 is drawn; during a slide
            // there are none, as the chip passes over them.
            painter.setPen(QPen(Style::primaryAt(pal, 0.15), 1));
            painter.drawLine(QPointF(box.left(), box.top() + 5), QPointF(box.left(), box.bottom() - 5));
        }
        painter.setPen(Style::primary(pal));
        const QFontMetricsF metrics(painter.font());
        painter.drawText(box, Qt::AlignCenter,
                         metrics.elidedText(m_labels[i], Qt::ElideRight, box.width() - 4));
    }
}
