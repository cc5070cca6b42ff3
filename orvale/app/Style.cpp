#include "orvale/app/Style.h"

#include "orvale/core/PromptFont.h"

#include <QFontDatabase>
#include <QPalette>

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

} // namespace Style
