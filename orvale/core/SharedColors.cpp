/*
 * Supplies the preset colours in two forms, QColor and CSS text, along with two interface colours.
 * The preset functions are separate switches that must be edited together, while the interface
 * colours differ in that one is fixed and the other follows the palette.
 */
#include "orvale/core/SharedColors.h"

#include <QGuiApplication>
#include <QPalette>

QColor presetColor(FontColorPreset preset)
{
    switch (preset) {
    case FontColorPreset::white:
        return QColor(Qt::white);
    case FontColorPreset::yellow:
        return QColor::fromRgbF(1.0f, 0.84f, 0.04f);
    case FontColorPreset::green:
        return QColor::fromRgbF(0.2f, 0.84f, 0.29f);
    case FontColorPreset::blue:
        return QColor::fromRgbF(0.31f, 0.55f, 1.0f);
    case FontColorPreset::pink:
        return QColor::fromRgbF(1.0f, 0.38f, 0.57f);
    case FontColorPreset::orange:
        return QColor::fromRgbF(1.0f, 0.62f, 0.04f);
    }
    return QColor(Qt::white);
}

// The numbers are presetColor's fractions times 255, rounded: yellow's 0.84 gives 214.2, so 214,
// and 0.04 gives 10.2, so 10.
QString cssColor(FontColorPreset preset)
{
    switch (preset) {
    case FontColorPreset::white:
        return QStringLiteral("#ffffff");
    case FontColorPreset::yellow:
        return QStringLiteral("rgb(255,214,10)");
    case FontColorPreset::green:
        return QStringLiteral("rgb(51,214,74)");
    case FontColorPreset::blue:
        return QStringLiteral("rgb(79,140,255)");
    case FontColorPreset::pink:
        return QStringLiteral("rgb(255,97,145)");
    case FontColorPreset::orange:
        return QStringLiteral("rgb(255,158,10)");
    }
    return QStringLiteral("#ffffff");
}

QColor appAccentColor()
{
    // Built once, on the first call, then copied out to each caller.
    static const QColor accent = QColor::fromRgbF(0.816f, 0.2f, 0.612f);
    return accent;
}

QColor faintPrimaryFill()
{
    // Read on each call instead of cached, so a palette change shows the next time the colour is
    // requested.
    QColor fill = QGuiApplication::palette().color(QPalette::WindowText);
    fill.setAlphaF(0.12f);
    return fill;
}
