/*
 * Turns levels, bar counts and seconds into the numbers the views draw, with level inputs clamped
 * first.
 */
#include "orvale/display/views/LevelMetrics.h"

#include <algorithm>
#include <cmath>

namespace LevelMetrics {

QString formatElapsed(qint64 seconds)
{
    const qint64 s = std::max<qint64>(0, seconds);
    return QString::asprintf("%02lld:%02lld", static_cast<long long>(s / 60), static_cast<long long>(s % 60));
}

double clampLevel(double level)
{
    // Infinity becomes 0 here rather than 1, and NaN never reaches std::clamp.
    if (!std::isfinite(level))
        return 0;
    return std::clamp(level, 0.0, 1.0);
}

double waveformBarHeight(double level)
{
    return std::max(clampLevel(level) * 28.0 + 3.0, 3.0);
}

double progressBarHeight(double level)
{
    return std::max(clampLevel(level) * 28.0, 3.0);
}

double waveformBarOpacity(double level)
{
    return clampLevel(level) * 0.6 + 0.4;
}

bool isBarLit(qsizetype index, qsizetype count, double progress)
{
    // With 5 bars, bar 2 lights at 2 / 4 = 0.5 and the last at 1. The fixed divisor avoids 0 / 0
    // for a single bar.
    const double divisor = count >= 3 ? double(count - 1) : 1.0;
    return progress >= double(index) / divisor;
}

double rowWidth(qsizetype count)
{
    if (count <= 0)
        return 0;
    return double(count) * barWidth + double(count - 1) * barSpacing;
}

} // namespace LevelMetrics
