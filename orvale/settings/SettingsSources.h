#pragma once

#include "orvale/speech/AudioInputDevice.h"

#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>

class PreviewControl;
class QWidget;
class ScreenSource;

// Where the settings sheet reads the machine from. Tests hand in their own; what is left
// empty is the system's.
struct SettingsSources {
    ScreenSource* screens = nullptr;
    // Empty members are filled in by withDefaults(); the braces let a caller name only some of them.
    std::function<QVector<AudioInputDevice>()> microphones{};
    std::function<QStringList()> speechLocales{};
    std::function<std::optional<QString>()> localIPAddress{};
    // The question of Reset All; true for "Reset".
    std::function<bool(QWidget* parent)> confirmReset{};
    std::function<std::unique_ptr<PreviewControl>()> makePreview{};

    SettingsSources withDefaults() const;
};
