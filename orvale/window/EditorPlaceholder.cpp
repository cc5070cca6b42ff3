/*
 * Paints a symbol and two lines of text in the middle of the pane and fades them in and out.
 * setShown records the wanted state and runs the opacity animation; each new value repaints the
 * widget, and paintEvent reads the opacity from the animation itself. The widget is shown before a
 * fade in and hidden only once a fade out reaches 0.
 */
#include "orvale/window/EditorPlaceholder.h"

#include "orvale/app/Style.h"
#include "orvale/app/SymbolIcon.h"
#include "orvale/window/Motion.h"

#include <QPainter>

namespace {

constexpr int symbolSize = 34;
constexpr int placeholderSpacing = 10;
constexpr int paddingH = 24;
constexpr int fadeMs = 200;

} // namespace

EditorPlaceholder::EditorPlaceholder(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_opacity.setStartValue(0.0);
    m_opacity.setEndValue(0.0);
    connect(&m_opacity, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // A fade in also starts from 0, so the opacity alone can't decide; m_shown keeps that
        // first value from hiding the widget.
        if (value.toDouble() <= 0.0 && !m_shown)
            hide();
        update();
    });
    hide();
}

QString EditorPlaceholder::title()
{
    return tr("Paste your script. Speak naturally.");
}

QString EditorPlaceholder::caption()
{
    return tr("orvale highlights each line as you read it aloud.");
}

void EditorPlaceholder::setShown(bool shown)
{
    // The pane calls this on every sync; an unchanged state must not start the fade again.
    if (m_shown == shown)
        return;
    // Set before the animation starts, because the valueChanged handler reads it.
    m_shown = shown;
    if (shown)
        show();
    Motion::animateTo(m_opacity, shown ? 1.0 : 0.0, fadeMs, QEasingCurve(QEasingCurve::InOutQuad));
    // With motion off the widget is hidden directly rather than left to an animation value.
    if (!shown && !Motion::enabled())
        hide();
}

void EditorPlaceholder::paintEvent(QPaintEvent*)
{
    const QVariant v = m_opacity.currentValue();
    const double opacity = v.isValid() ? v.toDouble() : 0.0;
    if (opacity <= 0.0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity);
    const QPalette& pal = palette();
    const QFont titleFont = Style::font(14, QFont::DemiBold);
    const QFont captionFont = Style::font(11);
    const int width = this->width() - 2 * paddingH;
    const QRect captionBox = QFontMetrics(captionFont)
                                 .boundingRect(QRect(0, 0, std::max(1, width), 1000),
                                               Qt::AlignHCenter | Qt::TextWordWrap, caption());
    const int titleHeight = QFontMetrics(titleFont).height();
    const int total =
        symbolSize + placeholderSpacing + titleHeight + placeholderSpacing + captionBox.height();
    // With a title 20 high and a caption 16 high, total is 34 + 10 + 20 + 10 + 16 = 90. At height
    // 500 the symbol starts at 205, the title at 249 and the caption at 279.
    int y = (height() - total) / 2;

    SymbolIcon::paint(painter, QStringLiteral("text.alignleft"),
                      QRectF((this->width() - symbolSize) / 2.0, y, symbolSize, symbolSize),
                      Style::tertiary(pal));
    y += symbolSize + placeholderSpacing;
    painter.setFont(titleFont);
    painter.setPen(Style::secondary(pal));
    painter.drawText(QRect(paddingH, y, width, titleHeight), Qt::AlignCenter | Qt::TextSingleLine, title());
    y += titleHeight + placeholderSpacing;
    painter.setFont(captionFont);
    painter.setPen(Style::tertiary(pal));
    painter.drawText(QRect(paddingH, y, width, captionBox.height()), Qt::AlignHCenter | Qt::TextWordWrap,
                     caption());
}
