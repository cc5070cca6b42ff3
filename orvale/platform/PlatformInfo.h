#pragma once

#include <QString>

// What the platform layer was built with.
namespace PlatformInfo {
QString name();
}
