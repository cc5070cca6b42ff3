#pragma once

#include "orvale/core/SettingsOptions.h"

#include <QColor>
#include <QString>

// Colour of a preset in views.
QColor presetColor(FontColorPreset preset);
// The same colour as a CSS string for the web pages.
QString cssColor(FontColorPreset preset);

// The accent of the whole interface.
QColor appAccentColor();
// The foreground colour of a palette at opacity 0.12.
QColor faintPrimaryFill();
