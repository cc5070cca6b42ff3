/*
 * Reports the platform as a fixed string, without run-time detection.
 */
#include "orvale/platform/PlatformInfo.h"

QString PlatformInfo::name()
{
    return QStringLiteral("linux");
}
