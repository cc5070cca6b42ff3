#pragma once

#include "orvale/core/SettingsOptions.h"

#include <QFont>

#include <functional>

// The font rule shared by the overlay, the preview and the settings samples.
// Sizes given in points are set as pixels, so the prompter looks the same at any DPI.
class PromptFont {
public:
    using FamilyInstalled = std::function<bool(const QString& family)>;

    // `installed` answers whether a font family exists; the default asks the font database.
    static QFont font(FontFamilyPreset family, double size, QFont::Weight weight = QFont::DemiBold,
                      const FamilyInstalled& installed = {});
    static QFont systemFont(double size, QFont::Weight weight);
    // Sets a size in pixels, fractional sizes included.
    static void setPixelSizeF(QFont& font, double pixels);
};
