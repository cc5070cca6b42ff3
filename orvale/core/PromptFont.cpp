/*
 * Turns a font preset, a size in pixels and a weight into a QFont. Each preset starts from the
 * system's general or fixed font or from a named family found installed, and setPixelSizeF sets
 * the size in every branch, so the presets share one rule for sizes.
 */
#include "orvale/core/PromptFont.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace {

bool familyInDatabase(const QString& family)
{
    return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

} // namespace

void PromptFont::setPixelSizeF(QFont& font, double pixels)
{
    if (std::abs(pixels - std::round(pixels)) < 1e-6) {
        font.setPixelSize(int(std::round(pixels)));
        return;
    }
    double dpi = 96.0;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        dpi = screen->logicalDotsPerInchY();
    // QFont takes pixel sizes as whole numbers only, so a fractional size is set in points for the
    // screen's DPI: 18.5 pixels at 96 DPI become 18.5 * 72 / 96 = 13.875 points.
    font.setPointSizeF(pixels * 72.0 / dpi);
}

QFont PromptFont::systemFont(double size, QFont::Weight weight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    setPixelSizeF(font, size);
    font.setWeight(weight);
    return font;
}

QFont PromptFont::font(FontFamilyPreset family, double size, QFont::Weight weight,
                       const FamilyInstalled& installed)
{
    // Calling an empty std::function would throw, so the database lookup takes its place.
    const FamilyInstalled has = installed ? installed : FamilyInstalled(familyInDatabase);
    QFont font = systemFont(size, weight);
    switch (family) {
    case FontFamilyPreset::sans:
        return font;
    case FontFamilyPreset::serif:
        if (has(QStringLiteral("DejaVu Serif")))
            font.setFamily(QStringLiteral("DejaVu Serif"));
        else
            font.setFamilies({QStringLiteral("serif")});
        font.setStyleHint(QFont::Serif);
        return font;
    case FontFamilyPreset::mono: {
        // This is a separate font from the one built above, so size and weight have to be set
        // again.
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        setPixelSizeF(mono, size);
        mono.setWeight(weight);
        mono.setStyleHint(QFont::Monospace);
        return mono;
    }
    case FontFamilyPreset::dyslexia:
        // Debian ships the family as "OpenDyslexic"; the weight is not applied to it.
        for (const QString& name : {QStringLiteral("OpenDyslexic3"), QStringLiteral("OpenDyslexic")}) {
            if (has(name)) {
                QFont dyslexic(name);
                setPixelSizeF(dyslexic, size);
                return dyslexic;
            }
        }
        // No rounded design exists here: the system font ends the chain.
        return font;
    }
    return font;
}
