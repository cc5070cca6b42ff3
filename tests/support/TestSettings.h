#pragma once

#include "orvale/core/NotchSettings.h"

#include <QTemporaryDir>

namespace testsupport {

// The folder is made before the store that is kept in it.
struct SettingsFolder {
    QTemporaryDir folder;
};

// A settings store of the test's own, on an INI file in a temporary folder that goes with it.
class TestSettings : private SettingsFolder, public NotchSettings {
public:
    TestSettings();
    // Another file in the same folder.
    QString filePath(const QString& name) const { return folder.filePath(name); }
};

} // namespace testsupport
