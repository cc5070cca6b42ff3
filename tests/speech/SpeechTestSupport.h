#pragma once

#include "support/TestSettings.h"

// The shared test store, in the language the speech tests speak.
struct TestSettings : testsupport::TestSettings {
    TestSettings() { setSpeechLocale(QStringLiteral("en_US")); }
};
