/*
 * Defines the option enums and the generic code that converts them to and from text. Each enum has
 * an OptionTraits specialisation whose table of rows is defined in the source file, and the
 * templates below find a row by linear search. A new case therefore needs an enumerator, a row and
 * a larger count in the macro list.
 */
#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <span>

// The settings' option types. Each is stored by its case name; only an exact
// (case-sensitive) case name parses.

enum class ListeningMode { wordTracking, classic, silencePaused };
enum class OverlayMode { pinned, floating, fullscreen };
enum class NotchDisplayMode { followMouse, fixedDisplay };
enum class ExternalDisplayMode { off, teleprompter, mirror };
enum class MirrorAxis { horizontal, vertical, both };
enum class FontSizePreset { xs, sm, lg, xl };
enum class FontFamilyPreset { sans, serif, mono, dyslexia };
enum class FontColorPreset { white, yellow, green, blue, pink, orange };
enum class CueBrightness { dim, low, medium, bright };

template <typename T> struct OptionCase {
    T value;
    const char* name;
    const char* label;
};

// Declared without a body, so using the templates with an enum that has no specialisation fails to
// compile.
template <typename T> struct OptionTraits;

#define ORVALE_OPTION_TRAITS(Type, N)                                                                        \
    template <> struct OptionTraits<Type> {                                                                  \
        static const std::array<OptionCase<Type>, N> cases;                                                  \
    };

ORVALE_OPTION_TRAITS(ListeningMode, 3)
ORVALE_OPTION_TRAITS(OverlayMode, 3)
ORVALE_OPTION_TRAITS(NotchDisplayMode, 2)
ORVALE_OPTION_TRAITS(ExternalDisplayMode, 3)
ORVALE_OPTION_TRAITS(MirrorAxis, 3)
ORVALE_OPTION_TRAITS(FontSizePreset, 4)
ORVALE_OPTION_TRAITS(FontFamilyPreset, 4)
ORVALE_OPTION_TRAITS(FontColorPreset, 6)
ORVALE_OPTION_TRAITS(CueBrightness, 4)
#undef ORVALE_OPTION_TRAITS

// Every case of an option type, in the order the settings sheet offers them.
template <typename T> auto allOptions()
{
    // The span refers to the static table and copies nothing, so it stays valid while the program
    // runs.
    return std::span(OptionTraits<T>::cases);
}

template <typename T> QString optionName(T value)
{
    for (const auto& c : OptionTraits<T>::cases)
        if (c.value == value)
            return QString::fromLatin1(c.name);
    // A value without a row gives a null string, which optionFromName does not match to a real
    // case.
    return {};
}

template <typename T> QString optionLabel(T value)
{
    for (const auto& c : OptionTraits<T>::cases)
        if (c.value == value)
            return QString::fromUtf8(c.label);
    return {};
}

// Inverse of optionName: "classic" gives ListeningMode::classic, while the label "Classic" gives
// nullopt. The caller decides what replaces an unknown name.
template <typename T> std::optional<T> optionFromName(QStringView name)
{
    for (const auto& c : OptionTraits<T>::cases)
        if (name == QLatin1String(c.name))
            return c.value;
    return std::nullopt;
}

int pointSize(FontSizePreset preset);
double unreadOpacity(CueBrightness brightness);
double readOpacity(CueBrightness brightness);
