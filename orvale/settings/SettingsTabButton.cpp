/*
 * Draws one row of the settings sidebar by hand: an accent-tinted rounded backing when checked, a
 * focus outline, then the symbol and the title in one ink. The checked state alone decides the
 * look, so whoever owns the button has to keep it in step with the page shown. The size hint and
 * the painting share the constants below, and must change together.
 */
#include "orvale/settings/SettingsTabButton.h"

#include "orvale/app/Style.h"
#include "orvale/app/SymbolIcon.h"
#include "orvale/core/SharedColors.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr double symbolFrame = 16;
constexpr double symbolSize = 12;
constexpr double spacing = 7;
constexpr double horizontalPadding = 10;
constexpr double verticalPadding = 7;

QFont titleFont()
{
    return Style::font(13, QFont::Normal);
}

} // namespace

SettingsTabButton::SettingsTabButton(SettingsTab tab, QWidget* parent) : QAbstractButton(parent), m_tab(tab)
{
    setCheckable(true);
    setText(SettingsTabs::title(tab));
    // Only the Tab key gives focus, so a mouse click does not bring up the focus outline.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize SettingsTabButton::sizeHint() const
{
    const QFontMetricsF metrics(titleFont());
    // The fixed part is 10 * 2 + 16 + 7 = 43 pixels; the title's advance comes on top.
    const double width = horizontalPadding * 2 + symbolFrame + spacing + metrics.horizontalAdvance(text());
    const double height = verticalPadding * 2 + std::max(symbolFrame, metrics.height());
    return QSizeF(width, height).toSize();
}

void SettingsTabButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    QPainterPath shape;
    shape.addRoundedRect(bounds, 6, 6);
    const bool selected = isChecked();
    if (selected) {
        QColor fill = appAccentColor();
        fill.setAlphaF(0.15f);
        painter.fillPath(shape, fill);
    }
    if (hasFocus()) {
        // No brush is set, so drawPath() strokes the outline and leaves the backing visible.
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.drawPath(shape);
    }
    const QColor ink = selected ? appAccentColor() : Style::primary(palette());
    // The symbol is centred in a larger box so that titles line up. The box spans x 10 to 26, the
    // symbol 12 to 24, and the text starts at 33.
    const QRectF symbolBox(horizontalPadding, (bounds.height() - symbolFrame) / 2, symbolFrame, symbolFrame);
    const QRectF symbolRect(symbolBox.center().x() - symbolSize / 2, symbolBox.center().y() - symbolSize / 2,
                            symbolSize, symbolSize);
    SymbolIcon::paint(painter, SettingsTabs::icon(m_tab), symbolRect, ink);
    painter.setFont(titleFont());
    painter.setPen(ink);
    const double textLeft = symbolBox.right() + spacing;
    painter.drawText(QRectF(textLeft, 0, bounds.width() - textLeft - horizontalPadding, bounds.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
}
