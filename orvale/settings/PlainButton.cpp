/*
 * Builds a button out of child widgets, a symbol and a label in a row, so its own painting is left
 * with just the pressed fill and the focus outline.
 */
#include "orvale/settings/PlainButton.h"

#include "orvale/core/SharedColors.h"
#include "orvale/settings/SettingsRows.h"
#include "orvale/settings/SymbolView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

PlainButton::PlainButton(const QString& text, const Look& look, const QColor& color, QWidget* parent)
    : QAbstractButton(parent)
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(look.spacing);
    if (!look.symbol.isEmpty())
        layout->addWidget(new SymbolView(look.symbol, look.symbolSize, color, this), 0, Qt::AlignVCenter);
    QLabel* label =
        SettingsRows::label(text, look.textSize, look.textWeight, SettingsRows::Tone::primary, this);
    // The label comes in the primary tone, and the caller's colour then replaces it.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    layout->addWidget(label, 0, Qt::AlignVCenter);
    // Clicks have to reach the button and not its children. This runs last because it covers just
    // the children that exist by now.
    for (QWidget* child : findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize PlainButton::sizeHint() const
{
    return layout()->sizeHint();
}

void PlainButton::paintEvent(QPaintEvent*)
{
    if (!isDown() && !hasFocus())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset keeps the outline's stroke largely inside the widget, where it is not
    // cut off.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    if (isDown())
        painter.fillPath(path, SettingsRows::toneColor(SettingsRows::Tone::tertiary));
    if (hasFocus()) {
        painter.setPen(QPen(appAccentColor(), 1.2));
        painter.drawPath(path);
    }
}
