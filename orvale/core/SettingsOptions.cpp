/*
 * Holds the lookup tables behind the option templates of the header, plus the numbers some presets
 * stand for. Each row ties an enum value to the name used in storage and the label shown to the
 * user, and the templates scan these rows in both directions. The rows contain only constants, so
 * the tables are ready before any dynamic initialisation runs. The size and opacity functions work
 * apart from the tables, with one switch each.
 */
#include "orvale/core/SettingsOptions.h"

// Row order is the order in which allOptions hands out the choices. The middle column is what a
// saved setting is matched against, so changing it orphans stored values, while the label can
// change freely: silencePaused already reads "Voice-Activated". Keep as many rows as the array
// size, because a missing one would be filled with a zero value and null strings.
const std::array<OptionCase<ListeningMode>, 3> OptionTraits<ListeningMode>::cases{{
    {ListeningMode::wordTracking, "wordTracking", "Word Tracking"},
    {ListeningMode::classic, "classic", "Classic"},
    {ListeningMode::silencePaused, "silencePaused", "Voice-Activated"},
}};

const std::array<OptionCase<OverlayMode>, 3> OptionTraits<OverlayMode>::cases{{
    {OverlayMode::pinned, "pinned", "Pinned to Top"},
    {OverlayMode::floating, "floating", "Floating Window"},
    {OverlayMode::fullscreen, "fullscreen", "Fullscreen"},
}};

const std::array<OptionCase<NotchDisplayMode>, 2> OptionTraits<NotchDisplayMode>::cases{{
    {NotchDisplayMode::followMouse, "followMouse", "Follow Mouse"},
    {NotchDisplayMode::fixedDisplay, "fixedDisplay", "Fixed Display"},
}};

const std::array<OptionCase<ExternalDisplayMode>, 3> OptionTraits<ExternalDisplayMode>::cases{{
    {ExternalDisplayMode::off, "off", "Off"},
    {ExternalDisplayMode::teleprompter, "teleprompter", "Teleprompter"},
    {ExternalDisplayMode::mirror, "mirror", "Mirror"},
}};

const std::array<OptionCase<MirrorAxis>, 3> OptionTraits<MirrorAxis>::cases{{
    {MirrorAxis::horizontal, "horizontal", "Horizontal"},
    {MirrorAxis::vertical, "vertical", "Vertical"},
    {MirrorAxis::both, "both", "Both"},
}};

const std::array<OptionCase<FontSizePreset>, 4> OptionTraits<FontSizePreset>::cases{{
    {FontSizePreset::xs, "xs", "XS"},
    {FontSizePreset::sm, "sm", "SM"},
    {FontSizePreset::lg, "lg", "LG"},
    {FontSizePreset::xl, "xl", "XL"},
}};

const std::array<OptionCase<FontFamilyPreset>, 4> OptionTraits<FontFamilyPreset>::cases{{
    {FontFamilyPreset::sans, "sans", "Sans"},
    {FontFamilyPreset::serif, "serif", "Serif"},
    {FontFamilyPreset::mono, "mono", "Mono"},
    {FontFamilyPreset::dyslexia, "dyslexia", "Dyslexia"},
}};

const std::array<OptionCase<FontColorPreset>, 6> OptionTraits<FontColorPreset>::cases{{
    {FontColorPreset::white, "white", "White"},
    {FontColorPreset::yellow, "yellow", "Yellow"},
    {FontColorPreset::green, "green", "Green"},
    {FontColorPreset::blue, "blue", "Blue"},
    {FontColorPreset::pink, "pink", "Pink"},
    {FontColorPreset::orange, "orange", "Orange"},
}};

const std::array<OptionCase<CueBrightness>, 4> OptionTraits<CueBrightness>::cases{{
    {CueBrightness::dim, "dim", "Dim"},
    {CueBrightness::low, "low", "Low"},
    {CueBrightness::medium, "medium", "Medium"},
    {CueBrightness::bright, "bright", "Bright"},
}};

int pointSize(FontSizePreset preset)
{
    switch (preset) {
    case FontSizePreset::xs:
        return 14;
    case FontSizePreset::sm:
        return 16;
    case FontSizePreset::lg:
        return 20;
    case FontSizePreset::xl:
        return 24;
    }
    // Reached only by a value outside the enumerators, such as a cast integer; it gets the same
    // size as lg. Without a default label in the switch, compilers can warn when a new preset has
    // no size.
    return 20;
}

// Stays below readOpacity at each level, for example 0.35 against 0.6 for low, so the two states
// remain distinguishable; keep that gap when tuning either function.
double unreadOpacity(CueBrightness brightness)
{
    switch (brightness) {
    case CueBrightness::dim:
        return 0.2;
    case CueBrightness::low:
        return 0.35;
    case CueBrightness::medium:
        return 0.5;
    case CueBrightness::bright:
        return 0.8;
    }
    // An out-of-range value is treated as dim, as in readOpacity, so both functions fall back to
    // the same level.
    return 0.2;
}

double readOpacity(CueBrightness brightness)
{
    switch (brightness) {
    case CueBrightness::dim:
        return 0.5;
    case CueBrightness::low:
        return 0.6;
    case CueBrightness::medium:
        return 0.7;
    case CueBrightness::bright:
        return 1.0;
    }
    return 0.5;
}
