/*
 * Lays out one screen as a button: symbol, name over size, and a checkmark. The children show the
 * text and symbols, while paintEvent draws the rounded background behind them. setSelected changes
 * the look in one place, recolouring the children and then asking for a repaint of the background.
 */
#include "orvale/settings/ScreenRow.h"

#include "orvale/app/Style.h"
#include "orvale/core/SharedColors.h"
#include "orvale/settings/SettingsRows.h"
#include "orvale/settings/SymbolView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

ScreenRow::ScreenRow(const ScreenInfo& screen, QWidget* parent) : QAbstractButton(parent), m_screen(screen)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(10);

    m_symbol =
        new SymbolView(QStringLiteral("display"), 16, SettingsRows::toneColor(SettingsRows::Tone::secondary));
    auto* symbolFrame = new QWidget(this);
    // A fixed width makes the names start at the same place whatever the symbol's own width.
    symbolFrame->setFixedWidth(24);
    auto* symbolLayout = new QHBoxLayout(symbolFrame);
    symbolLayout->setContentsMargins(0, 0, 0, 0);
    // Adding the symbol to this layout also gives it symbolFrame as its parent and owner.
    symbolLayout->addWidget(m_symbol, 0, Qt::AlignCenter);
    layout->addWidget(symbolFrame, 0, Qt::AlignVCenter);

    auto* lines = SettingsRows::stack(1);
    m_name = SettingsRows::label(screen.name, 12, QFont::DemiBold, SettingsRows::Tone::primary, this);
    lines->addWidget(m_name);
    lines->addWidget(SettingsRows::label(sizeLine(screen.frame.size()), 10, QFont::Normal,
                                         SettingsRows::Tone::secondary, this));
    layout->addLayout(lines, 1);

    m_check = new SymbolView(QStringLiteral("checkmark.circle.fill"), 14, appAccentColor(), this);
    // Hidden explicitly, as it would otherwise appear together with the row.
    m_check->hide();
    layout->addWidget(m_check, 0, Qt::AlignVCenter);

    // A press on a child must count as a press on the row. A child added after this loop would not
    // be covered.
    for (QWidget* child : findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QString ScreenRow::sizeLine(const QSizeF& size)
{
    // Truncated, not rounded: a width of 1511.9 reads as 1511.
    return QStringLiteral("%1×%2")
        .arg(qint64(std::trunc(size.width())))
        .arg(qint64(std::trunc(size.height())));
}

void ScreenRow::setSelected(bool selected)
{
    m_selected = selected;
    m_symbol->setColor(selected ? appAccentColor() : SettingsRows::toneColor(SettingsRows::Tone::secondary));
    QPalette palette = m_name->palette();
    palette.setColor(QPalette::WindowText,
                     selected ? appAccentColor() : SettingsRows::toneColor(SettingsRows::Tone::primary));
    m_name->setPalette(palette);
    m_check->setVisible(selected);
    update();
}

QSize ScreenRow::sizeHint() const
{
    return layout()->sizeHint();
}

void ScreenRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = m_selected ? appAccentColor() : Style::primary(palette());
    // Leaves a faint tint: the accent at 10 % when selected, the text ink at 4 % otherwise.
    fill.setAlphaF(m_selected ? 0.1f : 0.04f);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(path, fill);
    if (hasFocus()) {
        painter.setPen(QPen(appAccentColor(), 1.5));
        painter.drawPath(path);
    }
}
