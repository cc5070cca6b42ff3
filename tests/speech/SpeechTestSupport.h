#pragma once

#include "orvale/core/NotchSettings.h"
#include "orvale/core/SettingsBackend.h"

#include <QTemporaryDir>

#include <memory>

// A settings store of the test's own in a private folder.
struct TestSettings {
    QTemporaryDir dir;
    std::unique_ptr<NotchSettings> settings;
    TestSettings()
    {
        settings = std::make_unique<NotchSettings>(
            std::make_unique<QSettingsBackend>(dir.filePath(QStringLiteral("settings.ini"))));
        settings->setSpeechLocale(QStringLiteral("en_US"));
    }
};
