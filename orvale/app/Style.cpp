/*
 * Supplies fonts, label colours and window sizes. The three label colours differ only in the
 * opacity of the palette's window text, so they follow a change of palette, while orange and red
 * are fixed.
 */
#include "orvale/app/Style.h"

#include "orvale/core/PromptFont.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace Style {

QFont font(double size, QFont::Weight weight)
{
    return PromptFont::systemFont(size, weight);
}

QFont monoFont(double size, QFont::Weight weight)
{
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setStyleHint(QFont::Monospace);
    PromptFont::setPixelSizeF(mono, size);
    mono.setWeight(weight);
    return mono;
}

QColor primaryAt(const QPalette& palette, double opacity)
{
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(float(opacity));
    return color;
}

QColor primary(const QPalette& palette)
{
    return primaryAt(palette, 1.0);
}

QColor secondary(const QPalette& palette)
{
    return primaryAt(palette, 0.55);
}

QColor tertiary(const QPalette& palette)
{
    return primaryAt(palette, 0.35);
}

QColor systemOrange()
{
    return QColor(255, 149, 0);
}

QColor systemRed()
{
    return QColor(255, 59, 48);
}

QSize fittedSize(QSize wanted, QSize available)
{
    // Without a known area there is nothing to fit to.
    if (available.isEmpty())
        return wanted;
    // An area of 1000 by 700 leaves 990 by 660, so a wished 1200 by 600 becomes 990 by 600. The
    // lower bound of 1 keeps the size valid on tiny areas.
    const QSize room(std::max(1, available.width() - frameAllowance / 4),
                     std::max(1, available.height() - frameAllowance));
    return wanted.boundedTo(room);
}

QSize fittedSize(QSize wanted, const QWidget* widget)
{
    // With no screen at all the wished size is returned unchanged.
    const QScreen* screen = widget ? widget->screen() : QGuiApplication::primaryScreen();
    return screen ? fittedSize(wanted, screen->availableGeometry().size()) : wanted;
}

} // namespace Style
